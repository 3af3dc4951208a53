/*
 * Moves pin levels to and from the registers of a parallel port. The interface creates the output
 * port first and the input port second, and holds the base address that configuration reads from
 * hexadecimal text. The output port limits how often it writes, counting from the start of the
 * run; the input port reads whenever it is called. Both do nothing while their address is below
 * the lowest base.
 */
#include "hardware/drivers/WatchdogRelay.h"

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/ParallelPort.h"
#include "hardware/framework/DriverFrame.h"
#include "platform/Clock.h"
#include "platform/PortAccess.h"

namespace {
constexpr uint16_t kLowestWatchdogBase = 255;
// Writes closer together than this are skipped.
constexpr uint32_t kWatchdogIntervalMs = 5;
constexpr double kStrobeMs = 2.0;
}  // namespace

TWatchdogRelOutPort::TWatchdogRelOutPort() {
    name = tr3("Relais", "Relays", "Relais");
    clearPins();
    const QString relay = tr3("Relais ", "Relay ", "Relais ");
    for (int i = 1; i <= 8; ++i) addPin(relay + QString::number(i), QStringLiteral("R%1").arg(i), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TWatchdogRelOutPort::SimStart() {
    TDOutPort::SimStart();
    lastWrite = CurrentClock().TickCount();
}

void TWatchdogRelOutPort::MachEsJetzt() {
    if (address < kLowestWatchdogBase) return;
    const uint32_t now = CurrentClock().TickCount();
    // The unsigned difference survives the wrap: from 0xFFFFFFFE to 4 it is 6, so the byte is
    // written; a difference of exactly 5 is still skipped.
    if (uint32_t(now - lastWrite) <= kWatchdogIntervalMs) return;
    // Stamped before the pulse, so the strobe's wait counts towards the interval.
    lastWrite = now;
    PortWriteByte(LptDataRegister(address), uint8_t(pinsToWord16() & 0xFF));
    PortWriteByte(LptControlRegister(address), 1);
    if (!delayMs(kStrobeMs)) return;
    PortWriteByte(LptControlRegister(address), 0);
}

TWatchdogRelInPort::TWatchdogRelInPort() {
    name = tr3("Eingänge (220V!)", "Inputs (220V!)", "Entrées (220V!)");
    clearPins();
    const QString input = tr3("Eingang ", "Input ", "Entrée ");
    const QString id = tr3("E", "I", "I");
    for (int i = 1; i <= 4; ++i) addPin(input + QString::number(i), id + QString::number(i), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TWatchdogRelInPort::MachEsJetzt() {
    // The size check protects the fixed indexes 0 to 3 below.
    if (address < kLowestWatchdogBase || pins.size() < 4) return;
    const uint8_t s = PortReadByte(LptStatusRegister(address));
    // The status bits do not follow the pin order: 0x28 sets the first, third and fourth inputs
    // high and the second low.
    pins[0]->setPinLogic(s & 0x20);
    pins[1]->setPinLogic(s & 0x10);
    // The port inverts BUSY.
    pins[2]->setPinLogic(!(s & 0x80));
    pins[3]->setPinLogic(s & 0x08);
}

TWatchdogRel::TWatchdogRel() {
    name = tr3("Relaiskarte mit Watchdog", "Relay card with watchdog", "Carte relais avec watchdog");
    addPort(std::make_unique<TWatchdogRelOutPort>());
    addPort(std::make_unique<TWatchdogRelInPort>());
    rebuildPinList();
    componentInputCount = 8;
    address = 0;
    applyAddress();
    helpContext = 37000;
}

QString TWatchdogRel::BiboName() const {
    return tr3("HYGROSENS-Relais\rmit Watchdog", "HYGROSENS-Relay\rwith Watchdog", "Relais HYGROSENS\ravec Watchdog");
}

QString TWatchdogRel::Beschriftung() const {
    return tr3("HYGROSENS Relais", "HYGROSENS relay", "Relais HYGROSENS");
}

int TWatchdogRel::requestPortAccess() {
    return RequestLptPortAccess(address);
}

void TWatchdogRel::getKonfigData() {
    TIOInterface::getKonfigData();
    if (konfigDialog) AddLptAddressRows(*konfigDialog, addressText);
}

void TWatchdogRel::applyKonfig() {
    // The address must be parsed before applyAddress uses it; "378" gives 888.
    address = hexToWord(addressText);
    applyAddress();
    TIOInterface::applyKonfig();
}

void TWatchdogRel::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // The counts follow the order in which the constructor adds the ports.
    expectPortPinCounts(reader, *this, {8, 4});
}
