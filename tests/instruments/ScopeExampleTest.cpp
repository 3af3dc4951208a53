// The oscilloscope example of the program folder: a 1 Hz sine and triangle on the oscilloscope,
// triggered on the sine's rising zero crossing, and the eight bits of a counter clocked in every
// other step on the logic analyser, capturing in a loop. Built here in a main window with the
// real front panel, saved by it and checked against the shipped file; then run. Run with
// ZEN_WRITE_EXAMPLES=1 to write the file again after a change; with ZEN_SCREENSHOTS set the run
// leaves a picture of the panel there.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>

#include "app/EditorSettings.h"
#include "components/analog/AnalogExamples.h"
#include "components/analog/Generators.h"
#include "components/digital/Counters.h"
#include "components/digital/Gates.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/PanelLink.h"
#include "instruments/Analyser.h"
#include "instruments/Scope.h"
#include "support/PanelExamples.h"

namespace {

const char* const kScopeExample = "Oszilloskop.prj";
const QString kPanelTitle = QStringLiteral("Oszilloskop");
const QSize kPanelSize(1000, 330);

void BuildInstruments(TPlatine& sheet) {
    Label(sheet, 160, 0,
          "Oszilloskop: Sinus (A) und Dreieck (B), Trigger auf A; Analyser: Zählerbits, Schleife");
    // The generator (1 Hz, 5 V): sine into A, triangle into B.
    TBT_Scope& scope = CircuitBuilder::Add<TBT_Scope>(sheet, QPoint(1800, 200));
    const QPoint a = At(scope.Inputs[TBT_Scope::kA]), b = At(scope.Inputs[TBT_Scope::kB]);
    TBTFktGenerator& generator =
        WithOutputAt<TBTFktGenerator>(sheet, TBTFktGenerator::kSine, a - QPoint(400, 0));
    FanIn(sheet, generator, {{TBTFktGenerator::kFrequency, 1}, {TBTFktGenerator::kAmplitude, 5}});
    const QPoint sine = At(generator.Outputs[TBTFktGenerator::kSine]);
    Route(sheet, {sine, a});
    const QPoint triangle = At(generator.Outputs[TBTFktGenerator::kTriangle]);
    Route(sheet, {triangle, QPoint(a.x() - 200, triangle.y()), QPoint(a.x() - 200, b.y()), b});

    // The counter counts the falling edges of an inverter on its own input; Q7 to Q0 go into
    // D0 to D7, so the analyser shows the count with its highest bit on top. Q7 and D0 are
    // level; every other wire bends down at a place of its own, further right the lower the bit.
    TBTCNT8& counter = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(1200, 1000));
    const QPoint q7 = At(counter.Outputs[1]);
    TBT_Analyser& analyser = WithInputAt<TBT_Analyser>(sheet, 0, q7 + QPoint(400, 0));
    for (int k = 0; k < 8; ++k) {
        const QPoint q = At(counter.Outputs[size_t(k + 1)]), d = At(analyser.Inputs[size_t(k)]);
        const int x = q7.x() + 60 + 20 * k;
        if (q.y() == d.y())
            Route(sheet, {q, d});
        else
            Route(sheet, {q, QPoint(x, q.y()), QPoint(x, d.y()), d});
    }
    const QPoint ck = At(counter.Inputs[TCounter::kClock]);
    TBTInverter& clock = WithOutputAt<TBTInverter>(sheet, 0, ck - QPoint(200, 0));
    Route(sheet, {At(clock.Outputs[0]), ck});
    const QPoint co = At(clock.Outputs[0]), ci = At(clock.Inputs[0]);
    const int over = clock.BodyRect.top() - 60;
    Route(sheet, {co, QPoint(co.x(), over), QPoint(ci.x(), over), ci});
}

template <class T>
T& Only(TPlatine& sheet) {
    std::vector<T*> found = All<T>(sheet);
    if (found.size() != 1) throw std::runtime_error("not exactly one");
    return *found.front();
}

void DressPanel(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    TBT_Scope& scope = Only<TBT_Scope>(sheet);
    TBT_Analyser& analyser = Only<TBT_Analyser>(sheet);
    scope.FrontElement->setGeometry(10, 10, 480, 300);
    TOscillograph& o = *scope.Window;
    o.CB_TimeBase->setCurrentIndex(6);  // 100 ms per division: one second per sweep
    o.SetTriggerIndex(2);               // A
    o.Triggervoltage = 0.0001L;
    o.RangeACombo->setCurrentIndex(19);  // 2 V
    o.RangeBCombo->setCurrentIndex(19);
    o.RangeAComboChange();
    o.RangeBComboChange();
    o.SetFarbStil(fsGreen);
    analyser.FrontElement->setGeometry(500, 10, 480, 300);
    TMyAnalyser& l = *analyser.Window;
    for (int k = 0; k < 8; ++k) l.Labels[size_t(k)]->setText(QStringLiteral("Q%1").arg(7 - k));
    l.FillTriggerCombo();
    l.SetTriggerIndex(1);  // loop
    l.cb_Fill->setChecked(true);

    // The settings of the instruments are kept from run to run.
    static_cast<PanelLink&>(w.FrontPanel()).Window().Options.AutoSave = true;
    PlacePanelWindow(w, kPanelTitle, kPanelSize);
}

// Watches the paints of the analyser's traces: each shows a capture of the counter (Q7 on
// channel 0 down to Q0 on channel 7), whose count runs on by 0 or 1 from sample to sample;
// the ends of two captures joined show a jump.
class TraceWatcher : public QObject {
public:
    explicit TraceWatcher(const TMyAnalyser& window) : window_(window) {
        for (TKanalDisplay* c : window.Channels) c->installEventFilter(this);
    }
    int paints = 0, joined = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            for (int i = 1; i < TMyAnalyser::kSamples; ++i)
                if (uint8_t(Count(i) - Count(i - 1)) > 1) {
                    ++joined;
                    break;
                }
        }
        return false;
    }

private:
    uint8_t Count(int i) const {
        uint8_t v = 0;
        for (int k = 0; k < 8; ++k)
            if (window_.Channels[size_t(7 - k)]->Samples[size_t(i)]) v = uint8_t(v | (1 << k));
        return v;
    }
    const TMyAnalyser& window_;
};

}  // namespace

class ScopeExample : public PanelExampleTest {};

TEST_F(ScopeExample, ShippedFileIsWhatTheGeneratorWritesAndSavesUnchanged) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const QString written = Path(QStringLiteral("example.prj"));
    const QByteArray bytes = ExpectShippedAsGenerated(w, kScopeExample, BuildInstruments, DressPanel, written);
    ExpectSavesBackUnchanged(w, written, bytes, kPanelTitle);
}

TEST_F(ScopeExample, TheSineTriggersSweepsAndTheAnalyserShowsTheCount) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kScopeExample));
    TPlatine& sheet = w.MainSheet();
    TOscillograph& o = *Only<TBT_Scope>(sheet).Window;
    TMyAnalyser& l = *Only<TBT_Analyser>(sheet).Window;
    EXPECT_EQ(o.TriggerIndex(), 2);
    EXPECT_EQ(o.CB_TimeBase->currentIndex(), 6);
    EXPECT_EQ(l.TriggerIndex(), 1);
    EXPECT_EQ(l.Labels[0]->text(), QStringLiteral("Q7"));
    // The sine is sampled as finely as on an idle machine.
    const StepTime time(sheet);
    w.FrontPanel().Show();
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    // A sweep starts at the sine's rising zero crossing and takes a second.
    ASSERT_TRUE(ProcessEventsUntil([&] { return o.Aufnahme(); }));
    EXPECT_TRUE(o.ChannelAOn);
    EXPECT_TRUE(o.ChannelBOn);
    EXPECT_GE(o.Samples[0][0], 0.0f);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !o.Aufnahme(); }));
    // One period of the sine: up to 5 V in the first half, down to -5 V in the second.
    const auto [low, high] = std::minmax_element(o.Samples[0].begin(), o.Samples[0].begin() + 100);
    EXPECT_GT(*high, 4.5f);
    EXPECT_LT(*low, -4.5f);
    EXPECT_GT(o.Samples[0][25], 4.0f);
    EXPECT_LT(o.Samples[0][75], -4.0f);
    // The analyser has captured: Q0 (channel 7) changes every second sample, Q1 every fourth.
    int q0 = 0, q1 = 0;
    for (int i = 1; i < 100; ++i) {
        q0 += l.Channels[7]->Samples[size_t(i)] != l.Channels[7]->Samples[size_t(i) - 1];
        q1 += l.Channels[6]->Samples[size_t(i)] != l.Channels[6]->Samples[size_t(i) - 1];
    }
    EXPECT_GE(q0, 45);
    EXPECT_NEAR(q1, q0 / 2, 2);

    if (const QByteArray dir = qgetenv("ZEN_SCREENSHOTS"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        static_cast<PanelLink&>(w.FrontPanel())
            .Window()
            .grab()
            .save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("scope_example.png")));
    }
    w.SB_StopClick();
    EXPECT_FALSE(SimRunning);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ScopeExample, TheAnalyserShowsOnlyWholeCapturesOfTheCount) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kScopeExample));
    TMyAnalyser& l = *Only<TBT_Analyser>(w.MainSheet()).Window;
    ASSERT_EQ(l.TriggerIndex(), 1);                   // loop
    ASSERT_EQ(l.CB_Systemtakt->currentIndex(), 0);  // "Max": a sample every step
    w.FrontPanel().Show();
    TraceWatcher watcher(l);
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    // A capture ends every 100 steps and is painted when the run loop next lets the window
    // paint, by which time the next capture has begun.
    ProcessEventsUntil([&watcher] { return watcher.paints >= 8 * 20; });
    w.SB_StopClick();
    EXPECT_GE(watcher.paints, 8 * 20);
    EXPECT_EQ(watcher.joined, 0) << "of " << watcher.paints << " paints";
}
