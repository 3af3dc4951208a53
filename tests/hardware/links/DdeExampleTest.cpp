// The example "DDE": a DDE server publishes a constant number on MAIN_DDES1_S0 and a constant
// text on MAIN_DDES1_S1; a DDE client of the same program reads MAIN_DDES1_S1 back, held by a
// text hold and shown on the panel. Built in a main window with the real front panel, checked
// against the shipped file and saved back; then run with a partner of our own.
#include <gtest/gtest.h>

#include "app/ProjectFiles.h"
#include "components/analog/MathFunctions.h"
#include "components/analog/StringComponents.h"
#include "components/analog/StringPanel.h"
#include "core/services/Language.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/NumDisplay.h"
#include "hardware/HardwareExamples.h"
#include "hardware/links/DdeComponents.h"
#include "hardware/links/DdeTestTools.h"
#include "platform/IniFile.h"
#include "support/PanelExamples.h"

namespace {

const char* const kFile = "DDE.prj";
const char* const kTitle = "DDE";

void BuildDdeExample(TPlatine& sheet) {
    Label(sheet, 160, 40, "DDE-Server zenvarit40 / DDE: MAIN_DDES1_S0 = 42,5 und MAIN_DDES1_S1 = Text; der Client liest S1 zurück");
    TBTFest& number = CircuitBuilder::Add<TBTFest>(sheet, QPoint(200, 200));
    number.Value = 42.5L;
    TBT_Str_Fest& text = CircuitBuilder::Add<TBT_Str_Fest>(sheet, QPoint(200, 400));
    text.Text = QStringLiteral("Hallo DDE");
    TBT_DDE_Server& server = CircuitBuilder::Add<TBT_DDE_Server>(sheet, QPoint(700, 200));
    ConnectVia(sheet, number.Outputs[0], server.Inputs[0], 500);
    ConnectVia(sheet, text.Outputs[0], server.Inputs[1], 550);
    TBT_DDE_Client& client = CircuitBuilder::Add<TBT_DDE_Client>(sheet, QPoint(200, 900));
    client.Service = QStringLiteral("zenvarit40");
    client.Topic = QStringLiteral("DDE");
    client.ItemName = QStringLiteral("MAIN_DDES1_S1");
    TBTStrHold& held = CircuitBuilder::Add<TBTStrHold>(sheet, QPoint(700, 900));
    TBTStrDisplay& shown = CircuitBuilder::Add<TBTStrDisplay>(sheet, QPoint(1200, 900));
    ConnectVia(sheet, client.Outputs[0], held.Inputs[TBTStrHold::kText], 500);
    ConnectVia(sheet, held.Outputs[0], shown.Inputs[0], 1000);
}

void DressDdePanel(MainWindow& w) {
    TDesign& design = *w.FrontPanel().MainDesign();
    ElementOf<TNumDisplay>(*All<TBTStrDisplay>(w.MainSheet()).at(0)).setGeometry(24, 40, 240, 32);
    auto* label = static_cast<TBeschriftung*>(design.AddElement(QStringLiteral("TBeschriftung")));
    label->LabelString = QStringLiteral("MAIN_DDES1_S1 gelesen");
    label->setGeometry(QRect(24, 80, 240, 16));
    PlacePanelWindow(w, QString::fromLatin1(kTitle), QSize(300, 140));
}

class DdeExample : public PanelExampleTest {
protected:
    DdeScope dde;
};

}  // namespace

TEST_F(DdeExample, ShippedFileIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const QString written = Path(QStringLiteral("example.prj"));
    const QByteArray bytes = ExpectShippedAsGenerated(w, kFile, BuildDdeExample, DressDdePanel, written);
    ExpectSavesBackUnchanged(w, written, bytes, QString::fromLatin1(kTitle));
}

TEST_F(DdeExample, APartnerGetsTheNumberAndTheClientReadsTheTextBack) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kFile));
    // The shipped client names the program's own service; here the program is the test.
    TBT_DDE_Client& client = *All<TBT_DDE_Client>(w.MainSheet()).at(0);
    EXPECT_EQ(client.Service, QStringLiteral("zenvarit40"));
    client.Service = DdeServiceName();
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    DdePeer peer;
    peer.Send("ADVISE MAIN_DDES1_S0\n");
    const QByteArray number = DdeLine("DATA", QStringLiteral("MAIN_DDES1_S0"), QStringLiteral("42,5")).chopped(1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return peer.lines.contains(number); }));
    auto& held = *All<TBTStrHold>(w.MainSheet()).at(0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return held.Held == QLatin1String("Hallo DDE"); }));
    w.SB_StopClick();
    ASSERT_TRUE(ProcessEventsUntil([] { return !SimRunning; }));
    EXPECT_TRUE(DdeClientConversations().empty());
    const IniFile side(ComponentStateFileName(Path(QString::fromLatin1(kFile)), AppFolder),
                       IniFile::Links::Followed);
    EXPECT_EQ(side.ReadString(QStringLiteral("MAIN.$HLD1"), QStringLiteral("Hold"), QString()),
              QStringLiteral("Hallo DDE"));
}
