/*
 * Steps two boards on the parallel port and three cards at an I/O base address, turning pin states
 * into the register sequences each one expects. Several ports need more than one step for a full
 * pass, so they keep a channel counter, a turn or a waiting flag between steps, and the card
 * ports' SimStart sets theirs back. Where a step has to wait and delayMs returns false, it ends at
 * once without further port accesses. The ports of one board share registers and rely on each
 * other's order or on a common image of the control register.
 */
#include "hardware/drivers/ElvCards.h"

#include <algorithm>

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "platform/PortAccess.h"

namespace {

// The parallel-port boards and the PIO-32 work from this address on; the ADA cards at any
// address but 0.
constexpr uint16_t kLowestElvBase = 255;
constexpr uint16_t kDefaultAdaBase = 0x300;
constexpr int kAdaChannels = 8;

void AddAdaPins(TIOPort& port, const char* idPrefix, Extended min, Extended max, uint16_t rawMax,
                bool editable) {
    const QString channel = tr3("Kanal ", "Channel ", "Canal ");
    // rawMax is the count that stands for the upper end of the range: 2.55 V over 255 counts makes
    // 0.01 V per count.
    for (int n = 0; n < kAdaChannels; ++n)
        port.addPin(channel + QString::number(n), QString::fromLatin1(idPrefix) + QString::number(n), min,
                    max, editable)
            .rawMax = rawMax;
}

uint8_t NextAdaChannel(uint8_t channel) {
    // Runs 0 to 7 and then back to 0, so the result always fits the three bits kept for it in the
    // control registers.
    return uint8_t((channel + 1) % kAdaChannels);
}

uint16_t Control(uint16_t base) {
    return LptControlRegister(base);
}

}  // namespace

// ---------------------------------------------------------------- analyser board

TELVAnalyserDOutPort::TELVAnalyserDOutPort() {
    AddNumberedDigitalPins(*this, Translate(QStringLiteral("Ausgang")) + QStringLiteral(" A"), "A", 1, 12);
    setInputFlag(false);
}

void TELVAnalyserDOutPort::MachEsJetzt() {
    if (address < kLowestElvBase) return;
    // The pins are read once, so both parts of the word belong to the same moment. The eight data
    // lines carry the twelve bits in two parts, each with its own pair of control writes: A35h
    // goes out as 35h with 0 and 6, then as 0Ah with 5 and 6. The data must be on the lines before
    // its pair is written.
    const uint16_t word = pinsToWord16();
    PortWriteByte(LptDataRegister(address), uint8_t(word & 0xFF));
    PortWriteByte(Control(address), 0);
    PortWriteByte(Control(address), 6);
    PortWriteByte(LptDataRegister(address), uint8_t((word >> 8) & 0x0F));
    PortWriteByte(Control(address), 5);
    PortWriteByte(Control(address), 6);
    if (!delayMs(1)) return;
    PortWriteByte(LptDataRegister(address), 0);
}

TELVAnalyserDInPort::TELVAnalyserDInPort() {
    AddNumberedDigitalPins(*this, Translate(QStringLiteral("Eingang")) + QStringLiteral(" E"), "E", 1, 12);
    setInputFlag(true);
}

void TELVAnalyserDInPort::MachEsJetzt() {
    if (address < kLowestElvBase) return;
    uint16_t word = 0;
    for (int n = 11; n >= 0; --n) {
        // Inputs 1..8 are selected by 80h + n, inputs 9..12 by 08h, 18h, 28h, 38h.
        const uint8_t select = n <= 7 ? uint8_t(n + 0x80) : uint8_t(0x08 + 0x10 * (n - 8));
        PortWriteByte(LptDataRegister(address), select);
        PortWriteByte(Control(address), 0);
        PortWriteByte(Control(address), 6);
        // A scan broken off here leaves the pins as they were; they change only after all twelve
        // inputs have been read.
        if (!delayMs(1)) return;
        const uint8_t status = PortReadByte(LptStatusRegister(address));
        // The status line is inverted: bit 6 clear counts as 1. Input 12 is read first and moves
        // up eleven more times, ending in bit 11.
        word = uint16_t(word << 1 | ((status & 0x40) ? 0 : 1));
        PortWriteByte(LptDataRegister(address), 0);
    }
    // Shifted in from input 12 down: bit n is input n + 1.
    pinsFromWord16(word);
}

TELVAnalyser::TELVAnalyser() {
    name = QStringLiteral("ELV-Analyzer");
    // Starting from an empty list puts the outputs at index 0 and the inputs at index 1, which
    // MachEsJetzt relies on when it picks the port of the turn.
    clearPorts();
    addPort(std::make_unique<TELVAnalyserDOutPort>());
    addPort(std::make_unique<TELVAnalyserDInPort>());
    rebuildPinList();
    applyAddress();
}

void TELVAnalyser::MachEsJetzt() {
    if (!running || address < kLowestElvBase || ports.size() < 2) return;
    // One port per step, since both work through the same data and control registers; a full
    // exchange takes two steps.
    TIOPort& port = *ports[inputTurn_ ? 1 : 0];
    if (port.busy) return;
    // The turn passes once the port's step is over: a step run during its wait finds the
    // port busy and leaves the other port alone too.
    port.MachEsJetzt();
    inputTurn_ = !inputTurn_;
}

void TELVAnalyser::SimStop() {
    // Before the base stop: the end of the run gives the ports back.
    if (running && address >= kLowestElvBase) PortWriteByte(Control(address), 4);
    TLPTInterface::SimStop();
}

void TELVAnalyser::resetPins() {
    // During a run the reset must not go through SimStart and SimStop, as the stop would end that
    // run. Outside one they are put around it, because the I/O ports are held only while a run
    // lasts.
    if (running) {
        TLPTInterface::resetPins();
        return;
    }
    SimStart();
    TLPTInterface::resetPins();
    SimStop();
}

void TELVAnalyser::readFromStream(ValueReader& reader) {
    TLPTInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, {12, 12});
}

// ---------------------------------------------------------------- CSI 7001

TCSI7001RelaisPort::TCSI7001RelaisPort() {
    name = tr3("Relaisaugänge", "Relay outputs", "Sorties relais");
    AddNumberedDigitalPins(*this, Translate(QStringLiteral("Relais")) + QLatin1Char(' '), "R", 1, 8);
    setInputFlag(false);
}

void TCSI7001RelaisPort::MachEsJetzt() {
    if (address < kLowestElvBase) return;
    PortWriteByte(LptDataRegister(address), uint8_t(pinsToWord16() & 0xFF));
}

void TCSI7001RelaisPort::readFromStream(ValueReader& reader) {
    TDOutPort::readFromStream(reader);
    // A record may bring a pin "STR" that the constructor does not make. It has to go before
    // TCSI7001::readFromStream checks for eight pins, or such a record would be refused.
    std::erase_if(pins, [](const std::unique_ptr<TPin>& pin) { return pin->id == QLatin1String("STR"); });
}

TCSI7001OptoPort::TCSI7001OptoPort() {
    name = tr3("Optoeingänge", "Opto inputs", "Entrées opto");
    AddNumberedDigitalPins(*this, tr3("Optoeingang ", "Input ", "Entrée "), "IN", 1, 8);
    setInputFlag(true);
}

void TCSI7001OptoPort::MachEsJetzt() {
    if (address < kLowestElvBase) return;
    const uint16_t control = Control(address);
    // A pulse on control bit 1 comes before the eight reads. The masks 0Dh and 0Eh also clear bits
    // 4 to 7, which on a PC parallel port include the interrupt enable and the data direction.
    PortWriteByte(control, PortReadByte(control) | 0x02);
    PortWriteByte(control, PortReadByte(control) & 0x0D);
    uint16_t word = 0;
    for (int i = 0; i < 8; ++i) {
        // Each bit is read before the pulse on control bit 0 that brings the next one; pulsing
        // first would lose input 8. The line is inverted, and the first bit ends in bit 7 after
        // seven more shifts.
        word = uint16_t(word << 1 | ((PortReadByte(LptStatusRegister(address)) & 0x40) ? 0 : 1));
        PortWriteByte(control, PortReadByte(control) | 0x01);
        PortWriteByte(control, PortReadByte(control) & 0x0E);
    }
    // The first bit shifted out is input 8.
    pinsFromWord16(word);
}

TCSI7001::TCSI7001() {
    name = QStringLiteral("ELV-CSI 7001");
    clearPorts();
    addPort(std::make_unique<TCSI7001RelaisPort>());
    addPort(std::make_unique<TCSI7001OptoPort>());
    rebuildPinList();
    applyAddress();
}

void TCSI7001::readFromStream(ValueReader& reader) {
    TLPTInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, {8, 8});
}

// ---------------------------------------------------------------- ISA cards

void TElvIsaCard::getKonfigData() {
    TIOInterface::getKonfigData();
    if (konfigDialog) AddBaseAddressRow(*konfigDialog, addressText);
}

void TElvIsaCard::applyKonfig() {
    // The new address reaches the ports before the base class applies the rest of the
    // configuration.
    address = hexToWord(addressText);
    applyAddress();
    TIOInterface::applyKonfig();
}

void TElvIsaCard::readFromStream(ValueReader& reader) {
    // Taken before the base class reads, because the record can change the pins. The counts the
    // constructor made thus serve as the measure for every card derived from this one.
    const std::vector<size_t> expected = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, expected);
}

TPIO32DOutPort::TPIO32DOutPort() {
    // The order of adding sets the bit of each pin: "Bu 1" takes bits 0 to 15, "Bu 2" bits 16 to
    // 23 and "Bu 3" bits 24 to 31. So 2A2 is bit 16 and 3A9 is bit 31.
    clearPins();
    for (int k = 1; k <= 16; ++k)
        addPin(QStringLiteral("Bu 1 - Pin %1").arg(k), QStringLiteral("1A%1").arg(k), 0.0L, 5.0L, false);
    for (int bu = 2; bu <= 3; ++bu)
        for (int k = 2; k <= 9; ++k)
            addPin(QStringLiteral("Bu %1 - Pin %2").arg(bu).arg(k), QStringLiteral("%1A%2").arg(bu).arg(k),
                   0.0L, 5.0L, false);
    setInputFlag(false);
}

void TPIO32DOutPort::MachEsJetzt() {
    if (address < kLowestElvBase) return;
    const uint32_t word = pinsToWord32();
    // The lower word carries the sixteen pins of "Bu 1"; the word at base + 2 has "Bu 2" in its
    // low byte and "Bu 3" in its high byte.
    PortWriteWord(address, uint16_t(word & 0xFFFF));
    PortWriteWord(uint16_t(address + 2), uint16_t(word >> 16));
}

TPIO32DInPort::TPIO32DInPort() {
    // Same bit order as the outputs, with other pin numbers: 1E20 is bit 0, 2E15 bit 16 and 3E15
    // bit 24.
    clearPins();
    for (int k = 20; k <= 35; ++k)
        addPin(QStringLiteral("Bu 1 - Pin %1").arg(k), QStringLiteral("1E%1").arg(k), 0.0L, 5.0L, false);
    for (int bu = 2; bu <= 3; ++bu)
        for (int k = 15; k <= 22; ++k)
            addPin(QStringLiteral("Bu %1 - Pin %2").arg(bu).arg(k), QStringLiteral("%1E%2").arg(bu).arg(k),
                   0.0L, 5.0L, false);
    setInputFlag(true);
}

void TPIO32DInPort::MachEsJetzt() {
    if (address < kLowestElvBase) return;
    uint32_t word = 0;
    // The lowest address gives the lowest eight bits. The cast comes before the shift so that a
    // set top bit of the fourth byte does not land in the sign of an int.
    for (int i = 0; i < 4; ++i) word |= uint32_t(PortReadByte(uint16_t(address + i))) << (8 * i);
    pinsFromWord32(word);
}

TPIO32::TPIO32() {
    name = tr3("ELV-PIO32-Karte", "ELV-PIO32 extension card", "Carte d´extension ELV-PIO32");
    addPort(std::make_unique<TPIO32DOutPort>());
    addPort(std::make_unique<TPIO32DInPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

int TPIO32::requestPortAccess() {
    return NT40().setPortAccess(address, uint16_t(address + 4), true);
}

void TPIO32::buildInfoLines() {
    infoLines.clear();
    if (address < kLowestElvBase) {
        infoLines.append(name + QStringLiteral(": keine"));
        return;
    }
    // At base 300h the lines show $0300 to $0303, one for each byte register the ports use.
    for (int i = 0; i < 4; ++i) infoLines.append(name + QStringLiteral(": $") + Hex4(uint16_t(address + i)));
}

// ADA 8

TADA8AOutPort::TADA8AOutPort(uint8_t& image) : image_(image) {
    AddAdaPins(*this, "DA", 0.0L, 2.55L, 255, true);
    setInputFlag(false);
}

void TADA8AOutPort::SimStart() {
    TAOutPort::SimStart();
    // Without this a run could begin with a release left over from the run before.
    channel_ = 0;
    release_ = false;
}

void TADA8AOutPort::MachEsJetzt() {
    if (address == 0) return;
    const uint16_t control = uint16_t(address + 3);
    // Each channel takes two steps: one sets bit 6 of the control register and sends channel and
    // value, the next clears bit 6 again. All eight outputs therefore need sixteen steps. The mask
    // BFh leaves the input port's channel in the shared image untouched.
    if (release_) {
        image_ &= 0xBF;
        PortWriteByte(control, image_);
        release_ = false;
        return;
    }
    const uint16_t raw = channel_ < pins.size() ? valueToRaw(*pins[channel_]) : 0;
    image_ |= 0x40;
    // Bit 6 is already up on the card when the channel bits change, and the value follows last, so
    // the order of these three writes matters.
    PortWriteByte(control, image_);
    // Only bits 0 to 2 are the output channel; bits 3 to 5 belong to the input port. With the
    // image at 6Ah, channel 3 gives 68h + 3 = 6Bh.
    image_ = uint8_t((image_ & 0xF8) | channel_);
    PortWriteByte(control, image_);
    PortWriteByte(uint16_t(address + 2), uint8_t(raw));
    channel_ = NextAdaChannel(channel_);
    release_ = true;
}

TADA8AInPort::TADA8AInPort(uint8_t& image) : image_(image) {
    AddAdaPins(*this, "AD", 0.0L, 2.55L, 255, true);
    setInputFlag(true);
}

void TADA8AInPort::SimStart() {
    TAInPort::SimStart();
    channel_ = 0;
}

void TADA8AInPort::MachEsJetzt() {
    // One step scans all eight inputs. If a wait ends the step early, channel_ stays where it is
    // and the next step goes on with that same channel.
    for (int i = 0; i < kAdaChannels; ++i) {
        if (address == 0) return;
        // C7h clears bits 3 to 5 and keeps what the output port has set, its bit 6 included.
        // Channel 5 goes in as 28h.
        image_ = uint8_t((image_ & 0xC7) | (channel_ << 3));
        PortWriteByte(uint16_t(address + 3), image_);
        // Busy waits: the multiplexer settles, then the converter converts.
        if (!delayMs(-0.1)) return;
        // This write starts the conversion, so it has to lie between the two waits; the result is
        // then read from the same address.
        PortWriteByte(address, 0);
        if (!delayMs(-0.3)) return;
        const uint8_t raw = PortReadByte(address);
        if (channel_ < pins.size()) rawToValue(*pins[channel_], raw);
        channel_ = NextAdaChannel(channel_);
    }
}

TADA8::TADA8() {
    name = tr3("ELV ADA8 Wandlerkarte", "ELV ADA8 extension card", "Carte d´exetension ELV ADA8");
    // Both ports get a reference to the card's one image byte, so each writes the control register
    // without undoing the other's bits.
    addPort(std::make_unique<TADA8AOutPort>(image));
    addPort(std::make_unique<TADA8AInPort>(image));
    rebuildPinList();
    address = kDefaultAdaBase;
    applyAddress();
}

int TADA8::requestPortAccess() {
    return NT40().setPortAccess(address, uint16_t(address + 6), true);
}

void TADA8::SimStart() {
    TElvIsaCard::SimStart();
    // Gives the ports the card's current address again at each start, as they work with copies.
    applyAddress();
}

// ADA 16-2

TADA162AOutPort::TADA162AOutPort() {
    AddAdaPins(*this, "DA", -2.0L, 2.0L, 4095, false);
    setInputFlag(false);
}

void TADA162AOutPort::SimStart() {
    TAOutPort::SimStart();
    channel_ = 0;
}

void TADA162AOutPort::MachEsJetzt() {
    if (address == 0) return;
    const uint16_t raw = channel_ < pins.size() ? valueToRaw(*pins[channel_]) : 0;
    // The first byte holds the channel in its upper half and the top four of the twelve value bits
    // below; the second holds the rest. Channel 3 with ABCh sends 3Ah to base + 2, then BCh to
    // base + 1. One channel is served per step.
    PortWriteByte(uint16_t(address + 2), uint8_t((channel_ << 4) + ((raw >> 8) & 0x0F)));
    PortWriteByte(uint16_t(address + 1), uint8_t(raw & 0xFF));
    channel_ = NextAdaChannel(channel_);
}

TADA162AInPort::TADA162AInPort() {
    AddAdaPins(*this, "AD", 0.0L, 2.0L, 65535, false);
    setInputFlag(true);
    // Must follow AddAdaPins, because it sets the raw range on pins that already exist.
    SetResolution(0);
}

const QStringList& TADA162AInPort::ResolutionNames() {
    // The position in the list is the resolution index that is sent to the card and saved in the
    // stream, so the order must not change: index i stands for 16 - i bits.
    static const QStringList kNames = {"16 Bit", "15 Bit", "14 Bit", "13 Bit",
                                       "12 Bit", "11 Bit", "10 Bit", "  9 Bit"};
    return kNames;
}

void TADA162AInPort::SetResolution(int index) {
    resolution_ = uint8_t(std::clamp(index, 0, kResolutions - 1));
    for (auto& pin : pins) {
        pin->rawMin = 0;
        // Each step of the index halves the raw range: index 4, twelve bits, gives FFFFh >> 4 =
        // 0FFFh.
        pin->rawMax = uint16_t(0xFFFFu >> resolution_);
    }
}

void TADA162AInPort::SimStart() {
    TAInPort::SimStart();
    channel_ = 0;
    waiting_ = false;
    status_ = 0;
}

void TADA162AInPort::Command() {
    // Resolution in the upper half, channel in the lower: twelve bits (index 4) on channel 5 send
    // 45h.
    PortWriteByte(address, uint8_t((resolution_ << 4) + channel_));
}

void TADA162AInPort::MachEsJetzt() {
    if (address == 0) return;
    // The first step for a channel only sends the command. waiting_ is set after the wait, so when
    // the wait is broken off the next step sends the command again.
    if (!waiting_) {
        Command();
        if (!delayMs(2)) return;
        waiting_ = true;
        return;
    }
    status_ = PortReadByte(uint16_t(address + 2));
    // Bit 0 clear means no result yet; waiting_ stays set, and the next step asks for the status
    // again without a new command.
    if (!(status_ & 0x01)) return;
    if (channel_ < pins.size()) {
        TPin& pin = *pins[channel_];
        // With status bit 1 set the result bytes are not read and the pin takes its full raw
        // range. The test for FFFFh lies inside the other branch, so it does not turn a full
        // 16-bit range into 0.
        uint16_t raw = pin.rawMax;
        if (!(status_ & 0x02)) {
            const uint16_t high = PortReadByte(uint16_t(address + 1));
            const uint16_t low = PortReadByte(address);
            raw = uint16_t(high * 256 + low);
            // The card answers FFFFh when it has no result.
            if (raw == 0xFFFF) raw = 0;
        }
        // The raw number holds only the magnitude, so the sign can be applied only after this
        // conversion.
        rawToValue(pin, raw);
        // Bit 2 clear: the input was negative.
        if (!(status_ & 0x04)) pin.setPinValue(-pin.value);
    }
    channel_ = NextAdaChannel(channel_);
    waiting_ = false;
    Command();
    if (!delayMs(1)) return;
}

void TADA162AInPort::writeToStream(ValueWriter& writer) const {
    TAInPort::writeToStream(writer);
    writer.WriteInteger(resolution_);
}

void TADA162AInPort::readFromStream(ValueReader& reader) {
    TAInPort::readFromStream(reader);
    // Comes after the base record, so that the raw range is set on the pins as they are after
    // reading.
    SetResolution(reader.ReadCount(0, kResolutions - 1, "resolution"));
}

TADA162::TADA162() {
    name = tr3("ELV ADA16-2 Karte", "ELV ADA16-2 card", "Carte ELV ADA16-2");
    addPort(std::make_unique<TADA162AOutPort>());
    addPort(std::make_unique<TADA162AInPort>());
    rebuildPinList();
    address = kDefaultAdaBase;
    applyAddress();
}

TADA162AInPort& TADA162::Inputs() const {
    // The cast holds because the constructor adds the input port second; that order must stay.
    return static_cast<TADA162AInPort&>(*ports[1]);
}

int TADA162::requestPortAccess() {
    return NT40().setPortAccess(address, uint16_t(address + 6), true);
}

void TADA162::SimStart() {
    TElvIsaCard::SimStart();
    applyAddress();
}

void TADA162::getKonfigData() {
    TElvIsaCard::getKonfigData();
    // Loaded even when there is no dialog, so that a following applyKonfig keeps the resolution in
    // use.
    resolutionIndex_ = Inputs().Resolution();
    if (konfigDialog)
        konfigDialog->AddCombo(Translate(QStringLiteral("Auflösung")), resolutionIndex_,
                               TADA162AInPort::ResolutionNames(), 90);
}

void TADA162::applyKonfig() {
    // Goes past TElvIsaCard::applyKonfig and repeats its address work, so that the resolution too
    // is set before the base class applies the configuration.
    address = hexToWord(addressText);
    Inputs().SetResolution(resolutionIndex_);
    rebuildPinList();
    applyAddress();
    TIOInterface::applyKonfig();
}
