/*
 * Drives six kinds of USB device through one table of library entry points, matched to their names
 * by position. The kind, fixed at construction, selects the ports, the calls and the pin ranges. A
 * start opens the device and copies its handle into each port; every step then lets the ports
 * write pin values to the device or read them from it, until the stop closes it. Channel counts
 * are asked for through a separate, short-lived handle. Resizing a port replaces its pins, so the
 * interface's pin list must be rebuilt afterwards.
 */
#include "hardware/drivers/Phidgets.h"

#include <algorithm>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/VendorBinding.h"
#include "hardware/framework/DriverFrame.h"

namespace {

// clang-format off
enum Entry : size_t {
    // Each value is the position of its name in the list inside Lib(): GetDeviceType is 0 and
    // IfkRead, the fourth, is 3. Add, remove or move an entry in both places together, or a call
    // reaches another function with the wrong arguments. kEntries must stay last, because it
    // serves as the count.
    GetDeviceType, GetDeviceVersion, GetSerialNumber,
    IfkRead, IfkOpen, IfkClose, IfkGetInputState, IfkGetOutputState, IfkSetOutputState, IfkGetNumOutputs,
    IfkGetNumInputs, IfkGetNumSensors, IfkGetSensorValue, IfkGetSensorRawValue, IfkGetNormalizeMin,
    IfkSetNormalizeMin, IfkGetNormalizeMax, IfkSetNormalizeMax, IfkGetChangeTrigger, IfkSetChangeTrigger,
    IfkSetOnSensorChange, IfkSetOnInputChange,
    TempOpen, TempRead, TempGetNumInputs, TempGetTemperature,
    AccelOpen, AccelRead, AccelGetNumAxis, AccelGetAcceleration,
    RfidOpen, RfidRead, RfidGetLastTag, RfidSetOutputState,
    EncoderOpen, EncoderRead, EncoderGetPosition, EncoderSetPosition,
    ServoOpen, ServoGetMotorPosition, ServoSetMotorPosition,
    kEntries
};

// The static is built at the first call and shared by all devices. Building it is separate from
// loading: LoadPhidget20 asks for the load.
VendorBinding<kEntries>& Lib() {
    // Never unloaded: it is not among the libraries freed at shut-down. Entries the library
    // lacks are not called.
    static VendorBinding<kEntries> binding(VendorLibraryNamed("phidget20.dll"), {
        "CPhidget_getDeviceType", "CPhidget_getDeviceVersion", "CPhidget_getSerialNumber",
        "CPhidgetInterfaceKit_read", "CPhidgetInterfaceKit_open", "CPhidgetInterfaceKit_close",
        "CPhidgetInterfaceKit_getInputState", "CPhidgetInterfaceKit_getOutputState",
        "CPhidgetInterfaceKit_setOutputState", "CPhidgetInterfaceKit_getNumOutputs",
        "CPhidgetInterfaceKit_getNumInputs", "CPhidgetInterfaceKit_getNumSensors",
        "CPhidgetInterfaceKit_getSensorValue", "CPhidgetInterfaceKit_getSensorRawValue",
        "CPhidgetInterfaceKit_getSensorNormalizeMinimum", "CPhidgetInterfaceKit_setSensorNormalizeMinimum",
        "CPhidgetInterfaceKit_getSensorNormalizeMaximum", "CPhidgetInterfaceKit_setSensorNormalizeMaximum",
        "CPhidgetInterfaceKit_getSensorChangeTrigger", "CPhidgetInterfaceKit_setSensorChangeTrigger",
        "CPhidgetInterfaceKit_set_OnSensorChange_Handler", "CPhidgetInterfaceKit_set_OnInputChange_Handler",
        "CPhidgetTemperatureSensor_open", "CPhidgetTemperatureSensor_read",
        "CPhidgetTemperatureSensor_getNumTemperatureInputs", "CPhidgetTemperatureSensor_getTemperature",
        "CPhidgetAccelerometer_open", "CPhidgetAccelerometer_read", "CPhidgetAccelerometer_getNumAxis",
        "CPhidgetAccelerometer_getAcceleration",
        "CPhidgetRFID_open", "CPhidgetRFID_read", "CPhidgetRFID_getLastTag", "CPhidgetRFID_setOutputState",
        "CPhidgetEncoder_open", "CPhidgetEncoder_read", "CPhidgetEncoder_getEncoderPosition",
        "CPhidgetEncoder_setEncoderPosition",
        "CPhidgetServo_open", "CPhidgetServo_getMotorPosition", "CPhidgetServo_setMotorPosition"});
    return binding;
}
// clang-format on

// Integer arguments go to the library widened to long (VendorBinding.h).
using L = long;
// A failing call, or an entry the library lacks.
constexpr int kFailed = -1;
// Far more channels than any of these devices has: a count beyond is no count.
constexpr int kMaxChannels = 64;

struct KindTexts {
    const char* Name;
    const char* Praefix;
    const char* Beschriftung;
};
// The rows follow the numbering of PhidgetKind, from IFK = 0 to Encoder = 5, because TextsOf
// indexes them without a check. Servo, for example, is 4 and yields "SRV-". A new kind needs its
// row at the same position.
constexpr KindTexts kKinds[] = {
    {"Interface Kit", "IFK-", "IFK"}, {"Accelerometer", "ACC-", "ACC"}, {"Temp. Sensor", "TMP-", "TEMP"},
    {"RFID", "RFID-", "RFID"},        {"Servo", "SRV-", "SERVO"},       {"Encoder", "ENC-", "ENC"},
};

const KindTexts& TextsOf(PhidgetKind kind) {
    return kKinds[size_t(kind)];
}

Entry OpenOf(PhidgetKind kind) {
    switch (kind) {
        case PhidgetKind::Accel:
            return AccelOpen;
        case PhidgetKind::Temp:
            return TempOpen;
        case PhidgetKind::RFID:
            return RfidOpen;
        case PhidgetKind::Servo:
            return ServoOpen;
        case PhidgetKind::Encoder:
            return EncoderOpen;
        default:
            return IfkOpen;
    }
}

// The handle is a reference because the library stores the opened device through its address. The
// serial number goes out unchanged, so the caller settles what 0 means: SimStart turns it into -1,
// while queryChannelCounts passes it as it is.
void OpenDevice(PhidgetKind kind, void*& handle, long serial) {
    Lib().Call(OpenOf(kind), kFailed, &handle, L(0), serial);
}

// One close entry serves the handles of all kinds, unlike opening, where OpenOf picks an entry for
// each kind.
void CloseDevice(void* handle) {
    Lib().Call(IfkClose, kFailed, handle);
}

// A channel count; 0 when the call fails.
int CountOf(Entry entry, void* handle) {
    LibraryInt n;
    // The library reports success as 0. An entry it lacks yields kFailed, which is -1, and so ends
    // in the same branch as a failing call.
    if (Lib().Call(entry, kFailed, handle, n.Address()) != 0) return 0;
    // Brings a strange answer into range before pins are made from it: -3 becomes 0 and 200
    // becomes 64.
    return std::clamp(n.Value(), 0, kMaxChannels);
}

}  // namespace

bool LoadPhidget20() {
    return Lib().Load();
}

// ---------------------------------------------------------------- ports

bool TPhidgets_Port::readDevice() {
    // A port without pins has nothing to fill and skips the library call, but it still waits, so
    // its step takes as long as that of a port with pins.
    if (!pins.empty()) {
        switch (kind_) {
            case PhidgetKind::IFK:
                Lib().Call(IfkRead, kFailed, handle);
                break;
            case PhidgetKind::Accel:
                Lib().Call(AccelRead, kFailed, handle);
                break;
            case PhidgetKind::Temp:
                Lib().Call(TempRead, kFailed, handle);
                break;
            case PhidgetKind::RFID:
                Lib().Call(RfidRead, kFailed, handle);
                break;
            default:
                break;
        }
    }
    // The wait limits how often a port reads: at most about 100 times a second for the
    // accelerometer, 5 times for the temperature sensor and 20 times for the rest.
    const double ms = kind_ == PhidgetKind::Accel ? 10.0 : kind_ == PhidgetKind::Temp ? 200.0 : 50.0;
    return delayMs(ms);
}

TPhidgets_DOutPort::TPhidgets_DOutPort(PhidgetKind kind) : TPhidgets_Port(kind) {
    name = kind == PhidgetKind::Servo ? tr3("Motoren", "Motors", "Moteurs")
                                      : tr3("Digitalausgänge", "Digital outputs", "Sorties digitales");
    // Eight is a starting size that lasts until queryChannelCounts learns the real one. Called
    // from a constructor, the virtual method resolves to this class's own version, which is the
    // one wanted here.
    setChannelCount(8);
}

// Drops the old pins before adding the new ones, so pointers to earlier pins are dead afterwards.
// Whoever calls this on a finished interface has to rebuild the pin list, as queryChannelCounts
// does. With n = 0 the port ends up empty.
void TPhidgets_DOutPort::setChannelCount(int n) {
    clearPins();
    const bool servo = kind_ == PhidgetKind::Servo;
    for (int i = 0; i < std::clamp(n, 0, kMaxChannels); ++i) {
        if (servo)
            addPin(QStringLiteral("Mot %1").arg(i), QStringLiteral("M%1").arg(i), -23.0L, 232.0L, false);
        else
            addPin(QStringLiteral("DOut%1").arg(i), QStringLiteral("DO%1").arg(i), 0.0L, 5.0L, false);
    }
    setInputFlag(false);
}

void TPhidgets_DOutPort::SimStart() {
    TPhidgets_Port::SimStart();
    // Every output goes out in the first step, at the level the circuit gives it.
    for (const auto& pin : pins) pin->forgetSent();
}

void TPhidgets_DOutPort::MachEsJetzt() {
    if (kind_ == PhidgetKind::Servo) {
        // The pin's index is the motor number, and its value goes out as the position without
        // scaling.
        for (size_t i = 0; i < pins.size(); ++i)
            Lib().Call(ServoSetMotorPosition, kFailed, handle, L(i), double(pins[i]->value));
        return;
    }
    const Entry set = kind_ == PhidgetKind::RFID ? RfidSetOutputState : IfkSetOutputState;
    for (size_t i = 0; i < pins.size(); ++i) {
        TPin& pin = *pins[i];
        const bool level = isPinHigh(pin);
        // Skips a level the device already has. After a start, the levels low, low, high, high in
        // four steps cause two calls: one in the first step, since nothing counts as sent yet, and
        // one in the third.
        if (!pin.stateToSend(level)) continue;
        Lib().Call(set, kFailed, handle, L(i), L(level ? 1 : 0));
        // Noting the level is what lets the next step skip it; without this line each step would
        // send every output again.
        pin.noteStateSent(level);
    }
}

TPhidgets_DInPort::TPhidgets_DInPort(PhidgetKind kind) : TPhidgets_Port(kind) {
    name = tr3("Digitaleingänge", "Digital inputs", "Entrées digitales");
    setChannelCount(8);
}

void TPhidgets_DInPort::setChannelCount(int n) {
    clearPins();
    for (int i = 0; i < std::clamp(n, 0, kMaxChannels); ++i)
        addPin(QStringLiteral("DIn%1").arg(i), QStringLiteral("DI%1").arg(i), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TPhidgets_DInPort::MachEsJetzt() {
    // The read has to come before the single inputs are asked for. When its wait is cut short, the
    // run has ended or begun anew, so the pins keep their last levels.
    if (!readDevice()) return;
    for (size_t i = 0; i < pins.size(); ++i) {
        LibraryInt state;
        Lib().Call(IfkGetInputState, kFailed, handle, L(i), state.Address());
        // The library gives the state as an integer; the limit of 0.5 makes 0 low and 1 high.
        pins[i]->setPinLogic(double(state.Value()) > 0.5);
    }
}

TPhidgets_Sensors::TPhidgets_Sensors(PhidgetKind kind) : TPhidgets_Port(kind) {
    name = kind == PhidgetKind::Servo ? QStringLiteral("Position")
                                      : tr3("Sensoreingänge", "Sensor inputs", "Entrées sondes");
    // As with the outputs, eight pins stand in until the device has been asked.
    setChannelCount(8);
}

void TPhidgets_Sensors::setChannelCount(int n) {
    clearPins();
    const bool servo = kind_ == PhidgetKind::Servo;
    const QString sensor = tr3("Sensor ", "Sensor ", "Sondes ");
    for (int i = 0; i < std::clamp(n, 0, kMaxChannels); ++i) {
        if (servo)
            addPin(QStringLiteral("Position %1").arg(i), QStringLiteral("P%1").arg(i), -23.0L, 232.0L, false);
        else
            addPin(sensor + QString::number(i), QStringLiteral("S%1").arg(i), 0.0L, 1000.0L, false);
    }
    setInputFlag(true);
}

void TPhidgets_Sensors::MachEsJetzt() {
    if (!readDevice()) return;
    // The RFID reader's sensor pin has no call that fills it.
    if (kind_ == PhidgetKind::RFID) return;
    for (size_t i = 0; i < pins.size(); ++i) {
        Extended value = 0.0L;
        // The entries differ in the type they write through the pointer: an integer for these two
        // kinds, a double for the others. A kind put in the wrong branch would have the library
        // write a value of the wrong size and format.
        if (kind_ == PhidgetKind::IFK || kind_ == PhidgetKind::Encoder) {
            LibraryInt v;
            Lib().Call(kind_ == PhidgetKind::IFK ? IfkGetSensorRawValue : EncoderGetPosition, kFailed, handle,
                       L(i), v.Address());
            value = v.Value();
        } else {
            // The start value matters when the library lacks the entry: nothing is called then,
            // and the pin shows 0.
            double v = 0.0;
            const Entry entry = kind_ == PhidgetKind::Accel  ? AccelGetAcceleration
                                : kind_ == PhidgetKind::Temp ? TempGetTemperature
                                                             : ServoGetMotorPosition;
            Lib().Call(entry, kFailed, handle, L(i), &v);
            value = v;
        }
        pins[i]->setPinValue(value);
    }
}

// ---------------------------------------------------------------- TPhidgets

TPhidgets::TPhidgets(PhidgetKind kind) : kind_(kind) {
    name = QString::fromLatin1(TextsOf(kind).Name);
    // The three port pointers only refer to ports that addPort has taken over. They stay null
    // where a kind has no such port: the accelerometer, for instance, has neither outputs nor
    // inputs. Users of outputPort and inputPort must therefore test them first.
    if (kind == PhidgetKind::IFK || kind == PhidgetKind::RFID || kind == PhidgetKind::Servo)
        outputPort = &addPort(std::make_unique<TPhidgets_DOutPort>(kind));
    if (kind == PhidgetKind::IFK) inputPort = &addPort(std::make_unique<TPhidgets_DInPort>(kind));
    sensorPort = &addPort(std::make_unique<TPhidgets_Sensors>(kind));
    rebuildPinList();
    address = 0;
    applyAddress();
}

QString TPhidgets::Praefix() const {
    return QString::fromLatin1(TextsOf(kind_).Praefix);
}

QString TPhidgets::BiboName() const {
    return QStringLiteral("Phidgets\r") + QString::fromLatin1(TextsOf(kind_).Name);
}

QString TPhidgets::Beschriftung() const {
    return QString::fromLatin1(TextsOf(kind_).Beschriftung);
}

bool TPhidgets::driverMissing() const {
    // Entries the library lacks are not called, so only a library that is not there counts.
    return Lib().Missing(std::array<size_t, 0>{});
}

QString TPhidgets::driverMissingText() const {
    return DriverMissingText(&Lib().Library());
}

void TPhidgets::DescribeActiveContent(ActiveContent& out) const {
    Lib().DescribeLoad(out);
}

// Shows the message at each call that finds no library, so call it just where the user should be
// told. rescanDevices calls LoadPhidget20 directly to stay silent.
bool TPhidgets::ensureLibrary() {
    if (LoadPhidget20()) return true;
    showDriverMissing(*this);
    return false;
}

void TPhidgets::queryChannelCounts() {
    if (!Lib().Loaded()) return;
    // A local handle, so that the question leaves alone the one the ports use while running.
    void* h = nullptr;
    OpenDevice(kind_, h, L(address));
    int outputs = CountOf(IfkGetNumOutputs, h);
    int inputs = CountOf(IfkGetNumInputs, h);
    int sensors = 0;
    // Only the IFK kind takes all its counts from the device. The others get fixed numbers that
    // replace whatever the calls above returned: an RFID reader has 4 outputs and 1 sensor pin, a
    // servo controller 4 of each.
    switch (kind_) {
        case PhidgetKind::IFK:
            sensors = CountOf(IfkGetNumSensors, h);
            break;
        case PhidgetKind::Accel:
        case PhidgetKind::Temp:
            sensors = 2;
            break;
        case PhidgetKind::RFID:
            sensors = 1;
            outputs = 4;
            break;
        case PhidgetKind::Servo:
            outputs = 4;
            sensors = 4;
            break;
        case PhidgetKind::Encoder:
            inputs = 0;
            sensors = 1;
            break;
    }
    // The counts are plain numbers by now, so the device can be closed before the pins are remade.
    // It is then free for SimStart to open.
    CloseDevice(h);
    if (outputPort) outputPort->setChannelCount(outputs);
    if (inputPort) inputPort->setChannelCount(inputs);
    if (sensorPort) sensorPort->setChannelCount(sensors);
    // The resizing above threw the old pins away; the interface's list must be made anew from the
    // current ones.
    rebuildPinList();
}

void TPhidgets::rescanDevices() {
    if (LoadPhidget20()) queryChannelCounts();
}

void TPhidgets::getKonfigData() {
    TIOInterface::getKonfigData();
    // The result is not needed here: showKonfig asks again whether the library is loaded and then
    // cancels, so the user sees the message once.
    ensureLibrary();
    if (!konfigDialog) return;
    // The dialog row edits this text rather than the address itself, so that a cancelled or wrong
    // entry leaves the address untouched.
    addressText = QString::number(address);
    konfigDialog->AddEdit(Translate(QStringLiteral("Seriennummer")), addressText, 0, 100);
}

int TPhidgets::showKonfig() {
    // The message was shown while the page was filled.
    if (!Lib().Loaded()) {
        cancelKonfig();
        return mrCancel;
    }
    const int result = TIOInterface::showKonfig();
    if (result != mrOk) return result;
    int32_t serial = 0;
    // The entry is checked once the dialog has closed with OK. Both failures discard the edit and
    // answer cancel, so the caller does not take the configuration as accepted.
    if (!ReadDecimalRow(*this, addressText, serial)) {
        cancelKonfig();
        return mrCancel;
    }
    // The serial number lives in the 16-bit address: a larger one would be cut to the number
    // of another device.
    if (serial < 0 || serial > 65535) {
        showHardwareWarning(name, tr3("Die Seriennummer %1 liegt nicht zwischen 0 und 65535.",
                                      "The serial number %1 is not between 0 and 65535.",
                                      "Le numéro de série %1 n'est pas entre 0 et 65535.")
                                      .arg(serial));
        cancelKonfig();
        return mrCancel;
    }
    return result;
}

void TPhidgets::applyKonfig() {
    // The text was checked when the dialog closed.
    bool ok = false;
    const int serial = addressText.trimmed().toInt(&ok);
    // The range test protects the narrowing to 16 bits: 70000 would become 70000 - 65536 = 4464. A
    // text that fails the test leaves the old address in place.
    if (ok && serial >= 0 && serial <= 65535) address = uint16_t(serial);
    TIOInterface::applyKonfig();
    // Has to follow the assignment of the address, because the device with the new serial number
    // is the one to be asked.
    queryChannelCounts();
    rebuildPinList();
    applyAddress();
}

void TPhidgets::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // Comes after the record has been read, since the serial number is needed. If the library is
    // not loaded, this does nothing and the pins stay as read.
    queryChannelCounts();
}

void TPhidgets::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
}

void TPhidgets::loadSettings(const IniFile& ini, const QString& section) {
    loadDeviceSetting(*this, ini, section);
    // The loaded setting may name another device with other channel counts, so the ports are sized
    // again.
    queryChannelCounts();
}

void TPhidgets::SimStart() {
    // Leaving before the base class has started keeps the interface idle, and MachEsJetzt then
    // makes no calls.
    if (!ensureLibrary()) return;
    // Address 0 stands for the first device found, which the library expects as -1; serial number
    // 1234 goes out as 1234.
    OpenDevice(kind_, handle, address == 0 ? -1L : L(address));
    // The ports call the library with their own copy of the handle, so they need it before they
    // are started. The cast holds because the constructor adds no port of another family.
    for (const auto& port : ports) static_cast<TPhidgets_Port&>(*port).handle = handle;
    TIOInterface::SimStart();
    applyAddress();
}

void TPhidgets::MachEsJetzt() {
    if (running) TIOInterface::MachEsJetzt();
}

void TPhidgets::SimStop() {
    if (!ensureLibrary()) return;
    // The ports are stopped while the handle is still open; closing first would leave them with a
    // closed device.
    TIOInterface::SimStop();
    CloseDevice(handle);
}
