/*
 * Works four interface cards by direct port access relative to a base address. The two converter
 * ports are small state machines: one step selects a channel, the next starts the conversion, and
 * a later one fetches the result once the ready bit shows, so no step waits for the card. The
 * Opto-3 and DAC-4 ports transfer all their channels in each step. The card classes own the ports,
 * ask for the address range, restart the converters when pins are reset, and carry the settings
 * between dialog, ports and stream.
 */
#include "hardware/drivers/KolterIsa.h"

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "platform/PortAccess.h"

namespace {

// Every port of these cards works only from this address on.
constexpr uint16_t kLowestKolterBase = 255;
constexpr uint16_t kAd12RawMax = 4095;
constexpr int kKolterChannels = 16;

// Channels run 0..15 and wrap: 14 gives 15, 15 gives 0.
uint8_t NextKolterChannel(uint8_t channel) {
    return channel >= kKolterChannels - 1 ? 0 : uint8_t(channel + 1);
}

// Sets voltage limits and raw limits together, since the conversion between raw value and voltage
// needs both to match.
void SetKolterRange(TIOPort& port, Extended min, Extended max, uint16_t rawMax) {
    for (auto& pin : port.pins) {
        pin->minValue = min;
        pin->maxValue = max;
        pin->rawMin = 0;
        pin->rawMax = rawMax;
    }
}

}  // namespace

// ---------------------------------------------------------------- AD12LC

TAD12AInPort::TAD12AInPort() {
    const QString analog = tr3("Analog ", "Analogue ", "Analogique ");
    for (int i = 0; i < kKolterChannels; ++i)
        addPin(analog + QString::number(i), QStringLiteral("A%1").arg(i), 0.0L, 5.0L, false);
    // Must follow the addPin loop, because it works on the pins that exist at the time.
    SetUnipolar(true);
    setInputFlag(true);
}

// Changes the scaling only and writes nothing to the card. Raw 0 and 4095 mean 0 V and 5 V when
// unipolar, -2.5 V and 2.5 V when bipolar.
void TAD12AInPort::SetUnipolar(bool unipolar) {
    unipolar_ = unipolar;
    SetKolterRange(*this, unipolar ? 0.0L : -2.5L, unipolar ? 5.0L : 2.5L, kAd12RawMax);
}

// Does at most one action per call: select, start or fetch. A channel therefore takes at least
// three steps and a round of all sixteen at least 48. While a started conversion isn't ready, no
// branch applies and the step does nothing.
void TAD12AInPort::MachEsJetzt() {
    if (address < kLowestKolterBase) return;
    // Bit 7 of this register is low when the card is ready.
    const bool ready = (PortReadByte(uint16_t(address + 2)) & 0x80) == 0;
    if (ready && selected_ && started_) {
        // With both flags cleared the next step moves on to the following channel.
        selected_ = started_ = false;
        // The high byte gives bits 11..4, the upper half of the low byte bits 3..0.
        const int high = PortReadByte(uint16_t(address + 6));
        const int low = PortReadByte(uint16_t(address + 7));
        // A high byte of 0x80 and a low byte of 0x30 give 128 * 16 + 3 = 2051.
        if (channel_ < pins.size()) rawToValue(*pins[channel_], uint16_t(high * 16 + low / 16));
    } else if (!selected_) {
        channel_ = NextKolterChannel(channel_);
        PortWriteByte(uint16_t(address + 1), channel_);
        selected_ = true;
    } else if (!started_) {
        started_ = true;
        // Reading this register starts the conversion.
        PortReadByte(uint16_t(address + 4));
    }
}

void TAD12AInPort::writeToStream(ValueWriter& writer) const {
    TAInPort::writeToStream(writer);
    writer.WriteBoolean(unipolar_);
}

void TAD12AInPort::readFromStream(ValueReader& reader) {
    TAInPort::readFromStream(reader);
    // Goes through SetUnipolar so that the pin limits follow the stored flag.
    SetUnipolar(reader.ReadBoolean());
}

TAD12DigitalPort::TAD12DigitalPort() : T8255PortA("TAD12DigitalPort") {
    alsEingang();
}

// The argument is not used: name and pin ids are the same for both of its values.
void TAD12DigitalPort::Rename(bool) {
    name = QStringLiteral("IO-Port");
    SetPinIds(QStringLiteral("P"), 1);
}

TAD12LC::TAD12LC() {
    name = QStringLiteral("Kolter AD12LC");
    addPort(std::make_unique<TAD12AInPort>());
    addPort(std::make_unique<TAD12DigitalPort>());
    // This is 0x88 with the input bit 0x10, the word applyKonfig builds for an input, and so
    // agrees with the digital port, which starts as one.
    controlWord = 0x98;
    address = 0;
    applyAddress();
    rebuildPinList();
}

// The cast relies on the constructor adding the analogue port first and the digital one second.
TAD12AInPort& TAD12LC::Analog() const {
    return static_cast<TAD12AInPort&>(*ports[0]);
}

TAD12DigitalPort& TAD12LC::Digital() const {
    return static_cast<TAD12DigitalPort&>(*ports[1]);
}

int TAD12LC::requestPortAccess() {
    // The last address is the low result byte at base + 7, the highest register the converter
    // reads.
    return NT40().setPortAccess(address, uint16_t(address + 7), true);
}

void TAD12LC::resetPins() {
    // Configuring a stopped circuit also comes through here and must not touch the card.
    if (!running || address == 0) return;
    Analog().Restart();
    // Written before the base class resets the pins: a mode word clears the output latches of an
    // 8255, so output sent earlier would be lost.
    PortWriteByte(uint16_t(address + 3), controlWord);
    TIOInterface::resetPins();
}

void TAD12LC::SimStart() {
    TIOInterface::SimStart();
    // Comes after the base start, because resetPins returns at once unless running is set.
    resetPins();
}

void TAD12LC::getKonfigData() {
    TIOInterface::getKonfigData();
    if (analogItems_.isEmpty()) {
        analogItems_ = {Translate(QStringLiteral("Unipolar")), Translate(QStringLiteral("Bipolar"))};
        digitalItems_ = {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
    }
    // Index 0 stands for unipolar and for input; applyKonfig reads the indices the same way.
    analogIndex_ = Analog().Unipolar() ? 0 : 1;
    digitalIndex_ = Digital().isInputPort ? 0 : 1;
    if (!konfigDialog) return;
    AddBaseAddressRow(*konfigDialog, addressText);
    konfigDialog->AddCombo(Translate(QStringLiteral("Analog")), analogIndex_, analogItems_, 100);
    konfigDialog->AddCombo(Translate(QStringLiteral("Digital")), digitalIndex_, digitalItems_, 100);
}

void TAD12LC::applyKonfig() {
    TIOInterface::applyKonfig();
    address = hexToWord(addressText);
    applyAddress();
    // Built afresh each time, so the input bit of an earlier choice does not linger: 0x98 for an
    // input, 0x88 for an output.
    controlWord = 0x88;
    Analog().SetUnipolar(analogIndex_ == 0);
    if (digitalIndex_ == 0) {
        controlWord |= 0x10;
        Digital().alsEingang();
    } else {
        Digital().alsAusgang();
    }
    // Turning the digital port moves its pins between inputs and outputs, so the list is rebuilt
    // before the running card gets the new word.
    rebuildPinList();
    resetPins();
}

void TAD12LC::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteInteger(controlWord);
}

void TAD12LC::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    controlWord = uint8_t(reader.ReadInteger());
    expectPortPinCounts(reader, *this, {kKolterChannels, 8});
}

// ---------------------------------------------------------------- Opto-3

TOpto3DOutPort::TOpto3DOutPort() {
    // Pins that the base class may have made are replaced by ones labelled with their place on the
    // connector.
    clearPins();
    // Entry i is the connector pin of bit i: bit 0 is on pin 11, bit 8 on pin 34.
    const int connector[16] = {11, 30, 12, 31, 13, 32, 14, 33, 34, 16, 35, 17, 36, 18, 37, 19};
    for (int i = 0; i < 16; ++i)
        addPin(QStringLiteral("Pin %1").arg(connector[i]), QStringLiteral("OA%1").arg(i), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TOpto3DOutPort::MachEsJetzt() {
    if (address < kLowestKolterBase) return;
    PortWriteByte(uint16_t(address + 4), 0);
    // One word write serves both output bytes, bits 0..7 at base + 2 and bits 8..15 at base + 3.
    PortWriteWord(uint16_t(address + 2), pinsToWord16());
}

TOpto3DInPort::TOpto3DInPort() {
    clearPins();
    const int connector[16] = {2, 21, 3, 22, 4, 23, 5, 24, 25, 7, 26, 8, 27, 9, 28, 10};
    for (int i = 0; i < 16; ++i)
        addPin(QStringLiteral("Pin %1").arg(connector[i]), QStringLiteral("OI%1").arg(i), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TOpto3DInPort::MachEsJetzt() {
    if (address < kLowestKolterBase) return;
    PortWriteByte(uint16_t(address + 4), 0);
    // The two bytes are joined and then inverted: 0xFE and 0xFF make 0xFFFE, inverted 0x0001, so
    // only OI0 is high.
    const uint16_t low = PortReadByte(address);
    const uint16_t high = PortReadByte(uint16_t(address + 1));
    // Active low: a bit that reads 0 is a high input.
    pinsFromWord16(uint16_t(~(low | high << 8)));
}

TOpto3::TOpto3() {
    name = tr3("Kolter Opto-3 Karte", "Kolter Opto-3 card", "Carte Kolter Opto-3");
    addPort(std::make_unique<TOpto3DOutPort>());
    addPort(std::make_unique<TOpto3DInPort>());
    rebuildPinList();
    // The sixteen pins of the output port are the component's inputs.
    componentInputCount = 16;
    address = 0;
    applyAddress();
}

int TOpto3::requestPortAccess() {
    return NT40().setPortAccess(address, uint16_t(address + 6), true);
}

void TOpto3::getKonfigData() {
    TIOInterface::getKonfigData();
    if (konfigDialog) AddBaseAddressRow(*konfigDialog, addressText);
}

void TOpto3::applyKonfig() {
    address = hexToWord(addressText);
    applyAddress();
    TIOInterface::applyKonfig();
}

void TOpto3::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, {16, 16});
}

// ---------------------------------------------------------------- ADGVT

TADGVTAInPort::TADGVTAInPort() {
    name = tr3("ADGVT Analogeingänge", "ADGVT analogue inputs", "Entrées analogiques ADGVT");
    const QString channel = tr3("Kanal ", "Channel ", "Canal ");
    for (int i = 1; i <= kKolterChannels; ++i)
        addPin(channel + QString::number(i), QStringLiteral("K%1").arg(i), -10.0L, 10.0L, false);
    SetRange(2);
    setInputFlag(true);
}

void TADGVTAInPort::SetRange(int index) {
    // An index outside 0..2, which a record could hold, falls back to the largest range.
    range_ = index >= 0 && index <= 2 ? index : 2;
    // The card's smallest range is a third of its largest.
    const Extended limits[3] = {Extended(10.0 / 3.0), 5.0L, 10.0L};
    // The ranges are symmetric: with index 1, raw 0 is -5 V and raw 65535 is 5 V.
    SetKolterRange(*this, -limits[range_], limits[range_], 65535);
}

void TADGVTAInPort::Control(uint8_t value) const {
    // The same value is written six times, so each clock level lasts at least six port writes
    // before the next one follows.
    for (int k = 0; k < 6; ++k) PortWriteByte(uint16_t(address + 1), value);
}

// Goes through the same select, start and fetch cycle as TAD12AInPort, but takes the result bit by
// bit.
void TADGVTAInPort::MachEsJetzt() {
    if (address < kLowestKolterBase) return;
    // Control register: bit 1 clock, bit 0 read enable.
    const bool ready = (PortReadByte(address) & 0x01) == 0;
    if (ready && selected_ && started_) {
        selected_ = started_ = false;
        // With read enable held, the clock gives one pulse ahead of the sixteen that carry data.
        Control(1);
        Control(3);
        Control(1);
        uint16_t result = 0;
        // Each round raises the clock, reads while it is high and lowers it again. A bit counts as
        // 1 only if the whole byte reads 255; the first one ends up in bit 15.
        for (int bit = 0; bit < 16; ++bit) {
            Control(3);
            // The most significant bit comes first.
            result = uint16_t(result << 1 | (PortReadByte(address) == 255 ? 1 : 0));
            Control(1);
        }
        if (channel_ < pins.size()) rawToValue(*pins[channel_], result);
    } else if (!selected_) {
        channel_ = NextKolterChannel(channel_);
        // The channel number goes to the base address itself, the one that also delivers the ready
        // bit and the data.
        for (int k = 0; k < 6; ++k) PortWriteByte(address, channel_);
        selected_ = true;
    } else if (!started_) {
        started_ = true;
        // The start pulse.
        Control(0);
        Control(2);
        Control(0);
    }
}

void TADGVTAInPort::writeToStream(ValueWriter& writer) const {
    TAInPort::writeToStream(writer);
    writer.WriteInteger(range_);
}

void TADGVTAInPort::readFromStream(ValueReader& reader) {
    TAInPort::readFromStream(reader);
    // SetRange also catches a number that is no valid index.
    SetRange(reader.ReadInteger());
}

TADGVT::TADGVT() {
    name = QStringLiteral("Kolter ADGVT");
    addPort(std::make_unique<TADGVTAInPort>());
    rebuildPinList();
    address = 0x300;
    applyAddress();
}

TADGVTAInPort& TADGVT::Analog() const {
    return static_cast<TADGVTAInPort&>(*ports[0]);
}

int TADGVT::requestPortAccess() {
    // The port does nothing below this address, so no access is needed there.
    if (address < kLowestKolterBase) return 0;
    return NT40().setPortAccess(address, uint16_t(address + 1), true);
}

void TADGVT::resetPins() {
    Analog().Restart();
    TIOInterface::resetPins();
}

void TADGVT::SimStart() {
    TIOInterface::SimStart();
    // Restarts the conversion cycle, so that a selection left from the last run is not taken for a
    // current one.
    if (address >= kLowestKolterBase) resetPins();
}

void TADGVT::getKonfigData() {
    TIOInterface::getKonfigData();
    if (rangeItems_.isEmpty())
        rangeItems_ = {QStringLiteral("+/- 3.3 Volt"), QStringLiteral("+/- 5 Volt"), QStringLiteral("+/- 10 Volt")};
    rangeIndex_ = Analog().Range();
    if (!konfigDialog) return;
    AddBaseAddressRow(*konfigDialog, addressText);
    konfigDialog->AddCombo(Translate(QStringLiteral("Bereich")), rangeIndex_, rangeItems_, 160);
}

void TADGVT::applyKonfig() {
    address = hexToWord(addressText);
    Analog().SetRange(rangeIndex_);
    TIOInterface::applyKonfig();
    applyAddress();
    rebuildPinList();
}

void TADGVT::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, {kKolterChannels});
}

// ---------------------------------------------------------------- DAC-4

TDAC4AOutPort::TDAC4AOutPort() {
    name = tr3("DAC4 Analogausgänge", "DAC4 Analogue outputs", "Sorties analogiques DAC4");
    const QString channel = tr3("Kanal ", "Channel ", "Canal ");
    for (int i = 1; i <= 4; ++i) {
        TPin& pin = addPin(channel + QString::number(i), QStringLiteral("K%1").arg(i), -10.0L, 10.0L, false);
        // Twelve bits over the 20 V from -10 V to 10 V make steps of about 5 mV.
        pin.rawMax = kAd12RawMax;
    }
    setInputFlag(false);
}

void TDAC4AOutPort::MachEsJetzt() {
    if (address < kLowestKolterBase) return;
    // Each channel has its own word: with base 0x300 they lie at 0x300, 0x302, 0x304 and 0x306.
    for (size_t i = 0; i < pins.size() && i < 4; ++i) PortWriteWord(uint16_t(address + 2 * i), valueToRaw(*pins[i]));
    // The value read is dropped; what counts is the access itself, after the last word has been
    // written.
    PortReadByte(address);
}

TDAC4::TDAC4() {
    name = QStringLiteral("Kolter DAC4");
    addPort(std::make_unique<TDAC4AOutPort>());
    rebuildPinList();
    componentInputCount = 4;
    address = 0x300;
    applyAddress();
}

int TDAC4::requestPortAccess() {
    return NT40().setPortAccess(address, uint16_t(address + 8), true);
}

void TDAC4::SimStart() {
    TIOInterface::SimStart();
    resetPins();
}

// Shows a text instead of a dialog, as there is nothing to edit, and returns mrOk like a confirmed
// one.
int TDAC4::showKonfig() {
    showHardwareInformation(QStringLiteral("Kolter DAC-4"),
                            tr3("4 Analogausgänge\rAusgangsspannung: -10V..+10V\rAuflösung: 12 Bit\r"
                                "Basisadresse:   $300 (fest)",
                                "4 Anlogue outputs\rOutput range: -10V..+10V\rResolution: 12 Bit\r"
                                "Port address:   $300 (fixed)",
                                "4 sorties analogiques\rPlage sortie: -10V..+10V\rRésolution: 12 Bits\r"
                                "Adresse port:   $300 (fixed)"));
    return mrOk;
}

void TDAC4::applyKonfig() {
    applyAddress();
    // The snapshot taken when the configuration began is not needed: nothing was edited. Left
    // behind, it would be read into the next interface whose cancel finds it.
    TIOInterface::applyKonfig();
}

void TDAC4::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // The card has four channels, so a record must bring four pins.
    expectPortPinCounts(reader, *this, {4});
}
