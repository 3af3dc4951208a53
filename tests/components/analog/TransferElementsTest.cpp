// PT1, PT2 and DT1 on the fake clock: responses against their closed forms and their sub-steps,
// the limits that hold only in their own mode, reset, the states in the side file (PT1
// restoring "Y" with S), and the DT1 record that holds no filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ControlBench.h"
#include "components/analog/TransferElements.h"
#include "core/stream/ValueStream.h"

TEST(PT1, Responses) {
    struct Case {
        const char* Title;
        int Item;
        int64_t Counts;
        int Steps;
        Extended X, P, C;
        std::function<void(const Trace&)> Check;
    };
    const Case cases[] = {
        {"Max: a lag of 1 s towards P × X", kMax, kMs, 1000, 1, 2, 1,
         [](const Trace& t) {
             EXPECT_NEAR(double(t.Y.back()), 2.0 * (1.0 - std::exp(-1.0)),
                         0.002 * 2.0 * (1.0 - std::exp(-1.0)));
             EXPECT_TRUE(std::is_sorted(t.Y.begin(), t.Y.end()));
         }},
        {"Max at 100 ms steps: explicit Euler in sub-steps of 20 ms, 2 × (1 − 0.98^50)", kMax, 100 * kMs, 10,
         1, 2, 1,
         [](const Trace& t) { EXPECT_NEAR(double(t.Y.back()), 2.0 * (1.0 - std::pow(0.98, 50)), 1e-15); }},
        {"1 s with h·C = 1: 50 sub-steps a second, no jump to X", k1s, 500 * kMs, 6, 1, 1, 1,
         [](const Trace& t) {
             const Extended a = 1 - std::pow(0.98L, 50), b = 1 - std::pow(0.98L, 100),
                            c = 1 - std::pow(0.98L, 150);
             const std::vector<Extended> y = {0, a, a, b, b, c};
             for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(double(t.Y[i]), double(y[i]), 1e-15) << i;
         }},
        {"1 s with h·C = 3 settles without a swing", k1s, 1000 * kMs, 50, 1, 1, 3,
         [](const Trace& t) {
             EXPECT_NEAR(double(t.Y[0]), double(1 - std::pow(0.98L, 150)), 1e-15);
             EXPECT_TRUE(std::is_sorted(t.Y.begin(), t.Y.end()));
             EXPECT_EQ(t.Y.back(), 1.0L);
         }},
        {"1 s with a negative 1/T1 grows away without a limit", k1s, 1000 * kMs, 50, 1, 1, -3,
         [](const Trace& t) { EXPECT_LT(t.Y.back(), -1e60L); }},
        {"Max with a negative 1/T1 ends at the -1e12 limit", kMax, kMs, 60, 1, 1, -5000,
         [](const Trace& t) {
             EXPECT_EQ(t.Y[58], -1e12L);
             EXPECT_EQ(t.Y[59], -1e12L);
         }},
        {"an unconnected 1/T1 holds S", kMax, kMs, 5, 1, 1, 0,
         [](const Trace& t) { EXPECT_EQ(t.Y, std::vector<Extended>(5, 0.0L)); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QStringLiteral("TBTPT1"));
        Choose(b, k.Item);
        b.Set(TBTPT1::kX, k.X);
        b.Set(TBTPT1::kP, k.P);
        if (k.C != 0) b.Set(TBTPT1::kC, k.C);
        b.Start();
        k.Check(RunSteps(b, k.Counts, k.Steps));
    }
}

TEST(PT2, Responses) {
    // P = 1, 1/T = 1, X = 1; "Max" at 1 ms steps unless a row says otherwise.
    struct Case {
        Extended D;
        std::function<void(const Trace&)> Check;
        int Item = kMax;
        int64_t Counts = kMs;
        int Steps = 10000;
    };
    const Case cases[] = {
        {0,
         [](const Trace& t) {
             // A 1 s interval, steps of 500 ms: y changes at the whole seconds only, each time
             // near 1 − cos t (50 sub-steps a second).
             for (size_t i = 0; i < t.Y.size(); ++i) {
                 const int seconds = int(i + 1) / 2;
                 EXPECT_EQ(t.Written[i], i % 2 == 1) << i;
                 EXPECT_NEAR(double(t.Y[i]), 1.0 - std::cos(double(seconds)), 0.02) << i;
             }
         },
         k1s, 500 * kMs, 12},
        {0,
         [](const Trace& t) {
             // Undamped: 2 at half the period π s, back at 0 after 2π s.
             EXPECT_NEAR(double(t.Y[3141]), 2.0, 0.01);
             EXPECT_NEAR(double(t.Y[6282]), 0.0, 0.01);
             EXPECT_NEAR(double(*std::max_element(t.Y.begin(), t.Y.end())), 2.0, 0.01);
         }},
        {1,
         [](const Trace& t) {
             // Critically damped: no overshoot, and near 1 after 10 s.
             EXPECT_LE(*std::max_element(t.Y.begin(), t.Y.end()), 1.0L);
             EXPECT_NEAR(double(t.Y.back()), 1.0, 0.001);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("D %1, steps of %2 counts").arg(double(k.D)).arg(k.Counts).toStdString());
        ComponentBench b(QStringLiteral("TBTPT2"));
        Choose(b, k.Item);
        for (int i : {TBTPT2::kX, TBTPT2::kP, TBTPT2::kC}) b.Set(i, 1);
        b.Set(TBTPT2::kD, k.D);
        b.Start();
        k.Check(RunSteps(b, k.Counts, k.Steps));
    }
}

TEST(PT2, LimitsHoldOnlyWithAnInterval) {
    // A negative damping swings up by itself.
    for (int item : {int(k1s), int(kMax)}) {
        SCOPED_TRACE(item);
        ComponentBench b(QStringLiteral("TBTPT2"));
        Choose(b, item);
        b.Set(TBTPT2::kX, 1);
        b.Set(TBTPT2::kP, 1);
        b.Set(TBTPT2::kC, 3);
        b.Set(TBTPT2::kD, -1);
        b.Start();
        const Trace t = RunSteps(b, 1000 * kMs, 200);
        const Extended peak = std::fabs(*std::max_element(
            t.Y.begin(), t.Y.end(), [](Extended a, Extended c) { return std::fabs(a) < std::fabs(c); }));
        const auto& pt2 = b.As<TBTPT2>();
        if (item == k1s) {
            EXPECT_EQ(peak, TBTPT2::kLimit);
            EXPECT_EQ(std::fabs(pt2.V), TBTPT2::kLimit);
        } else {
            EXPECT_GT(peak, TBTPT2::kLimit);
        }
    }
}

TEST(PT1PT2, ResetHoldsZeroAndRestartsTheTiming) {
    for (const char* cls : {"TBTPT1", "TBTPT2"}) {
        SCOPED_TRACE(cls);
        ComponentBench b(QString::fromLatin1(cls));
        Choose(b, k1s);
        for (int i = 0; i < 3; ++i) b.Set(i, 1);
        b.Start();
        RunSteps(b, 1000 * kMs, 2);
        EXPECT_NE(b.Out(0), 0.0L);
        b.Level(QStringLiteral("/RST"), ComponentBench::L);
        const Trace held = RunSteps(b, 1000 * kMs, 3);
        EXPECT_EQ(held.Y, std::vector<Extended>(3, 0.0L));
        b.Level(QStringLiteral("/RST"), ComponentBench::H);
        const Trace after = RunSteps(b, 500 * kMs, 2);
        EXPECT_EQ(after.Written, (std::vector<bool>{false, true}));
    }
}

TEST(TransferElements, StatesInTheSideFile) {
    struct Case {
        const char* Class;
        const char* Section;
        const char* Keys;  // as written
        Extended RestoredY;
    };
    // PT1 drives "Y" with S itself after loading (here S = 0.01 with P = 3); the others with y.
    const Case cases[] = {
        {"TBTPT1", "[MAIN.PT1-2]", "Value=0.01", 0.01L},
        {"TBTPT2", "[MAIN.PT2-2]", "Value1=", 0},
        {"TBTDT1", "[MAIN.DT1-2]", "Value=", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Class);
        ComponentBench b(QString::fromLatin1(k.Class), 2);
        Choose(b, k1s);
        b.Set(0, 1);
        b.Set(1, 3);
        b.Set(2, 1);
        if (QByteArray(k.Class) == "TBTPT1") b.Set(TBTPT1::kC, 0.01L);
        b.Start();
        RunSteps(b, 1000 * kMs, 1);
        const Extended before = b.Out(0);
        b.Stop();
        const QByteArray side = b.SideFileBytes();
        EXPECT_TRUE(side.contains(k.Section)) << side.toStdString();
        EXPECT_TRUE(side.contains(k.Keys)) << side.toStdString();
        b.Start();
        if (QByteArray(k.Class) == "TBTPT1")
            EXPECT_EQ(b.Out(0), k.RestoredY);
        else
            EXPECT_NEAR(double(b.Out(0)), double(before), 1e-12);
    }
}

TEST(DT1, Responses) {
    // A ramp X = t with T1 = 0, KD = 1: the plain quotient, 1 in every update.
    ComponentBench ramp(QStringLiteral("TBTDT1"));
    ramp.Set(TBTDT1::kKD, 1);
    ramp.Set(TBTDT1::kT1, 0);
    ramp.Start();
    const Trace t = RunSteps(ramp, 3 * kMs, 100, [&](int s) { ramp.Set(TBTDT1::kX, Extended(s) * 0.003L); });
    for (Extended y : t.Y) EXPECT_NEAR(double(y), 1.0, 1e-12);
    // No lag and no time passed: the output stays.
    ramp.Set(TBTDT1::kX, 100);
    StepAfter(ramp, 0);
    EXPECT_NEAR(double(ramp.Out(0)), 1.0, 1e-12);

    // A step with T1 = 1 s: 1 / (1 + h), then a decay with 1 s.
    ComponentBench step(QStringLiteral("TBTDT1"));
    step.Set(TBTDT1::kKD, 1);
    step.Set(TBTDT1::kT1, 1);
    step.Set(TBTDT1::kX, 1);
    step.Start();
    StepAfter(step, 10 * kMs);
    EXPECT_NEAR(double(step.Out(0)), 1.0 / 1.01, 1e-15);
    RunSteps(step, 10 * kMs, 100);
    EXPECT_NEAR(double(step.Out(0)), std::exp(-1.0), 0.01);
    // With T1 > 0 a step without time passed gives y + KD × Δxf / T1.
    const Extended y = step.Out(0);
    step.Set(TBTDT1::kX, 1.5);
    StepAfter(step, 0);
    EXPECT_NEAR(double(step.Out(0)), double(y + 0.5L), 1e-15);
}

TEST(DT1, RecordHoldsNoFilterAndTheLastInputOutlivesARun) {
    ComponentBench b(QStringLiteral("TBTDT1"));
    auto& dt1 = b.As<TBTDT1>();
    dt1.Filter.Active = true;
    dt1.Filter.Omega = 1.0L;
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    dt1.SaveToStream(own);
    dt1.TIOBauteil::SaveToStream(base);
    EXPECT_EQ(own.Data().size(), base.Data().size() + 8);
    std::unique_ptr<TIOBauteil> copy = CreateComponent(QStringLiteral("TBTDT1"));
    ValueReader r(own.Data(), StreamKind::Memory, kFormatVersion);
    copy->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(dynamic_cast<TBTDT1&>(*copy).Filter.Active);

    dt1.Filter.Active = false;
    b.Set(TBTDT1::kKD, 1);
    b.Set(TBTDT1::kX, 2);
    b.Start();
    StepAfter(b, 1000 * kMs);
    b.Stop();
    // The next run's first quotient starts from the input the last run ended with.
    b.Start();
    StepAfter(b, 1000 * kMs);
    EXPECT_EQ(b.Out(0), 0.0L);
}
