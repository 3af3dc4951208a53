// The six device kinds of the small-USB-device maker against the stand-in of its library: the
// ports each kind makes and sizes from the device's counts, the serial number at the count
// query and at the start, the calls of each port's step and its wait, the serial number's row
// with the numbers it refuses, the settings, and what happens without the library.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/Phidgets.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/stubs/StubAccess.h"
#include "platform/IniFile.h"

namespace {

// Drives the Phidgets interfaces against a stub library that logs the calls it gets and returns
// values queued with Script. A test makes an interface, loads the library by a configuration or by
// LoadPhidget20, queues answers, then runs SimStart, MachEsJetzt and SimStop and compares pins and
// log. The fixture members are shared state: the log and the queued answers carry over between
// interfaces in one test, so TakeLog or Reset has to clear them before the calls that matter. The
// stepping clock makes waits countable, and refusals are collected as warnings instead of being
// shown.
struct PhidgetsTest : ::testing::Test {
    HardwareLanguage language{0};
    StubFolderScope folder{StubFolder()};
    SteppingClock clock;
    DriverWarnings warnings;
    StubLibrary stub{VendorLibraryNamed("phidget20.dll"), StubFolder()};
    ScriptedDialog dialog;

    // A configuration confirmed with the serial number `serial` typed in.
    int ConfigureSerial(TIOInterface& in, const QString& serial) {
        // The row is found by its German caption, so this helper depends on the fixture's language
        // 0. The result is that of the whole configuration: mrOk is the answer given to the
        // dialog, but a refused number still comes back as mrCancel.
        return Configure(
            in, dialog,
            [&](PropertyPage& page) { page.Get<TEditProp>(QStringLiteral("Seriennummer")).SetText(serial); },
            mrOk);
    }
};

// A null port yields an empty list, because some kinds have no input or output port. A port
// without pins gives the same result.
QStringList Ids(const TIOPort* port) {
    QStringList ids;
    if (port)
        for (const auto& pin : port->pins) ids << pin->id;
    return ids;
}

// Numbered("DO", 3) gives DO0, DO1, DO2: channel numbers start at 0.
QStringList Numbered(const char* prefix, int n) {
    QStringList l;
    for (int i = 0; i < n; ++i) l << QString::fromLatin1(prefix) + QString::number(i);
    return l;
}

}  // namespace

TEST_F(PhidgetsTest, EachKindMakesItsPortsAndTheCountsOfAConfigurationWithoutDevice) {
    // In the three counts, -1 means the kind has no such port at all, while 0 means the port
    // exists but has no pins. The interface kit ends at 0 because its sizes come from the device;
    // the other kinds end at fixed sizes.
    const struct {
        const char* cls;
        QString name, praefix, caption;
        QStringList portNames;
        int outputs, inputs, sensors;  // after a configuration with no device answering
    } cases[] = {
        {"TPhidgets_IFK",
         "Interface Kit",
         "IFK-",
         "IFK",
         {"Digitalausgänge", "Digitaleingänge", "Sensoreingänge"},
         0,
         0,
         0},
        {"TPhidgets_ACCEL", "Accelerometer", "ACC-", "ACC", {"Sensoreingänge"}, -1, -1, 2},
        {"TPhidgets_TEMP", "Temp. Sensor", "TMP-", "TEMP", {"Sensoreingänge"}, -1, -1, 2},
        {"TPhidgets_RFID", "RFID", "RFID-", "RFID", {"Digitalausgänge", "Sensoreingänge"}, 4, -1, 1},
        {"TPhidgets_Servo", "Servo", "SRV-", "SERVO", {"Motoren", "Position"}, 4, -1, 4},
        {"TPhidgets_Encoder", "Encoder", "ENC-", "ENC", {"Sensoreingänge"}, -1, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        std::unique_ptr<TIOInterface> made = ProgramInterfaces().Create(QString::fromLatin1(c.cls));
        // The cast to a reference throws if the registered class is not a TPhidgets, so a wrong
        // registration fails the test here rather than at a later access.
        auto& in = dynamic_cast<TPhidgets&>(*made);
        EXPECT_EQ(in.name, c.name);
        EXPECT_EQ(in.Praefix(), c.praefix);
        EXPECT_EQ(in.Beschriftung(), c.caption);
        EXPECT_EQ(in.BiboName(), QStringLiteral("Phidgets\r") + c.name);
        QStringList names;
        for (const auto& port : in.ports) {
            names << port->name;
            EXPECT_EQ(port->pins.size(), 8u);  // a new interface: eight channels a port
        }
        EXPECT_EQ(names, c.portNames);
        // Making an interface loads nothing; the first configuration does.
        if (&c == &cases[0]) {
            EXPECT_FALSE(stub.Loaded());
        }

        // The configuration changes the sizes: the eight channels checked above give way to the
        // counts in the table, for example two sensors for the accelerometer.
        ASSERT_EQ(ConfigureSerial(in, QStringLiteral("0")), mrOk);
        EXPECT_EQ(in.outputPort ? int(in.outputPort->pins.size()) : -1, c.outputs);
        EXPECT_EQ(in.inputPort ? int(in.inputPort->pins.size()) : -1, c.inputs);
        // Used without a null check, since each kind in the table has a sensor port.
        EXPECT_EQ(int(in.sensorPort->pins.size()), c.sensors);
        stub.Reset();
    }
    TPhidgets_Servo servo;
    ConfigureSerial(servo, QStringLiteral("0"));
    EXPECT_EQ(Ids(servo.outputPort), Numbered("M", 4));
    EXPECT_EQ(servo.outputPort->pins[3]->description, QStringLiteral("Mot 3"));
    EXPECT_EQ(servo.outputPort->pins[3]->minValue, -23.0L);
    EXPECT_EQ(Ids(servo.sensorPort), Numbered("P", 4));
    EXPECT_EQ(servo.sensorPort->pins[0]->description, QStringLiteral("Position 0"));
    // The component's inputs are the pins of the output port: four motors give 4, and the four
    // position pins are not counted.
    EXPECT_EQ(servo.componentInputCount, 4);
}

TEST_F(PhidgetsTest, AnInterfaceKitTakesTheCountsItsDeviceReportsAndTheSerialNumberAsConfigured) {
    TPhidgets_IFK in;
    stub.Reset();
    // The library is loaded by the configuration before the counts are asked for.
    LoadPhidget20();
    // A queued answer serves one call. Further down, an interface that asks without a new answer
    // queued gets 0 channels.
    stub.Script("CPhidgetInterfaceKit_getNumOutputs", 3);
    stub.Script("CPhidgetInterfaceKit_getNumInputs", 16);
    stub.Script("CPhidgetInterfaceKit_getNumSensors", 100000);  // no device has that many
    ASSERT_EQ(ConfigureSerial(in, QStringLiteral("4711")), mrOk);
    // The count query is a complete session of its own: open, three counts, close. The 7 is the
    // handle the later calls pass on. The device is closed again, so the start has to open it
    // anew.
    EXPECT_EQ(stub.TakeLog(),
              QStringList({"CPhidgetInterfaceKit_open(&,0,4711)", "CPhidgetInterfaceKit_getNumOutputs(7,&)",
                           "CPhidgetInterfaceKit_getNumInputs(7,&)",
                           "CPhidgetInterfaceKit_getNumSensors(7,&)", "CPhidgetInterfaceKit_close(7)"}));
    EXPECT_EQ(in.address, 4711);
    EXPECT_EQ(Ids(in.outputPort), Numbered("DO", 3));
    EXPECT_EQ(Ids(in.inputPort), Numbered("DI", 16));
    // The reported 100000 is cut to 64 pins, so a nonsensical count cannot make the port grow
    // without bound.
    EXPECT_EQ(in.sensorPort->pins.size(), 64u);
    // Three outputs of the device make three inputs of the component; the 16 inputs and 64 sensors
    // are outputs of the component and do not count here.
    EXPECT_EQ(in.componentInputCount, 3);

    // Serial number 0 is "any device" at the start, and stays 0 in the count query.
    TPhidgets_IFK first;
    ASSERT_EQ(ConfigureSerial(first, QStringLiteral("0")), mrOk);
    EXPECT_EQ(stub.TakeLog().front(), QStringLiteral("CPhidgetInterfaceKit_open(&,0,0)"));
    first.SimStart();
    // The same configured 0 goes out as -1 at the start, whereas the count query just before
    // passed it as 0. A number other than 0 is passed unchanged in both places, as 4711 shows.
    EXPECT_EQ(stub.TakeLog(), QStringList{"CPhidgetInterfaceKit_open(&,0,-1)"});
    first.SimStop();
    EXPECT_EQ(stub.TakeLog(), QStringList{"CPhidgetInterfaceKit_close(7)"});
    in.SimStart();
    EXPECT_EQ(stub.TakeLog(), QStringList{"CPhidgetInterfaceKit_open(&,0,4711)"});
    in.SimStop();

    // Loading the settings or a record asks the device again once the library is there.
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    in.saveSettings(ini, QStringLiteral("HW1"));
    // The settings hold the number in hexadecimal: 4711 = 4096 + 2*256 + 6*16 + 7, which is 1267.
    EXPECT_EQ(ini.ReadString(QStringLiteral("HW1"), QStringLiteral("Device"), {}), QStringLiteral("1267"));
    stub.TakeLog();
    stub.Script("CPhidgetInterfaceKit_getNumOutputs", 1);
    TPhidgets_IFK loaded;
    // The first logged call already carries 4711, so making the interface asked nothing and the
    // address was read from the settings before the device was opened.
    loaded.loadSettings(ini, QStringLiteral("HW1"));
    EXPECT_EQ(loaded.address, 4711);
    EXPECT_EQ(loaded.outputPort->pins.size(), 1u);
    EXPECT_EQ(loaded.inputPort->pins.size(), 0u);
    EXPECT_EQ(stub.TakeLog().front(), QStringLiteral("CPhidgetInterfaceKit_open(&,0,4711)"));
    stub.Script("CPhidgetInterfaceKit_getNumInputs", 2);
    TPhidgets_IFK read;
    Read(read, Record(in));
    // The record comes from an interface with 3 outputs and 16 inputs, yet the sizes follow the
    // device's answers: 2 inputs as queued, and 0 outputs because nothing was queued for them.
    EXPECT_EQ(read.inputPort->pins.size(), 2u);
    EXPECT_EQ(read.outputPort->pins.size(), 0u);
}

TEST_F(PhidgetsTest, OutputsGoOutOnChangeServosEveryStepAndInputsAreReadAfterTheirWait) {
    // Never configured, so the ports keep their initial eight channels; SimStart alone does not
    // ask for counts, which is why eight calls are expected in the first step.
    TPhidgets_IFK in;
    TIOPort& out = *in.outputPort;
    LoadPhidget20();
    // Set before the start, so that the first step has one high channel among seven low ones.
    out.pins[2]->value = 5.0L;
    in.SimStart();
    stub.TakeLog();
    // The first step sends every output; afterwards only what changed.
    in.MachEsJetzt();
    EXPECT_EQ(
        CallsOf(stub.TakeLog(), "CPhidgetInterfaceKit_setOutputState"),
        QStringList(
            {"CPhidgetInterfaceKit_setOutputState(7,0,0)", "CPhidgetInterfaceKit_setOutputState(7,1,0)",
             "CPhidgetInterfaceKit_setOutputState(7,2,1)", "CPhidgetInterfaceKit_setOutputState(7,3,0)",
             "CPhidgetInterfaceKit_setOutputState(7,4,0)", "CPhidgetInterfaceKit_setOutputState(7,5,0)",
             "CPhidgetInterfaceKit_setOutputState(7,6,0)", "CPhidgetInterfaceKit_setOutputState(7,7,0)"}));
    for (int i = 0; i < 3; ++i) {
        in.MachEsJetzt();
        EXPECT_EQ(CallsOf(stub.TakeLog(), "CPhidgetInterfaceKit_setOutputState"), QStringList());
    }
    // The stand-in's inputs read its outputs: input 2 is high, the others low.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(in.inputPort->pins[size_t(i)]->value, i == 2 ? 5.0L : 0.0L) << i;
    // The threshold is strict: 5.0 was high, and exactly 2.5 counts as low. Channel 2 changes
    // state and is sent alone; the other seven stay silent.
    out.pins[2]->value = 2.5L;  // not above 2.5: low
    in.MachEsJetzt();
    EXPECT_EQ(CallsOf(stub.TakeLog(), "CPhidgetInterfaceKit_setOutputState"),
              QStringList{"CPhidgetInterfaceKit_setOutputState(7,2,0)"});
    in.SimStop();

    TPhidgets_RFID rfid;
    rfid.outputPort->pins[1]->value = 5.0L;
    // A marker value: if the step wrote to the sensor pin, the 9.0 would be gone.
    rfid.sensorPort->pins[0]->value = 9.0L;
    rfid.SimStart();
    stub.TakeLog();
    rfid.MachEsJetzt();
    const QStringList rfidStep = stub.TakeLog();
    EXPECT_EQ(CallsOf(rfidStep, "CPhidgetRFID_setOutputState").size(), 8);
    EXPECT_TRUE(rfidStep.contains(QStringLiteral("CPhidgetRFID_setOutputState(7,1,1)")));
    EXPECT_TRUE(rfidStep.contains(QStringLiteral("CPhidgetRFID_read(7)")));
    EXPECT_EQ(rfid.sensorPort->pins[0]->value, 9.0L);  // nothing fills it
    rfid.SimStop();

    TPhidgets_Servo servo;
    servo.outputPort->pins[0]->value = 90.0L;
    servo.SimStart();
    stub.TakeLog();
    // Two answers for one function are used up in order, so motor 0 reads 44.0 and motor 1 reads
    // 45.5 in the first step. The second step has none queued, hence the check on step 0 alone.
    stub.Script("CPhidgetServo_getMotorPosition", 44.0);
    stub.Script("CPhidgetServo_getMotorPosition", 45.5);
    for (int step = 0; step < 2; ++step) {
        servo.MachEsJetzt();
        const QStringList log = stub.TakeLog();
        // Eight calls in both steps although no value changed: servo positions are sent again each
        // step, unlike the digital outputs above.
        EXPECT_EQ(CallsOf(log, "CPhidgetServo_setMotorPosition").size(), 8);
        EXPECT_EQ(CallsOf(log, "CPhidgetServo_setMotorPosition").front(),
                  QStringLiteral("CPhidgetServo_setMotorPosition(7,0,90)"));
        EXPECT_EQ(CallsOf(log, "CPhidgetServo_getMotorPosition").size(), 8);
        if (step == 0) {
            EXPECT_EQ(servo.sensorPort->pins[0]->value, 44.0L);
            EXPECT_EQ(servo.sensorPort->pins[1]->value, 45.5L);
        }
    }
    servo.SimStop();
}

TEST_F(PhidgetsTest, EachReadingPortWaitsByItsKindWhileTheCircuitSteps) {
    const struct {
        const char* cls;
        const char* read;
        const char* value;
        int waitMs;
    } cases[] = {
        {"TPhidgets_TEMP", "CPhidgetTemperatureSensor_read", "CPhidgetTemperatureSensor_getTemperature", 200},
        {"TPhidgets_ACCEL", "CPhidgetAccelerometer_read", "CPhidgetAccelerometer_getAcceleration", 10},
        {"TPhidgets_Encoder", nullptr, "CPhidgetEncoder_getEncoderPosition", 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QString::fromLatin1(c.cls));
        int circuitSteps = 0;
        // The port calls OnWait while it waits, which lets the circuit go on stepping; counting
        // the calls shows that the wait does not block it.
        for (const auto& port : in->ports) port->OnWait = [&] { ++circuitSteps; };
        in->SimStart();
        stub.TakeLog();
        stub.Script(c.value, 21.5);
        const int64_t before = clock.Reads();
        in->MachEsJetzt();
        const int64_t waited = clock.Reads() - before;
        // One millisecond a reading of the stepping clock.
        EXPECT_GE(waited, c.waitMs);
        // The margin of 20 leaves room for clock readings outside the wait itself. For the
        // temperature sensor the accepted range is 200 to 219 readings.
        EXPECT_LT(waited, c.waitMs + 20);
        EXPECT_GE(circuitSteps, c.waitMs - 1);
        const QStringList log = stub.TakeLog();
        if (c.read) {
            EXPECT_EQ(CallsOf(log, c.read).size(), 1);
        }
        EXPECT_EQ(CallsOf(log, c.value).size(), 8);
        // Encoder positions are whole numbers, so the queued 21.5 arrives as 21. The class name is
        // wrapped in std::string because comparing two char pointers would compare addresses.
        EXPECT_EQ(in->ports.back()->pins[0]->value,
                  std::string(c.cls) == "TPhidgets_Encoder" ? 21.0L : 21.5L);
        in->SimStop();
    }
}

TEST_F(PhidgetsTest, TheSerialNumberRowRefusesWhatIsNoWholeNumberOrBeyondSixteenBits) {
    TPhidgets_IFK in;
    ASSERT_EQ(ConfigureSerial(in, QStringLiteral("1234")), mrOk);
    // The whole record is kept, not just the address, so that a refused entry which altered
    // anything else stored there would show up too.
    const QByteArray before = Record(in);
    for (const QString& typed :
         {QStringLiteral("70000"), QStringLiteral("-1"), QStringLiteral("12a"), QString()}) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(ConfigureSerial(in, typed), mrCancel);
        EXPECT_EQ(warnings.Take().size(), 1);
        EXPECT_EQ(in.address, 1234);
        EXPECT_EQ(Record(in), before);
    }
    // Surrounding blanks are accepted, and 65535 is the largest number that fits in 16 bits; 70000
    // above lies beyond it.
    ASSERT_EQ(ConfigureSerial(in, QStringLiteral(" 65535 ")), mrOk);
    EXPECT_EQ(in.address, 65535);
    EXPECT_TRUE(warnings.Take().isEmpty());
    // The row shows the number in decimal; the settings keep it in hexadecimal.
    dialog.host.Script = [&](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Get<TEditProp>(QStringLiteral("Seriennummer")).Text, QStringLiteral("65535"));
        return mrCancel;
    };
    std::unique_ptr<PropertyPage> page = in.createKonfigDialog();
    // The interface gets a plain pointer while the unique_ptr here keeps ownership. It is set back
    // to null below, since the page is destroyed before the interface at the end of the test.
    // getKonfigData has to run before showKonfig, because it fills the row that the script checks.
    in.konfigDialog = page.get();
    in.getKonfigData();
    EXPECT_EQ(in.showKonfig(), mrCancel);
    in.konfigDialog = nullptr;
    ClearPinEditor();
}

TEST_F(PhidgetsTest, FrenchSensorPinsAndPortNames) {
    // Set before the interfaces are made, because they take their port names and pin descriptions
    // when constructed.
    HardwareLanguage french(2);
    TPhidgets_IFK in;
    EXPECT_EQ(in.sensorPort->pins[1]->description, QStringLiteral("Sondes 1"));
    EXPECT_EQ(in.sensorPort->name, QStringLiteral("Entrées sondes"));
    TPhidgets_Servo servo;
    EXPECT_EQ(servo.outputPort->name, QStringLiteral("Moteurs"));
}

TEST_F(PhidgetsTest, WithoutTheLibraryConfigurationStartAndStopSaySo) {
    QTemporaryDir empty;
    // Covers the fixture's stub folder with an empty one for this test, so the library cannot be
    // found.
    StubFolderScope none(empty.path());
    std::unique_ptr<TBauteil> component = CreateHardwareComponent(QStringLiteral("TPhidgets_IFK"));
    auto& hardware = dynamic_cast<TBTHardware&>(*component);
    TIOInterface& in = *hardware.Interface();
    EXPECT_TRUE(in.driverMissing());
    EXPECT_EQ(Configure(
                  in, dialog, [] {}, mrOk),
              mrCancel);
    // The missing library is noticed before the dialog opens: the prepared mrOk is never used, and
    // one warning names the device.
    EXPECT_EQ(dialog.host.Showings, 0);
    EXPECT_EQ(warnings.Take(), QStringList{"Interface Kit"});
    SetEveryPin(in, 3.0L);
    in.SimStart();
    EXPECT_EQ(warnings.Take(), QStringList{"Interface Kit"});
    // The step leaves the pins at 3.0 and adds no warning of its own: the single one taken after
    // SimStop belongs to the stop.
    in.MachEsJetzt();
    for (const auto& port : in.ports)
        for (const auto& pin : port->pins) EXPECT_EQ(pin->value, 3.0L);
    in.SimStop();
    EXPECT_EQ(warnings.Take(), QStringList{"Interface Kit"});
}

TEST_F(PhidgetsTest, AStartAsksForTheChannelCountsAndTheComponentTakesThem) {
    // Made while the library was not at hand: eight channels of each kind.
    std::unique_ptr<TBauteil> component = CreateHardwareComponent(QStringLiteral("TPhidgets_IFK"));
    auto& hardware = dynamic_cast<TBTHardware&>(*component);
    auto& in = dynamic_cast<TPhidgets&>(*hardware.Interface());
    ASSERT_EQ(hardware.InputCount, 8);
    // 16 is the eight digital inputs plus the eight sensors; the eight outputs of the device are
    // the component's inputs.
    ASSERT_EQ(hardware.OutputCount, 16);
    LoadPhidget20();
    stub.Reset();
    stub.TakeLog();
    stub.Script("CPhidgetInterfaceKit_getNumOutputs", 3);
    stub.Script("CPhidgetInterfaceKit_getNumInputs", 5);
    stub.Script("CPhidgetInterfaceKit_getNumSensors", 6);
    // What the sheet does at a start: the rescan, then the component's start.
    hardware.RescanDevices();
    // Must follow the rescan, which settles the channel counts: otherwise the steps would run with
    // the eight channels made at construction.
    hardware.SimStart();
    EXPECT_EQ(Ids(in.outputPort), Numbered("DO", 3));
    EXPECT_EQ(Ids(in.inputPort), Numbered("DI", 5));
    EXPECT_EQ(Ids(in.sensorPort), Numbered("S", 6));
    EXPECT_EQ(hardware.InputCount, 3);
    EXPECT_EQ(hardware.OutputCount, 11);
    EXPECT_EQ(stub.TakeLog().mid(0, 5),
              QStringList({"CPhidgetInterfaceKit_open(&,0,0)", "CPhidgetInterfaceKit_getNumOutputs(7,&)",
                           "CPhidgetInterfaceKit_getNumInputs(7,&)", "CPhidgetInterfaceKit_getNumSensors(7,&)",
                           "CPhidgetInterfaceKit_close(7)"}));
    for (int step = 0; step < 3; ++step) {
        // The values alternate 0, 5, 0 over the three steps. The first step sends all three
        // outputs anyway and the next two change each of them, which makes the 9 calls expected
        // below.
        for (int i = 0; i < hardware.InputCount; ++i) in.setValue(i, step % 2 ? 5.0L : 0.0L);
        in.MachEsJetzt();
    }
    // No call names a channel beyond what the device reported.
    const QStringList log = stub.TakeLog();
    const struct {
        const char* entry;
        int channels;
    } reported[] = {{"CPhidgetInterfaceKit_setOutputState", 3},
                    {"CPhidgetInterfaceKit_getInputState", 5},
                    {"CPhidgetInterfaceKit_getSensorRawValue", 6}};
    for (const auto& r : reported) {
        const QStringList calls = CallsOf(log, r.entry);
        // Without this check a function that was never called would pass, as the loop below would
        // have nothing to compare.
        EXPECT_FALSE(calls.isEmpty()) << r.entry;
        for (const QString& call : calls) {
            // The second field between commas is the channel: in setOutputState(7,2,1) that is 2.
            const int channel = call.section(QLatin1Char(','), 1, 1).toInt();
            EXPECT_LT(channel, r.channels) << call.toStdString();
        }
    }
    EXPECT_EQ(CallsOf(log, "CPhidgetInterfaceKit_setOutputState").size(), 9) << "three outputs, three changes";
    hardware.SimStop();
}
