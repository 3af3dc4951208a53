// The example "MIDI": a MIDI IN note interface on the first input device shows the note played
// (held by a sample-and-hold) and lights an LED while it sounds; the circuit plays every note it
// receives on the first output device. Built in a main window with the real front panel,
// checked against the shipped file and saved back; then run against a backend of our own.
#include <gtest/gtest.h>

#include "app/ProjectFiles.h"
#include "components/analog/Switches.h"
#include "core/services/Language.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Leds.h"
#include "frontpanel/NumDisplay.h"
#include "hardware/HardwareExamples.h"
#include "hardware/links/MidiInterfaces.h"
#include "hardware/links/MidiPorts.h"
#include "hardware/links/MidiTestTools.h"
#include "platform/IniFile.h"
#include "support/PanelExamples.h"

namespace {

const char* const kFile = "MIDI.prj";
const char* const kTitle = "MIDI";

// Without `playOn` the circuit only shows what it receives.
void BuildMidiExample(TPlatine& sheet, bool playOn = true) {
    Label(sheet, 160, 40,
          "MIDI IN (erstes Eingabegerät): gespielte Note anzeigen und an MIDI OUT (erstes Ausgabegerät) "
          "weiterspielen");
    auto receive = std::make_unique<TMIDIReceiveInterface>();
    receive->address = 1;
    // As a configuration leaves it: no filter, channel and note are outputs.
    receive->port()->setChannelFilter(false);
    receive->port()->setNumberFilter(false);
    receive->rebuildPinList();
    TBTHardware& in = AddHardware(sheet, std::move(receive), QPoint(200, 200));
    if (playOn) {
        auto send = std::make_unique<TMIDIInterface>();
        send->address = 1;
        TBTHardware& out = AddHardware(sheet, std::move(send), QPoint(1300, 200));
        for (const char* pin : {"ON", "CHN", "NOTE", "VEL"})
            ConnectVia(sheet, PinNamed(in.Outputs, pin), PinNamed(out.Inputs, pin), 1000);
    }
    TBTSample& hold = CircuitBuilder::Add<TBTSample>(sheet, QPoint(900, 900));
    TBTNumDisplay& shown = CircuitBuilder::Add<TBTNumDisplay>(sheet, QPoint(1400, 900));
    TBTLed& sounding = CircuitBuilder::Add<TBTLed>(sheet, QPoint(900, 1200));
    ConnectVia(sheet, PinNamed(in.Outputs, "NOTE"), hold.Inputs[TBTSample::kIn], 700);
    ConnectVia(sheet, hold.Outputs[0], shown.Inputs[0], 1200);
    ConnectVia(sheet, PinNamed(in.Outputs, "ON"), sounding.Inputs[0], 600);
}

void DressMidiPanel(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    TDesign& design = *w.FrontPanel().MainDesign();
    ElementOf<TNumDisplay>(*All<TBTNumDisplay>(sheet).at(0)).setGeometry(24, 40, 120, 32);
    ElementOf<TPLED>(*All<TBTLed>(sheet).at(0)).setGeometry(170, 46, 18, 18);
    auto* label = static_cast<TBeschriftung*>(design.AddElement(QStringLiteral("TBeschriftung")));
    label->LabelString = QStringLiteral("Note / klingt");
    label->setGeometry(QRect(24, 80, 200, 16));
    PlacePanelWindow(w, QString::fromLatin1(kTitle), QSize(260, 140));
}

class MidiExample : public PanelExampleTest {};

}  // namespace

TEST_F(MidiExample, ShippedFileIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const QString written = Path(QStringLiteral("example.prj"));
    const QByteArray bytes = ExpectShippedAsGenerated(
        w, kFile, [](TPlatine& s) { BuildMidiExample(s); }, DressMidiPanel, written);
    ExpectSavesBackUnchanged(w, written, bytes, QString::fromLatin1(kTitle));
}

// "MIDI flood.prj" (tests/e2e/fixtures): the example's reception (the note held and shown, the
// LED lit while it sounds) beside a clock and two counters whose counts the side file keeps. The
// benchmark of the links (bench/link_rate.sh) runs it with the stand-in of the MIDI library
// playing a few notes and playing 10,000 messages a second.
TEST_F(MidiExample, FloodFixtureIsWhatTheGeneratorWrites) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const auto build = [](TPlatine& s) {
        BuildMidiExample(s, false);
        AddRateCounters(s, QPoint(200, 1600));
    };
    ExpectShippedAsGenerated(w, "MIDI flood.prj", build, DressMidiPanel, Path(QStringLiteral("flood.prj")),
                             E2eFixtureFolder());
    ASSERT_EQ(All<TBTHardware>(w.MainSheet()).size(), 1u);
    EXPECT_EQ(All<TBTCNT16>(w.MainSheet()).size(), 2u);
}

TEST_F(MidiExample, ANotePlayedIsShownHeldAndPlayedOn) {
    FakeMidiBackend midi;
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kFile));
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    EXPECT_EQ(midi.inputOpens[0], 1);
    midi.Play(0, {0x90, 60, 100});
    auto& hold = *All<TBTSample>(w.MainSheet()).at(0);
    auto& led = *All<TBTLed>(w.MainSheet()).at(0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return hold.Held == 60.0L && led.GetInputBit(0); }));
    EXPECT_TRUE(ProcessEventsUntil([&] { return !midi.sent[0].empty(); }));
    EXPECT_EQ(midi.TakeSent(0).front(), (FakeMidiBackend::Bytes{0x90, 60, 100}));
    w.SB_StopClick();
    ASSERT_TRUE(ProcessEventsUntil([] { return !SimRunning; }));
    EXPECT_EQ(midi.OpenDevices(), 0);
    const IniFile side(ComponentStateFileName(Path(QString::fromLatin1(kFile)), AppFolder),
                       IniFile::Links::Followed);
    EXPECT_EQ(side.ReadString(QStringLiteral("MAIN.S&H1"), QStringLiteral("Hold"), QString()), QStringLiteral("60"));
}
