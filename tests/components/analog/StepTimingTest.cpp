// The real-time control blocks whatever the timing of their steps, on the fake clock: an
// integral that is the time that passed, a derivative over the time between its samples, an
// update in every step that ends an interval (though the stored interval is a hair longer than
// it shows), and lags whose long steps follow the continuous response: no blow-up, no input
// passed straight through, an undamped PT2 that keeps its amplitude for hours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "ControlBench.h"
#include "components/analog/Controllers.h"
#include "components/analog/Integrator.h"
#include "components/analog/TransferElements.h"

namespace {

const int kItems[] = {kMax, k1ms, k2ms, k10ms, k100ms, k1s};

// The interval an item shows, in counts; "Max" has none, and its steps are timed against 1 ms.
int64_t ShownCounts(int item) {
    switch (item) {
        case k1ms:
            return kMs;
        case k2ms:
            return 2 * kMs;
        case k10ms:
            return 10 * kMs;
        case k100ms:
            return 100 * kMs;
        case k1s:
            return 1000 * kMs;
        default:
            return kMs;
    }
}

// Step periods as multiples of the interval, taken in turn. "Exactly the interval" is the
// interval to the count: the stored value is a hair off the decimal (1 ms is 0.9999999999994458
// ms, 10 ms a little more than 10 ms), which 100 ns counts cannot show.
struct Timing {
    const char* Title;
    std::vector<double> Factors;
};
const Timing kTimings[] = {
    {"0.5 x the interval", {0.5}},
    {"exactly the interval", {1.0}},
    {"1.1 x", {1.1}},
    {"2 x", {2.0}},
    {"late and early", {0.3, 1.7, 0.9, 3.1, 0.05, 1.0}},
};

int64_t Period(int item, const Timing& timing, int step) {
    return RoundToInt64(Extended(timing.Factors[size_t(step) % timing.Factors.size()]) * ShownCounts(item));
}

Extended SecondsOf(int64_t counts) {
    return Extended(counts) / Clock::kPerfFrequency;
}

// `steps` steps of `b` timed by `timing`: `before(t)` sets the inputs of the step at t seconds
// after the start, `written(t, y)` sees each output a step wrote. Returns how many wrote.
int RunTimed(ComponentBench& b, int item, const Timing& timing, int steps,
             const std::function<void(Extended)>& before,
             const std::function<void(Extended, Extended)>& written) {
    int64_t now = 0;
    int writes = 0;
    for (int s = 0; s < steps; ++s) {
        const int64_t period = Period(item, timing, s);
        now += period;
        if (before) before(SecondsOf(now));
        const int earlier = b.Writes(0);
        StepAfter(b, period);
        if (b.Writes(0) == earlier) continue;
        ++writes;
        written(SecondsOf(now), b.Out(0));
    }
    return writes;
}

// The updates due in those steps: every step in "Max"; with an interval, each step that passed
// a point of the grid of whole intervals from the start, at most one update a step.
int GridPointsPassed(int item, const Timing& timing, int steps) {
    if (item == kMax) return steps;
    const int64_t interval = ShownCounts(item);
    int64_t now = 0;
    int due = 0;
    for (int s = 0; s < steps; ++s) {
        const int64_t next = now + Period(item, timing, s);
        if (next / interval > now / interval) ++due;
        now = next;
    }
    return due;
}

std::string Title(const char* block, int item, const Timing& timing) {
    return std::string(block) + ", " + SampleInterval::ControlItems()[size_t(item)].Text + ", " +
           timing.Title;
}

}  // namespace

TEST(StepTiming, TheIntegralIsTheTimeThatPassed) {
    // e = 1 and KI = 1 (PI), E = 1 (integrator): after every update the output is the time
    // since the start within 1 %, whatever the interval and however the steps fall on it.
    struct Block {
        const char* Class;
        std::vector<int> Ones;
    };
    const Block blocks[] = {{"TBT_PI_Regler", {TBT_PI_Regler::kSetPoint, TBT_PI_Regler::kKI}},
                            {"TBTIntegrierer", {TBTIntegrierer::kE}}};
    const int steps = 200;
    for (const Block& k : blocks)
        for (int item : kItems)
            for (const Timing& timing : kTimings) {
                SCOPED_TRACE(Title(k.Class, item, timing));
                ComponentBench b(QString::fromLatin1(k.Class));
                Choose(b, item);
                for (int i : k.Ones) b.Set(i, 1);
                b.Start();
                double worst = 0;
                const int writes = RunTimed(b, item, timing, steps, {}, [&](Extended t, Extended y) {
                    worst = std::max(worst, std::fabs(double(y / t) - 1.0));
                });
                EXPECT_LT(worst, 0.01);
                EXPECT_EQ(writes, GridPointsPassed(item, timing, steps));
            }
}

TEST(StepTiming, TheDerivativeDividesByTheTimeBetweenSamples) {
    // X = t: "Y" = 1 at every sample, however late the steps come.
    const int steps = 200;
    for (int item : kItems)
        for (const Timing& timing : kTimings) {
            SCOPED_TRACE(Title("differentiator", item, timing));
            ComponentBench b(QStringLiteral("TBTDifferenzierer"));
            Choose(b, item);
            b.Start();
            double worst = 0;
            const int writes = RunTimed(
                b, item, timing, steps, [&](Extended t) { b.Set(TBTDifferenzierer::kX, t); },
                [&](Extended, Extended y) { worst = std::max(worst, std::fabs(double(y) - 1.0)); });
            EXPECT_LT(worst, 1e-9);
            EXPECT_EQ(writes, GridPointsPassed(item, timing, steps));
        }
}

TEST(StepTiming, AStepThatEndsAnIntervalUpdates) {
    // Steps exactly the interval apart update in every step, half the interval apart in every
    // other one, twice the interval apart in every one: for every block with an interval, though
    // the stored "10 ms" (and others) is a little more than the steps measure.
    const char* const classes[] = {"TBTIntegrierer", "TBTDifferenzierer", "TBTPT1",        "TBTPT2",
                                   "TBTDT1",         "TBT_PI_Regler",     "TBT_PD_Regler", "TBT_PID_Regler"};
    const int steps = 20;
    for (const char* cls : classes)
        for (int item : {k1ms, k2ms, k5ms, k10ms, k100ms, k1s})
            for (double factor : {0.5, 1.0, 2.0}) {
                const Timing timing{"constant", {factor}};
                SCOPED_TRACE(Title(cls, item, timing) + " " + std::to_string(factor));
                ComponentBench b(QString::fromLatin1(cls));
                Choose(b, item);
                b.Start();
                const int64_t period = RoundToInt64(Extended(factor) * CountsOf(Seconds(item)));
                RunSteps(b, period, steps);
                EXPECT_EQ(b.Writes(0), factor < 1 ? steps / 2 : steps);
            }
}

namespace {

// Continuous step responses to X = 1 from the start, t in time constants.
Extended Lag1(Extended t) {
    return 1.0L - std::exp(-t);
}
Extended Lag2(Extended d, Extended t) {
    if (d == 0) return 1.0L - std::cos(t);
    const Extended wd = std::sqrt(1.0L - d * d);
    return 1.0L - std::exp(-d * t) * (std::cos(wd * t) + d / wd * std::sin(wd * t));
}
Extended Lag4(Extended t) {
    return 1.0L - std::exp(-t) * (1.0L + t + t * t / 2.0L + t * t * t / 6.0L);
}

// The spans of one step, in time constants.
const Extended kSpans[] = {0.1L, 0.5L, 1.0L, 2.0L, 5.0L, 50.0L};

// The low pass at its 10 Hz, switched on and reset on a fake clock.
struct LowPass {
    FakeClock clock;
    TFilter filter;
    LowPass() {
        SetCurrentClock(&clock);
        filter.Active = true;
        filter.Reset();
    }
    ~LowPass() { SetCurrentClock(nullptr); }
    // The counts of `span` time constants.
    int64_t Counts(Extended span) const {
        return RoundToInt64(span / filter.Omega * Extended(Clock::kPerfFrequency));
    }
};

}  // namespace

TEST(StepTiming, LagsFollowTheirContinuousResponseAtLongSteps) {
    // X = 1 from the start, gain 1. In "Max" each step spans `span` time constants (1/T = 1);
    // with "1 s" the time constant is 1/span seconds and the steps 400 ms, so that updates 1.2
    // and 0.8 s apart alternate. Every output lies within 3 % of the continuous response.
    struct Block {
        const char* Class;
        Extended D;  // PT2's damping
        std::function<Extended(Extended)> Response;
    };
    const Block blocks[] = {
        {"TBTPT1", 0, Lag1},
        {"TBTPT2", 0, [](Extended t) { return Lag2(0, t); }},
        {"TBTPT2", 0.5L, [](Extended t) { return Lag2(0.5L, t); }},
    };
    for (const Block& k : blocks)
        for (int item : {kMax, k1s})
            for (Extended span : kSpans) {
                SCOPED_TRACE(std::string(k.Class) + " D " + std::to_string(double(k.D)) + ", " +
                             SampleInterval::ControlItems()[size_t(item)].Text + ", span " +
                             std::to_string(double(span)));
                ComponentBench b(QString::fromLatin1(k.Class));
                Choose(b, item);
                const Extended c = item == kMax ? 1.0L : span;
                const int64_t period =
                    item == kMax ? RoundToInt64(span * Extended(Clock::kPerfFrequency)) : 400 * kMs;
                b.Set(0, 1);  // X
                b.Set(1, 1);  // P
                b.Set(2, c);  // 1/T1, 1/T
                if (QByteArray(k.Class) == "TBTPT2") b.Set(TBTPT2::kD, k.D);
                b.Start();
                // 40 time constants, and at least ten steps or ten seconds.
                const Extended until = std::max({40.0L / c, 10.0L * SecondsOf(period), 10.0L});
                double worst = 0;
                int updates = 0;
                for (int64_t now = period; SecondsOf(now) <= until; now += period) {
                    const int earlier = b.Writes(0);
                    StepAfter(b, period);
                    if (b.Writes(0) == earlier) continue;
                    ++updates;
                    worst = std::max(worst, std::fabs(double(b.Out(0) - k.Response(SecondsOf(now) * c))));
                }
                EXPECT_GT(updates, 0);
                EXPECT_LT(worst, 0.03);
            }
}

TEST(StepTiming, OneEndlessStepNeitherBlowsUpNorPassesTheInput) {
    // A million time constants in one step: every damped lag has settled on its input, the
    // undamped PT2 is still between 0 and 2. A first step of one time constant is far from the
    // input: 1 − 1/e for the PT1, what four such lags in series pass for the low pass.
    struct Case {
        const char* Class;
        Extended D;
        Extended Span;
        Extended Low, High;
    };
    const Case cases[] = {
        {"TBTPT1", 0, 1e6L, 0.999L, 1.001L},
        {"TBTPT2", 0.5L, 1e6L, 0.999L, 1.001L},
        {"TBTPT2", 0, 1e6L, -0.03L, 2.03L},
        {"TBTPT2", 0, 2.0L, 1.416L - 0.03L, 1.416L + 0.03L},
        {"TBTPT1", 0, 1.0L, 0.632L - 0.01L, 0.632L + 0.01L},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Class) + " D " + std::to_string(double(k.D)) + " span " +
                     std::to_string(double(k.Span)));
        ComponentBench b(QString::fromLatin1(k.Class));
        for (int i : {0, 1, 2}) b.Set(i, 1);
        if (QByteArray(k.Class) == "TBTPT2") b.Set(TBTPT2::kD, k.D);
        b.Start();
        StepAfter(b, RoundToInt64(k.Span * Extended(Clock::kPerfFrequency)));
        EXPECT_GE(b.Out(0), k.Low);
        EXPECT_LE(b.Out(0), k.High);
    }
    // The low pass at 10 Hz, one step of 1/ω and one of a million times that.
    for (Extended span : {1.0L, 1e6L}) {
        SCOPED_TRACE(double(span));
        LowPass l;
        l.clock.AdvanceTicks(l.Counts(span));
        EXPECT_NEAR(double(l.filter.Filtern(1.0L)), double(Lag4(span)), 0.01);
    }
}

TEST(StepTiming, TheLowPassFollowsItsContinuousResponseAtLongSteps) {
    // Four lags of 1/ω in series, fed 1 from their reset: every output within 3 % of the
    // continuous response, for steps of 0.1 to 50 time constants.
    for (Extended span : kSpans) {
        SCOPED_TRACE(double(span));
        LowPass l;
        const int64_t period = l.Counts(span);
        double worst = 0;
        const int steps = std::max(10, int(60.0L / span));
        for (int64_t s = 1, now = period; s <= steps; ++s, now += period) {
            l.clock.AdvanceTicks(period);
            const Extended y = l.filter.Filtern(1.0L);
            worst = std::max(worst, std::fabs(double(y - Lag4(SecondsOf(now) * l.filter.Omega))));
        }
        EXPECT_LT(worst, 0.03);
    }
}

TEST(StepTiming, AnUndampedPT2KeepsItsAmplitudeForHours) {
    // 1/T = 10 (a period of 0.63 s), D = 0, X = 1: it swings between 0 and 2 for good. The steps
    // are 50 ms, and every 50th is an event-loop pause of 150 to 250 ms, where h·(1/T) is about
    // 2 and a single explicit update is unstable. Two hours of it.
    ComponentBench b(QStringLiteral("TBTPT2"));
    b.Set(TBTPT2::kX, 1);
    b.Set(TBTPT2::kP, 1);
    b.Set(TBTPT2::kC, 10);
    b.Set(TBTPT2::kD, 0);
    b.Start();
    const int64_t pauses[] = {150 * kMs, 190 * kMs, 200 * kMs, 210 * kMs, 250 * kMs};
    const int64_t hours2 = 7'200'000 * kMs, lastMinutes = hours2 - 600'000 * kMs;
    Extended low = 0, high = 0, lateLow = 1, lateHigh = 1;
    int64_t now = 0;
    for (int s = 1; now < hours2; ++s) {
        const int64_t period = s % 50 == 0 ? pauses[size_t(s / 50) % 5] : 50 * kMs;
        now += period;
        StepAfter(b, period);
        const Extended y = b.Out(0);
        low = std::min(low, y);
        high = std::max(high, y);
        if (now >= lastMinutes) {
            lateLow = std::min(lateLow, y);
            lateHigh = std::max(lateHigh, y);
        }
    }
    EXPECT_GE(low, -0.04L);
    EXPECT_LE(high, 2.04L);
    // Still the whole swing in the last ten minutes.
    EXPECT_LE(lateLow, 0.04L);
    EXPECT_GE(lateHigh, 1.96L);
}
