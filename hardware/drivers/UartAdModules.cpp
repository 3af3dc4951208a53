/*
 * Reads analogue-to-digital converter modules attached to a serial port by switching and sampling
 * the UART's lines through direct register access. An interface object sets up one port object,
 * its base address and the range of registers it needs. At each step the port checks that it may
 * exchange, wraps its registers in a UartModemLines object, runs the module's protocol over it and
 * stores the result in its pins. Ports with several channels keep the current one from step to
 * step. Some modules need their lines put into a resting state at the start, before the first
 * exchange.
 */
#include "hardware/drivers/UartAdModules.h"

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "platform/Clock.h"
#include "platform/PortAccess.h"

namespace {

// Below this a base address is no UART's: ports 0..FFh are the machine's own controllers.
constexpr uint16_t kLowestUartBase = 255;
// The usual base address of COM1, used until a configuration or a record gives another.
constexpr uint16_t kDefaultUartBase = 0x3F8;
constexpr uint32_t kPacingMs = 3;
// The Conrad module takes ten register writes as one bit time.
constexpr int kConradWritesPerChange = 10;

}  // namespace

// ---------------------------------------------------------------- UartModemLines

void UartModemLines::SetControlBit(uint8_t bit, bool on) {
    // Reads the register first so that the other control lines keep their state. The same value is
    // then written repeat_ times, which only stretches the time the line is held.
    const uint8_t mcr = PortReadByte(Reg(kUartModemControl));
    const uint8_t value = on ? uint8_t(mcr | bit) : uint8_t(mcr & ~bit);
    for (int i = 0; i < repeat_; ++i) PortWriteByte(Reg(kUartModemControl), value);
}

void UartModemLines::SetBreak(bool on) {
    const uint8_t lcr = PortReadByte(Reg(kUartLineControl));
    PortWriteByte(Reg(kUartLineControl), on ? uint8_t(lcr | 0x40) : uint8_t(lcr & 0xB0));
}

// Sets both lines in a single write, so they change together. Unlike SetControlBit it does not
// read the register first, and the other control bits become 0.
void UartModemLines::SetDtrRts(bool dtr, bool rts) {
    const uint8_t value = uint8_t((dtr ? 0x01 : 0) | (rts ? 0x02 : 0));
    for (int i = 0; i < repeat_; ++i) PortWriteByte(Reg(kUartModemControl), value);
}

bool UartModemLines::Cts() {
    return PortReadByte(Reg(kUartModemStatus)) & 0x10;
}

bool UartModemLines::Dsr() {
    return PortReadByte(Reg(kUartModemStatus)) & 0x20;
}

void UartModemLines::Pause() {
    // The values are thrown away; the two reads serve only as a short delay of bus accesses.
    PortReadByte(Reg(kUartData));
    PortReadByte(Reg(kUartData));
}

// ---------------------------------------------------------------- the ports

bool TUartAInPort::MayExchange(uint32_t intervalMs) {
    if (address < kLowestUartBase) return false;
    if (intervalMs == 0) return true;
    const uint32_t now = CurrentClock().TickCount();
    // The first exchange needs no wait. The unsigned difference also holds across a wrap of the
    // tick count: from 4294967295 to 2 it is 3.
    if (exchanged_ && now - lastExchange < intervalMs) return false;
    return true;
}

TSerai18AInPort::TSerai18AInPort() {
    name = tr3("Analog-Eingänge", "Analogue inputs", "Entrées analogiques");
    AddSerai18Pins(*this);
    setInputFlag(true);
}

void TSerai18AInPort::SimStart() {
    TUartAInPort::SimStart();
    if (address < kLowestUartBase) return;
    // Bit 6 of the line control register switches break on, which holds the transmit line in a
    // steady state.
    PortWriteByte(uint16_t(address + kUartLineControl), 0x40);
}

void TSerai18AInPort::MachEsJetzt() {
    if (!MayExchange(0)) return;
    UartModemLines lines(*this);
    StoreRaw(*this, 0, Serai18Read(lines));
}

TSerai610AInPort::TSerai610AInPort() {
    AddSerai610Pins(*this);
    setInputFlag(true);
}

void TSerai610AInPort::SimStart() {
    TUartAInPort::SimStart();
    if (address < kLowestUartBase) return;
    const auto reg = [this](uint16_t offset) { return uint16_t(address + offset); };
    // Divisor 12: 9600 Bd; then 8 data bits, 1 stop bit, no parity.
    PortWriteByte(reg(kUartLineControl), 0x80);
    // With the divisor latch opened by 0x80, these two registers take the low and high byte of the
    // divisor: 115200 / 12 = 9600.
    PortWriteByte(reg(kUartData), 12);
    PortWriteByte(reg(kUartIrqEnable), 0);
    // This also closes the latch, so the next write reaches the interrupt enable register itself
    // and turns the interrupts off.
    PortWriteByte(reg(kUartLineControl), 0x03);
    PortWriteByte(reg(kUartIrqEnable), 0);
    PortWriteByte(reg(kUartModemControl), 0);
    // Empties the receiver of bytes left from earlier use.
    for (int i = 0; i < 3; ++i) PortReadByte(reg(kUartData));
    UartModemLines lines(*this);
    lines.SetRts(false);
    lines.SetDtr(false);
    lines.SetBreak(true);
}

void TSerai610AInPort::MachEsJetzt() {
    if (!MayExchange(kPacingMs)) return;
    UartModemLines lines(*this);
    // Without DSR the module is not ready: no exchange, and the pins keep their values.
    if (!lines.Dsr()) return;
    // Noted only after the DSR check, so a module that was not ready is asked again at the next
    // step without the 3 ms wait.
    lastExchange = CurrentClock().TickCount();
    exchanged_ = true;
    StoreAnswerOfPreviousChannel(*this, channel, kSerai610Channels, Serai610Exchange(lines, channel));
}

TSerai812AInPort::TSerai812AInPort() {
    AddSerai812Pins(*this, "CH");
    setInputFlag(true);
}

void TSerai812AInPort::SimStart() {
    TUartAInPort::SimStart();
    if (address < kLowestUartBase) return;
    PortWriteByte(uint16_t(address + kUartModemControl), 0);
    PortWriteByte(uint16_t(address + kUartLineControl), 0x40);
}

void TSerai812AInPort::MachEsJetzt() {
    if (!MayExchange(0)) return;
    UartModemLines lines(*this);
    // The value belongs to the channel just asked, so it is stored before the channel moves on;
    // after 7 comes 0 again.
    StoreRaw(*this, channel, Serai812Read(lines, channel));
    channel = uint8_t((channel + 1) % 8);
}

T8KanalInterfaceAInPort::T8KanalInterfaceAInPort() {
    AddConradPins(*this);
    setInputFlag(true);
}

void T8KanalInterfaceAInPort::MachEsJetzt() {
    if (!MayExchange(kPacingMs)) return;
    // Noted before the exchange, so the 3 ms count from its start and the time it takes is part of
    // them.
    lastExchange = CurrentClock().TickCount();
    exchanged_ = true;
    UartModemLines lines(*this, kConradWritesPerChange);
    StoreAnswerOfPreviousChannel(*this, channel, 8, ConradExchange(lines, channel));
}

TADS12AInPort::TADS12AInPort() {
    AddAds12Pins(*this);
    setInputFlag(true);
}

void TADS12AInPort::MachEsJetzt() {
    // A step run during a wait may have changed the address.
    UartModemLines lines(*this);
    // The scan gets the check as a callback so that it can ask again on its way; the 0 means that
    // only the address counts, not the pacing.
    Ads12Scan(*this, lines, channel, [this] { return MayExchange(0); });
}

// ---------------------------------------------------------------- the interfaces

void TUartAdInterface::Build(std::unique_ptr<TIOPort> port, uint16_t lastOffset) {
    lastOffset_ = lastOffset;
    addPort(std::move(port));
    rebuildPinList();
    address = kDefaultUartBase;
    applyAddress();
}

int TUartAdInterface::requestPortAccess() {
    // The range includes both ends: base 3F8 with a last offset of 6 asks for 3F8 to 3FE.
    return NT40().setPortAccess(address, uint16_t(address + lastOffset_), true);
}

void TUartAdInterface::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    konfigDialog->AddCaption(QStringLiteral("COM1=03F8 COM2=02F8 COM3=03E8 COM4=02E8"));
    konfigDialog->AddEdit(Translate(QStringLiteral("Adresse")) + QStringLiteral(" [COM]"), addressText, 4,
                          50);
}

void TUartAdInterface::applyKonfig() {
    TIOInterface::applyKonfig();
    // The text is read as hexadecimal, so 02F8 becomes 0x2F8; applyAddress must follow for the
    // port to use it.
    address = hexToWord(addressText);
    applyAddress();
}

void TUartAdInterface::readFromStream(ValueReader& reader) {
    // Taken before the record is read, since reading may change the pins; the counts set by the
    // constructor are what the record is checked against.
    const std::vector<size_t> expected = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, expected);
}

TSerai18::TSerai18() {
    name = QStringLiteral("SERAI 1-8");
    Build(std::make_unique<TSerai18AInPort>(), 6);
}

TSerai610::TSerai610() {
    name = QStringLiteral("SERAI 6-10");
    Build(std::make_unique<TSerai610AInPort>(), 6);
}

TSerai812::TSerai812() {
    name = QStringLiteral("SERAI 8-12");
    Build(std::make_unique<TSerai812AInPort>(), 6);
}

T8KanalInterface::T8KanalInterface() {
    name = tr3("Conrad 8-Kanal-Interface", "Conrad 8-Channel-Interface", "Interface Conrad 8 Canaux");
    Build(std::make_unique<T8KanalInterfaceAInPort>(), 6);
}

QString T8KanalInterface::BiboName() const {
    return tr3("CONRAD\r8-Kanal", "CONRAD\r8-Channel", "CONRAD\r8 Canaux");
}

TADS12::TADS12() {
    name = tr3("ADS 12 AD-Wandler", "ADS 12 AD-Converter", "Convertisseur A/N ADS12");
    Build(std::make_unique<TADS12AInPort>(), 8);
}
