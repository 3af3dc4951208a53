// The recorder example of the program folder: an oscillating PT2 and an integrator ramp on a
// y(t) recorder that the ramp starts and that exports its recording when the simulation stops,
// and on an x/y recorder that plots the one over the other. Built here in a main window with the
// real front panel, saved by it and checked against the shipped file; then run. Run with
// ZEN_WRITE_EXAMPLES=1 to write the file again after a change; with ZEN_SCREENSHOTS set the run
// leaves a picture of the panel there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "components/analog/Arithmetic.h"
#include "components/analog/Integrator.h"
#include "components/analog/TransferElements.h"
#include "components/digital/Gates.h"
#include "instruments/XyRecorder.h"
#include "instruments/YtComponent.h"
#include "instruments/YtRecorder.h"
#include "support/PanelExamples.h"

namespace {

const char* const kRecorderExample = "Schreiber.prj";
const QString kPanelTitle = QStringLiteral("Schreiber");
const QSize kPanelSize(860, 360);

// No constant block exists: an inverter on ground gives 5 V and a divider 5 / 5 the 1 that
// drives the PT2 (step, gain and 1/T; its damping input is open, so it oscillates without end)
// and the integrator (a ramp of 1 per second). An inverter on the ramp gives the falling edge
// that starts the y(t) recorder when the ramp passes 2.5; an inverter on its own input clocks
// the x/y recorder's "|Add" in every other step.
void BuildRecorders(TPlatine& sheet) {
    Label(sheet, 160, 0,
          "Schreiber: PT2 ungedämpft (E1) und Rampe (E2); Aufnahme ab Rampe 2,5; x/y: PT2 über Rampe");
    TBTMasse& ground = CircuitBuilder::Add<TBTMasse>(sheet, QPoint(200, 1300));
    TBTInverter& high = CircuitBuilder::Add<TBTInverter>(sheet, QPoint(400, 200));
    TBTDiv& one = CircuitBuilder::Add<TBTDiv>(sheet, QPoint(800, 200));
    TBTPT2& pt2 = CircuitBuilder::Add<TBTPT2>(sheet, QPoint(1300, 200));
    TBTIntegrierer& ramp = CircuitBuilder::Add<TBTIntegrierer>(sheet, QPoint(1300, 700));
    TBTInverter& start = CircuitBuilder::Add<TBTInverter>(sheet, QPoint(1700, 720));
    TBTInverter& clock = CircuitBuilder::Add<TBTInverter>(sheet, QPoint(1700, 1000));
    TBTGraf& yt = CircuitBuilder::Add<TBTGraf>(sheet, QPoint(2200, 200));
    TBTXY& xy = CircuitBuilder::Add<TBTXY>(sheet, QPoint(2200, 900));

    const QPoint g = At(ground.Outputs[0]), h = At(high.Inputs[0]);
    Route(sheet, {g, QPoint(350, g.y()), QPoint(350, h.y()), h});
    const QPoint five = At(high.Outputs[0]), e0 = At(one.Inputs[0]), e1 = At(one.Inputs[1]);
    Route(sheet, {five, QPoint(700, e0.y()), e0});
    Route(sheet, {QPoint(700, e0.y()), QPoint(700, e1.y()), e1});
    // 1 into the PT2's X, P and 1/T and the integrator's E, down one trunk.
    const QPoint o = At(one.Outputs[0]), trunk(1100, o.y());
    const QPoint x = At(pt2.Inputs[TBTPT2::kX]), p = At(pt2.Inputs[TBTPT2::kP]),
                 c = At(pt2.Inputs[TBTPT2::kC]);
    const QPoint e = At(ramp.Inputs[TBTIntegrierer::kE]);
    Route(sheet, {o, trunk});
    Route(sheet, {trunk, QPoint(1100, x.y()), x});
    Route(sheet, {trunk, QPoint(1100, p.y()), p});
    Route(sheet, {QPoint(1100, p.y()), QPoint(1100, c.y()), c});
    Route(sheet, {QPoint(1100, c.y()), QPoint(1100, e.y()), e});
    // The ramp into the start inverter, E2 and Xin.
    const QPoint a = At(ramp.Outputs[0]), up(1560, a.y()), down(1600, a.y());
    Route(sheet, {a, up, down, At(start.Inputs[0])});
    const QPoint e2 = At(yt.Inputs[TBTGraf::kFirstChannel + 1]), xin = At(xy.Inputs[TBTXY::kX]);
    Route(sheet, {up, QPoint(up.x(), e2.y()), e2});
    Route(sheet, {down, QPoint(down.x(), xin.y()), xin});
    const QPoint s = At(start.Outputs[0]), rec = At(yt.Inputs[TBTGraf::kRec]);
    Route(sheet, {s, QPoint(1900, s.y()), QPoint(1900, rec.y()), rec});
    // The PT2 into E1 and Yin.
    const QPoint y = At(pt2.Outputs[0]), e1In = At(yt.Inputs[TBTGraf::kFirstChannel]);
    const QPoint yin = At(xy.Inputs[TBTXY::kY]), branch(2040, e1In.y());
    Route(sheet, {y, branch, e1In});
    Route(sheet, {branch, QPoint(branch.x(), yin.y()), yin});
    // The clock: the inverter's output back to its input over the body, and into "|Add".
    const QPoint co = At(clock.Outputs[0]), ci = At(clock.Inputs[0]), over(co.x(), 960);
    Route(sheet, {co, over, QPoint(ci.x(), 960), ci});
    const QPoint add = At(xy.Inputs[TBTXY::kAdd]);
    Route(sheet, {over, QPoint(1960, 960), QPoint(1960, add.y()), add});
}

template <class T>
T& Only(TPlatine& sheet) {
    std::vector<T*> found = All<T>(sheet);
    if (found.size() != 1) throw std::runtime_error("not exactly one");
    return *found.front();
}

void DressPanel(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    auto& yt = ElementOf<TFPGraf>(Only<TBTGraf>(sheet));
    auto& xy = ElementOf<TFPXY>(Only<TBTXY>(sheet));
    yt.setGeometry(10, 10, 480, 300);
    yt.TimebaseIndex = 6;  // 100 ms
    yt.ApplyTimebase();
    yt.yRangeLow = -1;
    yt.yRangeHigh = 9;
    yt.yRangeUnit = QStringLiteral("V");
    yt.Graf->SetYLabelText(yt.yRangeUnit);
    yt.TimeWindow = 10;
    yt.ExportPrefix = QStringLiteral("Schreiber");
    yt.OverwriteFile = true;
    yt.ApplyResetView();
    xy.setGeometry(500, 10, 340, 300);
    xy.xRangeLow = 0;
    xy.xRangeHigh = 20;
    xy.xRangeUnit = QStringLiteral("V");
    xy.yRangeLow = -0.5;
    xy.yRangeHigh = 2.5;
    xy.yRangeUnit = QStringLiteral("V");
    xy.Graf->SetXLabelText(xy.xRangeUnit);
    xy.Graf->SetYLabelText(xy.yRangeUnit);
    xy.Graf->SetZoom(xy.xRangeLow, xy.xRangeHigh, xy.yRangeLow, xy.yRangeHigh);

    PlacePanelWindow(w, kPanelTitle, kPanelSize);
}

}  // namespace

class RecorderExample : public PanelExampleTest {};

TEST_F(RecorderExample, ShippedFileIsWhatTheGeneratorWritesAndSavesUnchanged) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const QString written = Path(QStringLiteral("example.prj"));
    const QByteArray bytes = ExpectShippedAsGenerated(w, kRecorderExample, BuildRecorders, DressPanel, written);
    ExpectSavesBackUnchanged(w, written, bytes, kPanelTitle);
}

TEST_F(RecorderExample, TheRampStartsTheRecordingAndStoppingExportsIt) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kRecorderExample));
    TPlatine& sheet = w.MainSheet();
    auto& yt = ElementOf<TFPGraf>(Only<TBTGraf>(sheet));
    auto& xy = ElementOf<TFPXY>(Only<TBTXY>(sheet));
    EXPECT_EQ(yt.TimebaseIndex, 6);
    EXPECT_EQ(yt.ExportPrefix, QStringLiteral("Schreiber"));
    // The PT2 is integrated as finely as on an idle machine.
    const StepTime time(sheet);
    w.FrontPanel().Show();
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    // The ramp passes 2.5 after about 2.5 s; then a sample every 100 ms.
    EXPECT_TRUE(ProcessEventsUntil([&] { return yt.SampleLists[0].size() >= 15; }));
    EXPECT_TRUE(yt.Running);
    EXPECT_TRUE(yt.SampleLists[2].empty());
    EXPECT_FALSE(xy.Graf->Kurven[0]->Points.empty());
    // The PT2 swings between 0 and 2, the ramp has passed 2.5.
    for (const ChartPoint& s : yt.SampleLists[0]) {
        EXPECT_GE(s.Y, -0.1);
        EXPECT_LE(s.Y, 2.1);
    }
    EXPECT_GE(yt.SampleLists[1].front().Y, 2.4);
    const size_t samples = yt.SampleLists[0].size();

    if (const QByteArray dir = qgetenv("ZEN_SCREENSHOTS"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        static_cast<PanelLink&>(w.FrontPanel())
            .Window()
            .grab()
            .save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("recorder_example.png")));
    }

    w.SB_StopClick();
    EXPECT_FALSE(SimRunning);
    EXPECT_TRUE(yt.SampleLists[0].empty()) << "the stop clears the chart after the export";
    EXPECT_FALSE(xy.Graf->Kurven[0]->Points.empty()) << "the x/y plot stays";
    TFPGraf back;
    ASSERT_TRUE(back.LoadGrfFile(Path(QStringLiteral("Data/Schreiber.GRF"))));
    EXPECT_GE(back.SampleLists[0].size(), samples);
    EXPECT_EQ(back.SampleLists[1].size(), back.SampleLists[0].size());
    EXPECT_TRUE(back.SampleLists[2].empty());
    EXPECT_TRUE(back.SampleLists[3].empty());
    EXPECT_EQ(back.TimebaseIndex, 6);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
