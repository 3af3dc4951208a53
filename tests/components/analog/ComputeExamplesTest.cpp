// The computing example of the program folder: built with the program's own writer, checked
// against the shipped file, opened and saved unchanged, and run on the fake clock.
#include <gtest/gtest.h>

#include <cmath>

#include "AnalogExamples.h"
#include "components/analog/Converters.h"
#include "components/analog/Formula.h"
#include "components/analog/Generators.h"
#include "components/analog/MathFunctions.h"
#include "components/analog/Switches.h"

namespace {

const char* const kCompute = "Rechnen.prj";

// A slow sine (0.25 Hz, 5 V) through an 8-bit A/D converter and back through a D/A converter
// over −5 … 5; a comparator tells its sign; a sample-and-hold follows it for the first half
// second and then holds, because a pulse generator (low 0.5 s, then high) drives its inverted
// "/Hld". Below, the sine's absolute value and a formula of both give its positive half wave.
void BuildCompute(TPlatine& sheet) {
    Label(sheet, 160, 0, "Rechnen: A/D- und D/A-Wandler, Analog-Vergleicher, Sample & Hold");
    // Row 1: generator → A/D converter → D/A converter, bit by bit.
    TBTADC& adc = CircuitBuilder::Add<TBTADC>(sheet, QPoint(1400, 300));
    adc.Minimum = -5;
    const QPoint e = SourcePoint(adc, 0, 1, 0);
    TBTFktGenerator& generator =
        WithOutputAt<TBTFktGenerator>(sheet, TBTFktGenerator::kSine, e - QPoint(400, 0));
    // The sine also branches off downwards to row 3, so its wire is drawn in two pieces.
    const QPoint down = e - QPoint(300, 0);
    Route(sheet, {e - QPoint(400, 0), down, At(adc.Inputs[0])});
    FanIn(sheet, generator, {{TBTFktGenerator::kFrequency, 0.25L}, {TBTFktGenerator::kAmplitude, 5}});
    // "D0" is the A/D converter's top output and the D/A converter's top input: straight wires.
    TBTDAC& dac = WithInputAt<TBTDAC>(sheet, 0, At(adc.Outputs[7]) + QPoint(200, 0));
    dac.Minimum = -5;
    for (int i = 0; i < 8; ++i) Route(sheet, {At(adc.Outputs[size_t(7 - i)]), At(dac.Inputs[size_t(i)])});

    // Row 2: the comparator against 0 above and the sample-and-hold below the D/A converter's
    // output, which branches to both.
    const QPoint a = At(dac.Outputs[0]);
    const QPoint branch(a.x() + 60, a.y());
    TBTAnalogVgl& comparator =
        WithInputAt<TBTAnalogVgl>(sheet, TBTAnalogVgl::kA, QPoint(a.x() + 600, a.y() - 200));
    FanIn(sheet, comparator, {{TBTAnalogVgl::kA, std::nullopt}, {TBTAnalogVgl::kB, 0}});
    const QPoint toA = SourcePoint(comparator, TBTAnalogVgl::kA, 2, 0);
    TBTSample& hold = WithInputAt<TBTSample>(sheet, TBTSample::kIn, QPoint(a.x() + 600, a.y() + 300));
    hold.Inputs[TBTSample::kHold].Inverted = true;
    FanIn(sheet, hold, {{TBTSample::kIn, std::nullopt}, {TBTSample::kHold, std::nullopt}});
    const QPoint toE = SourcePoint(hold, TBTSample::kIn, 2, 0),
                 toHld = SourcePoint(hold, TBTSample::kIn, 2, 1);
    Route(sheet, {a, branch});
    Route(sheet, {branch, QPoint(branch.x(), toA.y()), toA});
    Route(sheet, {branch, QPoint(branch.x(), toE.y()), toE});
    // The pulse generator's constants stand before it in the list, so that it reads its low
    // time already in the first step: they are fanned in to where its inputs will lie.
    TPlatine scratch;
    const TBTPulse& where = WithOutputAt<TBTPulse>(scratch, 0, toHld - QPoint(800, 0));
    FanIn(sheet, where, {{TBTPulse::kHighTime, 1e6L}, {TBTPulse::kLowTime, 0.5L}});
    WithOutputAt<TBTPulse>(sheet, 0, toHld - QPoint(800, 0));
    Route(sheet, {toHld - QPoint(800, 0), toHld});

    // Row 3: the sine branches off below the generator to a maths block "abs" and, under it,
    // to the formula's second input; the formula's first input is the absolute value.
    const QPoint x = down + QPoint(200, 800);
    Label(sheet, x.x() - 100, x.y() - 140, "Mathematik und Formel: Halbwelle");
    TBTMath& math = WithInputAt<TBTMath>(sheet, 0, x);
    math.SetFunktion(int(TBTMath::FunctionNames().indexOf(QStringLiteral("abs"))));
    const QPoint y = At(math.Outputs[0]);
    const QPoint delta = At(CircuitBuilder::Add<TBTFormel>(scratch, QPoint(0, 0), 2).Inputs[0]);
    TBTFormel& formula = CircuitBuilder::Add<TBTFormel>(sheet, y + QPoint(200, 0) - delta, 2);
    formula.Formel = QStringLiteral("(E0+E1)/2");
    const QPoint e1 = At(formula.Inputs[1]);
    Route(sheet, {down, QPoint(down.x(), x.y()), x});
    Route(sheet, {QPoint(down.x(), x.y()), QPoint(down.x(), e1.y() + 200), QPoint(e1.x() - 80, e1.y() + 200),
                  QPoint(e1.x() - 80, e1.y()), e1});
    Route(sheet, {y, At(formula.Inputs[0])});
}

}  // namespace

TEST(ComputeExamples, ShippedFileIsWhatTheGeneratorWritesAndOpensAndSavesUnchanged) {
    const QByteArray bytes = ExampleProjectBytes(BuildCompute);
    ExpectShippedExample(kCompute, bytes);
    const QByteArray saved =
        ExampleProjectBytes([](TPlatine& sheet) { LoadExample(QString::fromLatin1(kCompute), sheet); });
    ASSERT_EQ(saved.size(), bytes.size());
    for (qsizetype i = 0; i < saved.size(); ++i) ASSERT_EQ(saved[i], bytes[i]) << "offset " << i;
}

TEST(ComputeExamples, RunsOnTheFakeClock) {
    FakeClock clock;
    SetCurrentClock(&clock);
    TPlatine sheet;
    LoadExample(QString::fromLatin1(kCompute), sheet);
    sheet.PrepareSimulation();
    const TBTFktGenerator& generator = *All<TBTFktGenerator>(sheet).front();
    const TBTDAC& dac = *All<TBTDAC>(sheet).front();
    const TBTAnalogVgl& comparator = *All<TBTAnalogVgl>(sheet).front();
    const TBTSample& hold = *All<TBTSample>(sheet).front();
    const TBTFormel& formula = *All<TBTFormel>(sheet).front();
    const Extended step = 10.0L / 255;
    Extended frozen = 0;
    for (int ms = 1; ms <= 3000; ++ms) {
        clock.AdvanceMs(1);
        sheet.SimStep();
        const Extended sine = generator.Outputs[TBTFktGenerator::kSine].Value;
        const Extended a = dac.Outputs[0].Value;
        // The D/A converter gives the sine back within half a step of the 8-bit code. The
        // comparator may lag the converters by one step, which the list order decides.
        EXPECT_LE(std::fabs(double(a - sine)), double(step) / 2 + 0.2) << ms;
        // The maths block and the formula come after the generator: the half wave of this step.
        EXPECT_NEAR(double(formula.Outputs[0].Value), std::max(double(sine), 0.0), 1e-12) << ms;
        if (ms == 250) {
            EXPECT_TRUE(comparator.Outputs[TBTAnalogVgl::kGreater].Value >= 2.5L);
        }
        if (ms == 3000) {
            EXPECT_TRUE(comparator.Outputs[TBTAnalogVgl::kLess].Value >= 2.5L);
        }
        if (ms == 600) frozen = hold.Held;
    }
    // Held since half a second: 5 sin(π/4) on the converters' grid.
    EXPECT_NEAR(double(frozen), 5 * std::sin(M_PI / 4), double(step) + 0.05);
    EXPECT_EQ(hold.Held, frozen);
    EXPECT_EQ(hold.Outputs[0].Value, frozen);
    sheet.StopComponents();
    SetCurrentClock(nullptr);
}
