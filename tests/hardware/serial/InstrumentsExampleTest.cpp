// The example "Messgeraete seriell": a thermometer on COM 5 and a humidity sensor on COM 6, each
// value held by a sample-and-hold and shown on the panel, and a power supply on COM 7 whose
// inputs are left open (5 V, 2.5 A, keyboard enabled). Built in a main window with the real
// front panel, checked against the shipped file and saved back; then run against three
// pseudo-terminals that play the instruments.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "app/ProjectFiles.h"
#include "components/analog/Switches.h"
#include "core/services/Language.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/NumDisplay.h"
#include "hardware/HardwareExamples.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/serial/HygrosensSensors.h"
#include "hardware/serial/LabInstruments.h"
#include "hardware/serial/SerialTestTools.h"
#include "hardware/serial/VoltcraftInstruments.h"
#include "platform/IniFile.h"
#include "support/PanelExamples.h"

namespace {

const char* const kFile = "Messgeraete seriell.prj";
const char* const kTitle = "Messgeräte seriell";

// An instrument on `sheet` whose output `output` is held by a sample-and-hold shown by a number
// display, in a row at height `y`.
void AddHeldInstrument(TPlatine& sheet, std::unique_ptr<TIOInterface> in, const char* output, int y) {
    TBTHardware& instrument = AddHardware(sheet, std::move(in), QPoint(700, y));
    auto& hold = CircuitBuilder::Add<TBTSample>(sheet, QPoint(1300, y));
    TBTNumDisplay& shown = CircuitBuilder::Add<TBTNumDisplay>(sheet, QPoint(1800, y));
    // The hold's open "/Hld" reads high: it takes every value and keeps the last one.
    ConnectVia(sheet, PinNamed(instrument.Outputs, output), hold.Inputs[TBTSample::kIn], 1000);
    ConnectVia(sheet, hold.Outputs[0], shown.Inputs[0], 1600);
}

void BuildInstruments(TPlatine& sheet) {
    Label(sheet, 160, 40,
          "Thermometer an COM 5, Feuchtesensor an COM 6; Netzgeraet an COM 7 mit offenen Eingaengen (5 V, "
          "2,5 A)");
    auto thermometer = std::make_unique<TP500>();
    thermometer->SelectComPort(5);
    AddHeldInstrument(sheet, std::move(thermometer), "T1", 200);
    auto humidity = std::make_unique<THT_Feuchte>();
    humidity->SelectComPort(6);
    AddHeldInstrument(sheet, std::move(humidity), "F", 600);
    auto supply = std::make_unique<TVoltcraft_Digi35CPU>();
    supply->SelectComPort(7);
    AddHardware(sheet, std::move(supply), QPoint(700, 1000));
}

void DressInstrumentsPanel(MainWindow& w) {
    TDesign& design = *w.FrontPanel().MainDesign();
    auto label = [&](const QRect& where, const char* text) {
        auto* l = static_cast<TBeschriftung*>(design.AddElement(QStringLiteral("TBeschriftung")));
        l->LabelString = QString::fromUtf8(text);
        l->setGeometry(where);
    };
    const std::vector<TBTNumDisplay*> shown = All<TBTNumDisplay>(w.MainSheet());
    ElementOf<TNumDisplay>(*shown.at(0)).setGeometry(24, 40, 120, 32);
    ElementOf<TNumDisplay>(*shown.at(1)).setGeometry(200, 40, 120, 32);
    label(QRect(24, 16, 160, 16), "Temperatur [°C]");
    label(QRect(200, 16, 160, 16), "Feuchte [%]");
    PlacePanelWindow(w, QString::fromUtf8(kTitle), QSize(360, 120));
}

class InstrumentsExample : public PanelExampleTest {
protected:
    void TearDown() override {
        ClearSerialPortTable();
        PanelExampleTest::TearDown();
    }
};

}  // namespace

TEST_F(InstrumentsExample, ShippedFileIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const QString written = Path(QStringLiteral("example.prj"));
    const QByteArray bytes =
        ExpectShippedAsGenerated(w, kFile, BuildInstruments, DressInstrumentsPanel, written);
    ExpectSavesBackUnchanged(w, written, bytes, QString::fromUtf8(kTitle));
}

TEST_F(InstrumentsExample, ReadingsAreHeldAndTheSupplyGetsItsOpenInputs) {
    PtyPair thermometer, humidity, supply;
    {
        QDir(folder.path()).mkpath(QStringLiteral("Settings"));
        IniFile map(Path(QStringLiteral("Settings/SerialPorts.ini")), IniFile::Links::Followed);
        map.WriteString(QStringLiteral("COM"), QStringLiteral("5"), thermometer.SlavePath());
        map.WriteString(QStringLiteral("COM"), QStringLiteral("6"), humidity.SlavePath());
        map.WriteString(QStringLiteral("COM"), QStringLiteral("7"), supply.SlavePath());
        ASSERT_TRUE(map.UpdateFile());
    }
    AppLinks links;
    links.FrontPanel = CreateFrontPanelLink();
    links.Hardware = CreateHardwareLink();
    MainWindow& w = Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kFile));
    TPlatine& sheet = w.MainSheet();
    const std::vector<TBTHardware*> hardware = All<TBTHardware>(sheet);
    ASSERT_EQ(hardware.size(), 3u);
    EXPECT_EQ(dynamic_cast<const TSerialInterface&>(*hardware[0]->Interface()).comNumber, 5);
    EXPECT_EQ(dynamic_cast<const TSerialInterface&>(*hardware[1]->Interface()).comNumber, 6);
    EXPECT_EQ(dynamic_cast<const TSerialInterface&>(*hardware[2]->Interface()).comNumber, 7);

    ScriptedPtyDevice device(thermometer, {{QByteArray("A"), QByteArray("23,5\r\n")}});
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    std::vector<TBTSample*> holds = All<TBTSample>(sheet);
    ASSERT_EQ(holds.size(), 2u);
    QByteArray supplied;
    QElapsedTimer sent;
    EXPECT_TRUE(ProcessEventsUntil([&] {
        device.Serve();
        supplied += supply.Read(0);
        if (!sent.isValid() || sent.elapsed() > 50) {
            humidity.Write("V023A98\r");
            sent.start();
        }
        return holds[0]->Held == 23.5L && holds[1]->Held == 75.0L;
    })) << double(holds[0]->Held)
        << " " << double(holds[1]->Held);
    w.SB_StopClick();
    ASSERT_TRUE(ProcessEventsUntil([] { return !SimRunning; }));
    supplied += supply.Read();
    // The run's first commands carry the open inputs, not what the pins held before the run.
    EXPECT_TRUE(supplied.startsWith("V050\r\nC250\r\nE\r")) << supplied.toStdString();
    EXPECT_TRUE(supplied.endsWith("E\r")) << "the keyboard released at the stop";
    const IniFile side(ComponentStateFileName(Path(QString::fromUtf8(kFile)), AppFolder),
                       IniFile::Links::Followed);
    EXPECT_EQ(side.ReadString(QStringLiteral("MAIN.S&H1"), QStringLiteral("Hold"), QString()),
              QStringLiteral("23.5"));
    EXPECT_EQ(side.ReadString(QStringLiteral("MAIN.S&H2"), QStringLiteral("Hold"), QString()),
              QStringLiteral("75"));
}
