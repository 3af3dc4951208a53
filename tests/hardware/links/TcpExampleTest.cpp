// The example "TCP": a value-link server on channel 3 sends the potentiometer's value and shows
// what its peers send, held by a sample-and-hold; a raw TCP server takes one line per falling
// edge of a clock, held by a text hold. Built in a main window with the real front panel, checked
// against the shipped file and saved back; then run against peers of our own.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/ProjectFiles.h"
#include "components/analog/StringComponents.h"
#include "components/analog/StringPanel.h"
#include "components/analog/Switches.h"
#include "components/digital/ClockGenerators.h"
#include "core/services/Language.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Leds.h"
#include "frontpanel/NumDisplay.h"
#include "frontpanel/Poti.h"
#include "hardware/HardwareExamples.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/links/PureTcp.h"
#include "hardware/links/TcpLink.h"
#include "hardware/links/TcpTestTools.h"
#include "platform/IniFile.h"
#include "support/PanelExamples.h"

namespace {

const char* const kFile = "TCP.prj";
const char* const kTitle = "TCP";

template <class T>
T& Only(TPlatine& sheet) {
    std::vector<T*> found = All<T>(sheet);
    if (found.size() != 1) throw std::runtime_error("not exactly one component of the class");
    return *found.front();
}

// `mode` 0 makes both links clients (of 127.0.0.1, on the same ports).
void BuildTcpExample(TPlatine& sheet, uint8_t mode = 1) {
    Label(sheet, 160, 40,
          "Zenvarit-TCP-Server Kanal 3 (Port 30000) sendet das Poti; $TCP-Server (Port 31000): je Takt eine "
          "Zeile");
    TBTPoti& poti = CircuitBuilder::Add<TBTPoti>(sheet, QPoint(200, 200));
    auto value = std::make_unique<TTCP>();
    value->mode = mode;
    value->channel = 3;
    TBTHardware& link = AddHardware(sheet, std::move(value), QPoint(700, 200));
    TBTSample& hold = CircuitBuilder::Add<TBTSample>(sheet, QPoint(1300, 200));
    TBTNumDisplay& shown = CircuitBuilder::Add<TBTNumDisplay>(sheet, QPoint(1800, 200));
    TBTLed& linked = CircuitBuilder::Add<TBTLed>(sheet, QPoint(1300, 500));
    ConnectVia(sheet, poti.Outputs[0], PinNamed(link.Inputs, "TX"), 500);
    // The hold's open "/Hld" reads high: it takes every value and keeps the last one.
    ConnectVia(sheet, PinNamed(link.Outputs, "RX"), hold.Inputs[TBTSample::kIn], 1000);
    ConnectVia(sheet, hold.Outputs[0], shown.Inputs[0], 1600);
    ConnectVia(sheet, PinNamed(link.Outputs, "CN"), linked.Inputs[0], 1000);

    TBTTaktgeber& clock = CircuitBuilder::Add<TBTTaktgeber>(sheet, QPoint(200, 900));
    auto text = std::make_unique<TPureTCP>();
    text->mode = mode;
    TBTHardware& raw = AddHardware(sheet, std::move(text), QPoint(700, 900));
    TBTStrHold& held = CircuitBuilder::Add<TBTStrHold>(sheet, QPoint(1300, 900));
    TBTStrDisplay& textShown = CircuitBuilder::Add<TBTStrDisplay>(sheet, QPoint(1800, 900));
    TBTLed& rawLinked = CircuitBuilder::Add<TBTLed>(sheet, QPoint(1300, 1200));
    ConnectVia(sheet, clock.Outputs[0], PinNamed(raw.Inputs, "|REC"), 500);
    ConnectVia(sheet, PinNamed(raw.Outputs, "$RX"), held.Inputs[TBTStrHold::kText], 1000);
    ConnectVia(sheet, held.Outputs[0], textShown.Inputs[0], 1600);
    ConnectVia(sheet, PinNamed(raw.Outputs, "CN"), rawLinked.Inputs[0], 1000);
}

void DressTcpPanel(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    TDesign& design = *w.FrontPanel().MainDesign();
    auto label = [&](const QRect& where, const char* text) {
        auto* l = static_cast<TBeschriftung*>(design.AddElement(QStringLiteral("TBeschriftung")));
        l->LabelString = QString::fromUtf8(text);
        l->setGeometry(where);
    };
    auto& poti = ElementOf<TPoti>(Only<TBTPoti>(sheet));
    poti.SetMaximum(10);
    poti.setGeometry(24, 24, 64, 64);
    poti.Reset();
    ElementOf<TNumDisplay>(Only<TBTNumDisplay>(sheet)).setGeometry(110, 40, 120, 32);
    ElementOf<TNumDisplay>(Only<TBTStrDisplay>(sheet)).setGeometry(24, 130, 300, 32);
    const std::vector<TBTLed*> leds = All<TBTLed>(sheet);
    ElementOf<TPLED>(*leds.at(0)).setGeometry(250, 46, 18, 18);
    ElementOf<TPLED>(*leds.at(1)).setGeometry(340, 136, 18, 18);
    label(QRect(24, 92, 200, 16), "Kanal 3: senden / empfangen");
    label(QRect(240, 70, 120, 16), "verbunden");
    label(QRect(24, 170, 300, 16), "Port 31000: Zeile bis CR");
    PlacePanelWindow(w, QString::fromLatin1(kTitle), QSize(420, 240));
}

class TcpExample : public PanelExampleTest {
protected:
    void TearDown() override {
        StopTcpLinks();
        PanelExampleTest::TearDown();
    }
    MainWindow& StartWithPanelAndLinks() {
        AppLinks links;
        links.FrontPanel = CreateFrontPanelLink();
        links.Hardware = CreateHardwareLink();
        return Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    }
};

}  // namespace

TEST_F(TcpExample, ShippedFileIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const QString written = Path(QStringLiteral("example.prj"));
    const QByteArray bytes = ExpectShippedAsGenerated(
        w, kFile, [](TPlatine& s) { BuildTcpExample(s); }, DressTcpPanel, written);
    ExpectSavesBackUnchanged(w, written, bytes, QString::fromLatin1(kTitle));
}

// "TCP clients.prj" (tests/e2e/fixtures): the example with both links as clients of its ports,
// beside a clock and two counters whose counts the side file keeps. The benchmark of the links
// (bench/link_rate.sh) runs it with nobody listening and with a peer that listens.
TEST_F(TcpExample, ClientsFixtureIsWhatTheGeneratorWrites) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const auto build = [](TPlatine& s) {
        BuildTcpExample(s, 0);
        AddRateCounters(s, QPoint(200, 1600));
    };
    ExpectShippedAsGenerated(w, "TCP clients.prj", build, DressTcpPanel, Path(QStringLiteral("clients.prj")),
                             E2eFixtureFolder());
    const std::vector<TBTHardware*> links = All<TBTHardware>(w.MainSheet());
    ASSERT_EQ(links.size(), 2u);
    for (TBTHardware* hw : links) {
        const auto* value = dynamic_cast<TTCP*>(hw->Interface());
        const auto* text = dynamic_cast<TPureTCP*>(hw->Interface());
        ASSERT_TRUE(value || text);
        EXPECT_EQ(value ? value->mode : text->mode, 0);
    }
    EXPECT_EQ(All<TBTCNT16>(w.MainSheet()).size(), 2u);
}

TEST_F(TcpExample, PeersValueAndLineAreShownAndKeptInTheSideFile) {
    MainWindow& w = StartWithPanelAndLinks();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kFile));
    TPlatine& sheet = w.MainSheet();
    TTCP* value = nullptr;
    TPureTCP* text = nullptr;
    for (TBTHardware* hw : All<TBTHardware>(sheet)) {
        if (auto* v = dynamic_cast<TTCP*>(hw->Interface())) value = v;
        if (auto* t = dynamic_cast<TPureTCP*>(hw->Interface())) text = t;
    }
    ASSERT_TRUE(value && text);
    EXPECT_EQ(value->tcpPort, 30000);
    EXPECT_EQ(text->tcpPort, 31000);
    EXPECT_EQ(value->channel, 3);
    // The shipped ports may be in use on a shared machine; the test takes free ones.
    value->tcpPort = FreeTcpPort();
    do text->tcpPort = FreeTcpPort();
    while (text->tcpPort == value->tcpPort);

    // Both servers open the machine to the network: the copy asks before its first start.
    runAnswer = true;
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    ASSERT_EQ(asked.size(), 1u);
    QStringList listens;
    for (const ActiveItem& item : asked.front())
        if (item.Kind == ActiveKind::ListensOnTcpPort) listens << item.Target;
    EXPECT_EQ(listens.size(), 2) << listens.join(u',').toStdString();
    ElementOf<TPoti>(Only<TBTPoti>(sheet)).SetValue(4.0);
    ConnectingPeer valuePeer(value->tcpPort), textPeer(text->tcpPort);
    ASSERT_TRUE(valuePeer.WaitConnected() && textPeer.WaitConnected());
    valuePeer.Send(EncodeTcpPacket({12.5L, kTcpKindValue, 3}) + EncodeTcpPacket({0.0L, kTcpKindRequest, 3}));
    textPeer.Send("AB\r");
    auto& hold = Only<TBTSample>(sheet);
    auto& held = Only<TBTStrHold>(sheet);
    EXPECT_TRUE(ProcessEventsUntil([&] { return hold.Held == 12.5L && held.Held == QLatin1String("AB"); }))
        << double(hold.Held) << " " << held.Held.toStdString();
    // The request brings the potentiometer's value.
    EXPECT_TRUE(ProcessEventsUntil([&] { return valuePeer.received.size() >= kTcpPacketSize; }));
    EXPECT_EQ(DecodeTcpPacket(valuePeer.received.constData()).value, 4.0L);
    EXPECT_EQ(DecodeTcpPacket(valuePeer.received.constData()).channel, 3);

    w.SB_StopClick();
    ASSERT_TRUE(ProcessEventsUntil([] { return !SimRunning; }));
    EXPECT_EQ(TCPServers().Count(), 0);
    EXPECT_EQ(PureServers().Count(), 0);
    const IniFile side(ComponentStateFileName(Path(QString::fromLatin1(kFile)), AppFolder),
                       IniFile::Links::Followed);
    EXPECT_EQ(side.ReadString(QStringLiteral("MAIN.S&H1"), QStringLiteral("Hold"), QString()), QStringLiteral("12.5"));
    EXPECT_EQ(side.ReadString(QStringLiteral("MAIN.$HLD1"), QStringLiteral("Hold"), QString()), QStringLiteral("AB"));
}
