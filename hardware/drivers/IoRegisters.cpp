/*
 * Moves one byte or word between the circuit and a single I/O address, once per falling clock
 * edge. setValue only notes the edge in armed_; the interface's next MachEsJetzt uses up that note
 * and steps its one port, which does the port access. The four concrete classes differ in width,
 * direction and texts, handed to the shared constructor. Because the clock has no pin, the input
 * count must be raised past the data inputs again after steps that recount them.
 */
#include "hardware/drivers/IoRegisters.h"

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "platform/PortAccess.h"

namespace {
const char* const kClockId = "|CK";
// Registers from this address on are touched.
constexpr uint16_t kLowestRegister = 255;
}  // namespace

TRegisterPort::TRegisterPort(const char* className, int bits, bool writes)
    : className_(className), bits_(bits), writes_(writes) {
    name = tr3("Daten", "Data", "Données");
    for (int i = 0; i < bits; ++i)
        addPin(QStringLiteral("Bit %1").arg(i), QStringLiteral("D%1").arg(i), 0.0L, 5.0L, false);
    setInputFlag(!writes);
}

// Address 0, the value set by the interface's constructor, ends at the first test, so a register
// without a configured address touches no hardware.
void TRegisterPort::MachEsJetzt() {
    if (address < kLowestRegister) return;
    if (writes_) {
        if (bits_ == 16)
            PortWriteWord(address, pinsToWord16());
        else
            PortWriteByte(address, uint8_t(pinsToWord16() & 0xFF));
    } else {
        pinsFromWord16(bits_ == 16 ? PortReadWord(address) : PortReadByte(address));
    }
}

// The clock follows the data inputs: a writing 8-bit register has data at 0..7, the clock at 8 and
// 9 inputs; a reading one has the clock at 0 and 1 input.
TRegisterInterface::TRegisterInterface(const char* portClass, int bits, bool writes)
    : bits_(bits), writes_(writes), clockIndex_(writes ? bits : 0) {
    addPort(std::make_unique<TRegisterPort>(portClass, bits, writes));
    rebuildPinList();
    componentInputCount = clockIndex_ + 1;
    address = 0;
    applyAddress();
    helpContext = 42000;
}

void TRegisterInterface::setValue(int n, Extended x) {
    if (n == clockIndex_) {
        const bool high = x > 2.5L;
        // The same level reported twice is no edge and must not arm a second transfer.
        if (high == lastClock_) return;
        lastClock_ = high;
        // A following rising edge does not disarm, so the transfer waits for the next step.
        // Several falling edges before that step still give one transfer.
        if (!high) armed_ = true;
        return;
    }
    // A reading register has no other input.
    if (writes_) TIOInterface::setValue(n, x);
}

QString TRegisterInterface::getInputPinId(int i) const {
    if (i == clockIndex_) return QString::fromLatin1(kClockId);
    return writes_ ? TIOInterface::getInputPinId(i) : QString();
}

QString TRegisterInterface::getInputPinName(int i) const {
    if (i == clockIndex_) return QString::fromLatin1(kClockId);
    return writes_ ? TIOInterface::getInputPinName(i) : QString();
}

void TRegisterInterface::MachEsJetzt() {
    if (!armed_) return;
    // Cleared before the port is tested: an edge that meets a busy port is used up without a
    // transfer.
    armed_ = false;
    if (!ports.empty() && !ports[0]->busy) ports[0]->MachEsJetzt();
}

void TRegisterInterface::SimStart() {
    // An edge left over from the last run must not cause a transfer in this one.
    lastClock_ = false;
    armed_ = false;
    TIOInterface::SimStart();
}

int TRegisterInterface::requestPortAccess() {
    // A register below the lowest one is never touched (its clock edges pass without a
    // transfer), so no access is asked for it either: asking would be refused for the
    // computer's own ports at every start.
    if (address < kLowestRegister) return 0;
    // A word covers two byte addresses: 0x300 with 16 bits asks for 0x300 to 0x301.
    return NT40().setPortAccess(address, uint16_t(address + (bits_ == 16 ? 1 : 0)), true);
}

void TRegisterInterface::getKonfigData() {
    TIOInterface::getKonfigData();
    if (konfigDialog) konfigDialog->AddEdit(Translate(QStringLiteral("Adresse")) + QStringLiteral(" [hex]"), addressText, 4, 50);
}

void TRegisterInterface::applyKonfig() {
    address = hexToWord(addressText);
    applyAddress();
    TIOInterface::applyKonfig();
    // Set last, so that the clock stays counted whatever the base class did to the count.
    componentInputCount = clockIndex_ + 1;
}

void TRegisterInterface::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, {size_t(bits_)});
    // The data lines go the register's one way whatever the record says, so that the clock
    // input stays where the component looks for it.
    if (!ports.empty()) ports[0]->setInputFlag(!writes_);
    // The increment below needs the count to stand at the data inputs alone: 8 becomes 9 for
    // TwPort, 0 becomes 1 for TrPort.
    rebuildPinList();
    // The clock input comes on top of the data inputs the record gave.
    componentInputCount += 1;
}

TwPort::TwPort() : TRegisterInterface("TwPortDOutPort", 8, true) {
    name = tr3("8-Bit-Register (write)", "Port write (8 bit)", "Ecriture port (8 bits)");
}

QString TwPort::BiboName() const {
    return tr3("Port-WRITE", "Port-WRITE", "Port-Ecriture");
}

TrPort::TrPort() : TRegisterInterface("TrPortDInPort", 8, false) {
    name = tr3("8-Bit-Register (read)", "Port read (8 bit)", "Lecture port (8 bits)");
}

QString TrPort::BiboName() const {
    return tr3("Port-READ", "Port-READ", "Port-Lecture");
}

TwPort16::TwPort16() : TRegisterInterface("TwPort16DOutPort", 16, true) {
    name = tr3("16-Bit-Register (write)", "Port write (16 bit)", "Ecriture port (16 bits)");
}

QString TwPort16::BiboName() const {
    return tr3("Port-WRITE\r(16)", "Port-WRITE\r(16)", "Port-Ecriture\r(16)");
}

// The text of BiboName without its line break; the 8-bit classes have no break and return BiboName
// itself.
QString TwPort16::Beschriftung() const {
    return tr3("Port-WRITE (16)", "Port-WRITE (16)", "Port-Ecriture (16)");
}

TrPort16::TrPort16() : TRegisterInterface("TrPort16DInPort", 16, false) {
    name = tr3("16-Bit-Register (read)", "Port read (16 bit)", "Lecture Port (16 bits)");
}

QString TrPort16::BiboName() const {
    return tr3("Port-READ\r(16)", "Port-READ\r(16)", "Port-Lecture\r(16)");
}

QString TrPort16::Beschriftung() const {
    return tr3("Port-READ (16)", "Port-READ (16)", "Port-Lecture (16)");
}
