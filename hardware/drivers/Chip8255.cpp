/*
 * Drives an 8255 chip by direct I/O port accesses: the interface holds the chip's control word,
 * and four ports move the pins' bits in each step. Every direction is kept twice, as a bit of the
 * control word for the chip and as the input flag of the port for its own step, and applyKonfig
 * sets both from the direction rows. A start sends the control word before any port works, so the
 * chip and the ports agree on who drives the lines. Port addresses are copies of the base plus an
 * offset and must be handed out again whenever the base changes.
 */
#include "hardware/drivers/Chip8255.h"

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "platform/PortAccess.h"

namespace {

// Port work only from this address on.
constexpr uint16_t kLowest8255Port = 255;

// "8255 Port A als Eingang" and the other names of the chip's groups.
QString ChipPortName(const char* group, const char* bits, bool input) {
    const QString g = QString::fromLatin1(group);
    const QString b = QString::fromLatin1(bits);
    return input ? tr3("8255 Port %1 als Eingang%2", "8255 Port %1 as input%2", "8255 Port %1 comme entrée%2").arg(g, b)
                 : tr3("8255 Port %1 als Ausgang%2", "8255 Port %1 as output%2", "8255 Port %1 comme sortie%2").arg(g, b);
}

}  // namespace

// ---------------------------------------------------------------- ports

T8255Port::T8255Port(const char* className, char letter, int count, int first)
    : letter_(letter), className_(className) {
    // Labels and ids count from `first`, not from 0: a half with first 4 and count 4 gets bits 4
    // to 7, while its pin indexes still run from 0 to 3.
    for (int k = 0; k < count; ++k)
        addPin(QStringLiteral("Port %1 - Bit %2").arg(QLatin1Char(letter)).arg(first + k),
               QStringLiteral("%1%2").arg(QLatin1Char(letter)).arg(first + k), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void T8255Port::SetPinIds(const QString& prefix, int first) {
    for (size_t k = 0; k < pins.size(); ++k) pins[k]->id = prefix + QString::number(first + int(k));
}

void T8255Port::alsEingang() {
    Rename(true);
    setInputFlag(true);
}

void T8255Port::alsAusgang() {
    Rename(false);
    setInputFlag(false);
}

void T8255Port::MachEsJetzt() {
    // The port's own address is tested, not the card's base. An interface left at address 0 has
    // ports at 0, 1 and 3, so its steps touch no hardware.
    if (address < kLowest8255Port) return;
    if (isInputPort)
        pinsFromWord16(PortReadByte(address));
    else
        PortWriteByte(address, uint8_t(pinsToWord16() & 0xFF));
}

T8255PortA::T8255PortA() : T8255PortA("T8255PortA") {}

T8255PortA::T8255PortA(const char* className) : T8255Port(className, 'A', 8, 0) {
    // Rename is pure in T8255Port, whose constructor therefore cannot call it. Each concrete port
    // names itself here, as an output, to match the input flag the base constructor has just
    // cleared.
    T8255PortA::Rename(false);
}

void T8255PortA::Rename(bool input) {
    name = ChipPortName("A", "", input);
    SetPinIds(QStringLiteral("A"), 0);
}

T8255PortB::T8255PortB() : T8255Port("T8255PortB", 'B', 8, 0) {
    T8255PortB::Rename(false);
}

void T8255PortB::Rename(bool input) {
    name = ChipPortName("B", "", input);
    SetPinIds(QStringLiteral("B"), 0);
}

T8255PortC::T8255PortC(const char* className, int firstBit)
    : T8255Port(className, 'C', 4, firstBit), firstBit_(firstBit) {
    T8255PortC::Rename(false);
}

void T8255PortC::Rename(bool input) {
    name = ChipPortName("C", firstBit_ == 0 ? " (Bit 0..3)" : " (Bit 4..7)", input);
    SetPinIds(QStringLiteral("C"), firstBit_);
}

void T8255PortC::MachEsJetzt() {
    // Here `address` is the control register, which takes the set/reset commands; the limit
    // applies to it, not to the register read below.
    if (address < kLowest8255Port) return;
    const size_t n = std::min<size_t>(pins.size(), 4);
    if (isInputPort) {
        // Port C itself lies just below the control register.
        const uint8_t c = PortReadByte(uint16_t(address - 1));
        // Only this half's bits are looked at: in the upper half pin 0 tests bit 4 (10h) and pin 3
        // tests bit 7 (80h).
        for (size_t k = 0; k < n; ++k) pins[k]->setPinLogic(c & (1u << (firstBit_ + int(k))));
        return;
    }
    // One bit set/reset command per line, in every step.
    for (size_t k = 0; k < n; ++k) {
        const int bit = firstBit_ + int(k);
        PortWriteByte(address, uint8_t(2 * bit + (isPinHigh(*pins[k]) ? 1 : 0)));
    }
}

// ---------------------------------------------------------------- interface

T8255Interface::T8255Interface() {
    name = QStringLiteral("8255-Chip");
    // The order of the ports is fixed: the offsets, kInputBits and the direction rows all go by
    // index. The directions given here are those of control word 8Ah: 80h plus 02h for B and 08h
    // for C high as inputs.
    addPort(std::make_unique<T8255PortA>()).alsAusgang();
    addPort(std::make_unique<T8255PortB>()).alsEingang();
    addPort(std::make_unique<T8255PortCL>()).alsAusgang();
    addPort(std::make_unique<T8255PortCH>()).alsEingang();
    componentInputCount = 12;
    address = 0;
    applyAddress();
    controlWord = 0x8A;
    rebuildPinList();
    helpContext = 18760;
}

QString T8255Interface::BiboName() const {
    return tr3("8255-Port", "8255 port", "Port 8255");
}

T8255Port* T8255Interface::PortAt(size_t i) const {
    return i < ports.size() ? dynamic_cast<T8255Port*>(ports[i].get()) : nullptr;
}

int T8255Interface::requestPortAccess() {
    return NT40().setPortAccess(address, uint16_t(address + 3), true);
}

void T8255Interface::resetPins() {
    // The control word must go out first: setting the mode clears the chip's output latches, so it
    // would wipe out levels written before it.
    if (address != 0) PortWriteByte(uint16_t(address + 3), controlWord);
    TIOInterface::resetPins();
}

void T8255Interface::SimStart() {
    TIOInterface::SimStart();
    resetPins();
}

void T8255Interface::applyAddress() {
    // At base 300h A is at 300h, B at 301h and both halves of C at 303h; the halves find their
    // data register, 302h, by subtracting 1.
    const uint16_t offsets[4] = {0, 1, 3, 3};
    for (size_t i = 0; i < ports.size() && i < 4; ++i) ports[i]->address = uint16_t(address + offsets[i]);
}

void T8255Interface::getKonfigData() {
    TIOInterface::getKonfigData();
    if (directions_.isEmpty()) directions_ = {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
    // The rows count the other way round from the chip: a set bit is index 0, input. 8Ah gives 1,
    // 0, 1, 0.
    for (size_t i = 0; i < 4; ++i) directionIndex_[i] = controlWord & kInputBits[i] ? 0 : 1;
    if (!konfigDialog) return;
    AddBaseAddressRow(*konfigDialog, addressText);
    // Directions cannot change while a circuit runs: the chip is programmed at the start.
    if (runtimeModeAtConfig || runningAtConfig) return;
    AddPortDirectionRows(*konfigDialog, directionIndex_, directions_, [this] { directionChanged(); });
    directionChanged();
}

// Changes only the ports while the dialog is open. The control word follows in applyKonfig, so
// until then it may still describe the former directions.
void T8255Interface::directionChanged() {
    if (runtimeModeAtConfig || runningAtConfig || !konfigDialog) return;
    ReadPortDirectionRows(*konfigDialog, [this](size_t i, bool input) {
        if (T8255Port* port = PortAt(i)) input ? port->alsEingang() : port->alsAusgang();
    });
    SetPinEditorPorts(*this);
}

void T8255Interface::applyKonfig() {
    TIOInterface::applyKonfig();
    // 80h marks a mode word with mode 0 and all groups as outputs; each input adds its bit. A and
    // C low as inputs give 80h + 10h + 01h = 91h. The indexes must have been filled by
    // getKonfigData, since their initial zeros mean input.
    controlWord = 0x80;
    address = hexToWord(addressText);
    for (size_t i = 0; i < 4; ++i) {
        T8255Port* port = PortAt(i);
        if (!port) continue;
        if (directionIndex_[i] == 0) {
            controlWord |= kInputBits[i];
            port->alsEingang();
        } else {
            port->alsAusgang();
        }
    }
    applyAddress();
    rebuildPinList();
}

void T8255Interface::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteInteger(controlWord);
}

void T8255Interface::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // Read after the base record, in the order writeToStream wrote it. The count check comes
    // before the ports are used any further.
    controlWord = uint8_t(reader.ReadInteger());
    expectPortPinCounts(reader, *this, {8, 8, 4, 4});
    // The records bring each port's direction; the name follows it (a port keeps the name it
    // had, which after a cancelled configuration would be that of the other direction).
    for (size_t i = 0; i < 4; ++i)
        if (T8255Port* port = PortAt(i)) port->Rename(port->isInputPort);
    applyAddress();
}
