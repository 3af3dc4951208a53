// The example "OPC": a read client shows three items of an OPC DA server on the panel, a write
// client writes a potentiometer and a switch to two items while its enable switch is on.
// Built in a main window with the real front panel, checked against the shipped file and saved
// back; then run here, where there is no OPC layer: no message, the items kept.
#include <gtest/gtest.h>

#include "components/analog/StringPanel.h"
#include "core/services/Language.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/NumDisplay.h"
#include "frontpanel/Poti.h"
#include "frontpanel/Switches.h"
#include "hardware/HardwareExamples.h"
#include "hardware/links/OpcClient.h"
#include "hardware/links/OpcTestTools.h"
#include "support/PanelExamples.h"

namespace {

// A circuit builder and a panel dresser work as a pair: the builder creates the components and
// wires, then the dresser looks them up by class and index and places their panel elements. The
// generator test hands both over as callbacks, compares the outcome with the shipped file and then
// checks that the file survives another save. The other test opens a copy of the shipped file,
// collects error reports through the global hook ReportOpcError while the simulation starts, runs
// and stops, and then inspects the two OPC clients.
const char* const kFile = "OPC.prj";
const char* const kTitle = "OPC";
const QString kServer = QStringLiteral("Demo.OPCServer.1");

void BuildOpcExample(TPlatine& sheet) {
    Label(sheet, 160, 40, "OPC-DA-Server Demo.OPCServer.1 auf diesem Rechner: drei Werte lesen, zwei schreiben, solange EN an ist");
    // The position of an id in the list decides its pin: three ids give $R0 to $R2, the names
    // looked up below. OpcClientWith builds the pins before AddHardware takes the client, so a
    // changed list needs the wiring changed with it.
    TBTHardware& read = AddHardware(
        sheet, OpcClientWith<TOPC_DA2_ReadClient>({"Demo.Ramp", "Demo.Sine", "Demo.Text"}, kServer),
        QPoint(200, 200));
    TBTNumDisplay& ramp = CircuitBuilder::Add<TBTNumDisplay>(sheet, QPoint(900, 200));
    TBTNumDisplay& sine = CircuitBuilder::Add<TBTNumDisplay>(sheet, QPoint(900, 400));
    TBTStrDisplay& text = CircuitBuilder::Add<TBTStrDisplay>(sheet, QPoint(900, 600));
    ConnectVia(sheet, PinNamed(read.Outputs, "$R0"), ramp.Inputs[0], 600);
    ConnectVia(sheet, PinNamed(read.Outputs, "$R1"), sine.Inputs[0], 650);
    ConnectVia(sheet, PinNamed(read.Outputs, "$R2"), text.Inputs[0], 700);

    TBTPoti& setpoint = CircuitBuilder::Add<TBTPoti>(sheet, QPoint(200, 900));
    TBTSchalter& flag = CircuitBuilder::Add<TBTSchalter>(sheet, QPoint(200, 1100));
    TBTSchalter& enable = CircuitBuilder::Add<TBTSchalter>(sheet, QPoint(200, 1300));
    // Two ids give W0 and W1. EN is an input without an item, so this client counts two items, not
    // three.
    TBTHardware& write = AddHardware(
        sheet, OpcClientWith<TOPC_DA2_WriteClient>({"Demo.Setpoint", "Demo.Flag"}, kServer),
        QPoint(900, 900));
    ConnectVia(sheet, setpoint.Outputs[0], PinNamed(write.Inputs, "W0"), 600);
    ConnectVia(sheet, flag.Outputs[0], PinNamed(write.Inputs, "W1"), 650);
    ConnectVia(sheet, enable.Outputs[0], PinNamed(write.Inputs, "EN"), 700);
}

// Needs the finished circuit: at() throws if a component is absent. The indices follow the order
// in which All lists the components.
void DressOpcPanel(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    TDesign& design = *w.FrontPanel().MainDesign();
    const std::vector<TBTNumDisplay*> numbers = All<TBTNumDisplay>(sheet);
    ElementOf<TNumDisplay>(*numbers.at(0)).setGeometry(24, 24, 120, 32);
    ElementOf<TNumDisplay>(*numbers.at(1)).setGeometry(160, 24, 120, 32);
    // The string display also has a TNumDisplay as its panel element. Its width of 256 makes it
    // end at 280, level with the second number display (160 + 120).
    ElementOf<TNumDisplay>(*All<TBTStrDisplay>(sheet).at(0)).setGeometry(24, 64, 256, 32);
    auto& poti = ElementOf<TPoti>(*All<TBTPoti>(sheet).at(0));
    poti.setGeometry(24, 120, 64, 64);
    const std::vector<TBTSchalter*> switches = All<TBTSchalter>(sheet);
    // The switches land at x = 110 and 190. With a width of 62 that leaves a gap of 18, and the
    // label below names them from left to right.
    for (size_t k = 0; k < switches.size(); ++k) {
        auto& s = ElementOf<TSchalter>(*switches[k]);
        s.SetTyp(Wippe1);
        s.setGeometry(110 + 80 * int(k), 110, 62, 88);
    }
    auto label = [&](const QRect& where, const char* text) {
        // The cast is unchecked, so the class name passed to AddElement must match the cast's
        // type.
        auto* l = static_cast<TBeschriftung*>(design.AddElement(QStringLiteral("TBeschriftung")));
        l->LabelString = QString::fromUtf8(text);
        l->setGeometry(where);
    };
    label(QRect(24, 100, 256, 16), "gelesen: Rampe, Sinus, Text");
    label(QRect(24, 204, 256, 16), "Sollwert, Merker, EN");
    PlacePanelWindow(w, QString::fromLatin1(kTitle), QSize(300, 250));
}

class OpcExample : public PanelExampleTest {};

}  // namespace

TEST_F(OpcExample, ShippedFileIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const QString written = Path(QStringLiteral("example.prj"));
    const QByteArray bytes = ExpectShippedAsGenerated(w, kFile, BuildOpcExample, DressOpcPanel, written);
    ExpectSavesBackUnchanged(w, written, bytes, QString::fromLatin1(kTitle));
}

TEST_F(OpcExample, WithoutAnOpcLayerItRunsSilentlyAndKeepsItsItems) {
    QStringList reported;
    const auto before = ReportOpcError;
    // Installed before the window starts and the file is opened, so a message raised while loading
    // counts as well.
    ReportOpcError = [&](const QString& m) { reported << m; };
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kFile));
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    // The condition never holds, so this simply lets events run until the time limit; its result
    // is not needed.
    ProcessEventsUntil([] { return false; }, 300);
    w.SB_StopClick();
    // Stopping completes through events, so the clients are inspected only after SimRunning has
    // dropped.
    ASSERT_TRUE(ProcessEventsUntil([] { return !SimRunning; }));
    ReportOpcError = before;
    EXPECT_TRUE(reported.isEmpty());
    std::vector<TOPC_DA2_Client*> clients;
    for (TBTHardware* hw : All<TBTHardware>(w.MainSheet()))
        if (auto* c = dynamic_cast<TOPC_DA2_Client*>(hw->Interface())) clients.push_back(c);
    ASSERT_EQ(clients.size(), 2u);
    // Adding the sizes (3 read and 2 written) keeps the check independent of which client is
    // listed first.
    EXPECT_EQ(clients[0]->items.size() + clients[1]->items.size(), 5u);
    EXPECT_TRUE(clients[0]->driverMissing());
}
