/*
 * Runs digital lines through one device control: ports A and B with eight lines each, port C as
 * two halves with a direction each. directionWord holds the four directions, and applyAddress
 * passes them to the ports, which tell the control. In a step the interface asks for a refresh
 * when one is due and then runs the ports; outputs are written only on change. The low half of
 * port C writes nothing itself: it leaves its bits in outputBits, and the high half sends both
 * halves as one word, so the low half has to run first.
 */
#include "hardware/drivers/BmcPio.h"

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/DispatchControl.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Clock.h"

namespace {

// The control is asked to refresh after more than this many milliseconds.
constexpr uint32_t kRefreshMs = 50;

// The bit range follows the direction: 'C' with " (Bit 0..3)" as an input gives "Port C as input
// (Bit 0..3)".
QString PioPortName(char letter, const char* bits, bool input) {
    const QString l = QString(QLatin1Char(letter));
    const QString b = QString::fromLatin1(bits);
    return input ? tr3("Port %1 als Eingang%2", "Port %1 as input%2", "Port %1 en entrée%2").arg(l, b)
                 : tr3("Port %1 als Ausgang%2", "Port %1 as output%2", "Port %1 en sortie%2").arg(l, b);
}

}  // namespace

// ---------------------------------------------------------------- ports

TMEMPIOPort::TMEMPIOPort(const char* className, char letter, int first, int count, int portNumber,
                         int directionMember)
    : letter_(letter), first_(first), portNumber_(portNumber), className_(className),
      directionMember_(directionMember) {
    // Names and ids carry the bit number within the port, not the pin index: first 4 and count 4
    // give C4 to C7.
    for (int k = 0; k < count; ++k)
        addPin(QStringLiteral("Port %1 - Bit %2").arg(QLatin1Char(letter)).arg(first + k),
               QStringLiteral("%1%2").arg(QLatin1Char(letter)).arg(first + k), 0.0L, 5.0L, false);
}

QString TMEMPIOPort::nameFor(bool input) const {
    return PioPortName(letter_, "", input);
}

void TMEMPIOPort::setDirection(bool input) {
    setInputFlag(input);
    // With address 0 the port changes its flag and name but sends nothing. The control takes 0 for
    // input and 1 for output.
    if (control && address != 0) control->put(directionMember_, Args(int32_t(input ? 0 : 1)));
    name = nameFor(input);
    // The ids go back to letter and bit number, so an id set elsewhere lasts only until the next
    // direction call, and every applyAddress makes one.
    for (size_t k = 0; k < pins.size(); ++k)
        pins[k]->id = QStringLiteral("%1%2").arg(QLatin1Char(letter_)).arg(first_ + int(k));
}

void TMEMPIOPort::alsEingang() {
    setDirection(true);
}

void TMEMPIOPort::alsAusgang() {
    setDirection(false);
}

// Inputs are read in each call; outputs are written only when the word differs from lastWord.
void TMEMPIOPort::exchangeWholePort() {
    if (!control) return;
    if (isInputPort) {
        pinsFromWord16(uint16_t(DispatchInt(control->get(mempio::kReadPort, Args(int16_t(portNumber_))))));
        return;
    }
    const uint16_t word = pinsToWord16();
    if (word == lastWord) return;
    control->put(mempio::kWritePort, Args(int16_t(portNumber_), int32_t(word)));
    lastWord = word;
}

TMEMPIOPortA::TMEMPIOPortA() : TMEMPIOPort("TMEMPIOPortA", 'A', 0, 8, 1, mempio::kDirPort1) {}

TMEMPIOPortB::TMEMPIOPortB() : TMEMPIOPort("TMEMPIOPortB", 'B', 0, 8, 2, mempio::kDirPort1 + 1) {}

// Both halves of port C use port number 3, but each has its own direction member.
TMEMPIOPortCL::TMEMPIOPortCL() : TMEMPIOPort("TMEMPIOPortCL", 'C', 0, 4, 3, mempio::kDirPort1 + 2) {}

QString TMEMPIOPortCL::nameFor(bool input) const {
    return PioPortName('C', " (Bit 0..3)", input);
}

void TMEMPIOPortCL::MachEsJetzt() {
    if (!control) return;
    if (isInputPort) {
        const int32_t c = DispatchInt(control->get(mempio::kReadPort, Args(int16_t(portNumber_))));
        // The low half takes bits 0 to 3 of the register: a value of 0x25 makes C0 and C2 high,
        // and the 0x20 is left to the high half.
        for (size_t k = 0; k < pins.size() && k < 4; ++k) pins[k]->setPinLogic(c & (1 << k));
        return;
    }
    uint16_t bits = 0;
    for (size_t k = 0; k < pins.size() && k < 4; ++k)
        if (isPinHigh(*pins[k])) bits |= uint16_t(1u << k);
    // Only stored here; the high half reads it through lowBits and writes the register.
    outputBits = bits;
}

TMEMPIOPortCH::TMEMPIOPortCH() : TMEMPIOPort("TMEMPIOPortCH", 'C', 4, 4, 3, mempio::kDirPort1 + 3) {}

QString TMEMPIOPortCH::nameFor(bool input) const {
    return PioPortName('C', " (Bit 4..7)", input);
}

void TMEMPIOPortCH::MachEsJetzt() {
    if (!control) return;
    // Stays 0 when this half is an input. The method still goes on to the write below, because the
    // low half's outputs have no other way out.
    uint16_t own = 0;
    if (isInputPort) {
        const int32_t c = DispatchInt(control->get(mempio::kReadPort, Args(int16_t(portNumber_))));
        // Pin index k is bit k + 4, so a value of 0x20 makes C5 high.
        for (size_t k = 0; k < pins.size() && k < 4; ++k) pins[k]->setPinLogic(c & (1 << (k + 4)));
    } else {
        for (size_t k = 0; k < pins.size() && k < 4; ++k)
            if (isPinHigh(*pins[k])) own |= uint16_t(1u << (k + 4));
    }
    // Port C is one register: the low half's outputs go with it whichever way this half points.
    const uint16_t word = uint16_t(own | (lowBits ? *lowBits : 0));
    // With C5 high and outputBits 0x03 the word is 0x23. A change in either half alone is enough
    // to send it.
    if (word == lastWord) return;
    control->put(mempio::kWritePort, Args(int16_t(portNumber_), int32_t(word)));
    lastWord = word;
}

// ---------------------------------------------------------------- interface

QString TBMCMEMPIO::driverMissingText() const {
    return MissingControlText(mempio::kClassId);
}

TBMCMEMPIO::TBMCMEMPIO() {
    control_ = createDispatchControl(QString::fromLatin1(mempio::kClassId));
    if (control_) control_->put(mempio::kDisableErrors, Args(true));
    name = QStringLiteral("BMC meM-PIO");
    auto& a = addPort(std::make_unique<TMEMPIOPortA>());
    auto& b = addPort(std::make_unique<TMEMPIOPortB>());
    auto& cl = addPort(std::make_unique<TMEMPIOPortCL>());
    auto& ch = addPort(std::make_unique<TMEMPIOPortCH>());
    for (TMEMPIOPort* port : {static_cast<TMEMPIOPort*>(&a), static_cast<TMEMPIOPort*>(&b),
                              static_cast<TMEMPIOPort*>(&cl), static_cast<TMEMPIOPort*>(&ch)})
        port->control = control_.get();
    a.alsAusgang();
    b.alsEingang();
    cl.alsAusgang();
    ch.alsEingang();
    // Points into the low half's port object, which must live as long as the high half uses it.
    ch.lowBits = &cl.outputBits;
    address = 0;
    if (control_) control_->put(mempio::kCardId, Args(int32_t(0)));
    // Has to match the directions set above, because applyAddress sets every port again from this
    // word.
    directionWord = 0x8A;
    applyAddress();
    rebuildPinList();
}

TBMCMEMPIO::~TBMCMEMPIO() = default;

TBMCUSBPIO::TBMCUSBPIO() {
    name = QStringLiteral("BMC USB-PIO");
}

// Null for an index past the last port or for a port of another class; callers leave such a port
// out.
TMEMPIOPort* TBMCMEMPIO::PortAt(size_t i) const {
    return i < ports.size() ? dynamic_cast<TMEMPIOPort*>(ports[i].get()) : nullptr;
}

void TBMCMEMPIO::applyAddress() {
    TIOInterface::applyAddress();
    for (size_t i = 0; i < 4; ++i) {
        TMEMPIOPort* port = PortAt(i);
        if (!port) continue;
        // A set bit means input. All four directions are repeated in each call, even unchanged
        // ones, so a start passes them on again.
        if (directionWord & kInputBits[i])
            port->alsEingang();
        else
            port->alsAusgang();
    }
}

void TBMCMEMPIO::SimStart() {
    TIOInterface::SimStart();
    // The card number goes out before applyAddress, so the directions follow it.
    if (control_) control_->put(mempio::kCardId, Args(int32_t(address)));
    applyAddress();
    resetPins();
    // Forgets the words of the last run, so that the first step writes the outputs even if they
    // are unchanged.
    for (size_t i = 0; i < 4; ++i)
        if (TMEMPIOPort* port = PortAt(i)) port->lastWord = kNoWordWritten;
    lastRefresh_ = CurrentClock().TickCount();
}

void TBMCMEMPIO::MachEsJetzt() {
    if (!control_) return;
    if (RefreshDue(lastRefresh_, kRefreshMs)) control_->method(mempio::kRefresh);
    TIOInterface::MachEsJetzt();
}

int TBMCMEMPIO::showKonfig() {
    return control_ ? TIOInterface::showKonfig() : RefuseKonfig(*this);
}

void TBMCMEMPIO::getKonfigData() {
    TIOInterface::getKonfigData();
    if (directions_.isEmpty()) directions_ = {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
    // Index 0 is input and 1 is output. Filled even without a dialog, because applyKonfig builds
    // directionWord from it.
    for (size_t i = 0; i < 4; ++i) directionIndex_[i] = directionWord & kInputBits[i] ? 0 : 1;
    if (!konfigDialog) return;
    konfigDialog->AddEdit(Translate(QStringLiteral("Gerät")) + QStringLiteral(" [hex]"), addressText, 4, 50);
    // The control hears of directions only outside a run.
    if (runtimeModeAtConfig || runningAtConfig) return;
    AddPortDirectionRows(*konfigDialog, directionIndex_, directions_, [this] { UpdatePortDirections(); });
}

// Applies a changed direction row at once, while the dialog is open, and hands the ports to the
// pin editor again because their names have changed. directionWord stays as it was until
// applyKonfig, so an applyAddress before that brings the old directions back.
void TBMCMEMPIO::UpdatePortDirections() {
    if (runtimeModeAtConfig || runningAtConfig || !konfigDialog) return;
    ReadPortDirectionRows(*konfigDialog, [this](size_t i, bool input) {
        if (TMEMPIOPort* port = PortAt(i)) input ? port->alsEingang() : port->alsAusgang();
    });
    SetPinEditorPorts(*this);
}

void TBMCMEMPIO::applyKonfig() {
    TIOInterface::applyKonfig();
    address = hexToWord(addressText);
    if (!runtimeModeAtConfig && !runningAtConfig) {
        // 0x80 alone stands for four outputs; each input adds its bit. During a run or in runtime
        // mode the old word stays, as no direction rows were offered.
        directionWord = 0x80;
        for (size_t i = 0; i < 4; ++i)
            if (directionIndex_[i] == 0) directionWord |= kInputBits[i];
    }
    applyAddress();
    rebuildPinList();
}

void TBMCMEMPIO::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteInteger(directionWord);
}

void TBMCMEMPIO::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // Follows the base part, as writeToStream put it, and is cut to its low 8 bits; applyAddress
    // below passes it to the ports.
    directionWord = uint8_t(reader.ReadInteger());
    expectPortPinCounts(reader, *this, {8, 8, 4, 4});
    applyAddress();
    rebuildPinList();
}
