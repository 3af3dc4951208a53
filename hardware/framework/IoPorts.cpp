#include "hardware/framework/IoPorts.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "core/services/Conversions.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/StepFiber.h"
#include "platform/Clock.h"
#include "platform/CloseBySignal.h"
#include "platform/IniFile.h"
#include "platform/PortAccess.h"
#include "platform/Rounding.h"
#include "platform/VendorLibraries.h"

namespace {

void ProcessEventsOfTheApplication() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// Each pin record takes at least its tagged items; a count beyond what the bytes left can hold
// is damage.
constexpr qint64 kMinPinBytes = 10;

std::optional<QByteArray>& Snapshot() {
    static std::optional<QByteArray> snapshot;
    return snapshot;
}

DriverMissingPresenter& Presenter() {
    static DriverMissingPresenter presenter;
    return presenter;
}

DriverMissingPresenter& InformationPresenter() {
    static DriverMissingPresenter presenter;
    return presenter;
}

// "text^version". Every "^" of the text becomes a blank: the reader splits at the first one,
// and a second one would make the version unreadable and the whole file with it.
QString WithVersion(QString text, int32_t version) {
    text.replace(QLatin1Char('^'), QLatin1Char(' '));
    return text + QLatin1Char('^') + QString::number(version);
}

// Splits a stored "text^version"; without "^" the whole string is the text and the version 0.
// A version that is no decimal number is damage.
QString SplitVersion(const ValueReader& reader, const QString& stored, int32_t& version) {
    const qsizetype caret = stored.indexOf(QLatin1Char('^'));
    if (caret < 0) {
        version = 0;
        return stored;
    }
    bool ok = false;
    version = stored.mid(caret + 1).toInt(&ok, 10);
    if (!ok) reader.Fail(QStringLiteral("record version \"%1\" is not a number").arg(stored.mid(caret + 1)));
    return stored.left(caret);
}

int32_t ReadBounded(ValueReader& reader, int32_t min, int32_t max, const char* what) {
    return reader.ReadCount(min, max, what);
}

}  // namespace

void (*ProcessHardwareEvents)() = ProcessEventsOfTheApplication;

// ---------------------------------------------------------------- TPin

void TPin::Assign(const TPin& other) {
    description = other.description;
    id = other.id;
    minValue = other.minValue;
    maxValue = other.maxValue;
    rangeEditable = other.rangeEditable;
    rawMin = other.rawMin;
    rawMax = other.rawMax;
    factor = other.factor;
    offset = other.offset;
    direction = other.direction;
    userBytes = other.userBytes;
    userInts = other.userInts;
}

void TPin::setPinValue(Extended x) {
    timeStamp = CurrentClock().PerfCounter();
    value = x;
}

void TPin::forgetSent() {
    lastValue = std::numeric_limits<Extended>::quiet_NaN();
    stateSent = false;
}

Extended TPin::step() const {
    return (maxValue - minValue) / (Extended(rawMax) - Extended(rawMin));
}

bool isPinHigh(const TPin& pin) {
    return pin.value > 2.5L;
}

uint16_t valueToRaw(const TPin& pin) {
    const Extended s = pin.step();
    // The pin editor accepts a minimum equal to the maximum: without steps there is no raw
    // value to compute, and a division by zero must not reach the integer conversion.
    if (s == 0.0L || std::isnan(s) || std::isnan(pin.value)) return pin.rawMin;
    // Multiplied before divided: a value half-way between two raw steps (0 V of a bipolar
    // range) stays exactly half-way and rounds to even.
    const Extended r = (pin.value - pin.minValue) * (Extended(pin.rawMax) - Extended(pin.rawMin)) /
                           (pin.maxValue - pin.minValue) +
                       Extended(pin.rawMin);
    if (std::isnan(r)) return pin.rawMin;
    if (r > Extended(pin.rawMax)) return pin.rawMax;
    if (r < Extended(pin.rawMin)) return pin.rawMin;
    return static_cast<uint16_t>(RoundHalfEven(r));
}

void rawToValue(TPin& pin, uint16_t raw) {
    pin.setPinValue(pin.step() * (Extended(raw) - Extended(pin.rawMin)) + pin.minValue);
}

void writePin(ValueWriter& writer, const TPin& pin) {
    writer.WriteString(WithVersion(pin.description, pin.recordVersion));
    writer.WriteString(pin.id);
    writer.WriteInteger(pin.portIndex);
    writer.WriteInteger(pin.pinIndex);
    writer.WriteFloat(pin.minValue);
    writer.WriteFloat(pin.maxValue);
    writer.WriteBoolean(pin.rangeEditable);
    writer.WriteFloat(pin.value);
    writer.WriteInteger(pin.rawMin);
    writer.WriteInteger(pin.rawMax);
    writer.WriteFloat(pin.factor);
    writer.WriteFloat(pin.offset);
    writer.WriteInteger(pin.direction);
    for (uint8_t b : pin.userBytes) writer.WriteInteger(b);
    for (int32_t i : pin.userInts) writer.WriteInteger(i);
}

void readPin(ValueReader& reader, TPin& pin, bool keep) {
    int32_t version = 0;
    const QString description = SplitVersion(reader, reader.ReadString(), version);
    const QString id = reader.ReadString();
    if (!keep) {
        pin.description = description;
        pin.id = id;
    }
    pin.recordVersion = version;
    pin.portIndex = reader.ReadInteger();
    pin.pinIndex = reader.ReadInteger();
    pin.minValue = reader.ReadFloat();
    pin.maxValue = reader.ReadFloat();
    pin.rangeEditable = reader.ReadBoolean();
    pin.setPinValue(reader.ReadFloat());
    pin.rawMin = static_cast<uint16_t>(ReadBounded(reader, 0, 65535, "raw minimum"));
    pin.rawMax = static_cast<uint16_t>(ReadBounded(reader, 0, 65535, "raw maximum"));
    if (version < 1) {
        pin.factor = 1.0L;
        pin.offset = 0.0L;
        pin.direction = 0;
        pin.userBytes.fill(0);
        pin.userInts.fill(0);
        return;
    }
    pin.factor = reader.ReadFloat();
    pin.offset = reader.ReadFloat();
    pin.direction = static_cast<uint8_t>(ReadBounded(reader, 0, 255, "pin direction"));
    for (uint8_t& b : pin.userBytes) b = static_cast<uint8_t>(ReadBounded(reader, 0, 255, "pin setting"));
    for (int32_t& i : pin.userInts) i = reader.ReadInteger();
}

// ---------------------------------------------------------------- TIOPort

TIOPort::TIOPort() = default;

TIOPort::~TIOPort() {
    // A step still running further down the stack (a window it opened took the port away)
    // keeps its stack until the process ends. One set aside in a wait has been ended by the
    // port's owner while all of the port was whole; a port destroyed on its own ends it here.
    if (stepFiber_ && stepFiber_->Running()) (void)stepFiber_.release();
    EndWaitingStep();
    TIOPort::clearPins();
}

int32_t TIOPort::getPinCount() const {
    return static_cast<int32_t>(pins.size());
}

void TIOPort::setValue(int n, Extended x) {
    if (n >= 0 && size_t(n) < pins.size()) pins[size_t(n)]->setPinValue(x);
}

void TIOPort::setText(int n, const QString& s) {
    if (n >= 0 && size_t(n) < pins.size()) pins[size_t(n)]->text = s;
}

Extended TIOPort::getValue(int n) const {
    return n >= 0 && size_t(n) < pins.size() ? pins[size_t(n)]->value : 0.0L;
}

Extended TIOPort::getOutputValue(int n) const {
    return n >= 0 && size_t(n) < pins.size() ? pins[size_t(n)]->value : 0.0L;
}

QString TIOPort::getOutputText(int n) const {
    return n >= 0 && size_t(n) < pins.size() ? pins[size_t(n)]->text : QString();
}

int64_t TIOPort::getOutputTimeStamp(int n) const {
    return n >= 0 && size_t(n) < pins.size() ? pins[size_t(n)]->timeStamp : 0;
}

void TIOPort::resetPins() {
    for (int i = 0; i < getPinCount(); ++i) setValue(i, 0.0L);
}

void TIOPort::applyKonfig() {
    buildInfoLines();
}

void TIOPort::writeToStream(ValueWriter& writer) const {
    writer.WriteString(WithVersion(name, versionWritten));
    writer.WriteInteger(address);
    writer.WriteBoolean(isInputPort);
    writer.WriteInteger(static_cast<int32_t>(pins.size()));
    for (const auto& pin : pins) writePin(writer, *pin);
}

bool TIOPort::TakesStoredName() const {
    // These interfaces name themselves after the device the user chose, so the stored name
    // is theirs; every other port keeps the name of the language in use.
    static const char* const kClasses[] = {"TDMMInterface",        "THygrotecInterface",    "THID_DMM",
                                           "TSartoriusInterface",  "TMIDIInterface",        "TMIDIReceiveInterface",
                                           "TMIDIThruInterface"};
    const QLatin1String cls(ClassName());
    for (const char* c : kClasses)
        if (cls == QLatin1String(c)) return true;
    return false;
}

void TIOPort::readFromStream(ValueReader& reader) {
    const QString stored = SplitVersion(reader, reader.ReadString(), versionRead);
    if (TakesStoredName()) name = stored;
    address = static_cast<uint16_t>(ReadBounded(reader, 0, 65535, "port address"));
    setInputFlag(reader.ReadBoolean());
    const int32_t n = reader.ReadCount(
        0, static_cast<int32_t>(std::min<qint64>(reader.BytesLeft() / kMinPinBytes, INT32_MAX)), "pin count");
    if (size_t(n) == pins.size() && PaletteLoading) {
        // A library part read into the palette keeps the texts of the language in use.
        for (auto& pin : pins) readPin(reader, *pin, true);
    } else {
        clearPins();
        pins.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            pins.push_back(std::make_unique<TPin>());
            readPin(reader, *pins.back(), false);
        }
    }
    if (versionRead < 1)
        for (auto& pin : pins) pin->direction = isInputPort ? 0 : 1;
}

void TIOPort::clearPins() {
    pins.clear();
}

void TIOPort::SimStart() {
    running = true;
    CountStartOrStop();
    PrepareStepStack();
}

void TIOPort::PrepareStepStack() {
    // Made before the run, so that the steps allocate nothing.
    if (!stepFiber_) stepFiber_ = std::make_unique<StepFiber>();
}

void TIOPort::SimStop() {
    running = false;
    CountStartOrStop();
    EndWaitingStep();
}

void TIOPort::EndWaitingStep() {
    if (stepFiber_) stepFiber_->End();
}

void TIOPort::ResumeIfDue() {
    if (stepFiber_ && stepFiber_->Suspended() && stepFiber_->Due()) stepFiber_->Resume();
}

void TIOPort::StepOnOwnStack(bool whenBusy) {
    PrepareStepStack();
    StepFiber& fiber = *stepFiber_;
    if (fiber.Suspended()) {
        if (fiber.Due()) fiber.Resume();
        return;
    }
    if (!fiber.Idle() || (busy && !whenBusy) || DeviceStalled()) return;
    fiber.Start(*this);
}

QString Hex4(uint16_t address) {
    return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

void TIOPort::buildInfoLines() {
    infoLines.clear();
    infoLines.append(address > 254 ? name + QStringLiteral(": ") + Hex4(address) : name + QStringLiteral(": keine"));
}

TPin& TIOPort::addPin(const QString& description, const QString& id, Extended minValue, Extended maxValue,
                      bool rangeEditable) {
    auto pin = std::make_unique<TPin>();
    pin->description = description;
    pin->id = id;
    pin->minValue = minValue;
    pin->maxValue = maxValue;
    pin->rangeEditable = rangeEditable;
    pin->setPinValue(0.0L);
    pins.push_back(std::move(pin));
    return *pins.back();
}

void TIOPort::setInputFlag(bool flag) {
    isInputPort = flag;
    for (auto& pin : pins) pin->direction = flag ? 0 : 1;
}

struct TIOPort::Wait {
    const TIOPort& port;
    std::weak_ptr<char> alive;
    bool closingBefore;
    uint32_t serial;
    bool inRun;
    // The counter's frequency is fixed and never zero, so the wait always runs on the counter.
    double frequency;
    int64_t start;
    double limit;

    // The clock in use is read at each look: a wait set aside may outlive a clock a test installed.
    bool Elapsed() const { return double(CurrentClock().PerfCounter() - start) / frequency * 1000.0 >= limit; }
    // The run the wait belongs to is over.
    bool Cut() const {
        return !port.running || port.runSerial_ != serial || (inRun && !SimRunning) ||
               (CloseSignalPending() && !closingBefore);
    }
};

bool TIOPort::WaitOver(const void* wait) {
    const Wait& w = *static_cast<const Wait*>(wait);
    return w.alive.expired() || w.Elapsed() || w.Cut();
}

bool TIOPort::delayMs(double ms) {
    // The steps and window events run meanwhile may stop the simulation, start it again,
    // close the program or reconfigure the interface (freeing this port): each ends the wait,
    // and a port that went away is not touched again. A close by signal asked for during the
    // wait ends it too (from the signal on, before the window has read it), also outside a run:
    // the close does not wait for the device. A wait the close itself runs (a device's frames
    // written at the stop) keeps its timing.
    const Clock& clock = CurrentClock();
    const double frequency = double(clock.PerfFrequency());
    const Wait wait{*this, alive_, CloseSignalPending(), runSerial_, SimRunning, frequency, clock.PerfCounter(), std::fabs(ms)};
    // A step on its own stack is set aside instead: the circuit steps on without it. Only the
    // step the wait belongs to: a wait that runs on another step's stack (a handler that step's
    // events ran) must not leave that step half done, and waits as one outside any step.
    StepFiber* fiber = ms > 0 ? StepFiber::CurrentStep() : nullptr;
    if (fiber && !WaitsWithin(*fiber->Target())) fiber = nullptr;
    if (fiber && fiber->Ending()) return false;
    const bool wasBusy = busy;
    // A copy: the port's own may go with the port while it runs.
    const std::function<void()> onWait = fiber ? nullptr : OnWait;
    busy = true;
    bool elapsedAll = true;
    for (;;) {
        if (wait.Elapsed()) break;
        if (wait.Cut()) {
            elapsedAll = false;
            break;
        }
        if (fiber) {
            const bool resumed = fiber->Suspend(&WaitOver, &wait);
            if (wait.alive.expired()) return false;
            if (!resumed) {
                busy = wasBusy;
                return false;
            }
        } else if (ms > 0) {
            if (onWait) onWait();
            if (wait.alive.expired()) return false;
            if (ProcessHardwareEvents) ProcessHardwareEvents();
            if (wait.alive.expired()) return false;
        }
    }
    busy = wasBusy;
    return elapsedAll;
}

bool TIOPort::WaitsWithin(const TIOPort& step) const {
    return &step == this || step.HasPort(*this) || HasPort(step);
}

void TIOPort::pinsFromWord16(uint16_t word) {
    const int64_t now = CurrentClock().PerfCounter();
    for (size_t i = 0; i < pins.size() && i < 16; ++i) {
        pins[i]->value = (word >> i) & 1u ? 5.0L : 0.0L;
        pins[i]->timeStamp = now;
    }
}

void TIOPort::pinsFromWord32(uint32_t word) {
    const int64_t now = CurrentClock().PerfCounter();
    for (size_t i = 0; i < pins.size() && i < 32; ++i) {
        pins[i]->value = (word >> i) & 1u ? 5.0L : 0.0L;
        pins[i]->timeStamp = now;
    }
}

uint16_t TIOPort::pinsToWord16() const {
    uint16_t word = 0;
    for (size_t i = 0; i < pins.size() && i < 16; ++i)
        if (isPinHigh(*pins[i])) word |= uint16_t(1u << i);
    return word;
}

uint32_t TIOPort::pinsToWord32() const {
    uint32_t word = 0;
    for (size_t i = 0; i < pins.size() && i < 32; ++i)
        if (isPinHigh(*pins[i])) word |= 1u << i;
    return word;
}

// ---------------------------------------------------------------- default ports

namespace {
void AddBits(TIOPort& port, const char* idPrefix) {
    for (int bit = 0; bit < 8; ++bit)
        port.addPin(QStringLiteral("Bit %1").arg(bit), QString::fromLatin1(idPrefix) + QString::number(bit), 0.0L,
                    5.0L, false);
}
}  // namespace

TDOutPort::TDOutPort() {
    name = tr3("Digitalausgänge", "Digital outputs", "Sorties digitales");
    AddBits(*this, "DO");
    setInputFlag(false);
}

TDInPort::TDInPort() {
    name = tr3("Digitaleingänge", "Digital inputs", "Entrées digitales");
    AddBits(*this, "DI");
    setInputFlag(true);
}

TAOutPort::TAOutPort() {
    name = tr3("Analogausgänge", "Analogue outputs", "Sorties analogiques");
}

TAInPort::TAInPort() {
    name = tr3("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    isInputPort = true;
}

// ---------------------------------------------------------------- TIOInterface

TIOInterface::TIOInterface() = default;

TIOInterface::~TIOInterface() {
    // Its owner has ended the steps while all of the interface was whole; what is left ends
    // while the ports are still there.
    EndSteps();
    if (running) NT40().InterfaceStopped();
    TIOInterface::clearPorts();
}

int32_t TIOInterface::getPinCount() const {
    int32_t n = 0;
    for (const auto& port : ports) n += port->getPinCount();
    return n;
}

void TIOInterface::MachEsJetzt() {
    // A port waiting inside its own step is not entered again, nor one whose device takes no
    // bytes. Within a circuit's step (which runs the interface on a stack of its own) each port
    // steps on its own stack too, so that one port's wait sets aside only that port. The list
    // is read afresh after each port: a configuration made while a port waited may have
    // changed it.
    const bool ownStacks = StepFiber::CurrentStep() != nullptr;
    for (size_t i = 0; i < ports.size(); ++i) {
        TIOPort& port = *ports[i];
        if (ownStacks)
            port.StepOnOwnStack(false);
        else if (!port.busy && !port.DeviceStalled())
            port.MachEsJetzt();
    }
}

bool TIOInterface::HasPort(const TIOPort& port) const {
    for (const auto& p : ports)
        if (p.get() == &port) return true;
    return false;
}

void TIOInterface::EndSteps() {
    // By index, the list read afresh: a step that ends may still change it.
    for (size_t i = 0; i < ports.size(); ++i) ports[i]->EndWaitingStep();
    EndWaitingStep();
}

void TIOInterface::CircuitStep() {
    // By index, the list read afresh: a step that goes on may reconfigure the interface.
    for (size_t i = 0; i < ports.size(); ++i) ports[i]->ResumeIfDue();
    StepOnOwnStack(true);
}

int64_t TIOInterface::OutputIndex(int k) const {
    // A negative output would name an input pin.
    return k < 0 ? -1 : int64_t(componentInputCount) + k;
}

const TPin* TIOInterface::flatPin(int64_t index) const {
    return index >= 0 && size_t(index) < pins.size() ? pins[size_t(index)].get() : nullptr;
}

TIOPort* TIOInterface::routeOf(int64_t index, int& pin) const {
    if (index < 0 || size_t(index) >= routes_.size()) return nullptr;
    const Route r = routes_[size_t(index)];
    if (r.port < 0 || size_t(r.port) >= ports.size()) return nullptr;
    TIOPort* port = ports[size_t(r.port)].get();
    if (r.pin < 0 || size_t(r.pin) >= port->pins.size()) return nullptr;
    pin = r.pin;
    return port;
}

void TIOInterface::setValue(int n, Extended x) {
    int pin = 0;
    if (TIOPort* port = routeOf(n, pin)) port->setValue(pin, x);
}

void TIOInterface::setText(int n, const QString& s) {
    int pin = 0;
    if (TIOPort* port = routeOf(n, pin)) port->setText(pin, s);
}

Extended TIOInterface::getValue(int n) const {
    int pin = 0;
    const TIOPort* port = routeOf(n, pin);
    return port ? port->getValue(pin) : 0.0L;
}

Extended TIOInterface::getOutputValue(int k) const {
    int pin = 0;
    const TIOPort* port = routeOf(OutputIndex(k), pin);
    return port ? port->getOutputValue(pin) : 0.0L;
}

QString TIOInterface::getOutputText(int k) const {
    int pin = 0;
    const TIOPort* port = routeOf(OutputIndex(k), pin);
    return port ? port->getOutputText(pin) : QString();
}

int64_t TIOInterface::getOutputTimeStamp(int k) const {
    int pin = 0;
    const TIOPort* port = routeOf(OutputIndex(k), pin);
    return port ? port->getOutputTimeStamp(pin) : 0;
}

void TIOInterface::clearPins() {
    TIOPort::clearPins();
    routes_.clear();
}

void TIOInterface::resetPins() {
    for (const auto& port : ports) port->resetPins();
}

void TIOInterface::applyKonfig() {
    Snapshot().reset();
}

void TIOInterface::getKonfigData() {
    // The whole record, the driver's own fields included, so that a cancel can restore it.
    ValueWriter writer(StreamKind::Memory, kFormatVersion);
    writeToStream(writer);
    Snapshot() = writer.Data();
    addressValue = address;
    addressText = Hex4(address);
    SetPinEditorPorts(*this);
    // A page that opens although the driver is missing says why, before the driver's rows.
    if (konfigDialog && driverMissing()) AddDriverMissingCaption(*konfigDialog, *this);
}

void TIOInterface::writeToStream(ValueWriter& writer) const {
    TIOPort::writeToStream(writer);
    for (const auto& port : ports) port->writeToStream(writer);
}

void TIOInterface::readFromStream(ValueReader& reader) {
    TIOPort::readFromStream(reader);
    for (const auto& port : ports) port->readFromStream(reader);
    rebuildPinList();
}

void TIOInterface::SimStart() {
    if (!running) NT40().InterfaceStarted();
    NT40().OpenDevice();
    requestPortAccess();
    NT40().ActivateIOPM();
    running = true;
    CountStartOrStop();
    PrepareStepStack();
    for (const auto& port : ports) port->SimStart();
}

void TIOInterface::SimStop() {
    const bool wasRunning = running;
    NT40().CloseDevice();
    running = false;
    CountStartOrStop();
    for (const auto& port : ports) port->SimStop();
    EndWaitingStep();
    if (wasRunning) NT40().InterfaceStopped();
}

void TIOInterface::buildInfoLines() {
    infoLines.clear();
    for (const auto& port : ports) {
        port->buildInfoLines();
        infoLines.append(port->infoLines);
    }
}

void TIOInterface::clockEdge() {
    for (const auto& port : ports) port->clockEdge();
}

QString TIOInterface::getOutputPinName(int k) const {
    const TPin* p = flatPin(OutputIndex(k));
    return p ? p->description : QString::fromLatin1(kNoSuchPin);
}

QString TIOInterface::getInputPinName(int i) const {
    const TPin* p = flatPin(i);
    return p ? p->description : QString::fromLatin1(kNoSuchPin);
}

QString TIOInterface::getOutputPinId(int k) const {
    const TPin* p = flatPin(OutputIndex(k));
    return p ? p->id : QString::fromLatin1(kNoSuchPin);
}

QString TIOInterface::getInputPinId(int i) const {
    const TPin* p = flatPin(i);
    return p ? p->id : QString::fromLatin1(kNoSuchPin);
}

void TIOInterface::rebuildPinList() {
    clearPins();
    componentInputCount = 0;
    for (uint8_t direction : {uint8_t(1), uint8_t(0)}) {
        for (size_t pi = 0; pi < ports.size(); ++pi) {
            const auto& portPins = ports[pi]->pins;
            for (size_t k = 0; k < portPins.size(); ++k) {
                if (portPins[k]->direction != direction) continue;
                auto copy = std::make_unique<TPin>();
                copy->Assign(*portPins[k]);
                copy->portIndex = int32_t(pi);
                copy->pinIndex = int32_t(k);
                pins.push_back(std::move(copy));
                routes_.push_back({int32_t(pi), int32_t(k)});
                if (direction == 1) ++componentInputCount;
            }
        }
    }
}

int TIOInterface::showKonfig() {
    const int result = konfigDialog ? SharedPropertyDialog().ShowModal(*konfigDialog) : mrCancel;
    if (result != mrOk) cancelKonfig();
    return result;
}

std::unique_ptr<PropertyPage> TIOInterface::createKonfigDialog() {
    auto page = std::make_unique<PropertyPage>();
    page->Caption = name;
    page->HelpContext = 0;
    page->PinButton = true;
    return page;
}

void TIOInterface::cancelKonfig() {
    if (std::optional<QByteArray>& snapshot = Snapshot()) {
        const QByteArray data = std::move(*snapshot);
        snapshot.reset();
        ValueReader reader(data, StreamKind::Memory, kFormatVersion);
        readFromStream(reader);
    }
    rebuildPinList();
}

void TIOInterface::applyAddress() {
    for (const auto& port : ports) port->address = address;
}

void TIOInterface::clearPorts() {
    // A step set aside in a wait may still use the ports: it ends before they go.
    EndSteps();
    clearPins();
    while (!ports.empty()) ports.pop_back();
}

void TIOInterface::saveSettings(IniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Name"), name);
    ini.WriteString(section, QStringLiteral("Basisadresse"), Hex4(address));
}

void TIOInterface::loadSettings(const IniFile& ini, const QString& section) {
    address = hexToWord(ini.ReadString(section, QStringLiteral("Basisadresse"), QStringLiteral("0000")));
    applyAddress();
}

int32_t TIOInterface::componentOutputCount() {
    rebuildPinList();
    return getPinCount() - componentInputCount;
}

bool HasKonfigSnapshot() {
    return Snapshot().has_value();
}

// ---------------------------------------------------------------- driver missing

QString DriverMissingLead() {
    return tr3(
        "Für dieses Gerät ist der Treiber des Herstellers erforderlich.\r"
        "Installieren Sie die Software des Geräteherstellers",
        "This device needs a device driver.\rInstall the software delivered from the device manufacturer.",
        "Installez le logiciel depuis le CD livré avec le module.");
}

QString LibraryMissingReason(const VendorLibrary& library) {
    if (library.Loaded())
        return tr3("Der Bibliothek %1 fehlen Funktionen, die das Gerät braucht.",
                   "The library %1 lacks functions this device needs.",
                   "Il manque à la bibliothèque %1 des fonctions dont le module a besoin.")
            .arg(library.Location());
    if (const QString file = library.UnloadableFile(); !file.isEmpty())
        return tr3("Die Bibliothek %1 wurde gefunden, lässt sich aber nicht laden: %2",
                   "The library %1 was found but cannot be loaded: %2",
                   "La bibliothèque %1 a été trouvée mais ne peut pas être chargée : %2")
            .arg(file, library.LoadFailure());
    const QString file = library.FileNames().join(tr3(" oder ", " or ", " ou "));
    // Where a relative element of the search path holds it, nothing is loaded at all.
    if (library.Location().isEmpty() && !VendorLibrary::FirstFolder().isEmpty())
        return tr3("Die Bibliothek %1 liegt nur in einem relativen Ordner von LD_LIBRARY_PATH; von dort "
                   "wird keine Bibliothek geladen.",
                   "The library %1 lies only in a relative folder of LD_LIBRARY_PATH; no library is loaded "
                   "from there.",
                   "La bibliothèque %1 ne se trouve que dans un dossier relatif de LD_LIBRARY_PATH ; aucune "
                   "bibliothèque n´est chargée depuis là.")
            .arg(file);
    return tr3("Die Bibliothek %1 wurde weder im Programmordner %2 noch über die Bibliothekssuche des "
               "Systems (LD_LIBRARY_PATH, /etc/ld.so.conf, /lib, /usr/lib) gefunden.",
               "The library %1 was found neither in the program folder %2 nor by the system's library search "
               "(LD_LIBRARY_PATH, /etc/ld.so.conf, /lib, /usr/lib).",
               "La bibliothèque %1 n´a été trouvée ni dans le dossier du programme %2 ni par la recherche de "
               "bibliothèques du système (LD_LIBRARY_PATH, /etc/ld.so.conf, /lib, /usr/lib).")
        .arg(file, VendorLibrary::FirstFolder());
}

QString DriverMissingText(const VendorLibrary* library) {
    const QString lead = DriverMissingLead();
    return library ? lead + QLatin1Char('\r') + LibraryMissingReason(*library) : lead;
}

QString WindowsOnlyDriverText(const QString& driver) {
    // The lead's first sentence; its request to install the maker's software cannot be met here.
    return tr3("Für dieses Gerät ist der Treiber des Herstellers erforderlich.\r"
               "Der Treiber des Herstellers ist %1 und existiert nur unter Windows; für Linux gibt es "
               "keinen, der sich installieren ließe. Die Schnittstelle bleibt untätig.",
               "This device needs a device driver.\r"
               "The maker's driver is %1 and exists only on Windows; there is none for Linux that could be "
               "installed. The interface stays idle.",
               "Ce module nécessite le pilote du fabricant.\r"
               "Le pilote du fabricant est %1 et n´existe que sous Windows ; il n´y en a aucun pour Linux "
               "qui puisse être installé. L´interface reste inactive.")
        .arg(driver);
}

QString LibraryWithoutLinuxText(const VendorLibrary& library) {
    // A file that stands where the library is looked for (refused by the loader, or lacking
    // what the device calls) is told as it is.
    if (library.Loaded() || !library.UnloadableFile().isEmpty()) return DriverMissingText(&library);
    return WindowsOnlyDriverText(tr3("die Bibliothek %1", "the library %1", "la bibliothèque %1")
                                     .arg(QString::fromLatin1(library.Name())));
}

QString TIOInterface::driverMissingText() const {
    return DriverMissingText();
}

void showDriverMissing(const TIOInterface& in, const QString& caption) {
    showHardwareWarning(caption, in.driverMissingText());
}

void showDriverMissing(const TIOInterface& in) {
    showDriverMissing(in, in.name);
}

void showHardwareWarning(const QString& caption, const QString& text) {
    // A close by signal has nobody to answer a box.
    if (MessageToErrorOutput(caption, text)) return;
    if (Presenter()) {
        Presenter()(caption, text);
    } else {
        QTextStream(stderr) << caption << ": " << QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')) << '\n';
    }
}

void showHardwareInformation(const QString& caption, const QString& text) {
    if (MessageToErrorOutput(caption, text)) return;
    if (InformationPresenter()) {
        InformationPresenter()(caption, text);
    } else {
        QTextStream(stderr) << caption << ": " << QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')) << '\n';
    }
}

void SetHardwareInformationPresenter(DriverMissingPresenter presenter) {
    InformationPresenter() = std::move(presenter);
}

void AddDriverMissingCaption(PropertyPage& page, const TIOInterface& in) {
    page.AddCaption(in.driverMissingText());
}

void SetDriverMissingPresenter(DriverMissingPresenter presenter) {
    Presenter() = std::move(presenter);
}

// ---------------------------------------------------------------- refused port access

QString PortAccessRefusedText(const std::vector<RefusedGrant>& refusals) {
    QString text = tr3("Kein Zugriff auf I/O-Ports:", "No access to I/O ports:", "Pas d'accès aux ports E/S :");
    for (const RefusedGrant& r : refusals) {
        const QString first = Hex4(r.range.first);
        const QString last = Hex4(r.range.last);
        QString line = r.range.first == r.range.last
                           ? tr3("Port %1h: ", "Port %1h: ", "Port %1h : ").arg(first)
                           : tr3("Ports %1h bis %2h: ", "Ports %1h to %2h: ", "Ports %1h à %2h : ").arg(first, last);
        const QString& device = r.result.device;
        switch (r.result.refusal) {
            case PortRefusal::SystemPorts:
                line += tr3("Ports unter 0100h gehören dem Rechner selbst.",
                            "ports below 0100h belong to the computer itself.",
                            "les ports en dessous de 0100h appartiennent à l'ordinateur.");
                break;
            case PortRefusal::NotAllowed:
                line += tr3("keine Parallelschnittstelle, und Settings/PORTS.INI erlaubt den Bereich nicht.",
                            "no parallel port, and Settings/PORTS.INI does not allow the range.",
                            "aucun port parallèle, et Settings/PORTS.INI n'autorise pas la plage.");
                break;
            case PortRefusal::NoParportDevice:
                line += tr3("%1 fehlt (Kernel-Modul ppdev).", "%1 does not exist (kernel module ppdev).",
                            "%1 n'existe pas (module du noyau ppdev).")
                            .arg(device);
                break;
            case PortRefusal::NoParportRights:
                line += tr3("keine Rechte für %1 (den Benutzer in die Gruppe lp aufnehmen).",
                            "no rights on %1 (add the user to the group lp).",
                            "pas de droits sur %1 (ajoutez l'utilisateur au groupe lp).")
                            .arg(device);
                break;
            case PortRefusal::ParportBusy:
                line += tr3("%1 wird von einem anderen Programm benutzt.", "%1 is in use by another program.",
                            "%1 est utilisé par un autre programme.")
                            .arg(device);
                break;
            case PortRefusal::NoPermission:
                line += tr3("das System erlaubt diesem Programm keinen Portzugriff (siehe README).",
                            "the system does not allow this program port access (see README).",
                            "le système n'autorise pas l'accès aux ports à ce programme (voir README).");
                break;
            case PortRefusal::NotThroughParport:
                line += tr3("über das Gerät der Parallelschnittstelle nicht erreichbar.",
                            "not reachable through the parallel-port device.",
                            "inaccessible par le périphérique du port parallèle.");
                break;
            case PortRefusal::NotAvailable:
            case PortRefusal::None:
                line += tr3("dieser Rechner bietet keinen Portzugriff.", "this computer offers no port access.",
                            "cet ordinateur n'offre pas d'accès aux ports.");
                break;
        }
        text += QLatin1Char('\n') + line;
    }
    return text;
}

// ---------------------------------------------------------------- COM settings

bool ReadComSetting(const IniFile& ini, const QString& section, const TIOInterface& in, int& com) {
    const QString key = QStringLiteral("COM");
    if (!ini.ValueExists(section, key)) {
        com = 0;
        return true;
    }
    const QString text = ini.ReadString(section, key, QString()).trimmed();
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (ok && n >= 0 && n <= in.HighestComNumber()) {
        com = n;
        return true;
    }
    // Taken as it stands, the number would be lost at the next save (no such port) or leave
    // the interface on no port at all.
    showHardwareWarning(QString(in.name).replace(QLatin1Char('\r'), QLatin1Char(' ')),
                        tr3("%1: Die Einstellung COM=%2 ist hier nicht möglich (COM 1 bis COM %3, 0 für keinen). "
                            "Die bisherige Verbindung bleibt.",
                            "%1: the setting COM=%2 is not possible here (COM 1 to COM %3, 0 for none). "
                            "The connection stays as it was.",
                            "%1 : le réglage COM=%2 n'est pas possible ici (COM 1 à COM %3, 0 pour aucun). "
                            "La connexion reste inchangée.")
                            .arg(section, text, QString::number(in.HighestComNumber())));
    return false;
}

QString MissingDeviceText(int index) {
    return tr3("Gerät %1 (nicht vorhanden)", "Device %1 (not present)", "Appareil %1 (absent)").arg(index);
}

QStringList DeviceChoices(const QStringList& devices, int stored, int& shown) {
    QStringList choices = devices;
    shown = stored;
    if (stored >= devices.size()) {
        shown = int(devices.size());
        choices << MissingDeviceText(stored);
    }
    return choices;
}
