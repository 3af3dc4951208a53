// The signals example of the program folder: built with the program's own writer, checked
// against the shipped file, opened and saved unchanged, and run on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "components/analog/Clocked.h"
#include "components/analog/Generators.h"
#include "components/analog/NonLinear.h"
#include "components/analog/SignalSources.h"
#include "components/analog/TransferElements.h"
#include "AnalogExamples.h"

namespace {

const char* const kSignals = "Signale.prj";

// The function generator (1 Hz, 5 V) through a limiter (±3) and a dead zone (±1); pulses
// (0.2 s high, 0.8 s low) counted by the incrementer; a two-position controller holding a PT1
// plant near 20 (heating towards 50 while on); a ramp 0 → 10 in 2 s started every 4 s.
void BuildSignals(TPlatine& sheet) {
    Label(sheet, 160, 0,
          "Signale: Signalgenerator, Begrenzer, Totzone, Pulsgenerator mit Zähler, 2-Punkt-Regler mit PT1, "
          "Rampe");
    // Row 1: generator → limiter → dead zone.
    TBTLimiter& limiter = CircuitBuilder::Add<TBTLimiter>(sheet, QPoint(1400, 200));
    // Sources stand well left of a fan-in column and reach it with a wire, so that their other
    // pins and bodies keep clear of the constants there.
    const QPoint sine = SourcePoint(limiter, TBTLimiter::kIn, 3, 0);
    TBTFktGenerator& generator =
        WithOutputAt<TBTFktGenerator>(sheet, TBTFktGenerator::kSine, sine - QPoint(400, 0));
    Route(sheet, {sine - QPoint(400, 0), sine});
    FanIn(sheet, limiter, {{TBTLimiter::kIn, std::nullopt}, {TBTLimiter::kHigh, 3}, {TBTLimiter::kLow, -3}});
    FanIn(sheet, generator, {{TBTFktGenerator::kFrequency, 1}, {TBTFktGenerator::kAmplitude, 5}});
    TBT_Totzone& zone = WithInputAt<TBT_Totzone>(
        sheet, TBT_Totzone::kX, At(limiter.Outputs[TBTLimiter::kA]) + QPoint(20 * 5 + 400, 0));
    Route(sheet, {At(limiter.Outputs[TBTLimiter::kA]), SourcePoint(zone, TBT_Totzone::kX, 3, 0)});
    FanIn(sheet, zone, {{TBT_Totzone::kX, std::nullopt}, {TBT_Totzone::kLow, -1}, {TBT_Totzone::kHigh, 1}});

    // Row 2: pulses counted by the incrementer.
    TBT_Inkretment& counter = CircuitBuilder::Add<TBT_Inkretment>(sheet, QPoint(1400, 900));
    const QPoint clock = SourcePoint(counter, TBT_Inkretment::kStep, 2, 1);
    TBTPulse& pulse = WithOutputAt<TBTPulse>(sheet, 0, clock - QPoint(400, 0));
    Route(sheet, {clock - QPoint(400, 0), clock});
    FanIn(sheet, counter, {{TBT_Inkretment::kStep, 1}, {TBT_Inkretment::kClock, std::nullopt}});
    FanIn(sheet, pulse, {{TBTPulse::kHighTime, 0.2L}, {TBTPulse::kLowTime, 0.8L}});

    // Row 3: the two-position controller heats the PT1 plant; the plant's output comes back
    // from below into "X-".
    TBT_2_Punkt_Regler& controller = CircuitBuilder::Add<TBT_2_Punkt_Regler>(sheet, QPoint(1400, 1600));
    TBTPT1& plant = WithInputAt<TBTPT1>(sheet, TBTPT1::kX, At(controller.Outputs[0]) + QPoint(20 * 5 + 400, 0));
    Route(sheet, {At(controller.Outputs[0]), SourcePoint(plant, TBTPT1::kX, 3, 0)});
    FanIn(sheet, plant, {{TBTPT1::kX, std::nullopt}, {TBTPT1::kP, 10}, {TBTPT1::kC, 1}});
    FanIn(sheet, controller,
          {{TBT_2_Punkt_Regler::kSetPoint, 20}, {TBT_2_Punkt_Regler::kActual, std::nullopt}});
    const QPoint y = At(plant.Outputs[0]), back = SourcePoint(controller, TBT_2_Punkt_Regler::kSetPoint, 2, 1);
    const int below = plant.BodyRect.bottom() + 200;
    Route(sheet, {y, QPoint(y.x() + 60, y.y()), QPoint(y.x() + 60, below), QPoint(back.x(), below), back});

    // Row 4: a ramp started by the falling edge of a slow pulse.
    TBTRampenGenerator& ramp = CircuitBuilder::Add<TBTRampenGenerator>(sheet, QPoint(1400, 2400));
    FanIn(sheet, ramp,
          {{TBTRampenGenerator::kY2, 10},
           {TBTRampenGenerator::kDuration, 2},
           {TBTRampenGenerator::kY0, -1},
           {TBTRampenGenerator::kRun, std::nullopt}});
    const QPoint run = SourcePoint(ramp, TBTRampenGenerator::kY2, 4, 3);
    TBTPulse& start = WithOutputAt<TBTPulse>(sheet, 0, run - QPoint(400, 0));
    Route(sheet, {run - QPoint(400, 0), run});
    FanIn(sheet, start, {{TBTPulse::kHighTime, 1}, {TBTPulse::kLowTime, 3}});
}

}  // namespace

TEST(SignalExamples, ShippedFileIsWhatTheGeneratorWritesAndOpensAndSavesUnchanged) {
    const QByteArray bytes = ExampleProjectBytes(BuildSignals);
    ExpectShippedExample(kSignals, bytes);
    const QByteArray saved =
        ExampleProjectBytes([](TPlatine& sheet) { LoadExample(QString::fromLatin1(kSignals), sheet); });
    ASSERT_EQ(saved.size(), bytes.size());
    for (qsizetype i = 0; i < saved.size(); ++i) ASSERT_EQ(saved[i], bytes[i]) << "offset " << i;
}

TEST(SignalExamples, RunsOnTheFakeClock) {
    FakeClock clock;
    SetCurrentClock(&clock);
    TPlatine sheet;
    LoadExample(QString::fromLatin1(kSignals), sheet);
    sheet.PrepareSimulation();
    const TBTLimiter& limiter = *All<TBTLimiter>(sheet).front();
    const TBT_Totzone& zone = *All<TBT_Totzone>(sheet).front();
    const TBT_Inkretment& counter = *All<TBT_Inkretment>(sheet).front();
    const TBT_2_Punkt_Regler& controller = *All<TBT_2_Punkt_Regler>(sheet).front();
    const TBTPT1& plant = *All<TBTPT1>(sheet).front();
    const TBTRampenGenerator& ramp = *All<TBTRampenGenerator>(sheet).front();
    Extended zoneMax = -1e9L, rampMax = -1e9L, plantLow = 1e9L, plantHigh = -1e9L;
    for (int ms = 1; ms <= 20000; ++ms) {
        clock.AdvanceMs(1);
        sheet.SimStep();
        if (ms == 250) {
            // The sine's peak 5 is held to 3 and the dead zone leaves 2.
            EXPECT_EQ(limiter.Outputs[TBTLimiter::kA].Value, 3.0L);
            EXPECT_NEAR(double(zone.Outputs[0].Value), 2.0, 1e-9);
        }
        zoneMax = std::max<Extended>(zoneMax, zone.Outputs[0].Value);
        rampMax = std::max<Extended>(rampMax, ramp.Outputs[TBTRampenGenerator::kY].Value);
        if (ms > 10000) {
            plantLow = std::min<Extended>(plantLow, plant.Outputs[0].Value);
            plantHigh = std::max<Extended>(plantHigh, plant.Outputs[0].Value);
        }
    }
    EXPECT_NEAR(double(zoneMax), 2.0, 1e-6);
    // One pulse a second, each counted once.
    EXPECT_EQ(counter.Outputs[0].Value, 20.0L);
    // The controller keeps the plant around 20 once it got there.
    EXPECT_GT(plantLow, 18.0L);
    EXPECT_LT(plantHigh, 23.0L);
    EXPECT_NEAR(double(rampMax), 10.0, 0.01);
    (void)controller;
    sheet.StopComponents();
    SetCurrentClock(nullptr);
}
