// The example "Intelligent Interface": the construction-kit interface on COM 1, eight panel
// switches on its motor pins, eight LEDs on its inputs E1..E8, and a counter counting E1. Built
// in a main window with the real front panel, checked against the shipped file, opened and run
// against a pseudo-terminal whose peer, played by the test, toggles E1 in its replies.
#include <gtest/gtest.h>

#include "components/digital/Counters.h"
#include "core/services/Language.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Leds.h"
#include "frontpanel/Switches.h"
#include "hardware/HardwareExamples.h"
#include "hardware/serial/FtIntelligent.h"
#include "hardware/serial/SerialTestTools.h"
#include "platform/IniFile.h"
#include "support/PanelExamples.h"

namespace {

const char* const kFile = "Intelligent Interface.prj";
const char* const kTitle = "Intelligent Interface";
const char* const kMotorPins[] = {"M1L", "M1R", "M2L", "M2R", "M3L", "M3R", "M4L", "M4R"};

// The switches stand in a column left of the interface, the LEDs in one right of it; the wires
// run in steps that never meet, the upper half turning farther out than the lower.
void BuildFtExample(TPlatine& sheet) {
    Label(sheet, 160, 40,
          "Interface an COM 1: Schalter S1..S8 auf die Motoren, E1..E8 auf LEDs, Zähler an E1");
    // In the order of a step: the switches, the interface, what shows its inputs.
    std::vector<TBTSchalter*> switches;
    for (int k = 0; k < 8; ++k)
        switches.push_back(&CircuitBuilder::Add<TBTSchalter>(sheet, QPoint(200, 140 + 100 * k)));
    auto ft = std::make_unique<TFT_Intelligent>();
    ft->SelectComPort(1);
    TBTHardware& hw = AddHardware(sheet, std::move(ft), QPoint(900, 340));
    const int switchCorner[] = {700, 660, 620, 580, 600, 640, 680, 720};
    const int ledCorner[] = {1160, 1200, 1240, 1280, 1420, 1380, 1340, 1300};
    QPoint branch;
    for (int k = 0; k < 8; ++k) {
        ConnectVia(sheet, switches[size_t(k)]->Outputs[0], PinNamed(hw.Inputs, kMotorPins[k]),
                   switchCorner[k]);
        TBTLed& led = CircuitBuilder::Add<TBTLed>(sheet, QPoint(1500, 140 + 100 * k));
        const QPoint e = At(PinNamed(hw.Outputs, QStringLiteral("E%1").arg(k + 1).toLatin1().constData()));
        const QPoint in = At(led.Inputs[0]);
        if (k == 0) {
            // E1 branches to the counter's clock.
            branch = QPoint(1140, e.y());
            Route(sheet, {e, branch});
            Route(sheet, {branch, QPoint(ledCorner[k], e.y()), QPoint(ledCorner[k], in.y()), in});
        } else {
            Route(sheet, {e, QPoint(ledCorner[k], e.y()), QPoint(ledCorner[k], in.y()), in});
        }
    }
    TBTCNT8& counter = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(1500, 1100));
    const QPoint clock = At(counter.Inputs[TCounter::kClock]);
    Route(sheet, {branch, QPoint(branch.x(), clock.y()), clock});
}

void DressPanel(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    const std::vector<TBTSchalter*> switches = All<TBTSchalter>(sheet);
    const std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    TDesign& design = *w.FrontPanel().MainDesign();
    const auto label = [&](const QRect& where, const QString& text) {
        auto* l = static_cast<TBeschriftung*>(design.AddElement(QStringLiteral("TBeschriftung")));
        l->LabelString = text;
        l->setGeometry(where);
    };
    for (size_t k = 0; k < switches.size() && k < leds.size(); ++k) {
        const int x = 16 + 56 * int(k);
        auto& s = ElementOf<TSchalter>(*switches[k]);
        s.SetTyp(Wippe1);
        s.setGeometry(x, 20, 44, 66);
        label(QRect(x - 2, 90, 48, 16), QString::fromLatin1(kMotorPins[k]));
        auto& led = ElementOf<TPLED>(*leds[k]);
        led.setGeometry(x + 10, 130, 24, 24);
        label(QRect(x - 2, 158, 48, 16), QStringLiteral("E%1").arg(k + 1));
    }
    PlacePanelWindow(w, QString::fromLatin1(kTitle), QSize(480, 220));
}

class FtExample : public PanelExampleTest {};

}  // namespace

TEST_F(FtExample, ShippedFileIsWhatTheGeneratorWritesAndSavesUnchanged) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const QString written = Path(QStringLiteral("example.prj"));
    const QByteArray bytes = ExpectShippedAsGenerated(w, kFile, BuildFtExample, DressPanel, written);
    ExpectSavesBackUnchanged(w, written, bytes, QString::fromLatin1(kTitle));
}

TEST_F(FtExample, SwitchesDriveTheMotorsAndTheCounterCountsE1) {
    PtyPair pty;
    MainWindow& w = StartWithPanel();
    QDir().mkpath(Path(QStringLiteral("Settings")));
    IniFile map(Path(QStringLiteral("Settings/SerialPorts.ini")), IniFile::Links::Followed);
    map.WriteString(QStringLiteral("COM"), QStringLiteral("1"), pty.SlavePath());
    ASSERT_TRUE(map.UpdateFile());
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kFile));
    TPlatine& sheet = w.MainSheet();
    const std::vector<TBTSchalter*> switches = All<TBTSchalter>(sheet);
    const std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    const std::vector<TBTCNT8*> counters = All<TBTCNT8>(sheet);
    ASSERT_EQ(switches.size(), 8u);
    ASSERT_EQ(leds.size(), 8u);
    ASSERT_EQ(counters.size(), 1u);
    // The peer answers every command; E1 is on in every second answer, E8 in all of them.
    QByteArray commands;
    bool e1 = false;
    const auto serve = [&] {
        const QByteArray got = pty.Read(1);
        for (qsizetype i = 0; i < got.size(); ++i) {
            const uint8_t b = uint8_t(got[i]);
            if (b != 0xC9 && b != 0xC5) continue;
            e1 = !e1;
            pty.Write(QByteArray::fromHex(e1 ? "810000" : "800000"));
        }
        commands += got;
    };
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    EXPECT_TRUE(ProcessEventsUntil([&] {
        serve();
        return counters[0]->Count >= 2;
    })) << commands.toHex(' ').toStdString();
    EXPECT_TRUE(leds[7]->GetInputBit(0)) << "E8 is on in every answer";
    EXPECT_FALSE(leds[1]->GetInputBit(0));
    // Commands of two bytes, C9h first, then alternating.
    ASSERT_GE(commands.size(), 4);
    for (qsizetype i = 0; i + 1 < commands.size(); i += 2)
        EXPECT_EQ(uint8_t(commands[i]), i % 4 == 0 ? 0xC9 : 0xC5) << i;
    EXPECT_EQ(commands.size() % 2, 0);
    EXPECT_EQ(uint8_t(commands[1]), 0x00);

    // Motor 2 left and motor 3 right switched on: the commands from the next one carry them.
    ElementOf<TSchalter>(*switches[2]).SetEingeschaltet(true);
    ElementOf<TSchalter>(*switches[5]).SetEingeschaltet(true);
    commands.clear();
    EXPECT_TRUE(ProcessEventsUntil([&] {
        serve();
        return commands.size() >= 8;
    }));
    w.SB_StopClick();
    for (qsizetype i = 3; i < commands.size(); i += 2) EXPECT_EQ(uint8_t(commands[i]), 0x24) << i;
}
