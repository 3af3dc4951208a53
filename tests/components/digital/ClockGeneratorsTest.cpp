// Clock generators on the fake clock: the slow ones count display ticks (N per level, or N + 1
// with the period from the input), the fast ones toggle on whole half periods after the start
// and never slip across the re-anchoring of their schedule; settings from damaged records are
// kept in range.
#include <gtest/gtest.h>

#include "components/digital/ClockGenerators.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

// The ticks (counted from the start) after which the output level changed, seen by a step
// after every tick.
std::vector<int> ToggleTicks(ComponentBench& b, int ticks) {
    std::vector<int> at;
    b.Step();
    bool level = b.High(0);
    for (int t = 1; t <= ticks; ++t) {
        b.Tick();
        b.Step();
        if (b.High(0) != level) at.push_back(t);
        level = b.High(0);
    }
    return at;
}

// Steps every `stepMs` until `untilMs`; the times in ms at which the output changed.
std::vector<int64_t> ToggleTimes(ComponentBench& b, int64_t stepMs, int64_t untilMs) {
    std::vector<int64_t> at;
    bool level = b.High(0);
    for (int64_t t = 0; t <= untilMs; t += stepMs) {
        b.Step();
        if (b.High(0) != level) at.push_back(t);
        level = b.High(0);
        b.Time().AdvanceMs(stepMs);
    }
    return at;
}

}  // namespace

TEST(Clocks, SlowClockLevelsLastNTicks) {
    struct Case {
        int N, Ticks;
        std::vector<int> Toggles;
    };
    for (const Case& k : {Case{3, 10, {3, 6, 9}}, Case{1, 4, {1, 2, 3, 4}}}) {
        SCOPED_TRACE(k.N);
        ComponentBench b(QStringLiteral("TBTTaktgeber"));
        b.As<TBTTaktgeber>().N = k.N;
        b.Start();
        EXPECT_EQ(ToggleTicks(b, k.Ticks), k.Toggles);
    }
}

TEST(Clocks, SlowClockKeepsItsLevelAcrossRuns) {
    ComponentBench b(QStringLiteral("TBTTaktgeber"));
    b.As<TBTTaktgeber>().N = 3;
    b.Start();
    b.Tick(4);  // high after tick 3, one tick counted
    b.Stop();
    b.Start();
    b.Step();
    EXPECT_TRUE(b.High(0));
    // The count starts again: the first toggle of the new run comes N ticks later.
    EXPECT_EQ(ToggleTicks(b, 4), std::vector<int>{3});
}

TEST(Clocks, SlowClockLoweredBelowTheCountKeepsToggling) {
    ComponentBench b(QStringLiteral("TBTTaktgeber"));
    auto& clock = b.As<TBTTaktgeber>();
    clock.N = 10;
    b.Start();
    b.Tick(5);
    clock.N = 2;
    EXPECT_EQ(ToggleTicks(b, 3), (std::vector<int>{1, 3}));
}

TEST(Clocks, AdjustableSlowClockLevelsLastNPlusOneTicks) {
    struct Case {
        Extended Seconds;
        int Level;  // ticks per level
    };
    for (const Case& k : {Case{1.0L, 11}, Case{0.04L, 2}, Case{5000.0L, 10001}, Case{-3.0L, 2}}) {
        SCOPED_TRACE(double(k.Seconds));
        ComponentBench b(QStringLiteral("TBTTaktgeber_ES"));
        b.Set(0, k.Seconds);
        b.Start();
        EXPECT_EQ(ToggleTicks(b, 2 * k.Level), (std::vector<int>{k.Level, 2 * k.Level}));
    }
    // Unconnected: 100 ms per level.
    ComponentBench open(QStringLiteral("TBTTaktgeber_ES"));
    open.Start();
    EXPECT_EQ(ToggleTicks(open, 4), (std::vector<int>{2, 4}));
}

TEST(Clocks, FastClockStaysOnWholeHalfPeriodsAcrossTheReanchoring) {
    ComponentBench b(QStringLiteral("TBTHiTakt"));
    b.As<TBTHiTakt>().Frequency = 1;
    b.Start();
    EXPECT_FALSE(b.High(0));
    const std::vector<int64_t> at = ToggleTimes(b, 1, 1'000'000);
    ASSERT_EQ(at.size(), 2000u);
    for (size_t k = 0; k < at.size(); ++k) ASSERT_EQ(at[k], int64_t(k + 1) * 500) << "toggle " << k + 1;
    EXPECT_EQ(at[1000], 500'500);  // toggle 1001, the first after the base moved
}

TEST(Clocks, FastClocksToggleAtMostOncePerStep) {
    ComponentBench hi(QStringLiteral("TBTHiTakt"));
    hi.As<TBTHiTakt>().Frequency = 100;
    hi.Start();
    EXPECT_EQ(ToggleTimes(hi, 10, 50), (std::vector<int64_t>{10, 20, 30, 40, 50}));

    // A VCO raised from 1 Hz to 1000 Hz with steps slower than its half period toggles once a
    // step.
    ComponentBench vco(QStringLiteral("TBTVCO"));
    vco.Set(0, 1.0L);
    vco.Start();
    vco.Time().AdvanceMs(10'000);
    vco.Set(0, 1000.0L);
    EXPECT_EQ(ToggleTimes(vco, 1, 3).size(), 4u);
}

TEST(Clocks, ANewFrequencyTakesEffectFromTheChange) {
    // The fast clock set through its dialog while it runs, stepped every 0.1 ms: 1000 Hz lowered
    // to 1 Hz 0.4 s after the start toggles half a second after the change and every half second
    // on; raised back to 1000 Hz it toggles 0.5 ms after the change and every 0.5 ms on, 2000
    // times in the next second, with no lag to work off.
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    int frequency = 0;
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        page.Get<TSpinProp>(QStringLiteral("Frequenz [Hz]")).Value = frequency;
        return mrOk;
    };
    ComponentBench b(QStringLiteral("TBTHiTakt"));
    b.Start();
    constexpr int64_t kStep = 1000;  // counts: 0.1 ms
    int64_t now = 0;
    // The counts after the start at which the output toggled, stepping until `until`.
    auto run = [&](int64_t until) {
        std::vector<int64_t> at;
        while (now < until) {
            const bool level = b.High(0);
            b.Time().AdvanceTicks(kStep);
            now += kStep;
            b.Step();
            if (b.High(0) != level) at.push_back(now);
        }
        return at;
    };
    EXPECT_EQ(run(4'000'000).size(), 800u);
    frequency = 1;
    b.C().ShowProperties();
    EXPECT_EQ(run(24'000'000), (std::vector<int64_t>{9'000'000, 14'000'000, 19'000'000, 24'000'000}));
    frequency = 1000;
    b.C().ShowProperties();
    const std::vector<int64_t> raised = run(34'000'000);
    ASSERT_EQ(raised.size(), 2000u);
    EXPECT_EQ(raised.front(), 24'005'000);
    EXPECT_EQ(raised.back(), 34'000'000);
    SetSharedPropertyDialog(nullptr);
}

TEST(Clocks, ARaisedVcoCountsFromItsNextToggle) {
    // Raised from 0.01 Hz to 100 Hz 40 s into its first half period of 50 s, with steps every
    // ms: it toggles at the change, then every 5 ms, not in every step until the lag is gone.
    ComponentBench vco(QStringLiteral("TBTVCO"));
    vco.Set(0, -5.0L);
    vco.Start();
    vco.Time().AdvanceMs(40'000);
    vco.Set(0, 100.0L);
    std::vector<int64_t> every5;
    for (int64_t t = 0; t <= 1000; t += 5) every5.push_back(t);
    EXPECT_EQ(ToggleTimes(vco, 1, 1000), every5);
}

TEST(Clocks, VcoClampsItsFrequency) {
    struct Case {
        Extended Input;
        int64_t StepMs, UntilMs;
        std::vector<int64_t> Toggles;
    };
    const Case cases[] = {
        {-5.0L, 1000, 120'000, {50'000, 100'000}},  // 0.01 Hz
        {5000.0L, 1, 3, {1, 2, 3}},                 // 1000 Hz: every 0.5 ms, one per step
        {2.0L, 50, 1000, {250, 500, 750, 1000}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(double(k.Input));
        ComponentBench b(QStringLiteral("TBTVCO"));
        b.Set(0, k.Input);
        b.Start();
        EXPECT_EQ(ToggleTimes(b, k.StepMs, k.UntilMs), k.Toggles);
    }
}

TEST(Clocks, FastClocksStartLowAtEveryStart) {
    for (const char* name : {"TBTHiTakt", "TBTVCO"}) {
        SCOPED_TRACE(name);
        ComponentBench b(QString::fromLatin1(name));
        b.Start();
        b.Time().AdvanceMs(100'000);
        b.Step();
        EXPECT_TRUE(b.High(0));
        b.Stop();
        EXPECT_FALSE(b.High(0));
        b.Start();
        b.Step();
        EXPECT_FALSE(b.High(0));
    }
}

TEST(Clocks, RecordsHintsAndDamagedSettings) {
    LanguageScope german(0);
    struct Case {
        const char* Name;
        int32_t Stored, Read;
        const char* HintTail;
    };
    const Case cases[] = {
        {"TBTTaktgeber", 3, 3, "T = 300 ms"},  {"TBTTaktgeber", 0, 1, "T = 100 ms"},
        {"TBTTaktgeber", -7, 1, "T = 100 ms"}, {"TBTHiTakt", 250, 250, "f = 250 Hz"},
        {"TBTHiTakt", 0, 1, "f = 1 Hz"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(k.Name).arg(k.Stored).toStdString());
        auto c = CreateComponent(QString::fromLatin1(k.Name));
        ValueWriter w(StreamKind::Memory);
        c->TIOBauteil::SaveToStream(w);
        const QByteArray base = w.Data();
        w.WriteInteger(k.Stored);
        ValueReader r(w.Data(), StreamKind::Memory, 42);
        c->ReadRecord(r);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(c->GetHint().section(u'\r', -1), QString::fromLatin1(k.HintTail));
        ValueWriter again(StreamKind::Memory);
        c->SaveToStream(again);
        ValueWriter expected(StreamKind::Memory);
        expected.WriteInteger(k.Read);
        EXPECT_EQ(again.Data(), base + expected.Data());
    }
    // The adjustable clocks store only the component record.
    for (const char* name : {"TBTTaktgeber_ES", "TBTVCO"}) {
        auto c = CreateComponent(QString::fromLatin1(name));
        ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
        c->SaveToStream(own);
        c->TIOBauteil::SaveToStream(base);
        EXPECT_EQ(own.Data(), base.Data()) << name;
    }
}
