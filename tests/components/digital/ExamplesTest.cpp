// The example projects of the program folder ("resources/Beispiele"): built here with the
// program's own writer, checked against the shipped files, loaded as the editor loads them and
// stepped. Run with ZEN_WRITE_EXAMPLES=1 to write the files again after a change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <set>

#include "app/AppFixture.h"
#include "app/EditorSettings.h"
#include "app/ProjectFiles.h"
#include "components/analog/Generators.h"
#include "components/analog/MathFunctions.h"
#include "components/digital/Counters.h"
#include "components/digital/Decoders.h"
#include "components/digital/DigitalClasses.h"
#include "components/digital/FlipFlops.h"
#include "components/digital/Gates.h"
#include "components/digital/Jumps.h"
#include "components/digital/Memories.h"
#include "components/digital/Multiplexers.h"
#include "components/digital/Registers.h"
#include "components/digital/RunHelpers.h"
#include "components/digital/ShiftRegisters.h"
#include "components/digital/WordComponents.h"
#include "core/model/Text.h"
#include "core/sheet/ProbeComponent.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/AsciiElements.h"
#include "frontpanel/Bars.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/HexElements.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/Joystick.h"
#include "frontpanel/Lamp.h"
#include "frontpanel/Leds.h"
#include "frontpanel/Lists.h"
#include "frontpanel/MediaPlayer.h"
#include "frontpanel/Meter.h"
#include "frontpanel/NumDisplay.h"
#include "frontpanel/NumEingabe.h"
#include "frontpanel/PanelCounter.h"
#include "frontpanel/PanelLink.h"
#include "frontpanel/Poti.h"
#include "frontpanel/Projektor.h"
#include "frontpanel/Raendel.h"
#include "frontpanel/SevenSegment.h"
#include "frontpanel/Slider.h"
#include "frontpanel/Switches.h"
#include "frontpanel/Tabelle.h"
#include "frontpanel/TextLedDisplays.h"
#include "platform/IniFile.h"
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include "support/ComponentBench.h"
#include "support/Examples.h"
#include "support/PanelExamples.h"
#include "components/digital/ClockGenerators.h"
#include "components/digital/PanelClocks.h"
#include "components/digital/Pulses.h"
#include "components/digital/TimeSources.h"
#include "frontpanel/Clocks.h"
#include "frontpanel/SwitchTimers.h"
#include "support/ToneWav.h"

namespace {

// An inverter whose output runs back to its input, over the body: it changes its output in
// every step and clocks the rest of the example.
TBTInverter& Oscillator(TPlatine& sheet) {
    TBTInverter& inv = CircuitBuilder::Add<TBTInverter>(sheet, QPoint(200, 200));
    const QPoint out = At(inv.Outputs[0]), in = At(inv.Inputs[0]);
    Route(sheet, {out, QPoint(out.x(), 160), QPoint(in.x(), 160), in});
    return inv;
}

// Gates: the oscillator on the first input of each gate, ground on the second.
void BuildGates(TPlatine& sheet) {
    Label(sheet, 160, 40, "Gatter: Takt an Eingang 1, Masse an Eingang 2");
    const QPoint clock = At(Oscillator(sheet).Outputs[0]);
    const QPoint ground = At(CircuitBuilder::Add<TBTMasse>(sheet, QPoint(200, 900)).Outputs[0]);
    std::vector<TBTGate*> gates = {&CircuitBuilder::Add<TBTAnd>(sheet, QPoint(800, 600)),
                                   &CircuitBuilder::Add<TBTNand>(sheet, QPoint(1200, 600)),
                                   &CircuitBuilder::Add<TBTOr>(sheet, QPoint(1600, 600)),
                                   &CircuitBuilder::Add<TBTNor>(sheet, QPoint(2000, 600)),
                                   &CircuitBuilder::Add<TBTExor>(sheet, QPoint(2400, 600))};
    QPoint clockBus = clock, groundBus = ground;
    for (TBTGate* gate : gates) {
        const QPoint in0 = At(gate->Inputs[0]), in1 = At(gate->Inputs[1]);
        const QPoint drop(in0.x() - 40, clock.y()), rise(in1.x() - 20, ground.y());
        Route(sheet, {clockBus, drop, QPoint(drop.x(), in0.y()), in0});
        Route(sheet, {groundBus, rise, QPoint(rise.x(), in1.y()), in1});
        clockBus = drop;
        groundBus = rise;
    }
}

// Flip-flops: the oscillator clocks a JK flip-flop that toggles; its Q clocks a D flip-flop
// whose /Q feeds its own D, which halves the frequency once more.
void BuildFlipFlops(TPlatine& sheet) {
    Label(sheet, 160, 40, "JK- und D-Flipflop als Frequenzteiler");
    const QPoint clock = At(Oscillator(sheet).Outputs[0]);
    TBTJKFF& jk = CircuitBuilder::Add<TBTJKFF>(sheet, QPoint(800, 200));
    TBTDFFF& d = CircuitBuilder::Add<TBTDFFF>(sheet, QPoint(1400, 200));
    const QPoint jkClock = At(jk.Inputs[2]), jkQ = At(jk.Outputs[1]);
    const QPoint dIn = At(d.Inputs[1]), dClock = At(d.Inputs[2]), dNotQ = At(d.Outputs[0]);
    Route(sheet, {clock, QPoint(600, clock.y()), QPoint(600, jkClock.y()), jkClock});
    Route(sheet, {jkQ, QPoint(1040, jkQ.y()), QPoint(1040, 520), QPoint(1320, 520), QPoint(1320, dClock.y()),
                  dClock});
    Route(sheet,
          {dNotQ, QPoint(1600, dNotQ.y()), QPoint(1600, 140), QPoint(1300, 140), QPoint(1300, dIn.y()), dIn});
}

// A counter chain: two 16-bit counters on the oscillator's clock, the ripple carry of the low
// one enabling the high one.
void BuildCounterChain(TPlatine& sheet) {
    Label(sheet, 160, 40, "Zählerkette: 2 x 16 bit am selben Takt");
    const QPoint clock = At(Oscillator(sheet).Outputs[0]);
    TBTCNT16& low = CircuitBuilder::Add<TBTCNT16>(sheet, QPoint(800, 200));
    TBTCNT16& high = CircuitBuilder::Add<TBTCNT16>(sheet, QPoint(1400, 200));
    const QPoint lowClock = At(low.Inputs[TCounter::kClock]), highClock = At(high.Inputs[TCounter::kClock]);
    const QPoint carry = At(low.Outputs[0]), enable = At(high.Inputs[TCounter::kEnableT]);
    const QPoint branch(600, clock.y());
    Route(sheet, {clock, branch, QPoint(600, lowClock.y()), lowClock});
    Route(sheet, {branch, QPoint(600, 120), QPoint(1300, 120), QPoint(1300, highClock.y()), highClock});
    Route(sheet, {carry, QPoint(1200, carry.y()), QPoint(1200, enable.y()), enable});
}

struct Example {
    const char* File;
    std::function<void(TPlatine&)> Build;
};

const Example kExamples[] = {
    {"Gatter.prj", BuildGates},
    {"Flipflops.prj", BuildFlipFlops},
    {"Zaehlerkette.prj", BuildCounterChain},
};

// Runs `steps` steps and counts how often each of `pins` changed its level.
std::vector<int> Changes(TPlatine& sheet, const std::vector<const TBauteilPin*>& pins, int steps) {
    std::vector<int> changes(pins.size(), 0);
    std::vector<bool> last;
    for (const TBauteilPin* p : pins) last.push_back(p->Value >= 2.5L);
    for (int i = 0; i < steps; ++i) {
        sheet.SimStep();
        for (size_t k = 0; k < pins.size(); ++k) {
            const bool now = pins[k]->Value >= 2.5L;
            changes[k] += now != last[k] ? 1 : 0;
            last[k] = now;
        }
    }
    return changes;
}

TFrontplatte& PanelWindow(MainWindow& w) {
    return static_cast<PanelLink&>(w.FrontPanel()).Window();
}

// Names and places the panel window of an example (see PlacePanelWindow; a window moved onto
// the screen would be saved back elsewhere). With `autoSave` the elements are where they were
// left when the example is opened again.
void NamePanelWindow(MainWindow& w, const QString& title, QSize size, bool autoSave) {
    PlacePanelWindow(w, title, size);
    PanelWindow(w).Options.AutoSave = autoSave;
}

// Waits until `sheet` has taken more than `steps` steps from now.
bool Settle(TPlatine& sheet, int steps = 20) {
    const int32_t now = sheet.StepCounter;
    return ProcessEventsUntil([&] { return sheet.StepCounter > now + steps; });
}

// The key goes where the operator's would: to the panel's focus widget, else the panel.
void PanelKeyClick(TFrontplatte& window, Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == &window ? focus : &window, key);
}

// With ZEN_EXAMPLE_SCREENSHOT set, a picture of the panel window goes to that file.
void SaveScreenshot(TFrontplatte& window) {
    const QString shot = qEnvironmentVariable("ZEN_EXAMPLE_SCREENSHOT");
    if (!shot.isEmpty()) window.grab().save(shot);
}

}  // namespace

TEST(Examples, ShippedFilesAreWhatTheGeneratorWrites) {
    for (const Example& example : kExamples) {
        SCOPED_TRACE(example.File);
        ExpectShippedExample(example.File, ExampleProjectBytes(example.Build));
    }
}

TEST(Examples, GatesFollowTheClock) {
    TPlatine sheet;
    LoadExample(QStringLiteral("Gatter.prj"), sheet);
    sheet.PrepareSimulation();
    const TBauteilPin& clock = All<TBTInverter>(sheet).at(0)->Outputs[0];
    for (int step = 0; step < 6; ++step) {
        sheet.SimStep();
        const bool c = clock.Value >= 2.5L;
        auto out = [&](auto* gate) { return gate->Outputs[0].Value >= 2.5L; };
        // The gates come after the inverter: they see this step's clock.
        EXPECT_FALSE(out(All<TBTAnd>(sheet).at(0)));
        EXPECT_TRUE(out(All<TBTNand>(sheet).at(0)));
        EXPECT_EQ(out(All<TBTOr>(sheet).at(0)), c);
        EXPECT_EQ(out(All<TBTNor>(sheet).at(0)), !c);
        EXPECT_EQ(out(All<TBTExor>(sheet).at(0)), c);
    }
    sheet.StopComponents();
}

TEST(Examples, FlipFlopsHalveTheClockTwice) {
    TPlatine sheet;
    LoadExample(QStringLiteral("Flipflops.prj"), sheet);
    sheet.PrepareSimulation();
    TBTJKFF& jk = *All<TBTJKFF>(sheet).at(0);
    TBTDFFF& d = *All<TBTDFFF>(sheet).at(0);
    Changes(sheet, {}, 8);
    // The clock changes in every step, the JK flip-flop's Q in every second, the D flip-flop's
    // in every fourth.
    const std::vector<int> changes = Changes(sheet, {&jk.Outputs[1], &d.Outputs[1]}, 32);
    EXPECT_EQ(changes, (std::vector<int>{16, 8}));
    sheet.StopComponents();
}

TEST(Examples, CounterChainCountsEveryFallingClockEdge) {
    TPlatine sheet;
    LoadExample(QStringLiteral("Zaehlerkette.prj"), sheet);
    const std::vector<TBTCNT16*> counters = All<TBTCNT16>(sheet);
    ASSERT_EQ(counters.size(), 2u);
    sheet.PrepareSimulation();
    // Start both beyond the first wrap, as a side file would.
    counters[0]->Count = 65530;
    const int steps = 40;
    for (int i = 0; i < steps; ++i) sheet.SimStep();
    const int64_t total = int64_t(counters[1]->Count) * 65536 + counters[0]->Count;
    // One count per falling clock edge: every second step.
    EXPECT_EQ(total, 65530 + steps / 2);
    EXPECT_EQ(counters[1]->Count, 1);
    sheet.StopComponents();
}

// ---- the example with a front panel ----

// "Schalter und Lampe": the switch S1 drives an inverter (red LED while off), an OR gate (green
// LED while S1 is on or the push button T1 is held) and sets an RS flip-flop whose Q lights the
// lamp; T1 resets it. Its elements are real panel elements, so the project is built in a main
// window with the real front panel and saved by it.
namespace {

const char* const kPanelExample = "Schalter und Lampe.prj";
const QString kPanelTitle = QStringLiteral("Schalter und Lampe");
// Wider than the panel window's tool strip in any font, so that the size stored is this one.
const QSize kPanelExampleSize(600, 300);

void BuildSwitchAndLamp(TPlatine& sheet) {
    Label(sheet, 160, 20, "S1: LEDs an, Flipflop setzen; T1: Reset");
    TBTSchalter& s1 = CircuitBuilder::Add<TBTSchalter>(sheet, QPoint(200, 200));
    TBTTaster& t1 = CircuitBuilder::Add<TBTTaster>(sheet, QPoint(200, 700));
    TBTInverter& inv = CircuitBuilder::Add<TBTInverter>(sheet, QPoint(700, 100));
    TBTOr& gate = CircuitBuilder::Add<TBTOr>(sheet, QPoint(700, 300));
    TBTRSFF& rs = CircuitBuilder::Add<TBTRSFF>(sheet, QPoint(700, 560));
    TBTLed& red = CircuitBuilder::Add<TBTLed>(sheet, QPoint(1100, 100));
    TBTLed& green = CircuitBuilder::Add<TBTLed>(sheet, QPoint(1100, 320));
    TBTLampe& lamp = CircuitBuilder::Add<TBTLampe>(sheet, QPoint(1100, 560));
    const QPoint out = At(s1.Outputs[0]), branch(420, out.y()), down(420, At(gate.Inputs[0]).y());
    Route(sheet, {out, branch});
    Route(sheet, {branch, QPoint(420, At(inv.Inputs[0]).y()), At(inv.Inputs[0])});
    Route(sheet, {branch, down, At(gate.Inputs[0])});
    Route(sheet, {down, QPoint(420, At(rs.Inputs[0]).y()), At(rs.Inputs[0])});
    const QPoint push = At(t1.Outputs[0]), corner(540, At(rs.Inputs[1]).y());
    Route(sheet, {push, QPoint(540, push.y()), corner, At(rs.Inputs[1])});
    Route(sheet, {corner, QPoint(540, At(gate.Inputs[1]).y()), At(gate.Inputs[1])});
    Route(sheet, {At(inv.Outputs[0]), At(red.Inputs[0])});
    Route(sheet, {At(gate.Outputs[0]), At(green.Inputs[0])});
    Route(sheet, {At(rs.Outputs[1]), At(lamp.Inputs[0])});
}

template <class T>
T& Only(TPlatine& sheet) {
    std::vector<T*> found = All<T>(sheet);
    if (found.empty()) throw std::runtime_error("component missing");
    return *found.front();
}

void PanelLabel(TDesign& design, const QRect& where, const char* text) {
    auto* label = static_cast<TBeschriftung*>(design.AddElement(QStringLiteral("TBeschriftung")));
    label->LabelString = QString::fromUtf8(text);
    label->setGeometry(where);
}

// Places and dresses the elements the components got when they were read in.
void DressPanel(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    auto& s1 = ElementOf<TSchalter>(Only<TBTSchalter>(sheet));
    auto& t1 = ElementOf<TSchalter>(Only<TBTTaster>(sheet));
    auto& red = ElementOf<TPLED>(*leds.at(0));
    auto& green = ElementOf<TPLED>(*leds.at(1));
    auto& lamp = ElementOf<TPLampe>(Only<TBTLampe>(sheet));
    s1.SetFarbe(gruen);
    s1.SetTyp(Wippe1);
    s1.setGeometry(24, 24, 62, 88);
    t1.SetFarbe(rot);
    t1.SetTyp(Drucktaster);
    t1.move(35, 150);
    red.Color1 = 0x0000FF;
    red.setGeometry(130, 36, 24, 24);
    green.setGeometry(130, 76, 24, 24);
    lamp.BaseColor = 0x00D0FF;
    lamp.Lamp.LedPlasticColor = lamp.BaseColor;
    lamp.setGeometry(122, 140, 40, 40);
    TDesign& design = *w.FrontPanel().MainDesign();
    PanelLabel(design, QRect(24, 116, 80, 16), "S1");
    PanelLabel(design, QRect(24, 194, 80, 16), "T1: Reset");
    PanelLabel(design, QRect(162, 40, 60, 16), "aus");
    PanelLabel(design, QRect(162, 80, 60, 16), "S1 oder T1");
    PanelLabel(design, QRect(170, 152, 60, 16), "Flipflop");

    NamePanelWindow(w, kPanelTitle, kPanelExampleSize, /*autoSave=*/true);
}

}  // namespace

// The tests open copies of the shipped examples (OpenShippedCopy): stopping writes the side
// file beside the project, and the shipped file must stay as it is.
class PanelExample : public PanelExampleTest {
protected:
    // Builds the example `file` in a main window with the real front panel, dresses its panel,
    // saves it and checks the bytes against the shipped file.
    void ExpectShippedAsGenerated(const char* file, const std::function<void(TPlatine&)>& build,
                                  const std::function<void(MainWindow&)>& dress) {
        LanguageScope german(0);
        MainWindow& w = StartWithPanel();
        PanelExampleTest::ExpectShippedAsGenerated(w, file, build, dress, Path(QStringLiteral("example.prj")));
    }

    // The opened copy of the example `file`, saved again, keeps its bytes, all but the panel
    // window's place on the screen: the offscreen platform moves a window that is shown (the
    // whole-program case of saving an example checks that on a real display).
    void ExpectSavedAgainButThePlace(MainWindow& w, const char* file, const QString& title) {
        const QString again = Path(QStringLiteral("again.prj"));
        ASSERT_TRUE(w.SaveProject(again, true));
        QFile original(Path(QString::fromUtf8(file))), saved(again);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly) && saved.open(QIODevice::ReadOnly));
        auto withoutPlace = [&](QByteArray bytes) {
            // The window record ends the file: raw left, top, width, height, the title's length
            // byte. Left and top are left out.
            const qsizetype at = bytes.lastIndexOf(title.toLatin1()) - 1;
            if (at >= 8) bytes.replace(at - 8, 4, QByteArray(4, 0));
            return bytes.toHex(' ').toStdString();
        };
        EXPECT_EQ(withoutPlace(saved.readAll()), withoutPlace(original.readAll()));
    }

    // Shows the panel and starts the run.
    static void ShowAndStart(MainWindow& w) {
        w.FrontPanel().Show();
        w.StartSimulation();
        ASSERT_TRUE(SimRunning);
    }
};

TEST_F(PanelExample, ShippedFileIsWhatTheGeneratorWrites) {
    ExpectShippedAsGenerated(kPanelExample, BuildSwitchAndLamp, DressPanel);
}

TEST_F(PanelExample, SwitchLightsTheLedsAndLatchesTheLampUntilReset) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kPanelExample));
    TPlatine& sheet = w.MainSheet();
    std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    ASSERT_EQ(leds.size(), 2u);
    auto& s1 = ElementOf<TSchalter>(Only<TBTSchalter>(sheet));
    auto& t1 = ElementOf<TSchalter>(Only<TBTTaster>(sheet));
    auto& red = ElementOf<TPLED>(*leds[0]);
    auto& green = ElementOf<TPLED>(*leds[1]);
    auto& lamp = ElementOf<TPLampe>(Only<TBTLampe>(sheet));
    EXPECT_TRUE(t1.Taster());
    EXPECT_EQ(s1.Typ(), Wippe1);

    ASSERT_NO_FATAL_FAILURE(ShowAndStart(w));
    const struct {
        const char* action;
        std::function<void()> act;
        bool red, green;
        Extended lampVolts;
    } steps[] = {
        {"start", [] {}, true, false, 0},
        {"S1 on", [&] { QTest::mouseClick(&s1, Qt::LeftButton, {}, s1.rect().center()); }, false, true, 5},
        {"S1 off", [&] { QTest::mouseClick(&s1, Qt::LeftButton, {}, s1.rect().center()); }, true, false, 5},
        {"T1 held", [&] { QTest::mousePress(&t1, Qt::LeftButton, {}, t1.rect().center()); }, true, true, 0},
        {"T1 released", [&] { QTest::mouseRelease(&t1, Qt::LeftButton, {}, t1.rect().center()); }, true,
         false, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        step.act();
        ASSERT_TRUE(Settle(sheet));
        EXPECT_EQ(red.Eingeschaltet(), step.red);
        EXPECT_EQ(green.Eingeschaltet(), step.green);
        EXPECT_EQ(lamp.IstSpannung(), step.lampVolts);
    }
    w.SB_StopClick();
}

// ---- the example of the operator elements ----

// "Einsteller": the potentiometer PT1 dims the lamp, the digital slider DSR1 shows its byte on
// eight LEDs, the thumbwheel RDL1 clocks a 4-bit up/down counter shown on four LEDs, and the
// joystick JST1 mixes the colour of an RGB LED (X red, Y green, held blue). Hotkeys: M, N and R
// set the potentiometer to its maximum, minimum and default; H and L the slider; U and D turn the
// wheel; 9, 7, 3, 1 and 5 put the joystick to NE, NW, SE, SW and the middle.
namespace {

const char* const kOperatorExample = "Einsteller.prj";
const QString kOperatorTitle = QStringLiteral("Einsteller");
const QSize kOperatorExampleSize(520, 300);

// From an output to an input: straight across when they are level, else with the vertical part
// at `cornerX`. A bank of wires to a column of components keeps clear of itself when the wires
// going up have their corners further right the lower they start, and those going down the
// higher they start.
void Connect(TPlatine& sheet, const TBauteilPin& from, const TBauteilPin& to, int cornerX) {
    const QPoint a = At(from), b = At(to);
    if (a.y() == b.y())
        Route(sheet, {a, b});
    else
        Route(sheet, {a, QPoint(cornerX, a.y()), QPoint(cornerX, b.y()), b});
}

void BuildOperatorExample(TPlatine& sheet) {
    Label(sheet, 160, 20, "Einsteller: Poti, Schieber, Einstellrad und Joystick");
    TBTPoti& poti = CircuitBuilder::Add<TBTPoti>(sheet, QPoint(200, 200));
    TBTLampe& lamp = CircuitBuilder::Add<TBTLampe>(sheet, QPoint(700, 200));
    Connect(sheet, poti.Outputs[0], lamp.Inputs[0], 500);

    // LED k shows "Dk"; outputs are laid out from the bottom, so "D0" is the top one.
    TBTDSlider& slider = CircuitBuilder::Add<TBTDSlider>(sheet, QPoint(200, 700));
    for (int k = 0; k < 8; ++k) {
        TBTLed& led = CircuitBuilder::Add<TBTLed>(sheet, QPoint(1000, 360 + 120 * k));
        const TBauteilPin& out = slider.Outputs[size_t(7 - k)];
        Connect(sheet, out, led.Inputs[0], At(led.Inputs[0]).y() < At(out).y() ? 480 + 40 * k : 760 - 40 * k);
    }

    TBTRaendel& wheel = CircuitBuilder::Add<TBTRaendel>(sheet, QPoint(200, 1500));
    TBTCNT4& counter = CircuitBuilder::Add<TBTCNT4>(sheet, QPoint(700, 1500));
    // The clock goes up to the counter's clock input, level with the wheel's U/D output: its
    // corner lies beyond that of U/D, which goes down, so that neither runs along the other.
    Connect(sheet, wheel.Outputs[0], counter.Inputs[TCounter::kClock], 480);
    Connect(sheet, wheel.Outputs[1], counter.Inputs[TCounter::kUpDown], 440);
    // LED k shows "Qk"; output 4 is "Q0", the top one.
    for (int k = 0; k < 4; ++k) {
        TBTLed& led = CircuitBuilder::Add<TBTLed>(sheet, QPoint(1300, 1380 + 120 * k));
        const TBauteilPin& out = counter.Outputs[size_t(4 - k)];
        Connect(sheet, out, led.Inputs[0], At(led.Inputs[0]).y() < At(out).y() ? 1040 + 40 * k : 1160 - 40 * k);
    }

    TBTJoyst& joystick = CircuitBuilder::Add<TBTJoyst>(sheet, QPoint(200, 2100));
    TBTRGB_LED& rgb = CircuitBuilder::Add<TBTRGB_LED>(sheet, QPoint(700, 2100));
    // X goes up to R and MOV down to B: two wires that change places cannot both keep to the
    // pins' rows without running along each other, so MOV goes round below the symbols.
    Connect(sheet, joystick.Outputs[0], rgb.Inputs[0], 440);
    Connect(sheet, joystick.Outputs[1], rgb.Inputs[1], 480);
    const QPoint mov = At(joystick.Outputs[2]), blue = At(rgb.Inputs[2]);
    const int below = joystick.BodyRect.bottom() + 40;
    Route(sheet,
          {mov, QPoint(400, mov.y()), QPoint(400, below), QPoint(600, below), QPoint(600, blue.y()), blue});
}

void SetHotkey(TFP_Element& element, int index, char key, int action) {
    THotkey& h = *element.HotkeyList.at(size_t(index));
    h.KeyCode = uint16_t(key);
    h.ActionIndex = action;
}

void DressOperatorPanel(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    auto& poti = ElementOf<TPoti>(Only<TBTPoti>(sheet));
    auto& lamp = ElementOf<TPLampe>(Only<TBTLampe>(sheet));
    auto& slider = ElementOf<TSlider>(Only<TBTDSlider>(sheet));
    auto& wheel = ElementOf<TFPRaendel>(Only<TBTRaendel>(sheet));
    auto& joystick = ElementOf<TFPJoystick>(Only<TBTJoyst>(sheet));
    auto& rgb = ElementOf<TPLED>(Only<TBTRGB_LED>(sheet));
    std::vector<TBTLed*> leds = All<TBTLed>(sheet);

    // The lamp's nominal voltage is the potentiometer's maximum.
    poti.SetMaximum(5);
    poti.DefaultValue = 2.5;
    poti.SetKnobLook(2);
    poti.setGeometry(20, 20, 64, 64);
    poti.Reset();
    SetHotkey(poti, 0, 'M', TPoti::actMax);
    SetHotkey(poti, 1, 'N', TPoti::actMin);
    SetHotkey(poti, 2, 'R', TPoti::actReset);
    lamp.BaseColor = 0x00D0FF;
    lamp.Lamp.LedPlasticColor = lamp.BaseColor;
    lamp.setGeometry(100, 32, 40, 40);

    slider.setGeometry(20, 100, 32, 160);
    SetHotkey(slider, 0, 'H', TSlider::actMax);
    SetHotkey(slider, 1, 'L', TSlider::actMin);
    // On the panel the highest bit is on the left.
    for (int k = 0; k < 8; ++k) ElementOf<TPLED>(*leds.at(size_t(k))).setGeometry(64 + 22 * (7 - k), 172, 18, 18);

    wheel.setGeometry(280, 24, 16, 32);
    SetHotkey(wheel, 0, 'U', TFPRaendel::actInc);
    SetHotkey(wheel, 1, 'D', TFPRaendel::actDec);
    for (int k = 0; k < 4; ++k) ElementOf<TPLED>(*leds.at(size_t(8 + k))).setGeometry(312 + 22 * (3 - k), 31, 18, 18);

    joystick.setGeometry(280, 100, 96, 96);
    joystick.Reset();
    const std::pair<char, int> directions[] = {{'9', TFPJoystick::actNE},
                                               {'7', TFPJoystick::actNW},
                                               {'3', TFPJoystick::actSE},
                                               {'1', TFPJoystick::actSW},
                                               {'5', TFPJoystick::actNull}};
    for (int i = 0; i < 5; ++i) SetHotkey(joystick, i, directions[i].first, directions[i].second);
    rgb.setGeometry(400, 132, 32, 32);

    TDesign& design = *w.FrontPanel().MainDesign();
    PanelLabel(design, QRect(150, 44, 120, 16), "M max, N min, R");
    PanelLabel(design, QRect(64, 196, 190, 16), "H max, L min");
    PanelLabel(design, QRect(312, 56, 150, 16), "U auf, D ab");
    PanelLabel(design, QRect(280, 204, 220, 16), "9 NO, 7 NW, 3 SO, 1 SW, 5 Mitte");

    NamePanelWindow(w, kOperatorTitle, kOperatorExampleSize, /*autoSave=*/true);
}

}  // namespace

// ---- the whole-program case of input while a large circuit runs ----

// "Input while running.prj" (tests/e2e/fixtures): the switch S1, toggled by a click or by its
// hotkey M, lights a large LED; beside them 1,000 NAND gates in 40 layers of 25 run, each
// reading the gate before it in its row on both inputs, the first layer an inverter that
// toggles in every step, so that every gate changes in every step. The case measures how soon
// the LED answers the key and the click.
namespace {

const char* const kInputFixture = "Input while running.prj";
const QString kInputTitle = QStringLiteral("Input while running");

void BuildInputWhileRunning(TPlatine& sheet) {
    Label(sheet, 160, 20, "S1 (Hotkey M) schaltet die LED; daneben laufen 1000 Gatter");
    TBTSchalter& s1 = CircuitBuilder::Add<TBTSchalter>(sheet, QPoint(200, 200));
    TBTLed& led = CircuitBuilder::Add<TBTLed>(sheet, QPoint(700, 200));
    Route(sheet, {At(s1.Outputs[0]), At(led.Inputs[0])});

    TBTInverter& clock = CircuitBuilder::Add<TBTInverter>(sheet, QPoint(200, 700));
    const QPoint out = At(clock.Outputs[0]), in = At(clock.Inputs[0]);
    Route(sheet, {out, QPoint(out.x(), out.y() - 120), QPoint(in.x() - 40, out.y() - 120),
                  QPoint(in.x() - 40, in.y()), in});
    constexpr int kLayers = 40, kRows = 25;
    std::vector<TBTNand*> gates;
    for (int layer = 0; layer < kLayers; ++layer)
        for (int row = 0; row < kRows; ++row)
            gates.push_back(&CircuitBuilder::Add<TBTNand>(sheet, QPoint(1400 + layer * 400, 700 + row * 200)));
    // Wires as the editor draws them, level and upright: the first layer hangs on one riser
    // from the clock; every other gate has a riser of its own just before its inputs, fed
    // by the gate before it in its row.
    const int firstRiser = At(gates[0]->Inputs[0]).x() - 40;
    std::vector<int> stops{out.y()};
    for (int row = 0; row < kRows; ++row)
        for (size_t i = 0; i < 2; ++i) stops.push_back(At(gates[size_t(row)]->Inputs[i]).y());
    std::sort(stops.begin(), stops.end());
    Route(sheet, {out, QPoint(firstRiser, out.y())});
    for (size_t i = 1; i < stops.size(); ++i)
        if (stops[i] != stops[i - 1])
            CircuitBuilder::Wire(sheet, QPoint(firstRiser, stops[i - 1]), QPoint(firstRiser, stops[i]));
    for (int layer = 0; layer < kLayers; ++layer)
        for (int row = 0; row < kRows; ++row) {
            TBTNand& gate = *gates[size_t(layer * kRows + row)];
            const QPoint in0 = At(gate.Inputs[0]), in1 = At(gate.Inputs[1]);
            const int riser = in0.x() - 40;
            if (layer == 0) {
                Route(sheet, {QPoint(riser, in0.y()), in0});
                Route(sheet, {QPoint(riser, in1.y()), in1});
                continue;
            }
            const QPoint from = At(gates[size_t((layer - 1) * kRows + row)]->Outputs[0]);
            Route(sheet, {from, QPoint(riser, from.y()), QPoint(riser, in0.y()), in0});
            Route(sheet, {QPoint(riser, from.y()), QPoint(riser, in1.y()), in1});
        }
}

void DressInputPanel(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    auto& s1 = ElementOf<TSchalter>(Only<TBTSchalter>(sheet));
    auto& led = ElementOf<TPLED>(Only<TBTLed>(sheet));
    s1.SetFarbe(gruen);
    s1.SetTyp(Wippe1);
    s1.setGeometry(24, 24, 62, 88);
    SetHotkey(s1, 0, 'M', 1);  // "= TOG"
    led.setGeometry(130, 44, 48, 48);
    PanelLabel(*w.FrontPanel().MainDesign(), QRect(24, 116, 80, 16), "S1 (M)");
    NamePanelWindow(w, kInputTitle, QSize(300, 200), /*autoSave=*/false);
}

}  // namespace

TEST_F(PanelExample, InputWhileRunningFixtureIsWhatTheGeneratorWritesAndItsKeyAndClickToggle) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    PanelExampleTest::ExpectShippedAsGenerated(w, kInputFixture, BuildInputWhileRunning, DressInputPanel,
                                               Path(QStringLiteral("input.prj")), E2eFixtureFolder());
    TPlatine& sheet = w.MainSheet();
    EXPECT_EQ(All<TBTNand>(sheet).size(), 1000u);
    auto& s1 = ElementOf<TSchalter>(Only<TBTSchalter>(sheet));
    auto& led = ElementOf<TPLED>(Only<TBTLed>(sheet));
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(w));
    TFrontplatte& window = PanelWindow(w);
    const struct {
        const char* action;
        std::function<void()> act;
        bool lit;
    } steps[] = {
        {"start", [] {}, false},
        {"hotkey M", [&] { PanelKeyClick(window, Qt::Key_M); }, true},
        {"click", [&] { QTest::mouseClick(&s1, Qt::LeftButton, {}, s1.rect().center()); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        step.act();
        ASSERT_TRUE(Settle(sheet));
        EXPECT_EQ(led.Eingeschaltet(), step.lit);
    }
    w.SB_StopClick();
}

// "Panel picture.prj" (tests/e2e/fixtures): a front panel with one picture element showing
// "Bild.jpg", found beside the project; the whole-program case puts a file there that declares
// a picture of gigabytes.
TEST_F(PanelExample, PanelPictureFixtureIsWhatTheGeneratorWritesAndNamesItsPictureAsStored) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const auto dress = [](MainWindow& window) {
        auto* logo = static_cast<TLogo*>(window.FrontPanel().MainDesign()->AddElement(QStringLiteral("TLogo")));
        // As stored, not where it was found: the case's project folder is its own.
        logo->PictureFile = QStringLiteral("Bild.jpg");
        logo->setGeometry(20, 20, 200, 150);
        NamePanelWindow(window, QStringLiteral("Panel picture"), QSize(240, 190), /*autoSave=*/false);
    };
    const QByteArray bytes = PanelExampleTest::ExpectShippedAsGenerated(
        w, "Panel picture.prj", [](TPlatine& sheet) { Label(sheet, 160, 20, "Ein Bild auf der Frontplatte"); },
        dress, Path(QStringLiteral("picture.prj")), E2eFixtureFolder());
    EXPECT_TRUE(bytes.contains(QByteArray("Bild.jpg")));
}

TEST_F(PanelExample, OperatorExampleIsWhatTheGeneratorWrites) {
    ExpectShippedAsGenerated(kOperatorExample, BuildOperatorExample, DressOperatorPanel);
}

TEST_F(PanelExample, OperatorElementsDriveTheirCircuits) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kOperatorExample));
    TPlatine& sheet = w.MainSheet();
    auto& poti = ElementOf<TPoti>(Only<TBTPoti>(sheet));
    auto& lamp = ElementOf<TPLampe>(Only<TBTLampe>(sheet));
    auto& slider = ElementOf<TSlider>(Only<TBTDSlider>(sheet));
    auto& wheel = ElementOf<TFPRaendel>(Only<TBTRaendel>(sheet));
    auto& joystick = ElementOf<TFPJoystick>(Only<TBTJoyst>(sheet));
    auto& rgb = ElementOf<TPLED>(Only<TBTRGB_LED>(sheet));
    TBTCNT4& counter = Only<TBTCNT4>(sheet);
    std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    ASSERT_EQ(leds.size(), 12u);
    // The pairing put the slider into digital mode; the record kept the example's settings.
    EXPECT_TRUE(slider.BisteDigital());
    EXPECT_EQ(poti.Maximum(), 5.0);
    EXPECT_EQ(poti.HotkeyList[0]->KeyCode, 'M');

    ASSERT_NO_FATAL_FAILURE(ShowAndStart(w));
    // The LEDs of a bank from the highest bit down.
    auto lit = [&](size_t from, size_t count) {
        QString s;
        for (size_t i = from + count; i-- > from;) s += ElementOf<TPLED>(*leds[i]).Eingeschaltet() ? u'1' : u'0';
        return s;
    };
    ASSERT_TRUE(Settle(sheet, 30));
    EXPECT_EQ(lamp.IstSpannung(), 2.5L) << "the potentiometer starts at its default";

    poti.PanelKeyDown('M', 0);
    poti.PanelKeyUp('M', 0);
    slider.SetWert(5);
    wheel.StepUp();
    joystick.PanelKeyDown('9', 0);
    joystick.PanelKeyUp('9', 0);
    ASSERT_TRUE(Settle(sheet, 30));
    EXPECT_EQ(lamp.IstSpannung(), 5.0L);
    EXPECT_EQ(lit(0, 8), QString::number(int(slider.Wert()), 2).rightJustified(8, u'0'));
    EXPECT_EQ(counter.Count, 1);
    EXPECT_EQ(lit(8, 4), QStringLiteral("0001"));
    EXPECT_EQ(rgb.RGBFarbe(), TColor(0x00FFFF)) << "X and Y at full, not held";
    // The wheel turned back counts down: its clock and U/D reach the counter apart.
    wheel.StepUp();
    ASSERT_TRUE(Settle(sheet, 30));
    EXPECT_EQ(lit(8, 4), QStringLiteral("0010"));
    wheel.StepDown();
    ASSERT_TRUE(Settle(sheet, 30));
    EXPECT_EQ(counter.Count, 1);
    EXPECT_EQ(lit(8, 4), QStringLiteral("0001"));
    // Held with the mouse: blue joins.
    QWidget* knob = joystick.Knob();
    QTest::mousePress(knob, Qt::LeftButton, {}, knob->rect().center());
    ASSERT_TRUE(Settle(sheet, 30));
    EXPECT_EQ(rgb.RGBFarbe(), TColor(0xFFFFFF));
    QTest::mouseRelease(knob, Qt::LeftButton, {}, knob->rect().center());
    w.SB_StopClick();
}

// ---- the display example ----

// "Anzeigen": the potentiometer PT1 drives the meter, the LED bar and the luminous bar; a 4-bit
// counter on the oscillating inverter shows its bits on the segments a to d of the 7-segment
// display, whose segments e to g are grounded. The hotkey "M" turns the knob to its maximum.
namespace {

const char* const kDisplayExample = "Anzeigen.prj";
const QString kDisplayTitle = QStringLiteral("Anzeigen");
// "M" as the hotkey's virtual-key code and the knob's action "= MAX".
constexpr uint16_t kMaxKey = 'M';
constexpr int kMaxAction = TPoti::actMax;

void BuildDisplays(TPlatine& sheet) {
    Label(sheet, 160, 20, "Zähler an der 7-Segment-Anzeige; Poti an Zeiger, LED-Bar und Leuchtbalken");
    const QPoint clock = At(Oscillator(sheet).Outputs[0]);
    TBTCNT4& counter = CircuitBuilder::Add<TBTCNT4>(sheet, QPoint(700, 200));
    TBT7Segment& digit = CircuitBuilder::Add<TBT7Segment>(sheet, QPoint(1300, 200));
    TBTMasse& ground = CircuitBuilder::Add<TBTMasse>(sheet, QPoint(700, 800));
    Route(sheet, {clock, At(counter.Inputs[TCounter::kClock])});
    // Q0 .. Q3 (outputs 4 down to 1) light a .. d.
    for (int bit = 0; bit < 4; ++bit)
        Route(sheet, {At(counter.Outputs[size_t(4 - bit)]), At(digit.Inputs[size_t(bit)])});
    const QPoint g = At(digit.Inputs[6]), f = At(digit.Inputs[5]), e = At(digit.Inputs[4]);
    const QPoint gCorner(1200, g.y()), fCorner(1200, f.y()), eCorner(1200, e.y());
    Route(sheet, {At(ground.Outputs[0]), QPoint(1200, At(ground.Outputs[0]).y()), gCorner, g});
    Route(sheet, {gCorner, fCorner, f});
    Route(sheet, {fCorner, eCorner, e});

    Label(sheet, 160, 1000, "PT1: Hotkey M = Maximum");
    TBTPoti& poti = CircuitBuilder::Add<TBTPoti>(sheet, QPoint(200, 1100));
    TBTZeiger& meter = CircuitBuilder::Add<TBTZeiger>(sheet, QPoint(800, 1000));
    TBTLedBar& ledBar = CircuitBuilder::Add<TBTLedBar>(sheet, QPoint(800, 1300));
    TBTLeuchtbalken& lightBar = CircuitBuilder::Add<TBTLeuchtbalken>(sheet, QPoint(800, 1600));
    const QPoint out = At(poti.Outputs[0]), branch(600, out.y()), ledCorner(600, At(ledBar.Inputs[0]).y());
    Route(sheet, {out, branch});
    Route(sheet, {branch, QPoint(600, At(meter.Inputs[0]).y()), At(meter.Inputs[0])});
    Route(sheet, {branch, ledCorner, At(ledBar.Inputs[0])});
    Route(sheet, {ledCorner, QPoint(600, At(lightBar.Inputs[0]).y()), At(lightBar.Inputs[0])});
}

void DressDisplays(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    auto& poti = ElementOf<TPoti>(Only<TBTPoti>(sheet));
    auto& meter = ElementOf<TMeter>(Only<TBTZeiger>(sheet));
    auto& ledBar = ElementOf<TLEDBAR>(Only<TBTLedBar>(sheet));
    auto& lightBar = ElementOf<TLeuchtbalken>(Only<TBTLeuchtbalken>(sheet));
    auto& digit = ElementOf<T7Segment>(Only<TBT7Segment>(sheet));
    poti.setGeometry(24, 40, 64, 64);
    poti.HotkeyList.at(0)->KeyCode = kMaxKey;
    poti.HotkeyList.at(0)->ActionIndex = kMaxAction;
    meter.setGeometry(110, 24, 160, 96);
    meter.SetCaption(QStringLiteral("PT1"));
    meter.SetMTraegheit(5);
    ledBar.setGeometry(300, 24, 16, 160);
    lightBar.setGeometry(340, 24, 16, 161);
    digit.setGeometry(390, 24, 32, 64);
    TDesign& design = *w.FrontPanel().MainDesign();
    PanelLabel(design, QRect(24, 112, 80, 16), "PT1 (M = Max)");
    PanelLabel(design, QRect(390, 96, 80, 16), "Zähler");

    // The knob is where it was left when the example is opened again.
    NamePanelWindow(w, kDisplayTitle, kPanelExampleSize, /*autoSave=*/true);
}

}  // namespace

TEST_F(PanelExample, DisplayExampleFileIsWhatTheGeneratorWrites) {
    ExpectShippedAsGenerated(kDisplayExample, BuildDisplays, DressDisplays);
}

TEST_F(PanelExample, DisplayExampleShowsTheKnobOnAllThreeDisplaysAndTheCountOnTheDigit) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kDisplayExample));
    TPlatine& sheet = w.MainSheet();
    auto& poti = ElementOf<TPoti>(Only<TBTPoti>(sheet));
    auto& meter = ElementOf<TMeter>(Only<TBTZeiger>(sheet));
    auto& ledBar = ElementOf<TLEDBAR>(Only<TBTLedBar>(sheet));
    auto& lightBar = ElementOf<TLeuchtbalken>(Only<TBTLeuchtbalken>(sheet));
    auto& digit = ElementOf<T7Segment>(Only<TBT7Segment>(sheet));
    auto& counter = Only<TBTCNT4>(sheet);
    EXPECT_EQ(poti.HotkeyList.at(0)->KeyCode, kMaxKey);
    EXPECT_EQ(meter.Caption(), QStringLiteral("PT1"));

    // Opened and saved again, the example keeps its bytes but the panel window's place.
    ASSERT_NO_FATAL_FAILURE(ExpectSavedAgainButThePlace(w, kDisplayExample, kDisplayTitle));

    ASSERT_NO_FATAL_FAILURE(ShowAndStart(w));
    ASSERT_TRUE(Settle(sheet));
    // The knob starts at its minimum: every display at its low end.
    EXPECT_EQ(meter.MWert(), 0.0);
    EXPECT_EQ(ledBar.LEDProzent(), 0);
    EXPECT_EQ(lightBar.LEDProzent(), 0);
    // The digit shows the counter's bits on a .. d; e .. g are grounded.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Settle(sheet));
        const TLcdDisplay& d = *digit.Display();
        const int32_t count = counter.Count;
        for (int bit = 0; bit < 4; ++bit) EXPECT_EQ(d.Seg(bit), ((count >> bit) & 1) != 0) << count;
        for (int seg = 4; seg < 7; ++seg) EXPECT_FALSE(d.Seg(seg));
    }

    TFrontplatte& window = PanelWindow(w);
    PanelKeyClick(window, Qt::Key_M);
    ASSERT_TRUE(Settle(sheet));
    EXPECT_EQ(poti.GetValue(), 100.0);
    EXPECT_EQ(meter.MWert(), 100.0);
    EXPECT_EQ(ledBar.LEDProzent(), 100);
    EXPECT_EQ(lightBar.LEDProzent(), 100);
    // Needle and bars reach full scale on their own timers.
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return std::fabs(meter.Movement()->NeedleAngle - meter.Movement()->TargetAngle) < 1e-3; }));
    EXPECT_EQ(ledBar.ShownLevel, 1);
    EXPECT_EQ(lightBar.ShownPos, lightBar.TargetPos);
    SaveScreenshot(window);
    w.SB_StopClick();
}

namespace {

// ---- "Kombinatorik" ----

// The oscillator clocks a decade counter. Its count goes through the 7-segment decoder to a
// 7-segment digit and through the BCD decoder to ten LEDs; a MUX4 chooses with the two low
// count bits among fixed levels (high, open; low, grounded), which gives their parity; an ADD4
// adds the count to itself, its carry lit from 8 on.
const char* const kCombinationalExample = "Kombinatorik.prj";
const QString kCombinationalTitle = QStringLiteral("Kombinatorik");

// A ground at the left edge whose wire runs right to `input`.
void GroundTo(TPlatine& sheet, const TBauteilPin& input) {
    TBTMasse& ground = CircuitBuilder::Add<TBTMasse>(sheet, QPoint(200, input.Y - 40));
    Route(sheet, {At(ground.Outputs[0]), At(input)});
}

// One LED per output, the outputs given from the top down: the LEDs spread downwards from the
// first output, 100 apart, each reached over a corner of its own; the corners of the lower
// LEDs lie further left, so that no corner falls on another LED's wire.
std::vector<TBTLed*> LedsOn(TPlatine& sheet, const std::vector<const TBauteilPin*>& outputs, int ledX) {
    std::vector<TBTLed*> leds;
    const int top = outputs.front()->Y, n = int(outputs.size());
    for (int t = 0; t < n; ++t) {
        const QPoint out = At(*outputs[size_t(t)]);
        TBTLed& led = CircuitBuilder::Add<TBTLed>(sheet, QPoint(ledX, top + 100 * t - 40));
        const QPoint in = At(led.Inputs[0]);
        const int corner = out.x() + 40 + 20 * (n - 1 - t);
        Route(sheet, {out, QPoint(corner, out.y()), QPoint(corner, in.y()), in});
        leds.push_back(&led);
    }
    return leds;
}

// The outputs of `c` from the top down (output 0 is the lowest).
std::vector<const TBauteilPin*> OutputsTopDown(const TIOBauteil& c) {
    std::vector<const TBauteilPin*> pins;
    for (int j = c.OutputCount - 1; j >= 0; --j) pins.push_back(&c.Outputs[size_t(j)]);
    return pins;
}

void BuildCombinational(TPlatine& sheet) {
    Label(sheet, 160, 20, "Zähler an 7-Segment- und BCD-Dekoder; MUX4: Q0 xor Q1; ADD4: 2 x Zähler");
    const QPoint clock = At(Oscillator(sheet).Outputs[0]);
    TBTCNT4D& counter = CircuitBuilder::Add<TBTCNT4D>(sheet, QPoint(800, 200));
    const QPoint ck = At(counter.Inputs[TCounter::kClock]);
    Route(sheet, {clock, QPoint(600, clock.y()), QPoint(600, ck.y()), ck});

    TBTSeg7Decoder& seg = CircuitBuilder::Add<TBTSeg7Decoder>(sheet, QPoint(1600, 600));
    TBTBCDDekoder& bcd = CircuitBuilder::Add<TBTBCDDekoder>(sheet, QPoint(1600, 1100));
    TBTMUX4& mux = CircuitBuilder::Add<TBTMUX4>(sheet, QPoint(1600, 2300));
    TBTADD4& add = CircuitBuilder::Add<TBTADD4>(sheet, QPoint(1600, 2800));

    // Count bit k leaves output 4 - k and runs down a line of its own, bit 0 furthest right; every
    // input that takes bit k branches off that line.
    std::vector<std::vector<const TBauteilPin*>> takers(4);
    for (int k = 0; k < 4; ++k) {
        takers[size_t(k)] = {&seg.Inputs[size_t(k)], &bcd.Inputs[size_t(k)], &add.Inputs[size_t(k)],
                             &add.Inputs[size_t(4 + k)]};
        if (k < 2) takers[size_t(k)].push_back(&mux.Inputs[size_t(1 + k)]);
    }
    for (int k = 0; k < 4; ++k) {
        // The line is one piece from branch to branch: every wire ends where another ends.
        const QPoint q = At(counter.Outputs[size_t(4 - k)]);
        const int x = 1200 - 40 * k;
        std::vector<const TBauteilPin*>& in = takers[size_t(k)];
        std::sort(in.begin(), in.end(), [](const auto* a, const auto* b) { return a->Y < b->Y; });
        QPoint from(x, q.y());
        Route(sheet, {q, from});
        for (const TBauteilPin* pin : in) {
            const QPoint branch(x, pin->Y);
            Route(sheet, {from, branch, At(*pin)});
            from = branch;
        }
    }
    // MUX4 data: D0 and D3 low, D1 and D2 open (high); "EN" open.
    TBTMasse& ground = CircuitBuilder::Add<TBTMasse>(sheet, QPoint(200, mux.Inputs[3].Y - 40));
    const QPoint branch(1500, mux.Inputs[3].Y);
    Route(sheet, {At(ground.Outputs[0]), branch, At(mux.Inputs[3])});
    Route(sheet, {branch, QPoint(1500, mux.Inputs[6].Y), At(mux.Inputs[6])});
    GroundTo(sheet, add.Inputs[8]);  // "C0"

    // The segment lines run straight across: the digit's inputs "a" to "g" lie level with them.
    TBT7Segment& digit = CircuitBuilder::Add<TBT7Segment>(sheet, QPoint(2300, 600));
    for (int i = 0; i < 7; ++i) Route(sheet, {At(seg.Outputs[size_t(6 - i)]), At(digit.Inputs[size_t(i)])});

    LedsOn(sheet, OutputsTopDown(bcd), 2300);
    LedsOn(sheet, {&mux.Outputs[1]}, 2300);
    LedsOn(sheet, OutputsTopDown(add), 2300);
}

// The LEDs in rows under the digit: the ten digits, then the parity, then the sum from S0 up
// to the carry.
void DressCombinational(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    const std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    TDesign& design = *w.FrontPanel().MainDesign();
    for (size_t i = 0; i < leds.size(); ++i) {
        auto& led = ElementOf<TPLED>(*leds[i]);
        const int row = i < 10 ? 0 : i < 11 ? 1 : 2, column = i < 10 ? int(i) : i < 11 ? 0 : int(i) - 11;
        led.setGeometry(24 + 30 * column, 150 + 50 * row, 20, 20);
    }
    ElementOf<T7Segment>(Only<TBT7Segment>(sheet)).setGeometry(24, 24, 64, 100);
    PanelLabel(design, QRect(100, 66, 200, 16), "Zähler 0 - 9");
    PanelLabel(design, QRect(330, 152, 100, 16), "BCD 0 - 9");
    PanelLabel(design, QRect(54, 202, 200, 16), "MUX4: Q0 xor Q1");
    PanelLabel(design, QRect(174, 252, 200, 16), "ADD4: S0 - S3, C4");

    NamePanelWindow(w, kCombinationalTitle, kPanelExampleSize, /*autoSave=*/false);
}

}  // namespace

TEST_F(PanelExample, CombinationalExampleIsWhatTheGeneratorWrites) {
    ExpectShippedAsGenerated(kCombinationalExample, BuildCombinational, DressCombinational);
}

TEST_F(PanelExample, CombinationalShowsTheCount) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kCombinationalExample));
    TPlatine& sheet = w.MainSheet();
    TBTCNT4D& counter = Only<TBTCNT4D>(sheet);
    const std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    ASSERT_EQ(leds.size(), 16u);
    auto& digit = ElementOf<T7Segment>(Only<TBT7Segment>(sheet));
    // The lit segments of each digit, a to g.
    const char* const kDigits[10] = {"abcdef-", "-bc----", "ab-de-g", "abcd--g", "-bc--fg",
                                     "a-cd-fg", "a-cdefg", "abc----", "abcdefg", "abcd-fg"};
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(w));
    // Between two batches of steps every step is complete: what the panel shows belongs to the
    // count of the last one. The digit shows the count; the LEDs: digit 0 to 9, parity of Q0 and
    // Q1, 2 x count from S0 up to the carry.
    // The run loop's batches may hold any number of steps, and the count moves every second
    // step, so a batch can land on the same few counts again and again: after some rounds of the
    // running loop the steps are taken one at a time, which passes every count.
    std::set<int> seen;
    for (int round = 0; round < 60 && seen.size() < 10; ++round) {
        if (round < 10) {
            const int32_t now = sheet.StepCounter;
            ASSERT_TRUE(ProcessEventsUntil([&] { return sheet.StepCounter > now + round % 7; }));
        } else {
            sheet.SimStep();
        }
        const int c = counter.Count;
        seen.insert(c);
        QString expected, shown;
        for (int t = 0; t < 10; ++t) expected += t == c ? u'1' : u'0';
        expected += (c ^ (c >> 1)) & 1 ? u'1' : u'0';
        for (int k = 0; k <= 4; ++k) expected += (2 * c >> k) & 1 ? u'1' : u'0';
        for (TBTLed* led : leds) shown += ElementOf<TPLED>(*led).Eingeschaltet() ? u'1' : u'0';
        ASSERT_EQ(shown, expected) << "count " << c;
        QString lit;
        for (int i = 0; i < 7; ++i) lit += digit.Display()->Seg(i) ? QChar(u'a' + i) : QChar(u'-');
        ASSERT_EQ(lit, QString::fromLatin1(kDigits[c])) << "count " << c;
    }
    EXPECT_EQ(seen.size(), 10u);
    w.SB_StopClick();
}

// ---- the example of the number elements ----

// "Zahlen": the potentiometer PT1 on a numeric and an LED display; the panel counter CO1 counts
// the oscillating inverter; a 4-bit counter on the same clock chooses the text of the text
// display; the hex selector HI1 on the hex display HD1 (hotkey "X" = MAX); the numeric input on a
// second numeric display.
namespace {

const char* const kNumberExample = "Zahlen.prj";
const QString kNumberTitle = QStringLiteral("Zahlen");
constexpr uint16_t kHexMaxKey = 'X';

void BuildNumbers(TPlatine& sheet) {
    Label(sheet, 160, 20, "Zahlen: Zähler, Textanzeige, Poti an Anzeigen, HEX und Eingabe");
    const QPoint clock = At(Oscillator(sheet).Outputs[0]);
    TBTCounter& co = CircuitBuilder::Add<TBTCounter>(sheet, QPoint(700, 200));
    TBTCNT4& bits = CircuitBuilder::Add<TBTCNT4>(sheet, QPoint(700, 600));
    TBTTextDisplay& text = CircuitBuilder::Add<TBTTextDisplay>(sheet, QPoint(1300, 900));
    const char* words[] = {"null", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben",
                           "acht", "neun", "zehn", "elf", "zwölf", "dreizehn", "vierzehn", "fünfzehn"};
    for (int i = 0; i < 16; ++i) text.Texts[size_t(i)] = QString::fromUtf8(words[i]);
    const QPoint up = At(co.Inputs[0]), ck = At(bits.Inputs[TCounter::kClock]);
    const QPoint branch(500, clock.y());
    Route(sheet, {clock, branch});
    Route(sheet, {branch, QPoint(500, up.y()), up});
    Route(sheet, {branch, QPoint(500, ck.y()), ck});
    // Q0 .. Q3 (outputs 4 down to 1) to E0 .. E3, all going down.
    for (int bit = 0; bit < 4; ++bit)
        Connect(sheet, bits.Outputs[size_t(4 - bit)], text.Inputs[size_t(bit)], 1000 + 40 * bit);

    TBTPoti& poti = CircuitBuilder::Add<TBTPoti>(sheet, QPoint(200, 1500));
    TBTNumDisplay& nd = CircuitBuilder::Add<TBTNumDisplay>(sheet, QPoint(800, 1400));
    TBTLEDDisplay& led = CircuitBuilder::Add<TBTLEDDisplay>(sheet, QPoint(800, 1700));
    const QPoint out = At(poti.Outputs[0]), split(600, out.y());
    Route(sheet, {out, split});
    Route(sheet, {split, QPoint(600, At(nd.Inputs[0]).y()), At(nd.Inputs[0])});
    Route(sheet, {split, QPoint(600, At(led.Inputs[0]).y()), At(led.Inputs[0])});

    TBTHexInput& hex = CircuitBuilder::Add<TBTHexInput>(sheet, QPoint(200, 2200));
    TBTHexDisplay& hd = CircuitBuilder::Add<TBTHexDisplay>(sheet, QPoint(800, 2600));
    // D3 .. D0 (outputs 0 .. 3) to E3 .. E0, all going down.
    for (int k = 0; k < 4; ++k) Connect(sheet, hex.Outputs[size_t(k)], hd.Inputs[size_t(3 - k)], 440 + 40 * k);

    TBTNumEingabe& entry = CircuitBuilder::Add<TBTNumEingabe>(sheet, QPoint(200, 3100));
    TBTNumDisplay& shown = CircuitBuilder::Add<TBTNumDisplay>(sheet, QPoint(800, 3100));
    Connect(sheet, entry.Outputs[0], shown.Inputs[0], 600);
}

void DressNumbers(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    std::vector<TBTNumDisplay*> displays;
    for (TBTNumDisplay* d : All<TBTNumDisplay>(sheet))
        if (!dynamic_cast<TBTLEDDisplay*>(d)) displays.push_back(d);
    auto& poti = ElementOf<TPoti>(Only<TBTPoti>(sheet));
    auto& counter = ElementOf<TFPCounter>(Only<TBTCounter>(sheet));
    auto& text = ElementOf<TTDisplay>(Only<TBTTextDisplay>(sheet));
    auto& led = ElementOf<TLEDDisplay>(Only<TBTLEDDisplay>(sheet));
    auto& hex = ElementOf<THexInput>(Only<TBTHexInput>(sheet));
    auto& hd = ElementOf<THexDisplay>(Only<TBTHexDisplay>(sheet));
    auto& entry = ElementOf<TNumEingabe>(Only<TBTNumEingabe>(sheet));
    counter.move(24, 24);
    text.setGeometry(24, 72, 160, 32);
    poti.setGeometry(24, 120, 64, 64);
    ElementOf<TNumDisplay>(*displays.at(0)).move(110, 120);
    led.move(110, 160);
    // Light segments on a dark ground.
    led.SetHintergrundFarbe(0x000000);
    hex.move(300, 24);
    hex.HotkeyList.at(0)->KeyCode = kHexMaxKey;
    hex.HotkeyList.at(0)->ActionIndex = THexInput::actMax;
    hd.move(340, 24);
    entry.move(300, 220);
    ElementOf<TNumDisplay>(*displays.at(1)).move(410, 214);
    TDesign& design = *w.FrontPanel().MainDesign();
    PanelLabel(design, QRect(300, 70, 120, 16), "HI1 (X = Max)");

    NamePanelWindow(w, kNumberTitle, kPanelExampleSize, /*autoSave=*/true);
}

}  // namespace

TEST_F(PanelExample, NumberExampleFileIsWhatTheGeneratorWrites) {
    ExpectShippedAsGenerated(kNumberExample, BuildNumbers, DressNumbers);
}

TEST_F(PanelExample, NumberExampleDrivesEveryNumberElement) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kNumberExample));
    TPlatine& sheet = w.MainSheet();
    std::vector<TNumDisplay*> numbers;
    for (TBTNumDisplay* d : All<TBTNumDisplay>(sheet))
        if (!dynamic_cast<TBTLEDDisplay*>(d)) numbers.push_back(&ElementOf<TNumDisplay>(*d));
    ASSERT_EQ(numbers.size(), 2u);
    auto& poti = ElementOf<TPoti>(Only<TBTPoti>(sheet));
    auto& counter = ElementOf<TFPCounter>(Only<TBTCounter>(sheet));
    auto& text = ElementOf<TTDisplay>(Only<TBTTextDisplay>(sheet));
    auto& led = ElementOf<TLEDDisplay>(Only<TBTLEDDisplay>(sheet));
    auto& hex = ElementOf<THexInput>(Only<TBTHexInput>(sheet));
    auto& hd = ElementOf<THexDisplay>(Only<TBTHexDisplay>(sheet));
    auto& entry = ElementOf<TNumEingabe>(Only<TBTNumEingabe>(sheet));
    TBTCNT4& bits = Only<TBTCNT4>(sheet);
    EXPECT_EQ(hex.HotkeyList.at(0)->KeyCode, kHexMaxKey);

    // Opened and saved again, the example keeps its bytes but the panel window's place.
    ASSERT_NO_FATAL_FAILURE(ExpectSavedAgainButThePlace(w, kNumberExample, kNumberTitle));

    ASSERT_NO_FATAL_FAILURE(ShowAndStart(w));
    ASSERT_TRUE(Settle(sheet));
    EXPECT_GT(counter.CZaehlerstand(), 0) << "the counter counts the oscillator";
    EXPECT_EQ(text.NDUserText(), Only<TBTTextDisplay>(sheet).Texts[size_t(bits.Count & 15)]);
    EXPECT_EQ(numbers[0]->NDValue(), poti.GetValue());
    EXPECT_EQ(led.NDValue(), poti.GetValue());
    EXPECT_EQ(hd.Stand(), 0);

    TFrontplatte& window = PanelWindow(w);
    PanelKeyClick(window, Qt::Key_X);
    ASSERT_TRUE(Settle(sheet));
    EXPECT_EQ(hex.Stand(), 15);
    EXPECT_EQ(hd.Stand(), 15);

    QTest::keyClicks(&entry.Edit(), QStringLiteral("12,5"));
    QTest::keyClick(&entry.Edit(), Qt::Key_Return);
    ASSERT_TRUE(Settle(sheet));
    EXPECT_EQ(numbers[1]->NDValue(), 12.5);
    SaveScreenshot(window);
    w.SB_StopClick();
}

// ---- the example of the text elements ----

// "Texte": the keyboard KB1 types onto the ASCII display ASCII1 (each key is taken when it is
// pressed and shown when it is released); the selection list LI1 shows its entry's number on two
// LEDs (hotkey "M" = MAX); a pulse generator of 2 Hz adds a row of the potentiometer PT1 and the
// panel counter CO1, which counts the same pulses, to the table TAB1; the settings list SL1
// offers the two settings files of the example, "Minimum" and "Maximum".
namespace {

const char* const kTextExample = "Texte.prj";
const QString kTextTitle = QStringLiteral("Texte");
constexpr uint16_t kListMaxKey = 'M';
const QStringList kListEntries = {QStringLiteral("Aus"), QStringLiteral("Rot"), QStringLiteral("Gelb"),
                                  QStringLiteral("Grün")};

void BuildTexts(TPlatine& sheet) {
    Label(sheet, 160, 20, "Texte: Tastatur, ASCII-Anzeige, Auswahlliste, Tabelle und Setliste");
    // Keyboard and display at the same height: "Dk" and "CLK" face each other, all straight.
    TBTTastatur& kb = CircuitBuilder::Add<TBTTastatur>(sheet, QPoint(200, 200));
    TBTASCII_Display& ascii = CircuitBuilder::Add<TBTASCII_Display>(sheet, QPoint(800, 200));
    for (int k = 0; k < 8; ++k) Route(sheet, {At(kb.Outputs[size_t(8 - k)]), At(ascii.Inputs[size_t(k)])});
    Route(sheet, {At(kb.Outputs[0]), At(ascii.Inputs[8])});

    // Four entries: "$", "D1", "D0"; D0 straight to the first LED, D1 down to the second.
    TBTAuswahlliste& list = CircuitBuilder::Add<TBTAuswahlliste>(sheet, QPoint(200, 800), 0, 3);
    TBTLed& bit0 = CircuitBuilder::Add<TBTLed>(sheet, QPoint(800, 800));
    TBTLed& bit1 = CircuitBuilder::Add<TBTLed>(sheet, QPoint(800, 1000));
    Route(sheet, {At(list.Outputs[2]), At(bit0.Inputs[0])});
    Connect(sheet, list.Outputs[1], bit1.Inputs[0], 700);

    // 0.25 s high and 0.25 s low from one fixed value.
    TBTFest& quarter = CircuitBuilder::Add<TBTFest>(sheet, QPoint(200, 1400));
    quarter.Value = 0.25L;
    TBTPulse& pulse = CircuitBuilder::Add<TBTPulse>(sheet, QPoint(600, 1400));
    const QPoint value = At(quarter.Outputs[0]), branch(500, value.y());
    Route(sheet, {value, branch});
    Route(sheet, {branch, At(pulse.Inputs[TBTPulse::kHighTime])});
    Route(sheet, {branch, QPoint(500, At(pulse.Inputs[TBTPulse::kLowTime]).y()),
                  At(pulse.Inputs[TBTPulse::kLowTime])});
    TBTCounter& counter = CircuitBuilder::Add<TBTCounter>(sheet, QPoint(1000, 1400));
    TBTTabelle& table = CircuitBuilder::Add<TBTTabelle>(sheet, QPoint(1600, 1400), 4, 0);
    TBTPoti& poti = CircuitBuilder::Add<TBTPoti>(sheet, QPoint(1000, 1100));
    const QPoint clock = At(pulse.Outputs[0]), split(900, clock.y());
    const QPoint add = At(table.Inputs[2]);
    Route(sheet, {clock, split});
    Route(sheet, {split, QPoint(900, At(counter.Inputs[0]).y()), At(counter.Inputs[0])});
    Route(sheet, {split, QPoint(900, 1700), QPoint(1500, 1700), QPoint(1500, add.y()), add});
    Route(sheet, {At(counter.Outputs[0]), At(table.Inputs[1])});
    Connect(sheet, poti.Outputs[0], table.Inputs[0], 1450);

    CircuitBuilder::Add<TBTSetliste>(sheet, QPoint(200, 2000));
}

void DressTexts(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    auto& kb = ElementOf<TTastatur>(Only<TBTTastatur>(sheet));
    auto& ascii = ElementOf<TASCII_Display>(Only<TBTASCII_Display>(sheet));
    auto& list = ElementOf<TAuswahlliste>(Only<TBTAuswahlliste>(sheet));
    auto& table = ElementOf<TTabelle>(Only<TBTTabelle>(sheet));
    auto& poti = ElementOf<TPoti>(Only<TBTPoti>(sheet));
    auto& counter = ElementOf<TFPCounter>(Only<TBTCounter>(sheet));
    auto& settings = ElementOf<TSetliste>(Only<TBTSetliste>(sheet));
    std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    kb.setGeometry(24, 24, 180, 32);
    ascii.setGeometry(24, 64, 180, 96);
    list.SetItems(kListEntries);
    list.move(232, 24);
    list.HotkeyList.at(0)->KeyCode = kListMaxKey;
    list.HotkeyList.at(0)->ActionIndex = laMax;
    ElementOf<TPLED>(*leds.at(0)).setGeometry(360, 26, 18, 18);
    ElementOf<TPLED>(*leds.at(1)).setGeometry(336, 26, 18, 18);
    table.SetKanal(2);
    table.SetHeading(0, QStringLiteral("PT1"));
    table.SetHeading(1, QStringLiteral("CO1"));
    table.Formats[1].Digits = 5;
    table.Formats[1].Decimals = 0;
    for (int c = 0; c < 4; ++c) table.SetColumnWidth(c, c < 3 ? 56 : 80);
    table.setGeometry(232, 72, 260, 180);
    poti.setGeometry(512, 24, 56, 56);
    counter.move(512, 100);
    settings.setGeometry(24, 192, 180, 64);
    TDesign& design = *w.FrontPanel().MainDesign();
    PanelLabel(design, QRect(24, 168, 180, 16), "Setliste");
    PanelLabel(design, QRect(400, 26, 100, 16), "LI1 (M = Max)");

    NamePanelWindow(w, kTextTitle, kPanelExampleSize, /*autoSave=*/true);
}

// The example's settings files, written as the panel writes them: "Minimum" with the knob and
// the list at their first values, "Maximum" at their last.
QByteArray TextSettingsFile(MainWindow& w, bool maximum) {
    TPlatine& sheet = w.MainSheet();
    auto& poti = ElementOf<TPoti>(Only<TBTPoti>(sheet));
    auto& list = ElementOf<TAuswahlliste>(Only<TBTAuswahlliste>(sheet));
    poti.SetValue(maximum ? poti.Maximum() : poti.Minimum());
    list.HotkeyPress(maximum ? laMax : laMin);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.EST"));
    {
        IniFile ini(file, IniFile::Links::Followed);
        ini.WriteString(kPanelSection, QStringLiteral("Project"), QStringLiteral("TEXTE"));
        // As the panel's save button (F2) writes it: the window, then the elements.
        PanelWindow(w).WritePanelIni(ini);
        PanelWindow(w).MainDesign()->SaveState(ini, kMainModul);
        ini.UpdateFile();
    }
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(PanelExample, TextExampleFilesAreWhatTheGeneratorWrites) {
    ExpectShippedAsGenerated(kTextExample, BuildTexts, [](MainWindow& w) {
        DressTexts(w);
        ExpectShippedExample("Minimum.EST", TextSettingsFile(w, false));
        ExpectShippedExample("Maximum.EST", TextSettingsFile(w, true));
        ElementOf<TPoti>(Only<TBTPoti>(w.MainSheet())).Reset();
        ElementOf<TAuswahlliste>(Only<TBTAuswahlliste>(w.MainSheet())).Reset();
    });
}

TEST_F(PanelExample, TextExampleTypesOnTheDisplayShowsTheListAndFillsTheTable) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kTextExample));
    for (const char* settings : {"Minimum.EST", "Maximum.EST"})
        ASSERT_TRUE(QFile::copy(QDir(ExampleFolder()).absoluteFilePath(QString::fromUtf8(settings)),
                                Path(QString::fromUtf8(settings))));
    TPlatine& sheet = w.MainSheet();
    auto& kb = ElementOf<TTastatur>(Only<TBTTastatur>(sheet));
    auto& ascii = ElementOf<TASCII_Display>(Only<TBTASCII_Display>(sheet));
    auto& list = ElementOf<TAuswahlliste>(Only<TBTAuswahlliste>(sheet));
    auto& table = ElementOf<TTabelle>(Only<TBTTabelle>(sheet));
    auto& poti = ElementOf<TPoti>(Only<TBTPoti>(sheet));
    auto& settings = ElementOf<TSetliste>(Only<TBTSetliste>(sheet));
    std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    ASSERT_EQ(leds.size(), 2u);
    EXPECT_EQ(list.Items(), kListEntries);
    EXPECT_EQ(table.Kanal(), 2);

    // Opened and saved again, the example keeps its bytes but the panel window's place.
    ASSERT_NO_FATAL_FAILURE(ExpectSavedAgainButThePlace(w, kTextExample, kTextTitle));

    TFrontplatte& window = PanelWindow(w);
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(w));
    ASSERT_TRUE(Settle(sheet));
    QStringList names;
    for (int i = 0; i < settings.List().count(); ++i) names << settings.List().item(i)->text();
    names.sort();
    EXPECT_EQ(names, QStringList({"Maximum", "Minimum"}));

    // Each key is held over several steps: taken on the press, shown on the release.
    for (const QChar ch : QStringLiteral("Hallo")) {
        const Qt::Key key = Qt::Key(ch.toUpper().unicode());
        const Qt::KeyboardModifiers mods = ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, key, mods, QString(ch));
        QCoreApplication::sendEvent(&kb.Box(), &press);
        ASSERT_TRUE(Settle(sheet));
        QKeyEvent release(QEvent::KeyRelease, key, mods, QString(ch));
        QCoreApplication::sendEvent(&kb.Box(), &release);
        ASSERT_TRUE(Settle(sheet));
    }
    EXPECT_EQ(ascii.Lines(), QStringList({"Hallo"}));
    EXPECT_EQ(kb.LastCode, 'o');

    // The panel sees the key before the element that has the focus.
    PanelKeyClick(window, Qt::Key_M);
    ASSERT_TRUE(Settle(sheet));
    EXPECT_EQ(list.CurrentIndex, 3);
    EXPECT_TRUE(ElementOf<TPLED>(*leds.at(0)).Eingeschaltet());
    EXPECT_TRUE(ElementOf<TPLED>(*leds.at(1)).Eingeschaltet());

    // Two pulses of 0.25 s high and low: at least two rows of the knob and the count.
    ASSERT_TRUE(ProcessEventsUntil([&] { return table.RowCount() >= 3; }));
    EXPECT_EQ(table.Cell(0, 1), TFormat(table.Formats[0]).FormatValue(poti.GetValue()));
    EXPECT_EQ(table.Cell(1, 2).trimmed().toInt(), table.Cell(1, 1).trimmed().toInt() + 1);

    // The settings list loads "Maximum": the knob goes to its end.
    QListWidgetItem* maximum = settings.List().findItems(QStringLiteral("Maximum"), Qt::MatchExactly).value(0);
    ASSERT_NE(maximum, nullptr);
    settings.List().setCurrentItem(maximum);
    settings.LoadSelected();
    EXPECT_EQ(poti.GetValue(), poti.Maximum());
    SaveScreenshot(window);
    w.SB_StopClick();
}

// ---- "Register" ----

// The oscillator clocks a 4-bit shift register whose single lit bit runs from Q0 to Q3 and
// round again (a NOR of Q0 .. Q2 feeds "DL" while they are all dark); four LEDs show it. A
// 4-bit counter on the same clock is sampled by a register and a latch, both clocked by its Q3:
// the register takes 8 at the rise and shows it from the fall on, the latch follows 8 .. 15
// and holds 15 through 0 .. 7; two hex displays show them. The panel counter CO1 counts the
// clock and a jump "N" carries its count across the sheet to a numeric display on the panel's
// second page. The switch S1 (hotkey "S") drives a front-panel activation: switched off, it
// shows page 2. The example keeps its states.
namespace {

const char* const kRegisterExample = "Register.prj";
const QString kRegisterTitle = QStringLiteral("Register");
constexpr uint16_t kPageSwitchKey = 'S';
// The switch's hotkey action "= TOG".
constexpr int kToggleAction = 1;
const QString kJumpName = QStringLiteral("N");

void BuildRegisters(TPlatine& sheet) {
    Label(sheet, 160, 20, "Lauflicht: Schieberegister mit NOR-Rückführung");
    const QPoint clock = At(Oscillator(sheet).Outputs[0]);

    // The running light. The clock branches at x = 600 towards the counters below.
    TBTSREG& shift = CircuitBuilder::Add<TBTSREG>(sheet, QPoint(800, 200));
    const QPoint branch(600, clock.y());
    Route(sheet, {clock, branch, At(shift.Inputs[TShiftRegister::kClock])});
    // LED k shows Qk (output 3 - k), 100 apart from the top down; the wires going down have
    // their corners further right the higher they start. Q0's wire bends at x = 1160, where the
    // NOR's first input branches off.
    std::vector<QPoint> corners;
    for (int k = 0; k < 4; ++k) {
        const QPoint out = At(shift.Outputs[size_t(3 - k)]);
        TBTLed& led = CircuitBuilder::Add<TBTLed>(sheet, QPoint(1600, 200 + 100 * k));
        const QPoint in = At(led.Inputs[0]);
        const int x = k == 0 ? 1160 : 1160 - 40 * k;
        if (k == 0)
            Route(sheet, {out, QPoint(x, out.y()), in});
        else
            Route(sheet, {out, QPoint(x, out.y()), QPoint(x, in.y()), in});
        corners.push_back(QPoint(x, in.y()));
    }
    TBTNor& nor = CircuitBuilder::Add<TBTNor>(sheet, QPoint(1300, 700), 3);
    for (int k = 0; k < 3; ++k) {
        const QPoint in = At(nor.Inputs[size_t(k)]);
        Route(sheet, {corners[size_t(k)], QPoint(corners[size_t(k)].x(), in.y()), in});
    }
    const QPoint norOut = At(nor.Outputs[0]), dl = At(shift.Inputs[TShiftRegister::kLeftIn]);
    Route(sheet, {norOut, QPoint(1480, norOut.y()), QPoint(1480, 900), QPoint(700, 900), QPoint(700, dl.y()), dl});

    // The counter, sampled by the register and the latch. Count bit k runs down a line of its
    // own, bit 0 furthest right, and branches to "Dk" of both.
    // Right of the line that brings Q3 down to the latch.
    Label(sheet, 640, 1000, "Register und Latch am Zähler, Takt Q3");
    TBTCNT4& counter = CircuitBuilder::Add<TBTCNT4>(sheet, QPoint(800, 1100));
    TBTREG4& reg = CircuitBuilder::Add<TBTREG4>(sheet, QPoint(1600, 1100));
    TBTREG4_T& latch = CircuitBuilder::Add<TBTREG4_T>(sheet, QPoint(1600, 1600));
    const QPoint ck = At(counter.Inputs[TCounter::kClock]), down(600, ck.y());
    Route(sheet, {branch, down, ck});
    QPoint bottomOfQ3;
    for (int k = 0; k < 4; ++k) {
        const QPoint q = At(counter.Outputs[size_t(4 - k)]);
        const int x = 1400 - 40 * k;
        const QPoint toReg(x, reg.Inputs[size_t(TRegisterBase::kData0 + k)].Y);
        const QPoint toLatch(x, latch.Inputs[size_t(TRegisterBase::kData0 + k)].Y);
        Route(sheet, {q, QPoint(x, q.y()), toReg, At(reg.Inputs[size_t(TRegisterBase::kData0 + k)])});
        Route(sheet, {toReg, toLatch, At(latch.Inputs[size_t(TRegisterBase::kData0 + k)])});
        bottomOfQ3 = toLatch;
    }
    // Q3 clocks both: from the foot of its line round below the latch and up at x = 1500.
    const QPoint latchCk = At(latch.Inputs[TRegisterBase::kClock]), regCk = At(reg.Inputs[TRegisterBase::kClock]);
    const QPoint fork(1500, latchCk.y());
    Route(sheet, {bottomOfQ3, QPoint(bottomOfQ3.x(), 1900), QPoint(1500, 1900), fork, latchCk});
    Route(sheet, {fork, QPoint(1500, regCk.y()), regCk});
    // The hex displays' inputs lie level with the outputs: E0 .. E3 with Q0 .. Q3.
    TBTHexDisplay& shownReg = CircuitBuilder::Add<TBTHexDisplay>(sheet, QPoint(2100, 1120));
    TBTHexDisplay& shownLatch = CircuitBuilder::Add<TBTHexDisplay>(sheet, QPoint(2100, 1620));
    for (int k = 0; k < 4; ++k) {
        Route(sheet, {At(reg.Outputs[size_t(3 - k)]), At(shownReg.Inputs[size_t(k)])});
        Route(sheet, {At(latch.Outputs[size_t(3 - k)]), At(shownLatch.Inputs[size_t(k)])});
    }

    // The jump: the panel counter's count leaves at the left and arrives at the right.
    Label(sheet, 640, 2000, "Sprung N: CO1 zur Anzeige auf Seite 2");
    TBTCounter& co = CircuitBuilder::Add<TBTCounter>(sheet, QPoint(800, 2100));
    const QPoint up = At(co.Inputs[0]);
    Route(sheet, {down, QPoint(600, up.y()), up});
    TBTJump& source = CircuitBuilder::Add<TBTJump>(sheet, QPoint(1200, 2140));
    source.SetUserName(kJumpName);
    Route(sheet, {At(co.Outputs[0]), At(source.Inputs[0])});
    TBTJumpTarget& target = CircuitBuilder::Add<TBTJumpTarget>(sheet, QPoint(2200, 2100));
    target.SetUserName(kJumpName);
    TBTNumDisplay& number = CircuitBuilder::Add<TBTNumDisplay>(sheet, QPoint(2600, 2100));
    Route(sheet, {At(target.Outputs[0]), At(number.Inputs[0])});

    // The page switch: S1 falling shows page 2.
    Label(sheet, 160, 2400, "S1 (Hotkey S) aus: Frontplatte Seite 2");
    TBTSchalter& s1 = CircuitBuilder::Add<TBTSchalter>(sheet, QPoint(200, 2500));
    TBTFPActivate& fpa = CircuitBuilder::Add<TBTFPActivate>(sheet, QPoint(800, 2500));
    fpa.Page = 2;
    Route(sheet, {At(s1.Outputs[0]), At(fpa.Inputs[0])});
}

void DressRegisters(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    const std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    const std::vector<TBTHexDisplay*> hex = All<TBTHexDisplay>(sheet);
    auto& s1 = ElementOf<TSchalter>(Only<TBTSchalter>(sheet));
    s1.SetTyp(Wippe1);
    s1.setGeometry(24, 24, 62, 88);
    SetHotkey(s1, 0, char(kPageSwitchKey), kToggleAction);
    // The running light from Q0 on the left.
    for (size_t k = 0; k < leds.size(); ++k) ElementOf<TPLED>(*leds[k]).setGeometry(120 + 30 * int(k), 40, 20, 20);
    ElementOf<THexDisplay>(*hex.at(0)).move(120, 100);
    ElementOf<THexDisplay>(*hex.at(1)).move(200, 100);
    ElementOf<TFPCounter>(Only<TBTCounter>(sheet)).move(300, 40);
    TDesign& design = *w.FrontPanel().MainDesign();
    PanelLabel(design, QRect(24, 116, 90, 16), "S1 (S)");
    PanelLabel(design, QRect(120, 70, 150, 16), "Lauflicht Q0 - Q3");
    PanelLabel(design, QRect(120, 134, 80, 16), "Register");
    PanelLabel(design, QRect(200, 134, 80, 16), "Latch");
    PanelLabel(design, QRect(300, 90, 120, 16), "CO1");
    // The second page, added as the designer adds one: the count that the jump carries. The
    // example opens on the first.
    design.AddPage();
    auto& number = ElementOf<TNumDisplay>(Only<TBTNumDisplay>(sheet));
    // A count has no unit.
    number.SetNDEinheit(QString());
    number.move(24, 40);
    number.SetFrontplattenNR(1);
    PanelLabel(design, QRect(24, 20, 240, 16), "Seite 2: CO1 über Sprung N");
    PanelWindow(w).wm_FPActivate(0);

    NamePanelWindow(w, kRegisterTitle, kPanelExampleSize, /*autoSave=*/true);
}

}  // namespace

TEST_F(PanelExample, RegisterExampleIsWhatTheGeneratorWrites) {
    ExpectShippedAsGenerated(kRegisterExample, BuildRegisters, DressRegisters);
}

TEST_F(PanelExample, RegisterExampleRunsTheLightSamplesTheCountAndShowsPageTwo) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kRegisterExample));
    TPlatine& sheet = w.MainSheet();
    const std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    const std::vector<TBTHexDisplay*> hex = All<TBTHexDisplay>(sheet);
    ASSERT_EQ(leds.size(), 4u);
    ASSERT_EQ(hex.size(), 2u);
    auto& registerShown = ElementOf<THexDisplay>(*hex[0]);
    auto& latchShown = ElementOf<THexDisplay>(*hex[1]);
    auto& co = ElementOf<TFPCounter>(Only<TBTCounter>(sheet));
    auto& number = ElementOf<TNumDisplay>(Only<TBTNumDisplay>(sheet));
    auto& s1 = ElementOf<TSchalter>(Only<TBTSchalter>(sheet));
    TBTCNT4& counter = Only<TBTCNT4>(sheet);
    TFrontplatte& window = PanelWindow(w);
    EXPECT_EQ(window.Tabs()->count(), 2);
    EXPECT_EQ(number.FrontplattenNR, 1);
    EXPECT_EQ(s1.HotkeyList.at(0)->KeyCode, kPageSwitchKey);

    ASSERT_NO_FATAL_FAILURE(ShowAndStart(w));
    // Past the counter's first wrap: the register has shown its first sample.
    ASSERT_TRUE(Settle(sheet, 40));
    EXPECT_EQ(window.Tabs()->currentIndex(), 0);
    // Step by step: one LED lit, moving up one place per shift; the register shows 8, the
    // latch the count while Q3 is high and 15 while it is low; the jump brings CO1's count.
    auto litLed = [&] {
        int lit = -1, litCount = 0;
        for (int k = 0; k < 4; ++k)
            if (ElementOf<TPLED>(*leds[size_t(k)]).Eingeschaltet()) lit = k, ++litCount;
        return litCount == 1 ? lit : -1;
    };
    int lastLit = litLed(), moves = 0;
    for (int step = 0; step < 40; ++step) {
        sheet.SimStep();
        SCOPED_TRACE(step);
        const int lit = litLed();
        ASSERT_GE(lit, 0) << "not exactly one LED lit";
        if (lit != lastLit) {
            EXPECT_EQ(lit, (lastLit + 1) % 4);
            ++moves;
        }
        lastLit = lit;
        const int count = counter.Count;
        EXPECT_EQ(registerShown.Stand(), 8);
        EXPECT_EQ(latchShown.Stand(), count >= 8 ? count : 15) << "count " << count;
        EXPECT_EQ(number.NDValue(), double(co.CZaehlerstand()));
    }
    EXPECT_EQ(moves, 20);

    // S1 on and off by its hotkey: the fall shows page 2.
    for (int press = 0; press < 2; ++press) {
        PanelKeyClick(window, Qt::Key_S);
        ASSERT_TRUE(Settle(sheet, 5));
        EXPECT_EQ(s1.Eingeschaltet(), press == 0);
        EXPECT_EQ(window.Tabs()->currentIndex(), press == 0 ? 0 : 1);
    }
    SaveScreenshot(window);
    w.SB_StopClick();
}

// ---- "Speicher" ----

// The oscillator clocks an 8-bit counter whose count addresses a 256-byte ROM; its data lines
// light eight LEDs. The ROM reads its bytes from the memory file "Speicher.hex" beside the
// project at every start: a light running to and fro. The counter's Q6 falls at the count
// 128, and the stop component ends the run there.
namespace {

const char* const kMemoryExample = "Speicher.prj";
const char* const kMemoryFile = "Speicher.hex";
const QString kMemoryTitle = QStringLiteral("Speicher");
constexpr int kStopCount = 128;

// The light runs from D0 to D7 and back in 14 addresses.
std::vector<uint8_t> RunningLightBytes() {
    std::vector<uint8_t> bytes(256);
    for (int a = 0; a < 256; ++a) {
        const int p = a % 14;
        bytes[size_t(a)] = uint8_t(1 << (p < 8 ? p : 14 - p));
    }
    return bytes;
}

void BuildMemory(TPlatine& sheet) {
    Label(sheet, 160, 20, "Zähler adressiert ROM, Stopp bei Zählerstand 128");
    const QPoint clock = At(Oscillator(sheet).Outputs[0]);
    TBTCNT8& counter = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(800, 200));
    TBTROM& rom = CircuitBuilder::Add<TBTROM>(sheet, QPoint(1400, 200), 8);
    rom.LoadAtStart = true;
    rom.FileName = QString::fromLatin1(kMemoryFile);
    // The clock bends down to the counter's clock input 100 before the counter.
    const QPoint ck = At(counter.Inputs[TCounter::kClock]);
    Route(sheet, {clock, QPoint(700, clock.y()), QPoint(700, ck.y()), ck});
    // Qk (output 8 - k) lies level with Ak; Q6's wire bends where the stop's branch leaves.
    TBTStop& stop = CircuitBuilder::Add<TBTStop>(sheet, QPoint(1400, 720));
    for (int k = 0; k < 8; ++k) {
        const QPoint q = At(counter.Outputs[size_t(8 - k)]), a = At(rom.Inputs[size_t(k)]);
        if (k != 6) {
            Route(sheet, {q, a});
            continue;
        }
        const QPoint branch(1100, q.y()), in = At(stop.Inputs[0]);
        Route(sheet, {q, branch, a});
        Route(sheet, {branch, QPoint(1100, in.y()), in});
    }
    // LED k shows Dk (output 7 - k), 100 apart from the top down; the wires going down have
    // their corners further right the higher they start.
    for (int k = 0; k < 8; ++k) {
        const QPoint out = At(rom.Outputs[size_t(7 - k)]);
        TBTLed& led = CircuitBuilder::Add<TBTLed>(sheet, QPoint(2000, 200 + 100 * k));
        const QPoint in = At(led.Inputs[0]);
        if (out.y() == in.y()) {
            Route(sheet, {out, in});
        } else {
            const int x = 1920 - 40 * k;
            Route(sheet, {out, QPoint(x, out.y()), QPoint(x, in.y()), in});
        }
    }
}

void DressMemory(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    const std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    // D7 on the left.
    for (size_t k = 0; k < leds.size(); ++k)
        ElementOf<TPLED>(*leds[k]).setGeometry(24 + 30 * (7 - int(k)), 40, 20, 20);
    TDesign& design = *w.FrontPanel().MainDesign();
    PanelLabel(design, QRect(24, 70, 240, 16), "ROM D7 - D0 aus Speicher.hex");
    NamePanelWindow(w, kMemoryTitle, kPanelExampleSize, /*autoSave=*/false);
}

}  // namespace

namespace {

// ---- "Projektor" ----

// PT1 (0 ... 5) chooses one of five slides on the projector; S1 through an inverter starts the
// media player on the tone that ships with the example (its "|RUN" falls when S1 goes on).
const char* const kProjectorExample = "Projektor.prj";
const QString kProjectorTitle = QStringLiteral("Projektor");
const char* const kToneFile = "Ton.wav";

QString SlideName(int k) {
    return QStringLiteral("Dia%1.bmp").arg(k);
}

// Slide k: its own colour with k white squares, drawn without text or smoothing, so that every
// machine writes the same bytes.
QByteArray SlideBytes(int k) {
    const QColor colours[] = {Qt::darkBlue, Qt::darkGreen, Qt::darkRed, Qt::darkCyan, Qt::darkMagenta};
    QImage slide(160, 120, QImage::Format_RGB32);
    slide.fill(colours[(k - 1) % 5]);
    QPainter p(&slide);
    for (int i = 0; i < k; ++i) p.fillRect(QRect(12 + 28 * i, 48, 20, 20), Qt::white);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    slide.save(&buffer, "BMP");
    return bytes;
}

void BuildProjector(TPlatine& sheet) {
    Label(sheet, 160, 20, "PT1 (0 ... 5, M = Maximum) wählt das Dia; S1 startet die Medienwiedergabe");
    TBTPoti& poti = CircuitBuilder::Add<TBTPoti>(sheet, QPoint(200, 200));
    TBTProjektor& projector = CircuitBuilder::Add<TBTProjektor>(sheet, QPoint(700, 200));
    Connect(sheet, poti.Outputs[0], projector.Inputs[0], 500);
    TBTSchalter& s1 = CircuitBuilder::Add<TBTSchalter>(sheet, QPoint(200, 700));
    TBTInverter& inverter = CircuitBuilder::Add<TBTInverter>(sheet, QPoint(500, 700));
    TBTMediaPlayer& player = CircuitBuilder::Add<TBTMediaPlayer>(sheet, QPoint(900, 700));
    Connect(sheet, s1.Outputs[0], inverter.Inputs[0], 400);
    Connect(sheet, inverter.Outputs[0], player.Inputs[0], 780);
}

void DressProjector(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    auto& poti = ElementOf<TPoti>(Only<TBTPoti>(sheet));
    auto& projector = ElementOf<TProjektor>(Only<TBTProjektor>(sheet));
    auto& s1 = ElementOf<TSchalter>(Only<TBTSchalter>(sheet));
    auto& player = ElementOf<TMediPlayer>(Only<TBTMediaPlayer>(sheet));
    poti.SetMaximum(5);
    poti.DefaultValue = 2.5;
    poti.SetKnobLook(2);
    poti.setGeometry(20, 20, 64, 64);
    poti.Reset();
    SetHotkey(poti, 0, 'M', TPoti::actMax);
    for (int k = 1; k <= 5; ++k) projector.PictureFiles << SlideName(k);
    projector.setGeometry(110, 20, 128, 96);
    s1.move(24, 140);
    player.FileName = QString::fromLatin1(kToneFile);
    player.setGeometry(110, 140, 128, 64);
    TDesign& design = *w.FrontPanel().MainDesign();
    PanelLabel(design, QRect(20, 90, 90, 16), "PT1 (M = Max)");
    PanelLabel(design, QRect(110, 210, 160, 16), "S1 ein: Ton abspielen");
    NamePanelWindow(w, kProjectorTitle, kPanelExampleSize, /*autoSave=*/true);
}

// What the example ships beside its project: the slides and the tone.
std::vector<std::pair<QString, QByteArray>> ProjectorFiles() {
    std::vector<std::pair<QString, QByteArray>> files;
    for (int k = 1; k <= 5; ++k) files.emplace_back(SlideName(k), SlideBytes(k));
    files.emplace_back(QString::fromLatin1(kToneFile), ToneWav(1.0, 440));
    return files;
}

}  // namespace

TEST_F(PanelExample, MemoryExampleAndItsMemoryFileAreWhatTheGeneratorWrites) {
    ExpectShippedAsGenerated(kMemoryExample, BuildMemory, DressMemory);
    const std::vector<uint8_t> bytes = RunningLightBytes();
    ExpectShippedExample(kMemoryFile, MemoryFileText(bytes.data(), int(bytes.size())));
}

TEST_F(PanelExample, MemoryExampleShowsTheFileOnTheLedsAndStopsAtTheCount) {
    MainWindow& w = StartWithPanel();
    // Shown, the main window wires the panel's requests: closing the panel stops the run.
    w.FirstShow();
    ASSERT_TRUE(QFile::copy(QDir(ExampleFolder()).absoluteFilePath(QString::fromLatin1(kMemoryFile)),
                            Path(QString::fromLatin1(kMemoryFile))));
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kMemoryExample));
    TPlatine& sheet = w.MainSheet();
    TBTCNT8& counter = Only<TBTCNT8>(sheet);
    TBTROM& rom = Only<TBTROM>(sheet);
    const std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    ASSERT_EQ(leds.size(), 8u);
    EXPECT_EQ(rom.Size(), 256);
    EXPECT_EQ(rom.Memory[1], 0) << "the project holds no bytes: they come from the file";
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(w));
    const std::vector<uint8_t> bytes = RunningLightBytes();
    EXPECT_EQ(rom.Memory[1], bytes[1]);
    // The run loop goes on until the count reaches 128; the stop follows that step and
    // writes the side file (the stop then starts the components afresh).
    ASSERT_TRUE(ProcessEventsUntil([&] { return !SimRunning; }, 20000)) << counter.Count;
    EXPECT_EQ(IniFile(Path(QStringLiteral("SPEICHER_Default.set")), IniFile::Links::Followed)
                  .ReadString(QStringLiteral("MAIN.Z8BIN1"), QStringLiteral("Z"), QString()),
              QString::number(kStopCount));
}

TEST_F(PanelExample, ProjectorExampleAndItsFilesAreWhatTheGeneratorWrites) {
    for (const auto& [name, bytes] : ProjectorFiles()) {
        SCOPED_TRACE(name.toStdString());
        ExpectShippedExample(name.toUtf8().constData(), bytes);
    }
    ExpectShippedAsGenerated(kProjectorExample, BuildProjector, DressProjector);
}

TEST_F(PanelExample, ProjectorShowsTheKnobsSlideAndTheSwitchStartsThePlayer) {
    QStringList asked;
    class Recorder final : public MediaBackend {
    public:
        explicit Recorder(QStringList& log) : log_(log) {}
        void Open(const QString& file) override {
            log_ << QStringLiteral("open ") + QFileInfo(file).fileName();
        }
        void SetDisplay(QWidget*, const QRect&) override {}
        void Play() override { log_ << QStringLiteral("play"); }
        void Stop() override { log_ << QStringLiteral("stop"); }
        void Seek(double) override {}
        int64_t Length() const override { return 1000; }
        int64_t Position() const override { return 500; }
        QString Problem() const override { return {}; }

    private:
        QStringList& log_;
    };
    SetMediaBackendFactory([&] { return std::make_unique<Recorder>(asked); });
    struct PlayerBack {
        ~PlayerBack() { SetMediaBackendFactory({}); }
    } playerBack;
    MainWindow& w = StartWithPanel();
    for (const auto& [name, bytes] : ProjectorFiles())
        ASSERT_TRUE(QFile::copy(QDir(ExampleFolder()).absoluteFilePath(name), Path(name)));
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kProjectorExample));
    TPlatine& sheet = w.MainSheet();
    auto& poti = ElementOf<TPoti>(Only<TBTPoti>(sheet));
    auto& projector = ElementOf<TProjektor>(Only<TBTProjektor>(sheet));
    auto& s1 = ElementOf<TSchalter>(Only<TBTSchalter>(sheet));
    EXPECT_EQ(projector.PictureFiles.size(), 5);
    EXPECT_TRUE(asked.contains(QStringLiteral("open Ton.wav")))
        << asked.join(QStringLiteral(", ")).toStdString();

    // Opened and saved again, the example keeps its bytes but the panel window's place.
    ASSERT_NO_FATAL_FAILURE(ExpectSavedAgainButThePlace(w, kProjectorExample, kProjectorTitle));

    ASSERT_NO_FATAL_FAILURE(ShowAndStart(w));
    ASSERT_TRUE(Settle(sheet));
    EXPECT_EQ(projector.PictureIndex(), 2) << "the knob starts at 2.5";
    EXPECT_TRUE(projector.Image().isVisibleTo(&projector));
    EXPECT_EQ(projector.width(), 128) << "4:3 at 96 pixels";
    asked.clear();
    s1.SetEingeschaltet(true);
    ASSERT_TRUE(Settle(sheet));
    EXPECT_EQ(asked.count(QStringLiteral("play")), 1);

    TFrontplatte& window = PanelWindow(w);
    PanelKeyClick(window, Qt::Key_M);
    ASSERT_TRUE(Settle(sheet));
    EXPECT_EQ(poti.GetValue(), 5.0);
    EXPECT_EQ(projector.PictureIndex(), 5);
    EXPECT_EQ(projector.Image().Picture().pixelColor(12 + 28 * 4 + 10, 58), QColor(Qt::white)) << "slide 5";
    SaveScreenshot(window);
    w.SB_StopClick();
}

// ---- the example of the timing components ----

// "Zeitgeber": the 1 Hz clock generator G1 blinks an LED, is measured by the frequency counter
// FC1 (on a numeric display) and triggers the monoflop MF1, whose 0.2 s pulse lights a second
// LED; the stop watch Stp1 runs with the hotkey "S" (= RUN), stops with "T" and resets with "R";
// the alarm clock Ti1 (07:00) and the day timer DTi1 (on 08:00 to 18:00) each light an LED; the
// system time and date are shown on numeric displays (hours, minutes, seconds; day, month, year).
namespace {

const char* const kTimerExample = "Zeitgeber.prj";
const QString kTimerTitle = QStringLiteral("Zeitgeber");
const QSize kTimerExampleSize(600, 320);

void BuildTimers(TPlatine& sheet) {
    Label(sheet, 160, 20, "Zeitgeber: Takt, Frequenz, Monoflop, Stoppuhr, Wecker, Tagesschaltuhr, Zeit und Datum");
    TBTTaktgeber& clock = CircuitBuilder::Add<TBTTaktgeber>(sheet, QPoint(200, 300));
    clock.N = 10;  // 500 ms high, 500 ms low
    TBTLed& blink = CircuitBuilder::Add<TBTLed>(sheet, QPoint(900, 100));
    TBTFreqCount& fc = CircuitBuilder::Add<TBTFreqCount>(sheet, QPoint(700, 400));
    TBTNumDisplay& hz = CircuitBuilder::Add<TBTNumDisplay>(sheet, QPoint(1100, 400));
    TBTMonoFlop& mf = CircuitBuilder::Add<TBTMonoFlop>(sheet, QPoint(700, 700));
    mf.Duration = 0.2L;
    TBTLed& pulse = CircuitBuilder::Add<TBTLed>(sheet, QPoint(1100, 760));
    const QPoint out = At(clock.Outputs[0]), branch(500, out.y());
    Route(sheet, {out, branch});
    Route(sheet, {branch, QPoint(500, At(blink.Inputs[0]).y()), At(blink.Inputs[0])});
    Route(sheet, {branch, QPoint(500, At(fc.Inputs[0]).y()), At(fc.Inputs[0])});
    Route(sheet, {QPoint(500, At(fc.Inputs[0]).y()), QPoint(500, At(mf.Inputs[0]).y()), At(mf.Inputs[0])});
    Connect(sheet, fc.Outputs[0], hz.Inputs[0], 1000);
    Connect(sheet, mf.Outputs[1], pulse.Inputs[0], 1000);

    CircuitBuilder::Add<TBTStopUhr>(sheet, QPoint(200, 1100));
    TBTSchaltUhr& alarm = CircuitBuilder::Add<TBTSchaltUhr>(sheet, QPoint(200, 1500));
    TBTLed& alarmLed = CircuitBuilder::Add<TBTLed>(sheet, QPoint(700, 1500));
    Connect(sheet, alarm.Outputs[0], alarmLed.Inputs[0], 500);
    TBTTagesSchaltuhr& timer = CircuitBuilder::Add<TBTTagesSchaltuhr>(sheet, QPoint(200, 1800));
    TBTLed& timerLed = CircuitBuilder::Add<TBTLed>(sheet, QPoint(700, 1800));
    Connect(sheet, timer.Outputs[0], timerLed.Inputs[0], 500);

    // Hours, minutes, seconds and day, month, year: outputs 3, 2, 1 of each.
    TBTSysTime& time = CircuitBuilder::Add<TBTSysTime>(sheet, QPoint(200, 2200));
    TBTSysDate& date = CircuitBuilder::Add<TBTSysDate>(sheet, QPoint(200, 2800));
    for (int k = 0; k < 3; ++k) {
        TBTNumDisplay& t = CircuitBuilder::Add<TBTNumDisplay>(sheet, QPoint(800, 2100 + 200 * k));
        Connect(sheet, time.Outputs[size_t(3 - k)], t.Inputs[0], 500 + 40 * k);
        TBTNumDisplay& d = CircuitBuilder::Add<TBTNumDisplay>(sheet, QPoint(800, 2700 + 200 * k));
        const int dateOutput = k == 2 ? 3 : k + 1;  // day, month, year
        Connect(sheet, date.Outputs[size_t(dateOutput)], d.Inputs[0], 620 - 40 * k);
    }
}

void DressTimers(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    std::vector<TBTNumDisplay*> displays = All<TBTNumDisplay>(sheet);
    auto& watch = ElementOf<TStopUhr>(Only<TBTStopUhr>(sheet));
    auto& alarm = ElementOf<TSchaltUhr>(Only<TBTSchaltUhr>(sheet));
    auto& timer = ElementOf<TTagesSchaltuhr>(Only<TBTTagesSchaltuhr>(sheet));

    ElementOf<TPLED>(*leds.at(0)).setGeometry(24, 28, 24, 24);
    ElementOf<TNumDisplay>(*displays.at(0)).move(60, 24);
    ElementOf<TPLED>(*leds.at(1)).setGeometry(200, 28, 24, 24);

    watch.setGeometry(24, 80, 200, 40);
    SetHotkey(watch, 0, 'S', TStopUhr::actRun);
    SetHotkey(watch, 1, 'T', TStopUhr::actStop);
    SetHotkey(watch, 2, 'R', TStopUhr::actReset);
    alarm.setGeometry(24, 150, 200, 56);
    alarm.AlarmTime = TimeOfDaySerial(7, 0, 0);
    ElementOf<TPLED>(*leds.at(2)).setGeometry(236, 166, 24, 24);
    timer.setGeometry(24, 230, 200, 56);
    for (auto [hour, on] : {std::pair(8, true), std::pair(18, false)}) {
        TSchaltZeit entry;
        entry.Hours = uint16_t(hour);
        entry.Action = on;
        timer.SwitchTimes.push_back(entry);
    }
    ElementOf<TPLED>(*leds.at(3)).setGeometry(236, 246, 24, 24);

    // Time and date in two rows on the right.
    for (int k = 0; k < 3; ++k) {
        ElementOf<TNumDisplay>(*displays.at(size_t(1 + 2 * k))).move(300 + 80 * k, 80);
        ElementOf<TNumDisplay>(*displays.at(size_t(2 + 2 * k))).move(300 + 80 * k, 150);
    }
    TDesign& design = *w.FrontPanel().MainDesign();
    PanelLabel(design, QRect(230, 32, 120, 16), "Monoflop");
    PanelLabel(design, QRect(24, 124, 220, 16), "S Start, T Stopp, R Reset");
    PanelLabel(design, QRect(300, 60, 220, 16), "Stunde, Minute, Sekunde");
    PanelLabel(design, QRect(300, 130, 220, 16), "Tag, Monat, Jahr");

    NamePanelWindow(w, kTimerTitle, kTimerExampleSize, /*autoSave=*/true);
}

}  // namespace

TEST_F(PanelExample, TimerExampleFileIsWhatTheGeneratorWrites) {
    ExpectShippedAsGenerated(kTimerExample, BuildTimers, DressTimers);
}

TEST_F(PanelExample, TimerExampleRunsItsClocks) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kTimerExample));
    TPlatine& sheet = w.MainSheet();
    auto& watch = ElementOf<TStopUhr>(Only<TBTStopUhr>(sheet));
    auto& alarm = ElementOf<TSchaltUhr>(Only<TBTSchaltUhr>(sheet));
    auto& timer = ElementOf<TTagesSchaltuhr>(Only<TBTTagesSchaltuhr>(sheet));
    std::vector<TBTNumDisplay*> displays = All<TBTNumDisplay>(sheet);
    ASSERT_EQ(displays.size(), 7u);
    EXPECT_EQ(watch.HotkeyList.at(0)->KeyCode, 'S');
    EXPECT_EQ(alarm.AlarmTime, TimeOfDaySerial(7, 0, 0));
    ASSERT_EQ(timer.SwitchTimes.size(), 2u);
    EXPECT_EQ(Only<TBTTaktgeber>(sheet).N, 10);
    EXPECT_EQ(Only<TBTMonoFlop>(sheet).Duration, 0.2L);

    ASSERT_NO_FATAL_FAILURE(ShowAndStart(w));
    // The clock toggles on the display ticks: the LED changes within a second.
    TPLED& blink = ElementOf<TPLED>(*All<TBTLed>(sheet).at(0));
    const bool first = blink.Eingeschaltet();
    EXPECT_TRUE(ProcessEventsUntil([&] { return blink.Eingeschaltet() != first; }));
    // Today's date on the displays.
    const QDate today = CurrentClock().Now().date();
    EXPECT_TRUE(ProcessEventsUntil([&] { return ElementOf<TNumDisplay>(*displays.at(6)).NDValue() == today.year(); }));
    EXPECT_EQ(ElementOf<TNumDisplay>(*displays.at(2)).NDValue(), today.day());
    // The stop watch runs from its hotkey.
    watch.HotkeyPress(TStopUhr::actRun);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Only<TBTStopUhr>(sheet).Outputs[0].Value > 0.1L; }));
    EXPECT_TRUE(watch.Running);
    w.SB_StopClick();
}
