// Time of day, date and frequency on the fake clock: the numbers every step, the text output
// only when the component has one and only when its text changes, the weekday counted from
// Sunday, and the frequency counter's two ways of measuring and what it shows after the signal
// stops.
#include <gtest/gtest.h>

#include "support/ComponentBench.h"
#include "components/digital/TimeSources.h"
#include "core/services/TimeTexts.h"
#include "core/stream/ValueStream.h"

namespace {

// Pins the system formats for one scope.
struct FormatsScope {
    SystemFormats saved = CurrentSystemFormats();
    FormatsScope() {
        SystemFormats f = SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany));
        f.longTimeFormat = QStringLiteral("HH:mm:ss");
        f.shortDateFormat = QStringLiteral("dd.MM.yy");
        SetSystemFormats(f);
    }
    ~FormatsScope() { SetSystemFormats(saved); }
};

// Drives "CLK" high for the first half of each `periodTicks` counter ticks and steps every
// `stepTicks`, for `seconds`.
void Feed(ComponentBench& b, int64_t periodTicks, int64_t stepTicks, double seconds) {
    const int64_t steps = int64_t(seconds * 1e7) / stepTicks;
    for (int64_t k = 0; k < steps; ++k) {
        b.Level(0, (b.Time().PerfCounter() % periodTicks) < periodTicks / 2 ? 1 : 0);
        b.Step();
        b.Time().AdvanceTicks(stepTicks);
    }
}

}  // namespace

TEST(SystemTime, NumbersEveryStepAndTheTextOncePerSecond) {
    FormatsScope formats;
    ComponentBench b(QStringLiteral("TBTSysTime"));
    b.Time().SetWall(QDateTime(QDate(2026, 3, 14), QTime(13, 5, 7, 250)));
    b.Start();
    b.Step();
    EXPECT_EQ((std::vector<double>{double(b.Out("ms")), double(b.Out("S")), double(b.Out("M")), double(b.Out("H"))}),
              (std::vector<double>{250, 7, 5, 13}));
    EXPECT_EQ(b.C().Outputs[4].GetPinText(), QStringLiteral("13:05:07"));
    for (int k = 0; k < 60; ++k) {
        b.Time().AdvanceMs(50);
        b.Step();
    }
    // 13:05:10.250: the text changed three times, the numbers were written in every step.
    EXPECT_EQ(b.C().Outputs[4].GetPinText(), QStringLiteral("13:05:10"));
    EXPECT_EQ(b.Writes(4), 4);
    EXPECT_EQ(b.Writes(0), 61);
    // The last text survives a restart: nothing written while it stays.
    b.Stop();
    b.Start();
    b.Step();
    EXPECT_EQ(b.Writes(4), 0);
    EXPECT_EQ(b.C().GetHint().section(u'\r', -1), QStringLiteral("13:05:10"));
}

TEST(SystemDate, WeekdayFromSundayAndTheShortDate) {
    FormatsScope formats;
    struct Case {
        QDate Day;
        int Dow;
        const char* Text;
    };
    for (const Case& k : {Case{QDate(2026, 3, 14), 7, "14.03.26"}, Case{QDate(2026, 3, 15), 1, "15.03.26"},
                          Case{QDate(2026, 3, 16), 2, "16.03.26"}}) {
        SCOPED_TRACE(k.Text);
        ComponentBench b(QStringLiteral("TBTSysDate"));
        b.Time().SetWall(QDateTime(k.Day, QTime(23, 59, 59, 900)));
        b.Start();
        b.Step();
        EXPECT_EQ(int(b.Out("DOW")), k.Dow);
        EXPECT_EQ(int(b.Out("D")), k.Day.day());
        EXPECT_EQ(int(b.Out("M")), 3);
        EXPECT_EQ(int(b.Out("Y")), 2026);
        EXPECT_EQ(b.C().Outputs[4].GetPinText(), QString::fromLatin1(k.Text));
        // Past midnight: the next day.
        b.Time().AdvanceMs(200);
        b.Step();
        EXPECT_EQ(int(b.Out("DOW")), k.Dow % 7 + 1);
        EXPECT_EQ(b.Writes(4), 2);
    }
}

TEST(SystemTime, ARecordWithFourOutputsHasNoTextOutput) {
    FormatsScope formats;
    for (const char* name : {"TBTSysTime", "TBTSysDate"}) {
        SCOPED_TRACE(name);
        auto c = CreateComponent(QString::fromLatin1(name));
        c->SetOutputCount(4);
        ValueWriter w(StreamKind::Memory);
        c->SaveToStream(w);
        ComponentBench b(QString::fromLatin1(name));
        ValueReader r(w.Data(), StreamKind::Memory, 42);
        b.C().ReadRecord(r);
        b.Rewire();
        ASSERT_EQ(b.C().OutputCount, 4);
        EXPECT_EQ(b.C().Outputs[3].Name(), QString::fromLatin1(name == QLatin1String("TBTSysTime") ? "H" : "Y"));
        b.Start();
        b.Step();
        EXPECT_TRUE(dynamic_cast<TClockReading&>(b.C()).LastText.isEmpty());
        // Three outputs are no count a record may hold.
        auto three = CreateComponent(QString::fromLatin1(name));
        three->SetOutputCount(3);
        ValueWriter w3(StreamKind::Memory);
        three->SaveToStream(w3);
        ValueReader r3(w3.Data(), StreamKind::Memory, 42);
        EXPECT_THROW(CreateComponent(QString::fromLatin1(name))->ReadRecord(r3), StreamError);
    }
}

TEST(FrequencyCounter, PeriodBelowAndCountAbove100Hz) {
    struct Case {
        const char* Title;
        int64_t PeriodTicks, StepTicks;
        double Low, High;  // the reading after 2.5 s
        double AfterStop;  // the reading 2 s after the signal stopped
    };
    const Case cases[] = {
        {"10 Hz: the reciprocal of the last period", 1'000'000, 50'000, 9.99, 10.01, 10.0},
        {"500 Hz at 2 kHz steps: the edges of the window", 20'000, 5'000, 500, 501, 0},
        {"50 Hz keeps reading about 50 after it stops", 200'000, 10'000, 49.99, 50.01, 50.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QStringLiteral("TBTFreqCount"));
        b.Time().AdvanceMs(1000);
        b.Start();
        EXPECT_EQ(b.Out(0), 0.0L);
        Feed(b, k.PeriodTicks, k.StepTicks, 2.5);
        EXPECT_GE(double(b.Out(0)), k.Low);
        EXPECT_LE(double(b.Out(0)), k.High);
        b.Level(0, 0);
        for (int s = 0; s < 200; ++s) {
            b.Time().AdvanceMs(10);
            b.Step();
        }
        EXPECT_NEAR(double(b.Out(0)), k.AfterStop, 0.02);
        b.Stop();
        EXPECT_EQ(b.Out(0), 0.0L);
    }
}
