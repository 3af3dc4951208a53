// The control-loop example of the program folder: built with the program's own writer, checked
// against the shipped file, loaded as the editor opens it and run on the fake clock.
#include <gtest/gtest.h>

#include <cmath>

#include "components/analog/Arithmetic.h"
#include "components/analog/Controllers.h"
#include "components/analog/Integrator.h"
#include "components/analog/MeanValue.h"
#include "components/analog/TransferElements.h"
#include "components/digital/Gates.h"
#include "support/Examples.h"

namespace {

const char* const kControlLoop = "Regelkreis.prj";

// A PI controller holds a PT1 plant at the set point 2, with the integrator and the mean value
// on the plant's output. No constant block exists: an inverter on ground gives 5 V, a divider
// 5 / 5 gives the 1 of every gain and time constant, an adder 1 + 1 the set point.
void BuildControlLoop(TPlatine& sheet) {
    Label(sheet, 160, 0,
          "Regelkreis: PI-Regler (KP = KI = 1) hält ein PT1-Glied (P = 1/T1 = 1) auf dem Sollwert 2");
    TBTMasse& ground = CircuitBuilder::Add<TBTMasse>(sheet, QPoint(200, 600));
    TBTInverter& high = CircuitBuilder::Add<TBTInverter>(sheet, QPoint(400, 200));
    TBTDiv& one = CircuitBuilder::Add<TBTDiv>(sheet, QPoint(800, 200));
    TBTAdd& setPoint = CircuitBuilder::Add<TBTAdd>(sheet, QPoint(1200, 200));
    TBT_PI_Regler& pi = CircuitBuilder::Add<TBT_PI_Regler>(sheet, QPoint(1600, 200));
    TBTPT1& plant = CircuitBuilder::Add<TBTPT1>(sheet, QPoint(2000, 200));
    TBTIntegrierer& integral = CircuitBuilder::Add<TBTIntegrierer>(sheet, QPoint(2400, 100));
    TBTMittelwert& mean = CircuitBuilder::Add<TBTMittelwert>(sheet, QPoint(2400, 500));
    mean.N = 10;

    const QPoint g = At(ground.Outputs[0]), h = At(high.Inputs[0]);
    Route(sheet, {g, QPoint(350, g.y()), QPoint(350, h.y()), h});
    // 5 V into both inputs of the divider.
    const QPoint five = At(high.Outputs[0]), e0 = At(one.Inputs[0]), e1 = At(one.Inputs[1]);
    // Every branch starts at a corner of the wire it leaves.
    Route(sheet, {five, QPoint(700, e0.y()), e0});
    Route(sheet, {QPoint(700, e0.y()), QPoint(700, e1.y()), e1});
    // 1 into the adder, the controller's gains and the plant's gain and time constant.
    const QPoint o = At(one.Outputs[0]), trunk(1000, o.y());
    Route(sheet, {o, trunk});
    Route(sheet, {trunk, QPoint(1000, At(setPoint.Inputs[0]).y()), At(setPoint.Inputs[0])});
    Route(sheet, {trunk, QPoint(1000, At(setPoint.Inputs[1]).y()), At(setPoint.Inputs[1])});
    const QPoint kp = At(pi.Inputs[TBT_PI_Regler::kKP]), ki = At(pi.Inputs[TBT_PI_Regler::kKI]);
    const QPoint p = At(plant.Inputs[TBTPT1::kP]), c = At(plant.Inputs[TBTPT1::kC]);
    Route(sheet, {QPoint(1000, At(setPoint.Inputs[1]).y()), QPoint(1000, 480), QPoint(1500, 480),
                  QPoint(1500, ki.y()), QPoint(1500, kp.y()), kp});
    Route(sheet, {QPoint(1500, ki.y()), ki});
    Route(sheet, {QPoint(1500, 480), QPoint(1900, 480), QPoint(1900, c.y()), QPoint(1900, p.y()), p});
    Route(sheet, {QPoint(1900, c.y()), c});
    // The set point into X+, the controller's output into the plant.
    const QPoint w = At(setPoint.Outputs[0]), plus = At(pi.Inputs[TBT_PI_Regler::kSetPoint]);
    Route(sheet, {w, QPoint(1400, w.y()), QPoint(1400, plus.y()), plus});
    const QPoint u = At(pi.Outputs[0]), x = At(plant.Inputs[TBTPT1::kX]);
    Route(sheet, {u, QPoint(1840, u.y()), QPoint(1840, x.y()), x});
    // The plant's output into the integrator, the mean value and back into X-.
    const QPoint y = At(plant.Outputs[0]), branch(2200, y.y());
    const QPoint toIntegral = At(integral.Inputs[TBTIntegrierer::kE]), toMean = At(mean.Inputs[0]);
    Route(sheet, {y, branch});
    Route(sheet, {branch, QPoint(2200, toIntegral.y()), toIntegral});
    Route(sheet, {branch, QPoint(2200, toMean.y()), toMean});
    const QPoint minus = At(pi.Inputs[TBT_PI_Regler::kActual]);
    Route(sheet,
          {QPoint(2200, toIntegral.y()), QPoint(2200, 60), QPoint(1460, 60), QPoint(1460, minus.y()), minus});
}

template <class T>
T& Only(const TPlatine& sheet) {
    const std::vector<T*> found = All<T>(sheet);
    if (found.size() != 1) throw std::runtime_error("not exactly one");
    return *found.front();
}

}  // namespace

TEST(AnalogExamples, ShippedFileIsWhatTheGeneratorWritesAndOpensAndSavesUnchanged) {
    const QByteArray bytes = ExampleProjectBytes(BuildControlLoop);
    ExpectShippedExample(kControlLoop, bytes);
    // Every record read back writes the same bytes: intervals, limits, init values, N.
    const QByteArray saved =
        ExampleProjectBytes([](TPlatine& sheet) { LoadExample(QString::fromLatin1(kControlLoop), sheet); });
    ASSERT_EQ(saved.size(), bytes.size());
    for (qsizetype i = 0; i < saved.size(); ++i) ASSERT_EQ(saved[i], bytes[i]) << "offset " << i;
}

TEST(AnalogExamples, ControlLoopSettlesAtTheSetPoint) {
    FakeClock clock;
    SetCurrentClock(&clock);
    TPlatine sheet;
    LoadExample(QString::fromLatin1(kControlLoop), sheet);
    sheet.PrepareSimulation();
    const TBTPT1& plant = Only<TBTPT1>(sheet);
    const TBTIntegrierer& integral = Only<TBTIntegrierer>(sheet);
    const TBTMittelwert& mean = Only<TBTMittelwert>(sheet);
    // The controller cancels the plant's lag: the loop follows 2 × (1 − e^−t) with 1 s.
    Extended area = 0.0L;
    for (int ms = 1; ms <= 8000; ++ms) {
        clock.AdvanceMs(1);
        sheet.SimStep();
        area += plant.Outputs[0].Value * 0.001L;
        if (ms % 50 == 0) sheet.TickStep();
        if (ms == 1000) {
            EXPECT_NEAR(double(plant.Outputs[0].Value), 2.0 * (1.0 - std::exp(-1.0)), 0.01);
        }
    }
    EXPECT_NEAR(double(plant.Outputs[0].Value), 2.0, 0.002);
    EXPECT_NEAR(double(integral.Outputs[0].Value), double(area), 0.01);
    // The mean of the last ten samples, 0.1 s apart.
    EXPECT_NEAR(double(mean.Outputs[0].Value), 2.0, 0.002);
    sheet.StopComponents();
    SetCurrentClock(nullptr);
}
