/*
 * Exchanges pin values of the circuit with LIBADX devices through a control that is addressed by
 * member numbers. At SimStart an interface acquires the control for its device name from the
 * shared manager and hands the pointer to its ports, whose MachEsJetzt then reads or writes the
 * device on the steps that due() lets through. SimStop gives up the use and takes the pointer
 * back; the manager closes a device when its user count reaches zero. Changes from the dialog or
 * the stream end with applyAddress and rebuildPinList, so that ports and pin list follow the new
 * settings.
 */
#include "hardware/drivers/Libadx.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/DispatchControl.h"
#include "hardware/framework/DriverFrame.h"
#include "platform/IniFile.h"

namespace {

namespace member {
// Member numbers handed to the control's get, put, call and method; they must match the numbering
// of the control itself.
constexpr int kOpen = 1;
constexpr int kClose = 2;
constexpr int kAnalogIn = 15;
constexpr int kAnalogOut = 16;
constexpr int kDigitalIn = 17;
constexpr int kDigitalOut = 18;
constexpr int kLineIn = 19;
constexpr int kLineOut = 20;
constexpr int kDirection = 21;
}  // namespace member

// Steps skipped between two exchanges of a port.
constexpr int32_t kSkippedSteps = 100;
// The iM-AD25a after every channel or line, the one-pin interface after every exchange; the
// circuit steps on meanwhile.
constexpr double kAd25aPauseMs = 25.0;
constexpr double kLibadxPauseMs = 5.0;

// A pin value as the integer the control takes: rounded half to even, within the integers.
int32_t RoundedInt(Extended value) {
    // NaN is caught first because clamp lets it through and converting it to an integer is
    // undefined; the clamp does the same service for values out of range. 2.5 gives 2 and 3.5
    // gives 4.
    if (std::isnan(value)) return 0;
    return int32_t(std::nearbyint(std::clamp(value, Extended(INT32_MIN), Extended(INT32_MAX))));
}

// Reads the sixteen analogue channels in one pass. With the pause after each channel a full pass
// waits 16 x 25 = 400 ms.
class TBMC_AD25A_AInPort : public TLibadxPort {
public:
    TBMC_AD25A_AInPort() {
        name = QStringLiteral("AIN");
        for (int n = 1; n <= 16; ++n) addPin(QStringLiteral("Anal. In%1").arg(n), QStringLiteral("An%1").arg(n), 0.0L, 10.0L, false);
        setInputFlag(true);
    }
    const char* ClassName() const override { return "TBMC_AD25A_AInPort"; }
    void MachEsJetzt() override {
        // due() stands last so that the countdown runs only while there is a control.
        if (!control || !due()) return;
        for (size_t k = 0; k < pins.size(); ++k) {
            // A stop during a wait ends the loop.
            if (!running) return;
            // The control counts channels from 1, the pin list from 0.
            pins[k]->setPinValue(DispatchReal(control->get(member::kAnalogIn, Args(int32_t(k + 1), rangeIndex))));
            if (!delayMs(kAd25aPauseMs)) return;
        }
    }
    // Sent with each channel read. It is also the item index of the dialog's range list, so the
    // default 1 means "+/- 10.24 V".
    int32_t rangeIndex = 1;
};

// Writes the four digital outputs, but only those whose level differs from lastState, so a steady
// circuit causes neither calls nor pauses.
class TBMC_AD25A_Digital1bis4 : public TLibadxPort {
public:
    TBMC_AD25A_Digital1bis4() {
        name = QStringLiteral("DOUT");
        for (int n = 1; n <= 4; ++n) addPin(QStringLiteral("DOUT %1").arg(n), QStringLiteral("D%1").arg(n), 0.0L, 5.0L, false);
        setInputFlag(false);
    }
    const char* ClassName() const override { return "TBMC_AD25A_Digital1bis4"; }
    // Each line whose level changed; what was written stays across runs.
    void MachEsJetzt() override {
        if (!control || !due()) return;
        for (size_t k = 0; k < pins.size(); ++k) {
            const bool high = isPinHigh(*pins[k]);
            if (high == pins[k]->lastState) continue;
            // Leaving before the write keeps the old lastState, so the change is still pending at
            // the next exchange.
            if (!running) return;
            control->put(member::kLineOut, Args(int32_t(1), int32_t(k), high));
            pins[k]->lastState = high;
            if (!delayMs(kAd25aPauseMs)) return;
        }
    }
};

// One function of the one-pin interface: its list text, the id its pin gets, and whether values
// flow from the device into the circuit.
struct LibadxFunction {
    const char* text;
    const char* pinId;
    bool toCircuit;
};
// The position is the function number. The stream stores it, the dialog's list selects it and the
// switch in TBMC_LIBADXPort::MachEsJetzt tests it, so the order must stay, and an entry added at
// the end needs its own case there or it would run the default branch.
constexpr LibadxFunction kFunctions[] = {
    {"AnalogIn [index, range]", "AIN", true},      {"AnalogOut [index, range]", "AOUT", false},
    {"DigitalIn [index]", "DIN", true},             {"DigitalOut [index]", "DOUT", false},
    {"DigitalInLine [index, line]", "DIN", true},   {"DigitalOutLine [index, line]", "DOUT", false},
    {"DigitalDirection [index]", "DIR", false},
};
constexpr int32_t kFunctionCount = int32_t(std::size(kFunctions));

}  // namespace

const QStringList& libadx::FunctionNames() {
    static const QStringList names = [] {
        QStringList n;
        for (const LibadxFunction& f : kFunctions) n << QString::fromLatin1(f.text);
        return n;
    }();
    return names;
}

// ---------------------------------------------------------------- manager

TLibadxManager& LibadxManager() {
    static TLibadxManager manager;
    return manager;
}

// A control that could not be made still leaves an entry, so further users of that name get null
// without a new attempt until the last of them releases it.
DispatchControl* TLibadxManager::Acquire(const QString& deviceName) {
    for (const auto& d : devices_)
        if (d->name == deviceName) {
            ++d->count;
            return d->control.get();
        }
    auto device = std::make_unique<Device>();
    device->name = deviceName;
    device->count = 1;
    device->control = createDispatchControl(QString::fromLatin1(libadx::kClassId));
    if (device->control) device->control->method(member::kOpen, Args(deviceName));
    devices_.push_back(std::move(device));
    return devices_.back()->control.get();
}

// With two users of one name the first release lowers the count to 1; the second reaches 0, closes
// the device and erases the entry, which frees the control. A pointer from Acquire must not be
// used after that.
void TLibadxManager::Release(const QString& deviceName) {
    const auto it = std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d->name == deviceName; });
    if (it == devices_.end()) return;
    if (--(*it)->count > 0) return;
    if ((*it)->control) (*it)->control->method(member::kClose);
    devices_.erase(it);
}

int TLibadxManager::Users(const QString& deviceName) const {
    for (const auto& d : devices_)
        if (d->name == deviceName) return d->count;
    return 0;
}

// ---------------------------------------------------------------- shared

bool TLibadxPort::due() {
    // A step that finds 0 works and sets 100; the next 100 steps count back down to 0 and return
    // false. So steps 1, 102 and 203 exchange.
    if (countdown > 0) {
        --countdown;
        return false;
    }
    countdown = kSkippedSteps;
    return true;
}

TLibadxInterface::~TLibadxInterface() {
    // Covers an interface destroyed while running. The stored name is needed because deviceName()
    // belongs to the derived class, which is already gone here.
    if (acquired_) LibadxManager().Release(*acquired_);
}

bool TLibadxInterface::driverMissing() const {
    // The question is put without the class id, so a failure to make this particular control shows
    // only as null from Acquire.
    return !dispatchControlsAvailable();
}

QString TLibadxInterface::driverMissingText() const {
    return MissingControlText(libadx::kClassId);
}

void TLibadxInterface::giveControl(DispatchControl* control) {
    control_ = control;
    // Ports of other types are passed over. Null idles the rest, since their MachEsJetzt returns
    // when it has no control.
    for (const auto& port : ports)
        if (auto* p = dynamic_cast<TLibadxPort*>(port.get())) p->control = control;
}

void TLibadxInterface::SimStart() {
    // A second start without a stop gives up the earlier use first; otherwise the count could not
    // return to zero and the device would stay open.
    if (acquired_) LibadxManager().Release(*acquired_);
    acquired_ = deviceName();
    giveControl(LibadxManager().Acquire(*acquired_));
    TIOInterface::SimStart();
}

void TLibadxInterface::SimStop() {
    TIOInterface::SimStop();
    // Released under the name it was acquired with: a name changed while running must not
    // close another interface's device.
    if (acquired_) LibadxManager().Release(*acquired_);
    acquired_.reset();
    // Without this the ports would keep a pointer to a control that the release may have freed.
    giveControl(nullptr);
}

// ---------------------------------------------------------------- iM-AD25a

TBMC_AD25A::TBMC_AD25A() {
    // Makes the manager before this constructor finishes. Static objects are destroyed in reverse
    // order, so even an interface of static lifetime can still call Release in its destructor.
    LibadxManager();
    name = QStringLiteral("BMC iM-AD25a");
    // The analogue port must come first: rangeIndex() and writeToStream cast the front port to its
    // type, and the cast throws std::bad_cast for another one.
    addPort(std::make_unique<TBMC_AD25A_AInPort>());
    addPort(std::make_unique<TBMC_AD25A_Digital1bis4>());
    applyAddress();
    rebuildPinList();
}

int32_t& TBMC_AD25A::rangeIndex() {
    return dynamic_cast<TBMC_AD25A_AInPort&>(*ports.front()).rangeIndex;
}

void TBMC_AD25A::getKonfigData() {
    TIOInterface::getKonfigData();
    if (ranges_.isEmpty()) ranges_ = {"+/-  5.12 V", "+/- 10.24 V"};
    if (!konfigDialog) return;
    konfigDialog->AddEdit(Translate(QStringLiteral("Adresse")) + QStringLiteral(" (IP)"), ipAddress, 15, 120);
    konfigDialog->AddCaption(Translate(QStringLiteral("Spannung")));
    konfigDialog->AddCombo(Translate(QStringLiteral("Bereich")), rangeIndex(), ranges_, 130);
}

void TBMC_AD25A::applyKonfig() {
    TIOInterface::applyKonfig();
    applyAddress();
    rebuildPinList();
}

// Address, then range, after the base data; readFromStream takes them in the same order.
void TBMC_AD25A::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteString(ipAddress);
    writer.WriteInteger(dynamic_cast<const TBMC_AD25A_AInPort&>(*ports.front()).rangeIndex);
}

void TBMC_AD25A::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // Checked before the range is stored in the first port, which must be the 16-pin one the
    // constructor made.
    expectPortPinCounts(reader, *this, {16, 4});
    ipAddress = reader.ReadString();
    rangeIndex() = reader.ReadInteger();
    applyAddress();
    rebuildPinList();
}

void TBMC_AD25A::saveSettings(IniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Name"), name);
    ini.WriteString(section, QStringLiteral("ADDRESS"), ipAddress);
}

void TBMC_AD25A::loadSettings(const IniFile& ini, const QString& section) {
    // Only the address is taken back; the name that saveSettings writes is not read here.
    ipAddress = ini.ReadString(section, QStringLiteral("ADDRESS"), QStringLiteral("0.0.0.0"));
}

// ---------------------------------------------------------------- one-pin interface

TBMC_LIBADXPort::TBMC_LIBADXPort() {
    name = QStringLiteral("LibadX");
    SetFunction(3);
}

// Makes a new pin even when the function stays the same, so callers must rebuild the interface's
// pin list afterwards. Numbers outside the table are clamped: -1 becomes 0 and 9 becomes 6.
void TBMC_LIBADXPort::SetFunction(int32_t function) {
    function_ = std::clamp(function, int32_t(0), kFunctionCount - 1);
    const LibadxFunction& f = kFunctions[function_];
    clearPins();
    addPin(QString(), QString::fromLatin1(f.pinId), 0.0L, 5.0L, false);
    setInputFlag(f.toCircuit);
}

void TBMC_LIBADXPort::MachEsJetzt() {
    if (!control || pins.empty() || !due()) return;
    TPin& pin = *pins.front();
    const bool state = isPinHigh(pin);
    // Starts as a present but empty value, so that an output with nothing new to send does not
    // look like a fault at the check below.
    std::optional<DispatchValue> result = DispatchValue{};
    switch (function_) {
    case 0:
        result = control->get(member::kAnalogIn, Args(index, rangeOrLine));
        if (result) pin.setPinValue(DispatchReal(result));
        break;
    case 1:
        // The value outputs call the control only when the pin differs from the value recorded at
        // the last exchange.
        if (pin.value != pin.lastValue)
            result = control->call(member::kAnalogOut, DispatchKind::PropertyPut, Args(index, rangeOrLine, float(pin.value)));
        break;
    case 2:
        result = control->get(member::kDigitalIn, Args(index));
        if (result) pin.setPinValue(Extended(DispatchInt(result)));
        break;
    case 3:
        if (pin.value != pin.lastValue)
            result = control->call(member::kDigitalOut, DispatchKind::PropertyPut, Args(index, RoundedInt(pin.value)));
        break;
    case 4:
        result = control->get(member::kLineIn, Args(index, rangeOrLine));
        if (result) pin.setPinLogic(DispatchTrue(result));
        break;
    case 5:
        if (pin.stateToSend(state))
            result = control->call(member::kLineOut, DispatchKind::PropertyPut, Args(index, rangeOrLine, state));
        break;
    // SetFunction keeps the number within 0 to 6, so only the direction function arrives here.
    default:
        if (pin.value != pin.lastValue)
            result = control->call(member::kDirection, DispatchKind::PropertyPut, Args(index, RoundedInt(pin.value)));
        break;
    }
    // A fault of the control reads as 0 V.
    if (!result) pin.setPinValue(0.0L);
    // Recorded after the fault handling: a failed write of 3 leaves 0 as the last value, and when
    // the circuit sets 3 again it is sent anew.
    pin.lastValue = pin.value;
    // Worked out afresh, because the exchange may have changed the pin since `state` was taken.
    pin.noteStateSent(isPinHigh(pin));
    delayMs(kLibadxPauseMs);
}

TBMC_LIBADX::TBMC_LIBADX() {
    LibadxManager();
    name = QStringLiteral("BMC-LIBADX V4");
    addPort(std::make_unique<TBMC_LIBADXPort>());
    applyAddress();
    rebuildPinList();
}

TBMC_LIBADXPort& TBMC_LIBADX::port() const {
    return static_cast<TBMC_LIBADXPort&>(*ports.front());
}

void TBMC_LIBADX::SimStart() {
    TLibadxInterface::SimStart();
    // The first exchange writes whatever the circuit sets.
    for (const auto& pin : port().pins) pin->forgetSent();
    applyAddress();
}

int TBMC_LIBADX::showKonfig() {
    return ShowKonfigWithDecimals(*this, {&indexText_, &rangeText_});
}

void TBMC_LIBADX::getKonfigData() {
    TIOInterface::getKonfigData();
    // The dialog edits copies, as a new function replaces the pin and must wait for applyKonfig.
    // They are filled before the dialog check, so they match the port even without a dialog.
    functionEdit_ = port().function();
    indexText_ = QString::number(port().index);
    rangeText_ = QString::number(port().rangeOrLine);
    if (!konfigDialog) return;
    konfigDialog->AddEdit(QStringLiteral("Open"), device, 255, 120);
    konfigDialog->AddCombo(QStringLiteral("Function"), functionEdit_, libadx::FunctionNames(), 200);
    konfigDialog->AddEdit(QStringLiteral("Index"), indexText_, 15, 120);
    konfigDialog->AddEdit(QStringLiteral("Range/Line"), rangeText_, 15, 120);
}

void TBMC_LIBADX::applyKonfig() {
    TIOInterface::applyKonfig();
    // Must precede rebuildPinList, since it replaces the pin.
    port().SetFunction(functionEdit_);
    // The texts were checked when the dialog closed.
    bool ok = false;
    // A text that is no whole number, such as "1.5", leaves the old index in place.
    int32_t n = indexText_.trimmed().toInt(&ok);
    if (ok) port().index = n;
    n = rangeText_.trimmed().toInt(&ok);
    if (ok) port().rangeOrLine = n;
    applyAddress();
    rebuildPinList();
}

void TBMC_LIBADX::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteString(device);
    writer.WriteInteger(port().function());
    writer.WriteInteger(port().index);
    writer.WriteInteger(port().rangeOrLine);
}

void TBMC_LIBADX::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, {1});
    device = reader.ReadString();
    const int32_t function = reader.ReadInteger();
    // Reported here because SetFunction would quietly clamp a wrong number, turning 7 into 6.
    if (function < 0 || function >= kFunctionCount) reader.Fail(QStringLiteral("TBMC_LIBADX: function %1").arg(function));
    port().SetFunction(function);
    port().index = reader.ReadInteger();
    port().rangeOrLine = reader.ReadInteger();
    applyAddress();
    rebuildPinList();
}

void TBMC_LIBADX::saveSettings(IniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Name"), name);
    // The key is the one the iM-AD25a uses, but it holds the whole device name, with no "im:" put
    // in front on use.
    ini.WriteString(section, QStringLiteral("ADDRESS"), device);
}

void TBMC_LIBADX::loadSettings(const IniFile& ini, const QString& section) {
    device = ini.ReadString(section, QStringLiteral("ADDRESS"), QString());
}
