/*
 * Checks that an interface and its ports stay consistent while they are configured, stored,
 * started and stopped. The interface keeps one flat list of the pins of its ports; each entry
 * carries a port and pin index, by which reads and writes reach the port's own pin. Editing a pin
 * leaves the list alone until it is rebuilt. Configuring takes a snapshot that a cancel writes
 * back. Port backend and driver message presenter outlive a test, so the tests that set them clear
 * them at the end.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/IoPorts.h"
#include "platform/PortAccess.h"
#include "platform/IniFile.h"

// With eight output and eight input pins the flat list holds DO0 to DO7 at 0 to 7 and DI0 to DI7
// at 8 to 15. Component output n is therefore flat pin componentInputCount + n.
TEST(HardwareInterface, ListsComponentInputsFirstAndRoutesEveryPinToItsPort) {
    TTestInterface in;
    EXPECT_EQ(in.componentInputCount, 8);
    EXPECT_EQ(in.getPinCount(), 16);
    EXPECT_EQ(in.componentOutputCount(), 8);
    ASSERT_EQ(in.pins.size(), 16u);

    // Component output 3 is flat pin 11, pin 3 of the input port.
    EXPECT_EQ(in.pins[11]->portIndex, 1);
    EXPECT_EQ(in.pins[11]->pinIndex, 3);
    in.ports[1]->pins[3]->value = 5.0L;
    in.ports[1]->pins[3]->text = QStringLiteral("drei");
    in.ports[1]->pins[3]->timeStamp = 42;
    EXPECT_EQ(in.getOutputValue(3), 5.0L);
    EXPECT_EQ(in.getOutputText(3), QStringLiteral("drei"));
    EXPECT_EQ(in.getOutputTimeStamp(3), 42);
    EXPECT_EQ(in.getOutputPinId(3), QStringLiteral("DI3"));
    EXPECT_EQ(in.getOutputPinName(3), QStringLiteral("Bit 3"));

    // Component input 2 is pin 2 of the output port; the flat copy holds no value.
    in.setValue(2, 5.0L);
    in.setText(2, QStringLiteral("zwei"));
    EXPECT_EQ(in.ports[0]->pins[2]->value, 5.0L);
    EXPECT_EQ(in.ports[0]->pins[2]->text, QStringLiteral("zwei"));
    EXPECT_EQ(in.getValue(2), 5.0L);
    EXPECT_EQ(in.pins[2]->value, 0.0L);
    EXPECT_EQ(in.getInputPinId(2), QStringLiteral("DO2"));

    // Indices outside the flat list, in every language.
    for (int language : {0, 1, 2}) {
        HardwareLanguage l(language);
        // Output 8 would be flat pin 8 + 8 = 16, one past the end. An input index counts from the
        // start of the list, so 16 and -1 lie just outside it.
        EXPECT_EQ(in.getOutputPinId(8), QStringLiteral("Pin nicht vorhanden!"));
        EXPECT_EQ(in.getOutputPinName(8), QStringLiteral("Pin nicht vorhanden!"));
        EXPECT_EQ(in.getInputPinId(16), QStringLiteral("Pin nicht vorhanden!"));
        EXPECT_EQ(in.getInputPinName(-1), QStringLiteral("Pin nicht vorhanden!"));
    }
    EXPECT_EQ(in.getOutputValue(8), 0.0L);

    // A pin that changes direction moves to the other side at the next rebuild.
    in.ports[1]->pins[0]->direction = 1;
    in.ports[0]->pins[7]->direction = 2;  // listed nowhere
    // Inputs are now DO0 to DO6 and DI0, again eight, so DI0 takes input 7 and DI1 becomes output
    // 0. The output count is all 16 pins less the 8 inputs, which still includes DO7.
    EXPECT_EQ(in.componentOutputCount(), 16 - 8);
    EXPECT_EQ(in.componentInputCount, 8);
    EXPECT_EQ(in.getInputPinId(7), QStringLiteral("DI0"));
    EXPECT_EQ(in.getOutputPinId(0), QStringLiteral("DI1"));
}

TEST(HardwareInterface, AWaitingPortIsNotSteppedAgainFromTheStepsItRuns) {
    SteppingClock clock;
    TTestInterface in(1, 0, 2);
    auto& waiting = dynamic_cast<TTestInPort&>(*in.ports[1]);
    in.SimStart();
    // The wait steps the whole interface again, which would reach the same port a second time. The
    // interface has to pass over a busy port, or its step would start inside itself.
    in.ports[1]->OnWait = [&in] { in.MachEsJetzt(); };
    int nested = 0;
    waiting.OnStep = [&nested](TTestInPort& port) {
        if (port.Steps == 1) port.delayMs(5);
        else ++nested;
    };
    in.MachEsJetzt();
    EXPECT_EQ(waiting.Steps, 1);
    EXPECT_EQ(nested, 0);
    EXPECT_FALSE(waiting.busy);
    in.MachEsJetzt();
    EXPECT_EQ(waiting.Steps, 2);
}

TEST(HardwareInterface, CancelRestoresTheRecordAndOkKeepsTheEdits) {
    ScriptedDialog dialog;
    TTestInterface in;
    in.address = 0x378;
    in.applyAddress();
    // Taken after applyAddress(), which hands the address to the ports, so a difference left after
    // the cancel can only come from the dialog.
    const QByteArray before = Record(in);
    const auto rename = [&in] {
        in.ports[1]->pins[2]->description = QStringLiteral("Taster");
        in.ports[1]->pins[2]->maxValue = 10.0L;
    };

    EXPECT_EQ(Configure(in, dialog, rename, mrCancel), mrCancel);
    EXPECT_EQ(Record(in).toHex(' ').toStdString(), before.toHex(' ').toStdString());
    EXPECT_EQ(in.getOutputPinName(2), QStringLiteral("Bit 2"));
    EXPECT_FALSE(HasKonfigSnapshot());
    EXPECT_EQ(dialog.host.ShownCaption, in.name);

    EXPECT_EQ(Configure(in, dialog, rename, mrOk), mrOk);
    EXPECT_NE(Record(in), before);
    EXPECT_EQ(in.ports[1]->pins[2]->description, QStringLiteral("Taster"));
    EXPECT_EQ(in.getOutputPinName(2), QStringLiteral("Bit 2"));  // the flat list follows at its rebuild
    in.rebuildPinList();
    EXPECT_EQ(in.getOutputPinName(2), QStringLiteral("Taster"));
    EXPECT_FALSE(HasKonfigSnapshot());
    // The address fields of the dialog rows were filled from the address.
    EXPECT_EQ(in.addressText, QStringLiteral("0378"));
    EXPECT_EQ(in.addressValue, 0x378);
}

TEST(HardwareInterface, ASecondSnapshotReplacesTheFirst) {
    TTestInterface in;
    in.getKonfigData();
    in.ports[0]->pins[0]->description = QStringLiteral("geändert");
    in.getKonfigData();
    // The description was changed between the two snapshots. The first would bring back the old
    // text, so its survival shows that the later one is in force. This cancel also uses the
    // snapshot up.
    in.cancelKonfig();
    EXPECT_EQ(in.ports[0]->pins[0]->description, QStringLiteral("geändert"));
    // Without a snapshot a cancel only rebuilds the list.
    in.ports[0]->pins[1]->description = QStringLiteral("bleibt");
    in.cancelKonfig();
    EXPECT_EQ(in.getInputPinName(1), QStringLiteral("bleibt"));
}

TEST(HardwareInterface, InfoLinesAreThoseOfItsPorts) {
    TTestInterface in;
    in.buildInfoLines();
    EXPECT_EQ(in.infoLines, QStringList({"Digitalausgänge: keine", "Digitaleingänge: keine"}));
    in.address = 0x378;
    in.applyAddress();
    in.applyKonfig();  // an interface's apply frees the snapshot and builds no lines
    in.buildInfoLines();
    EXPECT_EQ(in.infoLines, QStringList({"Digitalausgänge: 0378", "Digitaleingänge: 0378"}));
}

namespace {
// An interface that names itself after its device: the stored name is its own.
class TDMMTest : public TTestInterface {
public:
    const char* ClassName() const override { return "TDMMInterface"; }
};
}  // namespace

TEST(HardwareInterface, StoredNamesReplaceTheLanguagesOnlyForDeviceNamedInterfaces) {
    QByteArray english;
    QByteArray englishMeter;
    {
        // Both records are written under language 1, in a scope that ends before the reads, which
        // expect German names.
        HardwareLanguage l(1);
        TTestInterface in;
        in.ports[0]->pins[4]->value = 5.0L;
        english = Record(in);
        TDMMTest meter;
        meter.name = QStringLiteral("VC 820");
        englishMeter = Record(meter);
    }
    TTestInterface in;
    ValueReader r(english, StreamKind::Memory, kFormatVersion);
    in.readFromStream(r);
    // The reader has to consume the stored names even where it drops them for those of the
    // language.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(in.name, QStringLiteral("Testschnittstelle"));
    EXPECT_EQ(in.ports[0]->name, QStringLiteral("Digitalausgänge"));
    EXPECT_EQ(in.ports[0]->pins[4]->value, 5.0L);
    EXPECT_EQ(in.pins.size(), 16u);

    TDMMTest meter;
    ValueReader m(englishMeter, StreamKind::Memory, kFormatVersion);
    meter.readFromStream(m);
    EXPECT_EQ(meter.name, QStringLiteral("VC 820"));
    EXPECT_EQ(meter.ports[0]->name, QStringLiteral("Digitalausgänge"));
}

TEST(HardwareInterface, SettingsAreTheNameAndTheBaseAddress) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    TTestInterface in;
    in.address = 0x3bc;
    in.saveSettings(ini, QStringLiteral("1.TEST1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("1.TEST1"), QStringLiteral("Name"), {}), in.name);
    EXPECT_EQ(ini.ReadString(QStringLiteral("1.TEST1"), QStringLiteral("Basisadresse"), {}), QStringLiteral("03BC"));

    struct Case {
        const char* stored;  // null: no key
        uint16_t address;
    };
    // Hex digits are read in either case, and 1FFFF, more than 16 bits hold, comes out as 0xFFFF.
    // A missing key gives 0 and not the 0x100 set below, so a load replaces the address even when
    // none is stored.
    const Case cases[] = {{"0378", 0x378}, {"3bc", 0x3bc}, {"1FFFF", 0xFFFF}, {nullptr, 0}};
    for (const Case& c : cases) {
        IniFile settings(dir.filePath(QStringLiteral("case.ini")), IniFile::Links::Followed);
        if (c.stored) settings.WriteString(QStringLiteral("2.TEST1"), QStringLiteral("Basisadresse"), QString::fromLatin1(c.stored));
        settings.WriteString(QStringLiteral("2.TEST1"), QStringLiteral("Name"), QStringLiteral("ignored"));
        TTestInterface target;
        target.address = 0x100;
        target.loadSettings(settings, QStringLiteral("2.TEST1"));
        EXPECT_EQ(target.address, c.address);
        EXPECT_EQ(target.ports[1]->address, c.address);
        EXPECT_NE(target.name, QStringLiteral("ignored"));
        // The next case opens the same case.ini, and the null case depends on finding no address
        // left from the one before.
        settings.EraseSection(QStringLiteral("2.TEST1"));
    }
}

namespace {
class TAccessInterface : public TTestInterface {
public:
    int requestPortAccess() override {
        deviceOpenAtRequest = NT40().DeviceOpen();
        runningAtRequest = running;
        return NT40().setPortAccess(0x378, 0x37A, true);
    }
    // Both start at the opposite of what the test expects, so a start that never asks for access
    // fails the checks.
    bool deviceOpenAtRequest = false;
    bool runningAtRequest = true;
};
}  // namespace

TEST(HardwareInterface, StartOpensThePortAccessBeforeRunningAndStopClosesIt) {
    SimulatedPortSpace space;
    SetPortBackend(&space);
    NT40().Reset();
    TAccessInterface in;
    EXPECT_EQ(PortReadByte(0x378), 0xFF);
    PortWriteByte(0x378, 0x12);
    EXPECT_EQ(space.Peek(0x378), 0xFF) << "nothing is granted before an interface asks";
    // The order inside the start matters: open the device, ask for the range, then set the
    // interface running. Port writes made before the grant are dropped, like that of 0x12 above.
    in.SimStart();
    EXPECT_TRUE(in.deviceOpenAtRequest);
    EXPECT_FALSE(in.runningAtRequest);
    EXPECT_TRUE(in.running);
    EXPECT_TRUE(in.ports[0]->running && in.ports[1]->running);
    // The range asked for is active once the start is through; its neighbours are not.
    PortWriteByte(0x37A, 0x5A);
    PortWriteByte(0x37B, 0x5A);
    EXPECT_EQ(space.Peek(0x37A), 0x5A);
    EXPECT_EQ(space.Peek(0x37B), 0xFF);
    in.SimStop();
    EXPECT_FALSE(NT40().DeviceOpen());
    EXPECT_FALSE(in.running || in.ports[0]->running || in.ports[1]->running);
    NT40().Reset();
    // The backend was set to the address of a local object, so it is taken back before that goes
    // out of scope.
    SetPortBackend(nullptr);
}

TEST(HardwareInterface, DriverMissingWarningInEachLanguage) {
    QString caption, text;
    SetDriverMissingPresenter([&](const QString& c, const QString& t) {
        caption = c;
        text = t;
    });
    const char* texts[] = {
        "Für dieses Gerät ist der Treiber des Herstellers erforderlich.\r"
        "Installieren Sie die Software des Geräteherstellers",
        "This device needs a device driver.\rInstall the software delivered from the device manufacturer.",
        "Installez le logiciel depuis le CD livré avec le module.",
    };
    for (int language : {0, 1, 2}) {
        HardwareLanguage l(language);
        TTestInterface in;
        in.name = QStringLiteral("K8055");
        showDriverMissing(in);
        EXPECT_EQ(caption, QStringLiteral("K8055"));
        EXPECT_EQ(text, QString::fromUtf8(texts[language]));
    }
    SetDriverMissingPresenter(nullptr);
}

TEST(HardwareInterface, AConfigurationMadeWhileAPortWaitsLeavesTheStepCleanly) {
    // The steps a wait runs may reconfigure the interface (a run-time adjustable component):
    // the waiting port goes, and the interface's step carries on over its new ports.
    SteppingClock clock;
    TTestInterface in(1, 0, 2);
    in.SimStart();
    // Starts true, so only a false returned by delayMs() can pass the check.
    bool waitCompleted = true;
    auto& waiting = dynamic_cast<TTestInPort&>(*in.ports[1]);
    waiting.OnStep = [&](TTestInPort& port) { waitCompleted = port.delayMs(1e9); };
    waiting.OnWait = [&in] {
        in.clearPorts();
        in.addPort(std::make_unique<TDOutPort>());
        in.addPort(std::make_unique<TTestInPort>(1));
        in.addPort(std::make_unique<TTestInPort>(1));
        in.rebuildPinList();
        in.SimStart();
    };
    // Port 1 is waiting when its OnWait removes it and builds three new ports. The interface goes
    // on with index 2, now the new third port, and steps it once. Afterwards the reference waiting
    // names a port that is gone, so the checks go through in.ports.
    in.MachEsJetzt();
    EXPECT_FALSE(waitCompleted);
    ASSERT_EQ(in.ports.size(), 3u);
    EXPECT_EQ(dynamic_cast<TTestInPort&>(*in.ports[2]).Steps, 1) << "the ports after it are served";
    in.SimStop();
}
