// The example "ELV und Wettersensor": an outdoor sensor (address 1) heard by a weather receiver on
// COM 6, its temperature held by a sample-and-hold and shown on the panel; a 16-bit I/O box on
// COM 5 whose input IA0 is held by a second sample-and-hold and shown by an LED. Built in a main
// window with the real front panel, checked against the shipped file and saved back; then run
// against two pseudo-terminals that play the box and the receiver.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <stdexcept>

#include "app/ProjectFiles.h"
#include "components/analog/Switches.h"
#include "core/services/Language.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Leds.h"
#include "frontpanel/NumDisplay.h"
#include "hardware/HardwareExamples.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/serial/ElvModules.h"
#include "hardware/serial/SerialTestTools.h"
#include "hardware/serial/WeatherSensor.h"
#include "platform/IniFile.h"
#include "support/PanelExamples.h"

namespace {

// Two tests share one project: the first builds it from code and compares files, the second runs
// the shipped copy. BuildElvWeather has to come before DressElvWeatherPanel, which reaches the
// panel elements through the components on the sheet. In the run, bytes written to the
// pseudo-terminals pass through the two interfaces into the holds, whose values are checked first
// in memory and then, after the stop, in the side file. The run addresses components by index, so
// it depends on the order in which the builder adds them.
const char* const kFile = "ELV und Wettersensor.prj";
const char* const kTitle = "ELV und Wettersensor";

// Throws instead of using ASSERT, because gtest's ASSERT macros need a function returning void and
// this one must return a reference.
template <class T>
T& OnlyOne(TPlatine& sheet) {
    std::vector<T*> found = All<T>(sheet);
    if (found.size() != 1) throw std::runtime_error("not exactly one component of the class");
    return *found.front();
}

// The weather half comes first and the run test counts on it: hardware[0], holds[0] and "S&H1"
// belong to the sensor, hardware[1], holds[1] and "S&H2" to the box.
void BuildElvWeather(TPlatine& sheet) {
    Label(sheet, 160, 40,
          "Wettersensor an COM 6 (Aussensensor, Adresse 1): Temperatur; ELV PC-IO 16 an COM 5: Eingang IA0");
    auto sensor = std::make_unique<TWettersensor>();
    sensor->Port().SetCode(1);
    // Address, pin list and COM port are all set while the interface is still owned here; the move
    // into AddHardware empties this pointer, and the output "T" is then looked up by name.
    sensor->rebuildPinList();
    sensor->SelectComPort(6);
    TBTHardware& weather = AddHardware(sheet, std::move(sensor), QPoint(700, 200));
    auto& temperatureHold = CircuitBuilder::Add<TBTSample>(sheet, QPoint(1300, 200));
    TBTNumDisplay& shown = CircuitBuilder::Add<TBTNumDisplay>(sheet, QPoint(1800, 200));
    // The holds' open "/Hld" reads high: each takes every value and keeps the last one.
    ConnectVia(sheet, PinNamed(weather.Outputs, "T"), temperatureHold.Inputs[TBTSample::kIn], 1000);
    // The last argument lies between the x positions of the two parts joined: 1600 between the
    // hold at 1300 and the display at 1800, as 1000 lies between 700 and 1300.
    ConnectVia(sheet, temperatureHold.Outputs[0], shown.Inputs[0], 1600);

    auto box = std::make_unique<TELVInterface>();
    box->SelectComPort(5);
    TBTHardware& elv = AddHardware(sheet, std::move(box), QPoint(700, 600));
    auto& inputHold = CircuitBuilder::Add<TBTSample>(sheet, QPoint(1300, 600));
    TBTLed& lamp = CircuitBuilder::Add<TBTLed>(sheet, QPoint(1800, 600));
    ConnectVia(sheet, PinNamed(elv.Outputs, "IA0"), inputHold.Inputs[TBTSample::kIn], 1000);
    ConnectVia(sheet, inputHold.Outputs[0], lamp.Inputs[0], 1600);
}

void DressElvWeatherPanel(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    TDesign& design = *w.FrontPanel().MainDesign();
    auto label = [&](const QRect& where, const char* text) {
        // The cast is unchecked and holds because the class name asked for is the type cast to;
        // keep the two the same.
        auto* l = static_cast<TBeschriftung*>(design.AddElement(QStringLiteral("TBeschriftung")));
        // The degree sign takes two bytes in UTF-8, so reading the text as Latin-1 would show two
        // characters for it.
        l->LabelString = QString::fromUtf8(text);
        l->setGeometry(where);
    };
    ElementOf<TNumDisplay>(OnlyOne<TBTNumDisplay>(sheet)).setGeometry(24, 40, 120, 32);
    // Top 46 and height 18 put the lamp's middle at 55, level with the display's at 40 + 32 / 2 =
    // 56.
    ElementOf<TPLED>(OnlyOne<TBTLed>(sheet)).setGeometry(200, 46, 18, 18);
    label(QRect(24, 16, 160, 16), "Temperatur [°C]");
    label(QRect(180, 16, 160, 16), "ELV-Eingang IA0");
    PlacePanelWindow(w, QString::fromUtf8(kTitle), QSize(360, 120));
}

class ElvWeatherExample : public PanelExampleTest {
protected:
    // Ports and telegrams are kept outside the fixture, so they are cleared here or the next test
    // would start with them.
    void TearDown() override {
        ClearSerialPortTable();
        ClearWeatherTelegrams();
        PanelExampleTest::TearDown();
    }
};

}  // namespace

TEST_F(ElvWeatherExample, ShippedFileIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    // Set before the window and the components are made, because interfaces take their names in
    // the language then in force.
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const QString written = Path(QStringLiteral("example.prj"));
    const QByteArray bytes =
        ExpectShippedAsGenerated(w, kFile, BuildElvWeather, DressElvWeatherPanel, written);
    ExpectSavesBackUnchanged(w, written, bytes, QString::fromUtf8(kTitle));
}

TEST_F(ElvWeatherExample, TheTemperatureAndTheInputAreShownAndKeptInTheSideFile) {
    PtyPair box, receiver;
    {
        QDir(folder.path()).mkpath(QStringLiteral("Settings"));
        // The map has to be on disk before the project is opened and run, or COM 5 and COM 6 would
        // not lead to the two pseudo-terminals.
        IniFile map(Path(QStringLiteral("Settings/SerialPorts.ini")), IniFile::Links::Followed);
        map.WriteString(QStringLiteral("COM"), QStringLiteral("5"), box.SlavePath());
        map.WriteString(QStringLiteral("COM"), QStringLiteral("6"), receiver.SlavePath());
        ASSERT_TRUE(map.UpdateFile());
    }
    AppLinks links;
    links.FrontPanel = CreateFrontPanelLink();
    links.Hardware = CreateHardwareLink();
    MainWindow& w = Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kFile));
    TPlatine& sheet = w.MainSheet();
    const std::vector<TBTHardware*> hardware = All<TBTHardware>(sheet);
    ASSERT_EQ(hardware.size(), 2u);
    const auto* sensor = dynamic_cast<const TWettersensor*>(hardware[0]->Interface());
    const auto* elv = dynamic_cast<const TELVInterface*>(hardware[1]->Interface());
    // An ASSERT, since the expectations below dereference both pointers.
    ASSERT_TRUE(sensor && elv);
    EXPECT_EQ(sensor->Port().Code(), 1);
    EXPECT_EQ(sensor->comNumber, 6);
    EXPECT_EQ(elv->comNumber, 5);

    // The box acknowledges the reset and every output frame, and reports IA0 high.
    ScriptedPtyDevice device(box, {{QByteArray::fromHex("01464704"), QByteArray::fromHex("0110810004")},
                                   {QByteArray::fromHex("04"), QByteArray::fromHex("04")}});
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    std::vector<TBTSample*> holds = All<TBTSample>(sheet);
    ASSERT_EQ(holds.size(), 2u);
    QElapsedTimer sent;
    EXPECT_TRUE(ProcessEventsUntil([&] {
        device.Serve();
        // The first pass sends at once, as the timer is not valid yet; later passes send again
        // after more than 50 ms, so the result does not hang on a single telegram.
        if (!sent.isValid() || sent.elapsed() > 50) {
            receiver.Write(QByteArray::fromHex("02017f7b00000003"));
            sent.start();
        }
        // Exact comparison works because -0.5 and 5.0 have exact binary forms; 5.0 is the level of
        // a high input.
        return holds[0]->Held == -0.5L && holds[1]->Held == 5.0L;
    })) << double(holds[0]->Held)
        << " " << double(holds[1]->Held);
    w.SB_StopClick();
    // The stop is completed through the event loop, so the side file is read only after SimRunning
    // has gone false.
    ASSERT_TRUE(ProcessEventsUntil([] { return !SimRunning; }));
    const IniFile side(ComponentStateFileName(Path(QString::fromUtf8(kFile)), AppFolder),
                       IniFile::Links::Followed);
    EXPECT_EQ(side.ReadString(QStringLiteral("MAIN.S&H1"), QStringLiteral("Hold"), QString()),
              QStringLiteral("-0.5"));
    EXPECT_EQ(side.ReadString(QStringLiteral("MAIN.S&H2"), QStringLiteral("Hold"), QString()),
              QStringLiteral("5"));
}
