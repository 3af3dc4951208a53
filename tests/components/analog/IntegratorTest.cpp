// Integrator and differentiator on the fake clock: updates on the interval's grid, "Max" with
// measured steps, steps slower than a short interval, the differentiator's grid over many
// samples, the reset input, steps without time passed, and the integral kept in the side file.
#include <gtest/gtest.h>

#include <cmath>

#include "ControlBench.h"
#include "components/analog/Integrator.h"

TEST(Integrator, Sequences) {
    struct Case {
        const char* Title;
        int Item;
        int64_t Counts;  // per step
        int Steps;
        Extended E;
        // (step, A after it): a check, and between checks A keeps the value of the check before
        std::vector<std::pair<int, Extended>> A;
        int Writes;
        Extended Tolerance;
    };
    // clang-format off
    const Case cases[] = {
        {"1 s: whole seconds only", k1s, 100 * kMs, 35, 1, {{1, 0}, {10, 1}, {20, 2}, {30, 3}}, 3, 0},
        {"Max at 1 ms steps", kMax, kMs, 2000, 1, {{1000, 1}, {2000, 2}}, 2000, 1e-9L},
        {"Max at 250 ms steps", kMax, 250 * kMs, 8, 1, {{4, 1}, {8, 2}}, 8, 1e-9L},
        {"Max in one step of 2 s", kMax, 2000 * kMs, 1, 1, {{1, 2}}, 1, 1e-9L},
        {"1 ms with 5 ms steps: each step weighs the 5 ms that passed", k1ms, 5 * kMs, 10, 2,
         {{1, 0.01L}, {2, 0.02L}, {3, 0.03L}, {4, 0.04L}, {5, 0.05L}, {6, 0.06L}, {7, 0.07L},
          {8, 0.08L}, {9, 0.09L}, {10, 0.1L}}, 10, 1e-15L},
        {"steps of 5 ms end the stored 5 ms, a hair longer, to the count", k5ms, 5 * kMs, 5, 1,
         {{1, 0.005L}, {2, 0.01L}, {3, 0.015L}, {4, 0.02L}, {5, 0.025L}}, 5, 1e-15L},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QStringLiteral("TBTIntegrierer"));
        Choose(b, k.Item);
        b.Set(TBTIntegrierer::kE, k.E);
        b.Start();
        const Trace t = RunSteps(b, k.Counts, k.Steps);
        size_t next = 0;
        Extended expected = 0.0L;
        for (int s = 1; s <= k.Steps; ++s) {
            if (next < k.A.size() && k.A[next].first == s) expected = k.A[next++].second;
            if (next > 0 && k.A[next - 1].first == s) {
                EXPECT_NEAR(double(t.Y[size_t(s - 1)]), double(expected), double(k.Tolerance))
                    << "step " << s;
            } else if (k.Item != kMax) {
                EXPECT_EQ(t.Y[size_t(s - 1)], expected) << "step " << s;
            }
        }
        EXPECT_EQ(b.Writes(0), k.Writes);
    }
}

TEST(Integrator, ResetRestartsTheTimingAndNoTimeAddsNothing) {
    ComponentBench b(QStringLiteral("TBTIntegrierer"));
    Choose(b, k1s);
    b.Set(TBTIntegrierer::kE, 1);
    b.Start();
    RunSteps(b, 100 * kMs, 15);
    EXPECT_EQ(b.Out(0), 1.0L);
    b.Level(QStringLiteral("/RST"), ComponentBench::L);
    const Trace held = RunSteps(b, 100 * kMs, 3);
    EXPECT_EQ(held.Y, (std::vector<Extended>{0, 0, 0}));
    EXPECT_EQ(held.Written, (std::vector<bool>{true, true, true}));
    b.Level(QStringLiteral("/RST"), ComponentBench::H);
    // A full second from the release, not from the old grid.
    const Trace after = RunSteps(b, 100 * kMs, 10);
    EXPECT_EQ(after.Y[8], 0.0L);
    EXPECT_EQ(after.Y[9], 1.0L);

    // "Max": a step without time passed leaves the integral and writes it again.
    ComponentBench m(QStringLiteral("TBTIntegrierer"));
    m.Set(TBTIntegrierer::kE, 3);
    m.Start();
    StepAfter(m, 1000 * kMs);
    StepAfter(m, 0);
    EXPECT_EQ(m.Out(0), 3.0L);
    EXPECT_EQ(m.Writes(0), 2);
}

TEST(Integrator, IntegralSurvivesStopAndStart) {
    ComponentBench b(QStringLiteral("TBTIntegrierer"), 4);
    b.Set(TBTIntegrierer::kE, 0.5);
    b.Start();
    StepAfter(b, 3000 * kMs);
    b.Stop();
    EXPECT_EQ(b.Out(0), 0.0L);
    EXPECT_TRUE(b.SideFileBytes().contains("[MAIN.INT4]\r\nValue=1"));
    b.Start();
    EXPECT_EQ(b.Out(0), 1.5L);
    StepAfter(b, 2000 * kMs);
    EXPECT_EQ(b.Out(0), 2.5L);
}

TEST(Differentiator, RampOnTheTenMillisecondGrid) {
    // X = t at 1 ms steps. The stored 10 ms is a hair more than 10 ms, which the counter's
    // counts do not show: sample k falls on step 10k, and over 1500 samples no grid point is
    // skipped (Y = 2) or taken twice (Y = 0).
    ComponentBench b(QStringLiteral("TBTDifferenzierer"));
    Choose(b, k10ms);
    b.Start();
    const int steps = 15005;
    const Trace t =
        RunSteps(b, kMs, steps, [&](int s) { b.Set(TBTDifferenzierer::kX, Extended(s) / 1000.0L); });
    int samples = 0;
    for (int s = 1; s <= steps; ++s) {
        if (!t.Written[size_t(s - 1)]) continue;
        ++samples;
        ASSERT_EQ(s, 10 * samples);
        ASSERT_NEAR(double(t.Y[size_t(s - 1)]), 1.0, 1e-9) << "sample " << samples;
    }
    EXPECT_EQ(samples, 1500);
}

TEST(Differentiator, MaxModeSpikeResetAndNoTimePassed) {
    ComponentBench b(QStringLiteral("TBTDifferenzierer"));
    b.Set(TBTDifferenzierer::kX, 5);
    b.Start();
    StepAfter(b, 2 * kMs);
    EXPECT_NEAR(double(b.Out(0)), 2500.0, 1e-9);
    StepAfter(b, 2 * kMs);
    EXPECT_EQ(b.Out(0), 0.0L);
    b.Set(TBTDifferenzierer::kX, 6);
    StepAfter(b, 0);
    // No quotient without time: the output stays, and the change counts in the next step.
    EXPECT_EQ(b.Out(0), 0.0L);
    StepAfter(b, kMs);
    EXPECT_NEAR(double(b.Out(0)), 1000.0, 1e-9);
    b.Level(QStringLiteral("/RST"), ComponentBench::L);
    StepAfter(b, kMs);
    EXPECT_EQ(b.Out(0), 0.0L);
    EXPECT_EQ(b.As<TBTDifferenzierer>().Previous, 0.0L);
}

TEST(Differentiator, FilterRecordFromVersion40) {
    for (uint8_t version : {uint8_t(39), uint8_t(40)}) {
        SCOPED_TRACE(int(version));
        ComponentBench written(QStringLiteral("TBTDifferenzierer"));
        auto& source = written.As<TBTDifferenzierer>();
        source.Filter.Active = true;
        source.Filter.Omega = 5.0L;
        ValueWriter w(StreamKind::Memory);
        source.SaveToStream(w);
        QByteArray bytes = w.Data();
        if (version < 40) {
            // The record of an older file: no run-time flag and name, no filter.
            ValueWriter filter(StreamKind::Memory);
            source.Filter.writeToStream(filter);
            bytes.chop(filter.Data().size());
            const QByteArray own = bytes.right(8);
            bytes.chop(8);
            bytes.chop(1 + 1 + 1 + source.UserName.size());
            bytes += own;
        }
        std::unique_ptr<TIOBauteil> copy = CreateComponent(QStringLiteral("TBTDifferenzierer"));
        ValueReader r(bytes, StreamKind::Memory, version);
        copy->ReadRecord(r);
        EXPECT_TRUE(r.AtEnd());
        const TFilter& f = dynamic_cast<TBTDifferenzierer&>(*copy).Filter;
        EXPECT_EQ(f.Active, version >= 40);
        EXPECT_EQ(f.Omega, version >= 40 ? 5.0L : TFilter().Omega);
    }
}
