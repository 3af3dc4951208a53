// Monoflops, the switch delay, the step delay and the power-on reset on the fake clock: pulse
// lengths with and without retrigger, the pulse kept across a restart, the old record layout
// of the monoflop, delays in display ticks and steps, the reset pulse on the millisecond tick
// count (also across its wrap), and the pages of the timing classes.
#include <gtest/gtest.h>

#include <functional>

#include "support/ComponentBench.h"
#include "components/digital/ClockGenerators.h"
#include "components/digital/Pulses.h"
#include "core/services/TimeTexts.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"

namespace {

constexpr int H = ComponentBench::H, L = ComponentBench::L;

// The full record through the virtual call, so it holds the base part followed by what the
// component's own class appends.
QByteArray Record(const TIOBauteil& c) {
    ValueWriter w(StreamKind::Memory);
    c.SaveToStream(w);
    return w.Data();
}

// The qualified call switches off virtual dispatch and writes only the base class's part. Tests
// put it in front of the expected bytes, so they pin down only what the derived class adds.
QByteArray BaseRecord(const TIOBauteil& c) {
    ValueWriter w(StreamKind::Memory);
    c.TIOBauteil::SaveToStream(w);
    return w.Data();
}

// Runs a monoflop for `untilMs` in 10 ms steps with a one-step low "|E" at each of `edges`;
// the step times (ms) at which "Q" was high.
std::vector<int> HighTimes(ComponentBench& b, const std::vector<int>& edges, int untilMs) {
    // The step runs before the clock advances, so an entry t is the time at which the step saw "Q"
    // high. On return the clock stands 10 ms past the last step, and "|E" is high unless an edge
    // was placed there.
    std::vector<int> high;
    for (int t = 0; t <= untilMs; t += 10) {
        const bool edge = std::find(edges.begin(), edges.end(), t) != edges.end();
        // The level goes back to high in the next step, so an entry in `edges` gives exactly one
        // fall, provided the step before it was high. That is why the lists start at 10 and not at
        // 0.
        b.Level(QStringLiteral("|E"), edge ? L : H);
        b.Step();
        // The two outputs must be complementary in each step, also in those where a pulse starts
        // or ends.
        EXPECT_NE(b.High("Q"), b.High("/Q")) << t;
        if (b.High("Q")) high.push_back(t);
        b.Time().AdvanceMs(10);
    }
    return high;
}

// Both ends are included: Range(10, 30) is 10, 20, 30, matching the 10 ms grid of HighTimes.
std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int t = from; t <= to; t += 10) r.push_back(t);
    return r;
}

}  // namespace

// Both blocks use the default duration of 1 s. With retrigger the edges come 500 ms apart, so the
// pulse never runs out until the last one at 2010 has had its 1000 ms: the last high step is 3000,
// and the step at 3010 is low.
TEST(MonoFlops, RetriggerRestartsThePulseAndWithoutItEdgesDuringAPulseAreIgnored) {
    const std::vector<int> edges = {10, 510, 1010, 1510, 2010};
    {
        ComponentBench b(QStringLiteral("TBTMonoFlop"));
        b.Start();
        EXPECT_EQ(HighTimes(b, edges, 3500), Range(10, 3000));
    }
    {
        ComponentBench b(QStringLiteral("TBTMonoFlop"));
        b.As<TBTMonoFlop>().Retrigger = false;
        b.Start();
        // The pulse from 10 ends in the step at 1010. The edge in that same step is still ignored,
        // so the next pulse starts only at 1510; it ignores the edge at 2010 and is last seen high
        // at 2500.
        std::vector<int> expected = Range(10, 1000);
        for (int t : Range(1510, 2500)) expected.push_back(t);
        EXPECT_EQ(HighTimes(b, edges, 3000), expected);
    }
}

TEST(MonoFlops, ResetHoldsTheIdleOutputsAndAnEdgeRightAfterItIsTaken) {
    ComponentBench b(QStringLiteral("TBTMonoFlop"));
    b.Start();
    b.Level(QStringLiteral("/RST"), L);
    // The middle step is a falling edge under reset. It must not start a pulse, neither at once
    // nor in the step after it.
    for (int e : {H, L, H}) {
        b.Level(QStringLiteral("|E"), e);
        b.Step();
        EXPECT_FALSE(b.High("Q"));
        EXPECT_TRUE(b.High("/Q"));
    }
    // "|E" was high in the last reset step: its fall in the first free step starts a pulse.
    b.Level(QStringLiteral("/RST"), H);
    b.Level(QStringLiteral("|E"), L);
    b.Step();
    EXPECT_TRUE(b.High("Q"));
    // Reset during the pulse ends it.
    b.Level(QStringLiteral("/RST"), L);
    b.Step();
    EXPECT_FALSE(b.High("Q"));
}

// Here the duration comes from input 1, in seconds, and may change while a pulse runs. The end is
// therefore judged against the present value and not against the one at the trigger.
TEST(MonoFlops, DurationInputIsReadEveryStep) {
    ComponentBench b(QStringLiteral("TBTMonoFlopDyn"));
    b.Start();
    // 0.0004 s rounds to 0 ms: the pulse ends in the step it starts in.
    b.Set(1, 0.0004L);
    EXPECT_TRUE(HighTimes(b, {10}, 100).empty());
    // A shorter "T" during a pulse moves its end.
    b.Set(1, 1.0L);
    // HighTimes left "|E" high and no pulse running, so this low is a fresh falling edge.
    b.Level(0, L);
    b.Step();
    b.Level(0, H);
    b.Time().AdvanceMs(300);
    b.Step();
    EXPECT_TRUE(b.High("Q"));
    // 300 ms of the pulse have passed, which is already more than the new 200 ms, so the very next
    // step ends it without the clock moving.
    b.Set(1, 0.2L);
    b.Step();
    EXPECT_FALSE(b.High("Q"));
}

// Only the fact that a pulse was running is carried over, not the time already spent: the
// restarted pulse is measured from the new start.
TEST(MonoFlops, ARunningPulseIsKeptInTheSideFileAndLastsItsFullDurationAgain) {
    for (const char* name : {"TBTMonoFlop", "TBTMonoFlopDyn"}) {
        SCOPED_TRACE(name);
        ComponentBench b(QString::fromLatin1(name));
        // The class with a third input takes its duration there and needs 1 s set; the other one
        // already has 1 s as its default.
        if (b.C().InputCount == 3) b.Set(1, 1.0L);
        b.Start();
        // The pulse starts at 10 and is still running when the loop ends, since only 490 ms have
        // passed at the last step.
        HighTimes(b, {10}, 500);
        b.Stop();
        // The stop saves the running pulse first and still leaves "Q" low, so the file and the
        // output differ here on purpose.
        EXPECT_TRUE(b.SideFileBytes().contains("Triggered=1"));
        EXPECT_FALSE(b.High("Q"));
        // Five times the duration passes while stopped. If that time counted, the pulse would be
        // over at the restart.
        b.Time().AdvanceMs(5000);
        b.Start();
        EXPECT_TRUE(b.High("Q"));
        EXPECT_FALSE(b.High("/Q"));
        // With no edges in the list the high steps can only come from the restored pulse. They run
        // from 0 to 990, and the step at 1000 ends it, a full second after the restart.
        const std::vector<int> high = HighTimes(b, {}, 1500);
        EXPECT_EQ(high, Range(0, 990));
        b.Stop();
        EXPECT_TRUE(b.SideFileBytes().contains("Triggered=0"));
    }
}

TEST(MonoFlops, RecordsOldAndNew) {
    LanguageScope german(0);
    auto flop = CreateComponent(QStringLiteral("TBTMonoFlop"));
    const QByteArray base = BaseRecord(*flop);
    // Written: 0 for the old duration, retrigger, then the duration in seconds.
    EXPECT_EQ(Record(*flop), base + QByteArray::fromHex("0200 09 05 0000000000000080ff3f"));

    // Before version 40 the record ends with the duration in 50 ms units; retrigger stays on.
    ValueWriter v39(StreamKind::Memory);
    // The old base part is written by hand, field by field, because SaveToStream writes only the
    // current layout. Order and types must stay as they are, or the reader loses its place before
    // it reaches the duration.
    v39.WriteInteger(0);
    v39.WriteInteger(300);
    v39.WriteInteger(300);
    v39.WriteInteger(2);
    v39.WriteInteger(2);
    for (int i = 0; i < 5; ++i) v39.WriteBoolean(false);  // mirrored, four pins inverted
    // 20 units of 50 ms are 1000 ms, hence the 1.0 s expected below.
    v39.WriteInteger(20);
    auto old = CreateComponent(QStringLiteral("TBTMonoFlop"));
    // A value unlike both the default and the stored one, so that 1.0 afterwards can only have
    // come from the record.
    dynamic_cast<TBTMonoFlop&>(*old).Duration = 7.0L;
    // The version handed to the reader selects the old layout. AtEnd then shows that no field was
    // left over.
    ValueReader r39(v39.Data(), StreamKind::Memory, 39);
    old->ReadRecord(r39);
    EXPECT_TRUE(r39.AtEnd());
    auto& o = dynamic_cast<TBTMonoFlop&>(*old);
    EXPECT_EQ(o.Duration, 1.0L);
    EXPECT_TRUE(o.Retrigger);

    auto& f = dynamic_cast<TBTMonoFlop&>(*flop);
    // Both fields are moved off their defaults, so a field skipped in reading would show up in the
    // copy.
    f.Retrigger = false;
    f.Duration = 2.5L;
    auto copy = CreateComponent(QStringLiteral("TBTMonoFlop"));
    ValueReader r42(Record(f), StreamKind::Memory, 42);
    copy->ReadRecord(r42);
    EXPECT_TRUE(r42.AtEnd());
    EXPECT_EQ(dynamic_cast<TBTMonoFlop&>(*copy).Duration, 2.5L);
    EXPECT_FALSE(dynamic_cast<TBTMonoFlop&>(*copy).Retrigger);

    // The hint: general format with the system's separator.
    SystemFormats formats = CurrentSystemFormats();
    // The formats are shared by the whole program and are put back below. The check in between is
    // an EXPECT, which does not leave the function, so the restore is reached even when it fails.
    const SystemFormats saved = formats;
    formats.decimalSeparator = u',';
    SetSystemFormats(formats);
    EXPECT_EQ(f.GetHint().section(u'\r', -1), QStringLiteral("2,5 s"));
    SetSystemFormats(saved);

    auto dyn = CreateComponent(QStringLiteral("TBTMonoFlopDyn"));
    dynamic_cast<TBTMonoFlopDyn&>(*dyn).Retrigger = false;
    // This class appends just the retrigger flag after the base part; its duration is an input and
    // has no place in the record.
    EXPECT_EQ(Record(*dyn), BaseRecord(*dyn) + QByteArray::fromHex("08"));
}

TEST(SwitchDelay, EdgesPassAfterTheirDelays) {
    struct Case {
        const char* Title;
        int On, Off;
        int HighTicks;              // ticks the input stays high
        std::vector<int> Output;    // "Out" after the rising step and after each tick, then the falling step
    };
    // An Output list has HighTicks + 2 entries. In the second case index 0 is the rising step and
    // index 4 the fourth tick, where the output first goes high; the last entry is the falling
    // step, low at once because the off delay is 0.
    const Case cases[] = {
        {"a pulse shorter than the on delay never passes", 4, 0, 3, {0, 0, 0, 0, 0}},
        {"rises 4 ticks after the edge, falls in the step of the falling edge", 4, 0, 10,
         {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0}},
        {"no delays: at once", 0, 0, 2, {1, 1, 1, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QStringLiteral("TBTOnOffDelay"));
        auto& d = b.As<TBTOnOffDelay>();
        d.OnDelay = k.On;
        d.OffDelay = k.Off;
        // The input is low before the start, because the start copies it straight to the output.
        // The later high is then a real edge that has to wait.
        b.Level(0, L);
        b.Start();
        b.Step();
        std::vector<int> out;
        b.Level(0, H);
        b.Step();
        out.push_back(b.High(0));
        for (int t = 0; t < k.HighTicks; ++t) {
            b.Tick();
            b.Step();
            out.push_back(b.High(0));
        }
        b.Level(0, L);
        b.Step();
        out.push_back(b.High(0));
        EXPECT_EQ(out, k.Output);
    }
}

TEST(SwitchDelay, OffDelayStartAndALoweredDelay) {
    ComponentBench b(QStringLiteral("TBTOnOffDelay"));
    auto& d = b.As<TBTOnOffDelay>();
    d.OffDelay = 3;
    b.Level(0, H);
    b.Start();
    EXPECT_TRUE(b.High(0));  // the input at once, no delay at the start
    b.Step();
    b.Level(0, L);
    b.Step();
    // The output is read right after the ticks, with no step in between: a step notices the edge,
    // the ticks count the delay and switch. Two of three ticks leave it high, the third drops it.
    b.Tick(2);
    EXPECT_TRUE(b.High(0));
    b.Tick();
    EXPECT_FALSE(b.High(0));
    // An on delay lowered below the ticks counted switches at the next tick.
    d.OnDelay = 10;
    b.Level(0, H);
    b.Step();
    b.Tick(5);
    EXPECT_FALSE(b.High(0));
    // Five ticks are already counted, more than the new delay of 2. The check must therefore
    // accept a count beyond the delay; a test for equality would never switch.
    d.OnDelay = 2;
    b.Tick();
    EXPECT_TRUE(b.High(0));
}

// With N = 3 the output in step i is the input of step i - 3, so the 5 set in step 1 appears in
// step 4. The first three outputs are 0, as nothing has been stored yet.
TEST(StepDelay, OutputsTheInputOfNStepsBefore) {
    ComponentBench b(QStringLiteral("TBTVerzoegerung"));
    b.As<TBTVerzoegerung>().N = 3;
    // The first run ends with three inputs of 1. If they stayed stored, the second run would begin
    // with 1, 1, 1 instead of zeros.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        b.Start();
        std::vector<double> out;
        for (Extended in : {0.0L, 5.0L, 0.0L, 0.0L, 5.0L, 2.7L, 1.0L, 1.0L, 1.0L}) {
            b.Set(0, in);
            b.Step();
            out.push_back(double(b.Out(0)));
        }
        // Any value passes; a restart clears what the previous run left.
        EXPECT_EQ(out, (std::vector<double>{0, 0, 0, 0, 5, 0, 0, 5, double(2.7L)}));
        b.Stop();
    }
}

TEST(StepDelay, StoredStepsOutsideTheRingAreKeptInside) {
    struct Case {
        int32_t Stored, Read;
    };
    // Values from 1 to 100 are kept. Anything above becomes 100 and anything below becomes 1, on
    // reading as in the hint.
    for (const Case k : {Case{3, 3}, Case{100, 100}, Case{500, 100}, Case{0, 1}, Case{-4, 1}}) {
        SCOPED_TRACE(k.Stored);
        auto c = CreateComponent(QStringLiteral("TBTVerzoegerung"));
        ValueWriter w(StreamKind::Memory);
        c->TIOBauteil::SaveToStream(w);
        w.WriteInteger(k.Stored);
        ValueReader r(w.Data(), StreamKind::Memory, 42);
        c->ReadRecord(r);
        EXPECT_EQ(dynamic_cast<TBTVerzoegerung&>(*c).N, k.Read);
        EXPECT_EQ(c->GetHint().section(u'\r', -1), QStringLiteral("= %1").arg(k.Read));
    }
}

TEST(PowerOnReset, OneLowPulseAfterTheStart) {
    struct Case {
        const char* Title;
        int64_t StartMs;
        std::vector<int> StepsMs;
        std::vector<int> Levels;
    };
    // The low phase is seen at 11, 50 and 100 ms but not at 8 or 101 ms. The third case starts 6
    // ms before the 32-bit count wraps, so its step at 8 ms already reads a count of 2; the
    // elapsed time must still come out as 8.
    const Case cases[] = {
        {"steps at 0, 5, 11, 50, 101 ms", 0, {0, 5, 11, 50, 101}, {1, 1, 0, 0, 1}},
        {"a first gap over 100 ms shows only high", 0, {0, 150, 300}, {1, 1, 1}},
        {"across the wrap of the tick count", 4294967290LL, {0, 8, 12, 100, 102}, {1, 1, 0, 0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QStringLiteral("TBTPowerOnReset"));
        b.Time().AdvanceMs(k.StartMs);
        b.Start();
        EXPECT_TRUE(b.High(0));
        std::vector<int> levels;
        int64_t now = 0;
        for (int t : k.StepsMs) {
            // StepsMs counts from the start, while the clock takes differences: for 5 and then 11
            // it advances by 5 and then by 6.
            b.Time().AdvanceMs(t - now);
            now = t;
            b.Step();
            levels.push_back(b.High(0));
        }
        EXPECT_EQ(levels, k.Levels);
        // Every start runs the sequence again.
        b.Stop();
        b.Start();
        b.Step();
        b.Time().AdvanceMs(20);
        b.Step();
        EXPECT_FALSE(b.High(0));
    }
}

TEST(TimingPages, RowsLimitsAndOk) {
    LanguageScope english(1);
    struct Case {
        const char* Name;
        std::function<void(PropertyPage&)> Edit;
        std::function<void(TIOBauteil&)> Check;
    };
    const Case cases[] = {
        {"TBTTaktgeber",
         [](PropertyPage& p) {
             auto& row = p.Get<TSpinProp>(QStringLiteral("Interval [x100ms]"));
             EXPECT_EQ(std::tuple(row.Minimum, row.Maximum, row.Width, row.Value), std::tuple(1, 9999, 64, 1));
             row.Value = 7;
         },
         [](TIOBauteil& c) { EXPECT_EQ(dynamic_cast<TBTTaktgeber&>(c).N, 7); }},
        {"TBTHiTakt",
         [](PropertyPage& p) {
             auto& row = p.Get<TSpinProp>(QStringLiteral("Frequency [Hz]"));
             EXPECT_EQ(std::tuple(row.Minimum, row.Maximum, row.Width, row.Value), std::tuple(1, 1000, 64, 1000));
             row.Value = 50;
         },
         [](TIOBauteil& c) { EXPECT_EQ(dynamic_cast<TBTHiTakt&>(c).Frequency, 50); }},
        {"TBTMonoFlop",
         [](PropertyPage& p) {
             auto& row = p.Get<TEditProp>(QStringLiteral("Duration [s]"));
             EXPECT_EQ(std::tuple(row.Text, row.Width, row.MaxLength), std::tuple(QStringLiteral("1"), 64, 0));
             row.Text = QStringLiteral("0,25");
             p.Get<TCheckProp>(QStringLiteral("Retrigger")).Checked = false;
         },
         [](TIOBauteil& c) {
             auto& m = dynamic_cast<TBTMonoFlop&>(c);
             EXPECT_EQ(m.Duration, 0.25L);
             EXPECT_FALSE(m.Retrigger);
         }},
        {"TBTMonoFlopDyn",
         [](PropertyPage& p) { p.Get<TCheckProp>(QStringLiteral("Retrigger")).Checked = false; },
         [](TIOBauteil& c) { EXPECT_FALSE(dynamic_cast<TBTMonoFlopDyn&>(c).Retrigger); }},
        {"TBTOnOffDelay",
         [](PropertyPage& p) {
             auto& on = p.Get<TSpinProp>(QStringLiteral("On delay [x 50ms]"));
             auto& off = p.Get<TSpinProp>(QStringLiteral("Off delay [x 50ms]"));
             EXPECT_EQ(std::tuple(on.Minimum, on.Maximum, on.Width), std::tuple(0, 9999, 64));
             EXPECT_EQ(std::tuple(off.Minimum, off.Maximum, off.Width), std::tuple(0, 9999, 64));
             on.Value = 4;
             off.Value = 9;
         },
         [](TIOBauteil& c) {
             auto& d = dynamic_cast<TBTOnOffDelay&>(c);
             EXPECT_EQ(std::pair(d.OnDelay, d.OffDelay), std::pair(4, 9));
         }},
        {"TBTVerzoegerung",
         [](PropertyPage& p) {
             auto& row = p.Get<TSpinProp>(QStringLiteral("System clocks"));
             EXPECT_EQ(std::tuple(row.Minimum, row.Maximum, row.Width), std::tuple(1, 100, 64));
             row.Value = 12;
         },
         [](TIOBauteil& c) { EXPECT_EQ(dynamic_cast<TBTVerzoegerung&>(c).N, 12); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        auto c = CreateComponent(QString::fromLatin1(k.Name));
        c->UserName = QStringLiteral("Takt");
        const QByteArray before = Record(*c);
        // Cancel comes first on the same component. Since the edit runs again for OK, its checks
        // of the starting values also show that the cancelled edit left nothing behind.
        for (int answer : {mrCancel, mrOk}) {
            ScriptedHost host;
            // The script plays the user: it edits the rows while the page is open and returns the
            // button that closes it.
            host.Script = [&](PropertyPage& page, ScriptedHost&) {
                k.Edit(page);
                EXPECT_NO_THROW(page.Get<TCheckProp>(QStringLiteral("Editable at run-time")));
                return answer;
            };
            SetSharedPropertyDialog(&host);
            EXPECT_EQ(c->ShowProperties(), answer);
            // The shared pointer refers to a host that lives only for this pass, so it is cleared
            // before the host is destroyed.
            SetSharedPropertyDialog(nullptr);
            EXPECT_EQ(host.ShownCaption, QStringLiteral("Takt"));
            if (answer == mrCancel) {
                EXPECT_EQ(Record(*c), before);
            }
        }
        // Checked once both passes are done, so it sees the values taken over by OK.
        k.Check(*c);
    }
}
