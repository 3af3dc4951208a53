// The simulation stop, the test point and the range check.
#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QPainter>

#include "components/digital/RunHelpers.h"
#include "core/services/Globals.h"
#include "core/services/TimeTexts.h"
#include "core/sheet/ProbeComponent.h"
#include "frontpanel/Frontplatte.h"
#include "support/ComponentBench.h"

// The low limit belongs to the inside and the high limit to the outside: with limits 0 and 10, X =
// 0 gives "OK" but X = 10 gives "OH". With the limits swapped, 5 is below 10 and above 0, so both
// outer outputs are set.
TEST(RangeCheck, OutputsForValuesAroundTheLimits) {
    const struct {
        Extended High, X, Low;
        bool Below, Inside, Above;
    } cases[] = {
        {10, 5, 0, false, true, false},   {10, 10, 0, false, false, true},  {10, 0, 0, false, true, false},
        {10, -0.5, 0, true, false, false}, {10, 11, 0, false, false, true},
        // The low limit above the high one: between them both "OH" and "OL", never "OK".
        {0, 5, 10, true, false, true},
    };
    ComponentBench b(QStringLiteral("TBTRangeCheck"));
    b.Start();
    for (const auto& k : cases) {
        SCOPED_TRACE(QStringLiteral("XH %1, X %2, XL %3").arg(double(k.High)).arg(double(k.X)).arg(double(k.Low)).toStdString());
        b.Set(TBTRangeCheck::kHigh, k.High);
        b.Set(TBTRangeCheck::kX, k.X);
        b.Set(TBTRangeCheck::kLow, k.Low);
        b.Step();
        EXPECT_EQ(b.High("OL"), k.Below);
        EXPECT_EQ(b.High("OK"), k.Inside);
        EXPECT_EQ(b.High("OH"), k.Above);
    }
    // All three outputs are written in every step, changed or not.
    for (int j = 0; j < 3; ++j) EXPECT_EQ(b.Writes(j), int(std::size(cases)));
}

// All three values read 0. X is not below the low limit but has reached the high one, and that
// limit already counts as above.
TEST(RangeCheck, UnconnectedInputsAreZeroAndGiveAbove) {
    ComponentBench b(QStringLiteral("TBTRangeCheck"));
    b.Start();
    b.Step();
    EXPECT_TRUE(b.High("OH"));
    EXPECT_FALSE(b.High("OK"));
    EXPECT_FALSE(b.High("OL"));
}

TEST(TestPoint, ShowsThreeSignificantDigitsWithTheSystemSeparatorOnlyWhileRunningWithStates) {
    // The separator is a program-wide setting that the loop changes for each case, so the state
    // before the test is kept and put back.
    const SystemFormats before = CurrentSystemFormats();
    ComponentBench b(QStringLiteral("TBTTestpunkt"));
    auto& tp = b.As<TBTTestpunkt>();
    b.Set(0, 3.14159265L);
    EXPECT_EQ(tp.ShownText(), QStringLiteral("TEST"));
    b.Start();
    b.Step();
    EXPECT_EQ(tp.Value, 3.14159265L);
    EXPECT_EQ(tp.ShownText(), QStringLiteral("TEST")) << "the state display is off";
    tp.StateDisplay = true;
    // Rounding to three digits comes before the choice of notation. 0.000009994 becomes 9.99E-006
    // and stays scientific, while 0.000009996 rounds up to 0.00001 and is back in the fixed range.
    // At the upper end -999.4 still fits as -999, but 123456 needs an exponent.
    const struct {
        QLocale Locale;
        Extended Value;
        const char* Text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 3.14159265L, "3.14"},
        {QLocale(QLocale::German, QLocale::Germany), 3.14159265L, "3,14"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 2.5L, "2.5"},
        {QLocale(QLocale::English, QLocale::UnitedStates), -999.4L, "-999"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 123456, "1.23E005"},
        // Fixed notation down to 0.00001, scientific below.
        {QLocale(QLocale::German, QLocale::Germany), 0.00005L, "0,00005"},
        {QLocale(QLocale::English, QLocale::UnitedStates), -0.000012345L, "-0.0000123"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 0.000009994L, "9.99E-006"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 0.000009996L, "0.00001"},
    };
    for (const auto& k : cases) {
        // Set before the text is asked for, because ShownText uses the separator in force at that
        // moment.
        SetSystemFormats(SystemFormats::FromLocale(k.Locale));
        b.Set(0, k.Value);
        b.Step();
        EXPECT_EQ(tp.ShownText(), QString::fromLatin1(k.Text));
    }
    SetSystemFormats(before);
    b.Stop();
    EXPECT_EQ(tp.ShownText(), QStringLiteral("TEST"));
}

TEST(TestPoint, TheFirstStateDisplayAfterAStartDrawsAndAnUnchangedValueDoesNot) {
    ComponentBench b(QStringLiteral("TBTTestpunkt"));
    auto& tp = b.As<TBTTestpunkt>();
    tp.StateDisplay = true;
    b.Set(0, 7);
    b.Start();
    b.Step();
    // ShowState needs a painter, so an image serves as its surface. The pixels are never looked
    // at; ShownValue tells what was drawn.
    QImage image(400, 400, QImage::Format_ARGB32);
    QPainter canvas(&image);
    tp.ShowState(canvas);
    EXPECT_EQ(tp.ShownValue, 7);
    tp.ShownValue = 99;  // marks whether the next display draws
    tp.Value = 99;
    tp.ShowState(canvas);
    EXPECT_EQ(tp.ShownValue, 99);
    // A restart with the same value draws again.
    b.Stop();
    b.Start();
    // The start must leave the two values different. Otherwise a restart with an unchanged input
    // would look already drawn, and the first display would be skipped.
    EXPECT_NE(tp.ShownValue, tp.Value);
    tp.ShowState(canvas);
    EXPECT_EQ(tp.ShownValue, tp.Value);
    b.Stop();
    // Without a run nothing is drawn.
    tp.ShownValue = 1;
    tp.ShowState(canvas);
    EXPECT_EQ(tp.ShownValue, 1);
}

namespace {

// A panel window whose close asks for the stop, as the editor's does while running; the stop
// asked for inside a step clears SimRunning.
struct RunningPanel {
    // The tests never hand the window to the sheet or the bench; it only has to exist while the
    // run goes on. The callback captures `this`, so the object must stay where it was built.
    TFrontplatte window;
    int stopRequests = 0;
    RunningPanel() {
        window.SetRunMode(true);
        window.OnStopRequest = [this] {
            ++stopRequests;
            SimRunning = false;
        };
    }
};

}  // namespace

TEST(SimulationStop, AFallingInputStopsTheRunAndNothingAfterItIsStepped) {
    RunningPanel panel;
    TPlatine sheet;
    // No inputs and one output: the probe serves as the signal source, driven through DriveBit.
    Probe& source = CircuitBuilder::AddProbe(sheet, QStringLiteral("S"), QPoint(0, 0), 0, 1);
    source.Drive = Probe::Mode::Bit;
    TBTStop& stop = CircuitBuilder::Add<TBTStop>(sheet, QPoint(1000, 0));
    // Added last, so that it is stepped after the stop component. Its call count shows how far a
    // step got.
    Probe& after = CircuitBuilder::AddProbe(sheet, QStringLiteral("A"), QPoint(2000, 0));
    CircuitBuilder::Wire(sheet, source.Outputs[0], stop.Inputs[0]);
    sheet.PrepareSimulation();
    // There is no bench here to start the run, so both running flags are set by hand. SheetRunning
    // has to be cleared again at the end, as the stop request clears only SimRunning.
    sheet.SheetRunning = true;
    SimRunning = true;
    // Low from the first step: no edge, no stop.
    sheet.SimStep();
    EXPECT_EQ(panel.stopRequests, 0);
    // A rising edge and a steady high must not stop the run either. They only prepare the fall
    // that follows.
    source.DriveBit = true;
    sheet.SimStep();
    sheet.SimStep();
    EXPECT_EQ(panel.stopRequests, 0);
    EXPECT_EQ(after.Calls, 3);
    source.DriveBit = false;
    sheet.SimStep();
    EXPECT_EQ(panel.stopRequests, 1);
    EXPECT_FALSE(SimRunning);
    // Three full steps came before. The fourth one breaks off at the stop component, so the count
    // does not reach 4.
    EXPECT_EQ(after.Calls, 3) << "the component after the stop was stepped";
    sheet.SheetRunning = false;
}

TEST(SimulationStop, AnOpenInputNeverStopsAndWithoutAPanelNothingHappens) {
    {
        // The panel lives only in this block, so in the second half the falling edge finds no
        // window to ask and the run simply goes on.
        RunningPanel panel;
        ComponentBench b(QStringLiteral("TBTStop"));
        b.Start();
        b.Step(5);
        EXPECT_EQ(panel.stopRequests, 0);
        b.Stop();
    }
    ComponentBench b(QStringLiteral("TBTStop"));
    b.Start();
    b.Level(0, ComponentBench::H);
    b.Step();
    b.Level(0, ComponentBench::L);
    b.Step();
    EXPECT_TRUE(SimRunning);
    b.Stop();
}
