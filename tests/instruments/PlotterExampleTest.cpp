// The pen-plotter example of the program folder: two function generators draw a Lissajous figure
// that fades slowly; the hotkey "S" saves the picture into "Data". Built here in a main window
// with the real front panel, saved by it and checked against the shipped file; then run. Run with
// ZEN_WRITE_EXAMPLES=1 to write the file again after a change; with ZEN_SCREENSHOTS set the run
// leaves a picture of the panel there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/EditorSettings.h"
#include "components/analog/AnalogExamples.h"
#include "components/analog/Generators.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/JpegDecoder.h"
#include "frontpanel/PanelLink.h"
#include "instruments/Stiftplotter.h"
#include "support/PanelExamples.h"

namespace {

const char* const kPlotterExample = "Stiftplotter.prj";
const QString kPanelTitle = QStringLiteral("Stiftplotter");
const QSize kPanelSize(430, 470);

// Sine generators of 1 Hz and 1.5 Hz, both 8 V, on X and Y: a Lissajous figure of 3 : 2 drawn
// once in 2 s. Pen 2 pixels wide in blue-green (G 2 V, B 5 V; R open is 0), fading by 5/255
// per tick. "D/U" and "CRS" are open and so high: the pen is down and the cursor shown; "RX"
// and "RY" are open: the range is -10 .. 10.
void BuildPlotter(TPlatine& sheet) {
    Label(sheet, 160, 0, "Stiftplotter: Lissajous-Figur aus zwei Signalgeneratoren (1 Hz und 1,5 Hz); Taste S speichert das Bild");
    using P = TBTStiftplotter;
    TBTStiftplotter& plotter = CircuitBuilder::Add<TBTStiftplotter>(sheet, QPoint(2000, 300));
    const QPoint x = At(plotter.Inputs[P::kX]), y = At(plotter.Inputs[P::kY]);
    // X straight from the first generator on its row.
    TBTFktGenerator& sgX = WithOutputAt<TBTFktGenerator>(sheet, TBTFktGenerator::kSine, x - QPoint(700, 0));
    Route(sheet, {x - QPoint(700, 0), x});
    FanIn(sheet, sgX, {{TBTFktGenerator::kFrequency, 1}, {TBTFktGenerator::kAmplitude, 8}});
    // Pen width alone, then green, blue and fading, from constants on the left.
    FanIn(sheet, plotter, {{P::kPW, 2}});
    FanIn(sheet, plotter, {{P::kG, 2}, {P::kB, 5}, {P::kFAD, 0.1L}});
    // Y from the second generator below everything, up a column left of the constants.
    const QPoint sine(x.x() - 700, At(plotter.Inputs[P::kRST]).y() + 400);
    TBTFktGenerator& sgY = WithOutputAt<TBTFktGenerator>(sheet, TBTFktGenerator::kSine, sine);
    const int column = x.x() - 350;
    Route(sheet, {sine, QPoint(column, sine.y()), QPoint(column, y.y()), y});
    FanIn(sheet, sgY, {{TBTFktGenerator::kFrequency, 1.5L}, {TBTFktGenerator::kAmplitude, 8}});
}

template <class T>
T& Only(TPlatine& sheet) {
    std::vector<T*> found = All<T>(sheet);
    if (found.size() != 1) throw std::runtime_error("not exactly one");
    return *found.front();
}

TStiftplotter& PlotterOf(TPlatine& sheet) {
    auto* e = qobject_cast<TStiftplotter*>(Only<TBTStiftplotter>(sheet).FrontElement);
    if (!e) throw std::runtime_error("element missing");
    return *e;
}

void DressPanel(MainWindow& w) {
    TStiftplotter& plotter = PlotterOf(w.MainSheet());
    plotter.setGeometry(10, 10, 402, 402);
    plotter.HotkeyList[0]->KeyCode = 'S';
    plotter.HotkeyList[0]->ActionIndex = 2;  // "= SAV"
    plotter.ClearPlot();

    PlacePanelWindow(w, kPanelTitle, kPanelSize);
}

}  // namespace

class PlotterExample : public PanelExampleTest {};

TEST_F(PlotterExample, ShippedFileIsWhatTheGeneratorWritesAndSavesUnchanged) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const QString written = Path(QStringLiteral("example.prj"));
    const QByteArray bytes = ExpectShippedAsGenerated(w, kPlotterExample, BuildPlotter, DressPanel, written);
    ExpectSavesBackUnchanged(w, written, bytes, kPanelTitle);
}

TEST_F(PlotterExample, TheGeneratorsDrawAFadingFigureAndTheHotkeySavesIt) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kPlotterExample));
    TStiftplotter& plotter = PlotterOf(w.MainSheet());
    EXPECT_EQ(plotter.HotkeyList[0]->KeyCode, 'S');
    w.FrontPanel().Show();
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    // The pen in blue-green, fading slowly; after a second the figure covers the plot widely.
    const auto penPixels = [&] {
        int n = 0, left = 1000, right = -1;
        for (int y = 0; y < plotter.Bitmap.height(); ++y)
            for (int x = 0; x < plotter.Bitmap.width(); ++x) {
                const QRgb p = plotter.Bitmap.pixel(x, y);
                if (qBlue(p) > 200 && qRed(p) < 120) {
                    ++n;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        return std::pair{n, right - left};
    };
    EXPECT_TRUE(ProcessEventsUntil([&] { return penPixels().second > 300; }));
    EXPECT_EQ(plotter.PenColor(), 0xFF6600u);
    EXPECT_EQ(plotter.FadeAmount, 5);
    EXPECT_TRUE(plotter.PenDown);

    if (const QByteArray dir = qgetenv("ZEN_SCREENSHOTS"); !dir.isEmpty()) {
        ProcessEventsUntil([] { return false; }, 1500);
        QDir().mkpath(QString::fromLocal8Bit(dir));
        static_cast<PanelLink&>(w.FrontPanel())
            .Window()
            .grab()
            .save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("plotter_example.png")));
    }

    // "S" on the panel saves the picture into "Data".
    const PanelKey s{uint16_t('S'), 0};
    TFP_Element* design = static_cast<PanelLink&>(w.FrontPanel()).Window().MainDesign();
    RoutePanelKeyDown(design, s);
    RoutePanelKeyUp(design, s);
    const QStringList saved = QDir(Path(QStringLiteral("Data"))).entryList({QStringLiteral("Stiftplotter *.JPG")});
    ASSERT_EQ(saved.size(), 1);
    QFile f(Path(QStringLiteral("Data/")) + saved.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(DecodeJpeg(f.readAll()).size(), plotter.PaintBox->size());
    w.SB_StopClick();
    EXPECT_FALSE(SimRunning);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
