// The two-position controller, the backlash and the dead zone through the bench: sequences of
// inputs with the output and whether it was written, and the states of the first two through
// a stop and a start in the side file.
#include <gtest/gtest.h>

#include "components/analog/NonLinear.h"
#include "support/ComponentBench.h"

namespace {

// One step of a sequence: the input, then the output and whether this step wrote it.
struct Row {
    Extended In;
    Extended Out;
    bool Written;
};

void RunRows(ComponentBench& b, int input, const std::vector<Row>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ", input " << double(rows[i].In));
        const int before = b.Writes(0);
        b.Set(input, rows[i].In);
        b.Step();
        EXPECT_EQ(b.Out(0), rows[i].Out);
        EXPECT_EQ(b.Writes(0) - before, rows[i].Written ? 1 : 0);
    }
}

constexpr Extended H = 5.0L, L = 0.0L;

}  // namespace

TEST(TwoPosition, SwitchesBeyondTheExclusiveThresholds) {
    struct Case {
        const char* Title;
        Extended Hysteresis;
        std::vector<Row> Rows;  // "X-" and "ON"
    };
    const Case cases[] = {
        {"set point 20, HYS 2",
         2,
         {{20, L, false}, {19, L, false}, {18.9L, H, true}, {20, H, false}, {21, H, false}, {21.1L, L, true},
          {19.5L, L, false}}},
        {"HYS 0 switches at the set point", 0, {{20, L, false}, {19.99L, H, true}, {20, H, false}, {20.01L, L, true}}},
        {"negative HYS switches in every step", -2, {{20, H, true}, {20, L, true}, {20, H, true}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QStringLiteral("TBT_2_Punkt_Regler"));
        b.Set(TBT_2_Punkt_Regler::kSetPoint, 20);
        b.Set(TBT_2_Punkt_Regler::kHysteresis, k.Hysteresis);
        b.Start();
        RunRows(b, TBT_2_Punkt_Regler::kActual, k.Rows);
    }
}

TEST(TwoPosition, StatusSurvivesStopAndStart) {
    ComponentBench b(QStringLiteral("TBT_2_Punkt_Regler"));
    b.Set(TBT_2_Punkt_Regler::kSetPoint, 20);
    b.Set(TBT_2_Punkt_Regler::kActual, 10);
    b.Start();
    b.Step();
    ASSERT_TRUE(b.High(0));
    b.Stop();
    // No reset at stop: state and output stay.
    EXPECT_TRUE(b.As<TBT_2_Punkt_Regler>().On);
    EXPECT_TRUE(b.High(0));
    EXPECT_TRUE(b.SideFileBytes().contains("[MAIN.2HYS-1]"));
    EXPECT_TRUE(b.SideFileBytes().contains("Status=1"));
    // A fresh component started from that file drives "ON" at once.
    ComponentBench c(QStringLiteral("TBT_2_Punkt_Regler"));
    c.WriteSideFile(b.SideFileBytes());
    c.Start();
    EXPECT_TRUE(c.As<TBT_2_Punkt_Regler>().On);
    EXPECT_TRUE(c.High(0));
    EXPECT_EQ(c.Out(0), 5.0L);
}

TEST(Backlash, TheInputDragsTheBandAlong) {
    struct Case {
        const char* Title;
        Extended Width;
        std::vector<Row> Rows;  // "X" and "Y"
    };
    const Case cases[] = {
        {"HYS 2 from the zero band", 2, {{0.9L, 0, false}, {1.5L, 0.5L, true}, {1.2L, 0.5L, false}, {-1, 0, true}}},
        {"HYS 0 follows every change", 0, {{3, 3, true}, {3, 3, false}, {-2, -2, true}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QStringLiteral("TBT_Spiel"));
        b.Set(TBT_Spiel::kWidth, k.Width);
        b.Start();
        RunRows(b, TBT_Spiel::kX, k.Rows);
    }
}

TEST(Backlash, ANewWidthReCentresWithoutMovingTheOutput) {
    ComponentBench b(QStringLiteral("TBT_Spiel"));
    b.Set(TBT_Spiel::kWidth, 2);
    b.Start();
    RunRows(b, TBT_Spiel::kX, {{3, 2, true}});  // band 1..3, middle 2
    b.Set(TBT_Spiel::kWidth, 6);                 // band -1..5
    RunRows(b, TBT_Spiel::kX, {{4.5L, 2, false}, {-0.5L, 2, false}, {5.5L, 2.5L, true}});
    EXPECT_EQ(b.As<TBT_Spiel>().H, 5.5L);
    EXPECT_EQ(b.As<TBT_Spiel>().L, -0.5L);
}

TEST(Backlash, BandAndOutputSurviveStopAndStart) {
    ComponentBench b(QStringLiteral("TBT_Spiel"));
    b.Set(TBT_Spiel::kWidth, 2);
    b.Set(TBT_Spiel::kX, 1.5L);
    b.Start();
    b.Step();
    b.Stop();
    EXPECT_EQ(b.Out(0), 0.5L);
    const QByteArray side = b.SideFileBytes();
    EXPECT_TRUE(side.contains("[MAIN.HYS-1]"));
    for (const char* key : {"Output=0", "HLimit=1", "LLimit=-0"}) EXPECT_TRUE(side.contains(key)) << key << side.data();
    ComponentBench c(QStringLiteral("TBT_Spiel"));
    c.WriteSideFile(side);
    c.Set(TBT_Spiel::kWidth, 2);
    c.Start();
    EXPECT_EQ(c.Out(0), 0.5L);
    // The band came back too: 1.2 lies inside it, -1 drags it down.
    RunRows(c, TBT_Spiel::kX, {{1.2L, 0.5L, false}, {-1, 0, true}});
}

TEST(DeadZone, ZeroInsideTheBandAndTheDistanceOutside) {
    struct Case {
        std::optional<Extended> Low, High;
        Extended X, Y;
    };
    const Case cases[] = {
        {-1, 1, 0.5L, 0}, {-1, 1, 1, 0}, {-1, 1, 3, 2}, {-1, 1, -3, -2}, {-1, 1, -1, 0},
        // XL ≥ XH: the distance from XL.
        {std::nullopt, std::nullopt, 2.5L, 2.5L}, {3, 1, 2, -1}, {1, 1, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "x " << double(k.X));
        ComponentBench b(QStringLiteral("TBT_Totzone"));
        if (k.Low) b.Set(TBT_Totzone::kLow, *k.Low);
        if (k.High) b.Set(TBT_Totzone::kHigh, *k.High);
        b.Set(TBT_Totzone::kX, k.X);
        b.Start();
        b.Step(2);
        EXPECT_EQ(b.Out(0), k.Y);
        EXPECT_EQ(b.Writes(0), 2);
    }
}
