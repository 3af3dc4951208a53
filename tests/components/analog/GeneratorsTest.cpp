// The limiter and the three real-time generators on the fake clock: clipping and its flags,
// the five waveforms over a period, the frequency floor and a jump in frequency, pulses that
// keep their period whatever the step times, and the ramp latched at the falling "|RUN".
#include <gtest/gtest.h>

#include <cmath>

#include "components/analog/Generators.h"
#include "support/ComponentBench.h"

namespace {

using B = ComponentBench;

}  // namespace

TEST(Limiter, ClipsAndFlags) {
    struct Case {
        const char* Title;
        int Enable;
        Extended In, High, Low;
        Extended A;
        bool ClipHigh, ClipLow;
    };
    const Case cases[] = {
        {"above", B::Open, 3, 1, -1, 1, true, false},
        {"below", B::Open, -3, 1, -1, -1, false, true},
        {"inside", B::Open, 0.5L, 1, -1, 0.5L, false, false},
        {"at the limit is inside", B::H, 1, 1, -1, 1, false, false},
        {"disabled passes", B::L, 3, 1, -1, 3, false, false},
        {"low above high: both flags, the low limit", B::H, 1.5L, 1, 2, 2, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QStringLiteral("TBTLimiter"));
        b.Level(TBTLimiter::kEnable, k.Enable);
        b.Set(TBTLimiter::kIn, k.In);
        b.Set(TBTLimiter::kHigh, k.High);
        b.Set(TBTLimiter::kLow, k.Low);
        for (int j = 0; j < 3; ++j) b.C().Outputs[size_t(j)].Value = 7;
        b.Start();
        for (int j = 0; j < 3; ++j) EXPECT_EQ(b.Out(j), 0.0L);
        b.Step();
        EXPECT_EQ(b.Out(QStringLiteral("A")), k.A);
        EXPECT_EQ(b.High(QStringLiteral("ClpH")), k.ClipHigh);
        EXPECT_EQ(b.High(QStringLiteral("ClpL")), k.ClipLow);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(b.Writes(j), 1);
    }
}

TEST(FunctionGenerator, FiveWaveformsOverOnePeriod) {
    ComponentBench b(QStringLiteral("TBTFktGenerator"));
    b.Set(TBTFktGenerator::kFrequency, 1);
    b.Set(TBTFktGenerator::kAmplitude, 5);
    for (int j = 0; j < 5; ++j) b.C().Outputs[size_t(j)].Value = 7;
    b.Start();
    // Only "DWN" is driven at the start.
    EXPECT_EQ(b.Out(QStringLiteral("DWN")), 0.0L);
    EXPECT_EQ(b.Out(QStringLiteral("SIN")), 7.0L);
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("SIN")), 0.0L);
    EXPECT_EQ(b.Out(QStringLiteral("TRI")), -5.0L);
    EXPECT_EQ(b.Out(QStringLiteral("RUP")), -5.0L);
    EXPECT_EQ(b.Out(QStringLiteral("DWN")), 5.0L);
    for (int ms = 1; ms <= 999; ++ms) {
        b.Time().AdvanceMs(1);
        b.Step();
        const double p = ms / 1000.0;
        SCOPED_TRACE(ms);
        EXPECT_NEAR(double(b.Out(QStringLiteral("SIN"))), 5 * std::sin(2 * M_PI * p), 1e-9);
        EXPECT_NEAR(double(b.Out(QStringLiteral("RUP"))), 10 * p - 5, 1e-9);
        EXPECT_NEAR(double(b.Out(QStringLiteral("DWN"))), 5 - 10 * p, 1e-9);
        if (ms != 500) {
            EXPECT_EQ(b.Out(QStringLiteral("REC")), ms < 500 ? 5.0L : -5.0L);
        }
        EXPECT_NEAR(double(b.Out(QStringLiteral("TRI"))), p <= 0.5 ? 20 * p - 5 : 15 - 20 * p, 1e-6);
    }
    // The next period starts again from the bottom of the rising ramp.
    b.Time().AdvanceMs(2);
    b.Step();
    EXPECT_NEAR(double(b.Out(QStringLiteral("RUP"))), -5 + 10 * 0.001, 1e-9);
}

TEST(FunctionGenerator, SinePeaksAQuarterPeriodAfterTheStart) {
    ComponentBench b(QStringLiteral("TBTFktGenerator"));
    b.Set(TBTFktGenerator::kFrequency, 1);
    b.Set(TBTFktGenerator::kAmplitude, 5);
    b.Start();
    b.Time().AdvanceMs(250);
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("SIN")), 5.0L);
    EXPECT_EQ(b.Out(QStringLiteral("REC")), 5.0L);
    EXPECT_EQ(b.Out(QStringLiteral("TRI")), 0.0L);
}

TEST(FunctionGenerator, NegativeAmplitudeSwapsTheHalves) {
    ComponentBench b(QStringLiteral("TBTFktGenerator"));
    b.Set(TBTFktGenerator::kFrequency, 1);
    b.Set(TBTFktGenerator::kAmplitude, -2);
    b.Start();
    b.Step();
    b.Time().AdvanceMs(100);
    b.Step();
    EXPECT_LT(b.Out(QStringLiteral("SIN")), 0.0L);
    EXPECT_EQ(b.Out(QStringLiteral("REC")), 2.0L);
    b.Time().AdvanceMs(500);
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("REC")), -2.0L);
}

TEST(FunctionGenerator, FrequencyFloorAndOnePeriodPerStep) {
    // "f" unconnected: 0.001 Hz, a period of 1000 s.
    ComponentBench slow(QStringLiteral("TBTFktGenerator"));
    slow.Set(TBTFktGenerator::kAmplitude, 1);
    slow.Start();
    slow.Time().AdvanceMs(250'000);
    slow.Step();
    EXPECT_NEAR(double(slow.Out(QStringLiteral("SIN"))), 1.0, 1e-12);

    // From 0.1 Hz to 10 Hz at 8 s: the phase time of 8 s loses one period of 0.1 s per step.
    ComponentBench b(QStringLiteral("TBTFktGenerator"));
    b.Set(TBTFktGenerator::kFrequency, 0.1L);
    b.Set(TBTFktGenerator::kAmplitude, 1);
    b.Start();
    b.Time().AdvanceMs(8000);
    b.Step();
    EXPECT_NEAR(b.As<TBTFktGenerator>().Phase.T, 8.0, 1e-12);
    b.Set(TBTFktGenerator::kFrequency, 10);
    b.Step();
    EXPECT_NEAR(b.As<TBTFktGenerator>().Phase.T, 7.9, 1e-12);
    EXPECT_NEAR(double(b.Out(QStringLiteral("RUP"))), 2 * 79 - 1, 1e-9);  // far above the amplitude
    b.Step(78);
    EXPECT_NEAR(b.As<TBTFktGenerator>().Phase.T, 0.1, 1e-9);
}

TEST(Pulse, KeepsItsPeriodWhateverTheStepTimes) {
    ComponentBench b(QStringLiteral("TBTPulse"));
    b.Set(TBTPulse::kHighTime, 0.2L);
    b.Set(TBTPulse::kLowTime, 0.8L);
    b.C().Outputs[0].Value = 5;
    b.Start();
    EXPECT_FALSE(b.High(0));
    // Irregular steps from 1 to 37 ms, fixed so that every run is the same.
    uint32_t seed = 12345;
    int64_t now = 0;
    int rising = 0, switches = 0;
    bool before = false;
    while (now < 100'100) {
        seed = seed * 1103515245u + 12345u;
        const int64_t ms = 1 + (seed >> 16) % 37;
        b.Time().AdvanceMs(ms);
        now += ms;
        b.Step();
        const bool high = b.High(0);
        if (high != before) {
            ++switches;
            if (high) {
                ++rising;
                // The k-th pulse starts within one step after k - 1 + 0.8 s: no drift.
                EXPECT_GE(now, (rising - 1) * 1000 + 800);
                EXPECT_LT(now, (rising - 1) * 1000 + 800 + 37);
            } else {
                EXPECT_GE(now, rising * 1000);
                EXPECT_LT(now, rising * 1000 + 37);
            }
        }
        before = high;
    }
    EXPECT_EQ(rising, 100);
    // "CLK" written only when it switched.
    EXPECT_EQ(b.Writes(0), switches);
}

TEST(Pulse, ZeroTimesToggleInEveryStepOnceTimeHasPassed) {
    for (Extended t : {0.0L, -1.0L}) {
        ComponentBench b(QStringLiteral("TBTPulse"));
        b.Set(TBTPulse::kHighTime, t);
        b.Set(TBTPulse::kLowTime, t);
        b.Start();
        b.Step();
        EXPECT_FALSE(b.High(0));  // no time passed
        for (bool expected : {true, false, true}) {
            b.Time().AdvanceTicks(1);
            b.Step();
            EXPECT_EQ(b.High(0), expected);
        }
        // Nothing is taken off a zero time: the excess stays above 0 and a step without time
        // switches too.
        b.Step();
        EXPECT_FALSE(b.High(0));
        EXPECT_EQ(b.Writes(0), 4);
    }
}

TEST(Ramp, RunsFromTheFallingEdgeWithLatchedValues) {
    ComponentBench b(QStringLiteral("TBTRampenGenerator"));
    using R = TBTRampenGenerator;
    b.Set(R::kY1, 0);
    b.Set(R::kY2, 10);
    b.Set(R::kDuration, 2);
    b.Set(R::kY0, -1);
    b.Start();
    // "|RUN" unconnected reads high: a rising edge in the first step, which only drives "RUN".
    b.Step();
    EXPECT_FALSE(b.High(QStringLiteral("RUN")));
    EXPECT_EQ(b.Writes(R::kY), 0);
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("Y")), -1.0L);
    b.Level(R::kRun, B::L);
    b.Step();
    EXPECT_TRUE(b.High(QStringLiteral("RUN")));
    // Changing the inputs after the start changes nothing.
    b.Set(R::kY2, 100);
    b.Set(R::kDuration, 50);
    b.Time().AdvanceMs(1000);
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("Y")), 5.0L);
    EXPECT_EQ(b.Out(QStringLiteral("T")), 1.0L);
    EXPECT_TRUE(b.High(QStringLiteral("RUN")));
    b.Time().AdvanceMs(1000);
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("Y")), 10.0L);
    b.Time().AdvanceMs(1);
    b.Step();
    // The end: "RUN" low, "T" the duration, "Y" still the last value in this step.
    EXPECT_FALSE(b.High(QStringLiteral("RUN")));
    EXPECT_EQ(b.Out(QStringLiteral("T")), 2.0L);
    EXPECT_EQ(b.Out(QStringLiteral("Y")), 10.0L);
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("Y")), -1.0L);
    EXPECT_EQ(b.Out(QStringLiteral("T")), 2.0L);
}

TEST(Ramp, RisingRunCutsItShortAndZeroDurationEndsAtOnce) {
    using R = TBTRampenGenerator;
    ComponentBench b(QStringLiteral("TBTRampenGenerator"));
    b.Set(R::kY2, 10);
    b.Set(R::kDuration, 2);
    b.Set(R::kY0, -1);
    b.Level(R::kRun, B::L);
    b.Start();
    b.Step();  // low from the start: no edge, idle
    EXPECT_EQ(b.Out(QStringLiteral("Y")), -1.0L);
    b.Level(R::kRun, B::H);
    b.Step();
    b.Level(R::kRun, B::L);
    b.Step();
    b.Time().AdvanceMs(1000);
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("Y")), 5.0L);
    b.Level(R::kRun, B::H);
    b.Step();
    EXPECT_FALSE(b.High(QStringLiteral("RUN")));
    EXPECT_EQ(b.Out(QStringLiteral("Y")), 5.0L);
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("Y")), -1.0L);

    // "T" = 0: "Y2" only in a step at the edge's counter reading, then the end.
    b.Set(R::kDuration, 0);
    b.Level(R::kRun, B::L);
    b.Step();
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("Y")), 10.0L);
    b.Time().AdvanceTicks(1);
    b.Step();
    EXPECT_FALSE(b.High(QStringLiteral("RUN")));
    EXPECT_EQ(b.Out(QStringLiteral("T")), 0.0L);
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("Y")), -1.0L);
}
