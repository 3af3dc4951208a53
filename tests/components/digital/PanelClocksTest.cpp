// The circuit side of the panel's clocks on the fake clock, each linked to a real element as
// the pairing links them: the stop watch's edges, element commands, rounding and its time kept
// in the side file in counter ticks; the alarm clock's once-a-second check across midnight and
// on its weekday, and its acknowledge; the week and day timers following their programs. A
// component without an element (read from a library) does no element work.
#include <gtest/gtest.h>

#include <memory>

#include "support/ComponentBench.h"
#include "components/digital/PanelClocks.h"
#include "core/services/TimeTexts.h"
#include "frontpanel/ClockFace.h"
#include "frontpanel/Clocks.h"
#include "frontpanel/SwitchTimers.h"

namespace {

constexpr int H = ComponentBench::H, L = ComponentBench::L;

// A bench whose component is linked to an element of class E, with German formats.
template <class E>
struct Linked {
    explicit Linked(const char* className) : b(QString::fromLatin1(className)), e(std::make_unique<E>()) {
        saved = CurrentSystemFormats();
        SetSystemFormats(SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
        b.C().SetFrontElement(e.get());
        b.C().BindFrontElement(*e);
    }
    ~Linked() {
        b.C().SetFrontElement(nullptr);
        SetSystemFormats(saved);
    }
    // The wall clock shows `day` at `time` now.
    void At(const QDate& day, const QTime& time) {
        b.Time().SetWall(QDateTime(day, time).addMSecs(-b.Time().PerfCounter() / 10'000));
    }

    ComponentBench b;
    std::unique_ptr<E> e;
    SystemFormats saved;
};

const QDate kSunday(2026, 3, 15), kMonday(2026, 3, 16);

// A falling edge on input i of a stop watch whose inputs rest high.
void Fall(ComponentBench& b, int input) {
    b.Level(input, L);
    b.Step();
    b.Level(input, H);
}

void RestHigh(ComponentBench& b) {
    for (int i = 0; i < 3; ++i) b.Level(i, H);
    b.Step();
}

}  // namespace

TEST(StopWatch, EdgesStartStopAndContinue) {
    Linked<TStopUhr> w("TBTStopUhr");
    ComponentBench& b = w.b;
    b.Start();
    EXPECT_EQ(b.Out("T"), 0.0L);
    EXPECT_EQ(b.C().Outputs[1].GetPinText(), QStringLiteral("00:00:00:000"));
    RestHigh(b);
    Fall(b, TBTStopUhr::kRun);
    EXPECT_TRUE(w.e->Running);
    b.Time().AdvanceTicks(123'456'000);  // 12.3456 s
    b.Step();
    EXPECT_EQ(b.Out("T"), 12.3456L);  // unrounded while running
    Fall(b, TBTStopUhr::kStop);
    EXPECT_FALSE(w.e->Running);
    EXPECT_EQ(b.Out("T"), 12.346L);
    EXPECT_EQ(b.C().Outputs[1].GetPinText(), QStringLiteral("00:00:12:345"));
    // 5 s later it runs on from where it stood.
    b.Time().AdvanceMs(5000);
    Fall(b, TBTStopUhr::kRun);
    b.Time().AdvanceMs(1000);
    b.Step();
    EXPECT_EQ(b.Out("T"), 13.3456L);
    // A second start while running changes nothing.
    Fall(b, TBTStopUhr::kRun);
    b.Step();
    EXPECT_EQ(b.Out("T"), 13.3456L);
    // Reset stops and clears.
    Fall(b, TBTStopUhr::kReset);
    EXPECT_FALSE(w.e->Running);
    EXPECT_EQ(b.Out("T"), 0.0L);
    EXPECT_EQ(w.e->DisplayText, QStringLiteral("00:00:00:000"));
}

TEST(StopWatch, StartAndStopInOneStep) {
    Linked<TStopUhr> w("TBTStopUhr");
    ComponentBench& b = w.b;
    b.Start();
    RestHigh(b);
    b.Level(TBTStopUhr::kRun, L);
    b.Level(TBTStopUhr::kStop, L);
    b.Step();
    EXPECT_FALSE(w.e->Running);
    b.Time().AdvanceMs(2000);
    b.Step();
    EXPECT_EQ(b.Out("T"), 0.0L);
}

TEST(StopWatch, ElementCommandsReachTheComponent) {
    Linked<TStopUhr> w("TBTStopUhr");
    ComponentBench& b = w.b;
    b.Start();
    w.e->HotkeyPress(TStopUhr::actRun);
    b.Time().AdvanceMs(1500);
    b.Step();
    EXPECT_EQ(b.Out("T"), 1.5L);
    w.e->HotkeyPress(TStopUhr::actStop);
    EXPECT_FALSE(w.e->Running);
    w.e->HotkeyPress(TStopUhr::actReset);
    EXPECT_EQ(b.Out("T"), 0.0L);
}

TEST(StopWatch, TimeKeptInTheSideFileInCounterTicks) {
    Linked<TStopUhr> w("TBTStopUhr");
    ComponentBench& b = w.b;
    b.Start();
    RestHigh(b);
    Fall(b, TBTStopUhr::kRun);
    b.Time().AdvanceMs(300'000);
    b.Step();
    b.Stop();
    // 3,000,000,000 ticks: the low half does not fit a signed 32-bit number.
    const QByteArray side = b.SideFileBytes();
    EXPECT_TRUE(side.contains("[MAIN.Stp1]")) << side.toStdString();
    EXPECT_TRUE(side.contains("Running=1"));
    EXPECT_TRUE(side.contains("TimeH=0"));
    EXPECT_TRUE(side.contains("TimeL=-1294967296"));
    // The stop reset the watch; the next start restores it and it runs on.
    EXPECT_EQ(b.Out("T"), 0.0L);
    b.Time().AdvanceMs(60'000);
    b.Start();
    EXPECT_EQ(b.Out("T"), 300.0L);
    EXPECT_TRUE(w.e->Running);
    b.Time().AdvanceMs(1000);
    b.Step();
    EXPECT_EQ(b.Out("T"), 301.0L);

    // More than 2^32 ticks and a stopped watch.
    b.WriteSideFile("[MAIN.Stp1]\nRunning=0\nTimeH=2\nTimeL=-1\n");
    b.Start();
    EXPECT_EQ(b.Out("T"), 1288.49L);  // (3 * 2^32 - 1) ticks = 1288.4901887 s, rounded to ms
    EXPECT_FALSE(w.e->Running);
}

TEST(StopWatch, WithoutElementOrTextOutput) {
    // Read from a library: no element, and nothing may reach for one.
    ComponentBench lone(QStringLiteral("TBTStopUhr"));
    lone.Start();
    RestHigh(lone);
    for (int input : {TBTStopUhr::kRun, TBTStopUhr::kStop, TBTStopUhr::kReset}) Fall(lone, input);
    lone.Stop();
    EXPECT_EQ(lone.Out("T"), 0.0L);

    // A project stored with one output has no "$T".
    auto c = CreateComponent(QStringLiteral("TBTStopUhr"));
    c->SetOutputCount(1);
    EXPECT_EQ(c->Outputs[0].Name(), QStringLiteral("T"));
    Linked<TStopUhr> w("TBTStopUhr");
    w.b.C().SetOutputCount(1);
    w.b.Rewire();
    w.b.Start();
    w.e->HotkeyPress(TStopUhr::actRun);
    w.b.Time().AdvanceMs(10);
    w.b.Step();
    EXPECT_EQ(w.b.Out("T"), 0.01L);
}

TEST(AlarmClock, FiresWhenTheAlarmFallsAfterTheLastCheckAndNotAfterNow) {
    struct Case {
        QTime LastCheck, Alarm, Now;
        bool NextDay;
        bool Fires;
    };
    const Case cases[] = {
        {QTime(7, 59, 59, 500), QTime(8, 0, 0), QTime(8, 0, 0, 400), false, true},
        {QTime(23, 59, 58), QTime(23, 59, 59), QTime(0, 0, 0), true, true},
        {QTime(23, 59, 59), QTime(0, 0, 0), QTime(0, 0, 0), true, true},
        {QTime(8, 0, 1), QTime(8, 0, 0), QTime(8, 0, 2), false, false},
        {QTime(7, 0, 0), QTime(8, 0, 0), QTime(7, 59, 59, 900), false, false},
        {QTime(22, 0, 0), QTime(8, 0, 0), QTime(1, 0, 0), true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Alarm.toString().toStdString() + " now " + k.Now.toString().toStdString());
        Linked<TSchaltUhr> a("TBTSchaltUhr");
        a.e->AlarmTime = TimeOfDaySerial(k.Alarm.hour(), k.Alarm.minute(), k.Alarm.second());
        a.At(kSunday, k.LastCheck);
        a.b.Start();
        a.At(k.NextDay ? kMonday : kSunday, k.Now);
        auto& clock = a.b.As<TBTSchaltUhr>();
        clock.CheckAlarm();
        EXPECT_EQ(a.b.High("Q"), k.Fires);
        EXPECT_EQ(clock.LastCheck, k.Now);
    }
}

TEST(AlarmClock, OnItsWeekdayOnlyAndNotAtMidnightBeforeIt) {
    Linked<TSchaltUhr> a("TBTSchaltUhr");
    a.e->AlarmTime = TimeOfDaySerial(8, 0, 0);
    a.e->AlarmDay = 2;  // Monday
    auto& clock = a.b.As<TBTSchaltUhr>();
    a.At(kSunday, QTime(7, 0, 0));
    a.b.Start();
    const struct {
        QDate Day;
        QTime Time;
        bool Q;
    } checks[] = {
        {kSunday, QTime(7, 59, 59), false}, {kSunday, QTime(8, 0, 0), false},
        {kSunday, QTime(23, 59, 59), false}, {kMonday, QTime(0, 0, 0), false},
        {kMonday, QTime(7, 59, 59), false}, {kMonday, QTime(8, 0, 0), true},
    };
    for (const auto& k : checks) {
        a.At(k.Day, k.Time);
        clock.CheckAlarm();
        EXPECT_EQ(a.b.High("Q"), k.Q) << k.Day.toString().toStdString() << " " << k.Time.toString().toStdString();
    }
    // The hint names the day and the time.
    EXPECT_EQ(a.b.C().GetHint().section(u'\r', -1), WeekdayShortName(2) + QStringLiteral(". 08:00:00"));
}

TEST(AlarmClock, ChecksOnEveryTwentiethTickAndIsAcknowledged) {
    Linked<TSchaltUhr> a("TBTSchaltUhr");
    a.e->AlarmTime = TimeOfDaySerial(8, 0, 0);
    a.At(kSunday, QTime(7, 59, 59));
    a.b.Start();
    a.b.Level(0, H);
    a.b.Step();
    a.b.Tick(19);
    EXPECT_FALSE(a.b.High("Q"));
    a.b.Tick();  // 08:00:00
    EXPECT_TRUE(a.b.High("Q"));
    // The "|RST" edge acknowledges; the time has passed, so it stays quiet.
    a.b.Level(0, L);
    a.b.Step();
    EXPECT_FALSE(a.b.High("Q"));
    a.b.Tick(40);
    EXPECT_FALSE(a.b.High("Q"));

    // Fires again the next day; the element's acknowledge hotkey clears it.
    a.At(kMonday, QTime(7, 59, 59));
    a.b.Tick(20);
    a.b.Tick(20);
    EXPECT_TRUE(a.b.High("Q"));
    a.b.Stop();
    EXPECT_TRUE(a.b.SideFileBytes().contains("Triggered=1"));
    a.b.Start();
    EXPECT_TRUE(a.b.High("Q"));  // restored
    a.e->HotkeyPress(TSchaltUhr::actAcknowledge);
    EXPECT_FALSE(a.b.High("Q"));
}

TEST(SwitchTimers, FollowTheProgramOfTheirElement) {
    // Today 08:00 on, 12:00 off, 18:00 on; started at 13:00.
    auto program = [](bool weekly) {
        std::vector<TSchaltZeit> list;
        for (auto [h, on] : {std::pair(8, true), std::pair(12, false), std::pair(18, true)}) {
            TSchaltZeit e;
            e.Hours = uint16_t(h);
            e.Day = weekly ? uint16_t(WeekdayOf(kSunday)) : 0;
            e.Action = on;
            list.push_back(e);
        }
        return list;
    };
    auto run = [&](auto& t, bool weekly) {
        t.e->SwitchTimes = program(weekly);
        t.At(kSunday, QTime(13, 0, 0));
        t.b.Start();
        EXPECT_FALSE(t.b.High("Q"));
        t.At(kSunday, QTime(17, 59, 58));
        t.b.Tick(20);  // 17:59:59
        EXPECT_FALSE(t.b.High("Q"));
        t.b.Tick(40);  // 18:00:01
        EXPECT_TRUE(t.b.High("Q"));
        // Started after 18:00 it is on at once.
        t.b.Stop();
        t.At(kSunday, QTime(19, 0, 0));
        t.b.Start();
        EXPECT_TRUE(t.b.High("Q"));
    };
    {
        SCOPED_TRACE("week");
        Linked<TWochenSchaltuhr> t("TBTWochenSchaltuhr");
        run(t, true);
    }
    {
        SCOPED_TRACE("day");
        Linked<TTagesSchaltuhr> t("TBTTagesSchaltuhr");
        run(t, false);
    }
    // Without an element nothing happens.
    ComponentBench lone(QStringLiteral("TBTTagesSchaltuhr"));
    lone.Start();
    lone.Tick(40);
    lone.Stop();
}
