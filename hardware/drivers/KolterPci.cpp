/*
 * Drives several PCI cards by port input and output: each call of a port's MachEsJetzt moves pin
 * values to registers, or registers to pin values, at fixed offsets from its base address. The
 * card classes own those ports; the two family cards rebuild them in SetVariant whenever the model
 * changes, then renew the pin list and the address. For configuration, getKonfigData copies the
 * settings into edit fields, change handlers alter the ports while the dialog is open, and
 * applyKonfig settles the result. When a family card is loaded, its variant must come first,
 * because the base class then reads records into the ports that the variant has built.
 */
#include "hardware/drivers/KolterPci.h"

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "platform/PortAccess.h"

namespace {

// No port of these cards reads or writes below this address.
constexpr uint16_t kLowestPciBase = 255;
// A new counter card starts at this address; the other cards start at 0, which is below the limit
// above, so their ports stay idle until an address is configured.
constexpr uint16_t kDefaultCounterBase = 0xC000;
constexpr int kAdChannels = 16;
// Milliseconds between selecting a channel and the earliest start of its conversion; the ADGVT
// variant gets six times as long.
constexpr double kSettlingMs = 0.05;
constexpr double kAdgvtSettlingMs = 0.3;

// The sum is cut to 16 bits, so it wraps at the top of the port space: base 0xFFF0 with offset 32
// gives 0x0010.
uint16_t At(uint16_t base, int offset) {
    return uint16_t(base + offset);
}

// Changes the limits only; the raw full scale set when the pin was added stays as it is.
void SetPinRange(TIOPort& port, Extended min, Extended max) {
    for (auto& pin : port.pins) {
        pin->minValue = min;
        pin->maxValue = max;
    }
}

// The type combo of a family card: offered only while the card can be changed.
bool MayChangeVariant(const TIOInterface& in) {
    // Both flags must be clear. The dialog and applyKonfig ask the same question, so a card that
    // showed no type row is not rebuilt on apply either.
    return !in.runtimeModeAtConfig && !in.runningAtConfig;
}

}  // namespace

// ---------------------------------------------------------------- analogue card

TADInPort::TADInPort() {
    const QString analog = tr3("Analog ", "Analogue ", "Analogique ");
    // The pin index is the channel number: MachEsJetzt stores the result of channel_ in
    // pins[channel_].
    for (int i = 0; i < kAdChannels; ++i)
        addPin(analog + QString::number(i), QStringLiteral("A%1").arg(i), -10.0L, 10.0L, false).rawMax =
            65535;
    setInputFlag(true);
}

// The order must match the table in SetRange, since the combo's index is used there directly and
// is also what the card stores.
const QStringList& TADInPort::RangeNames() {
    static const QStringList kNames = {"+/- 10,0 V", "0...10,0 V", "+/-  5,0 V",
                                       "0 .. 5,0 V", "0 .. 2,5 V", "0 .. 25 mA (Shunt)"};
    return kNames;
}

void TADInPort::SetRange(int index) {
    // The last row is in milliamperes, measured over a shunt; the others are in volts.
    static const Extended kRanges[6][2] = {{-10, 10}, {0, 10}, {-5, 5}, {0, 5}, {0, 2.5L}, {0, 25}};
    // An index outside 0..5 selects the first range, -10..+10 V. The card's own range_ is not
    // corrected by this.
    const size_t i = index >= 0 && index < 6 ? size_t(index) : 0;
    SetPinRange(*this, kRanges[i][0], kRanges[i][1]);
}

// A small state machine with at most one action per call: select a channel, start it, read it. A
// channel therefore needs at least three calls and a sweep of all sixteen at least 48. While a
// started conversion is not ready, no branch applies and the call only polls the status.
void TADInPort::MachEsJetzt() {
    if (address < kLowestPciBase) return;
    const bool ready = PortReadByte(At(address, 1)) & 0x01;
    // The ready bit counts only once this channel has been started, so a bit still set from an
    // earlier conversion cannot be taken for a new result.
    if (ready && selected_ && started_) {
        // Clearing both flags makes the next call select the next channel; channel_ still names
        // the one being read here.
        selected_ = started_ = false;
        // The value written to the base register chooses which half of the result the next read
        // returns: 1 for the high byte, 3 for the low byte. Each write must stay directly before
        // its read. High 0x80 and low 0x10 give 128 * 256 + 16 = 32784.
        PortWriteByte(address, 1);
        const uint16_t high = PortReadByte(address);
        PortWriteByte(address, 3);
        const uint16_t low = PortReadByte(address);
        if (channel_ < pins.size()) rawToValue(*pins[channel_], uint16_t(high * 256 + low));
    } else if (!selected_) {
        // Advancing happens at selection, not after reading, so channel_ stays valid for the whole
        // conversion. After 15 comes 0.
        channel_ = channel_ >= kAdChannels - 1 ? 0 : uint8_t(channel_ + 1);
        PortWriteByte(At(address, 4), channel_);
        selected_ = true;
        // Gives the input time to settle after the switch; the start follows in a later call.
        delayMs(settlingMs);
    } else if (!started_) {
        started_ = true;
        // The start is a pulse, 1 followed by 0, on the same register that later selects the
        // result byte.
        PortWriteByte(address, 1);
        PortWriteByte(address, 0);
    }
}

TDAOutPort::TDAOutPort() {
    // Four 12-bit channels, hence the full scale of 4095; their order fixes the register block
    // each one uses in MachEsJetzt.
    for (char c : {'A', 'B', 'C', 'D'})
        addPin(QStringLiteral("DAC %1 out").arg(QLatin1Char(c)), QStringLiteral("DA%1").arg(QLatin1Char(c)),
               -10.0L, 10.0L, false)
            .rawMax = 4095;
    setInputFlag(false);
}

void TDAOutPort::MachEsJetzt() {
    if (address < kLowestPciBase) return;
    // Each channel has a block of eight addresses from offset 32, with the low byte at its start
    // and the high byte four further on. Channel C (i = 2) uses 48 and 52; a raw value of 4095 is
    // sent as 0xFF and 0x0F.
    for (size_t i = 0; i < 4 && i < pins.size(); ++i) {
        const uint16_t raw = valueToRaw(*pins[i]);
        PortWriteByte(At(address, 32 + 8 * int(i)), uint8_t(raw & 0xFF));
        PortWriteByte(At(address, 36 + 8 * int(i)), uint8_t(raw >> 8));
    }
    // The value read is dropped; the access itself is the point, and it has to follow the writes
    // of the channels.
    PortReadByte(At(address, 29));
}

TDigitalOutPort::TDigitalOutPort() {
    name = tr3("Digitalausgang", "Digital output", "Sortie digitale");
    clearPins();
    addPin(QStringLiteral("Digital Out"), QStringLiteral("DO"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TDigitalOutPort::MachEsJetzt() {
    // The check for an empty list protects the access to pins[0].
    if (address < kLowestPciBase || pins.empty()) return;
    PortWriteByte(At(address, 16), isPinHigh(*pins[0]) ? 1 : 0);
}

TDigitalInPort::TDigitalInPort() {
    name = tr3("Digitaleingang", "Digital input", "Entrée digitale");
    clearPins();
    addPin(QStringLiteral("Digital In"), QStringLiteral("DI"), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TDigitalInPort::MachEsJetzt() {
    if (address < kLowestPciBase || pins.empty()) return;
    // The input is bit 1 of the register, not bit 0.
    pins[0]->setPinLogic(PortReadByte(At(address, 17)) & 0x02);
}

TPCIAnalogkarte::TPCIAnalogkarte() {
    name = tr3("Analoge Kolter PCI-Karte", "Analogue Kolter PCI card", "Carte analogique PCI Kolter");
    // The address has to be set before SetVariant, which ends by applying it to the new ports.
    address = 0;
    SetVariant(kADDA);
}

QString TPCIAnalogkarte::BiboName() const {
    return tr3("Kolter\rPCI-Analogkarte", "Kolter\rPCI-AD/DA card", "Carte PCI-AN/NA\rKolter");
}

QString TPCIAnalogkarte::Beschriftung() const {
    return tr3("Kolter PCI-Analog", "Kolter PCI-AD/DA", "Kolter PCI-AN/NA");
}

// The combo's index goes straight to SetVariant and into the stream, so reordering these names
// would change the meaning of stored cards.
const QStringList& TPCIAnalogkarte::VariantNames() {
    static const QStringList kNames = {"PCI-AD", "PCI-AD/DA", "PCI-DA", "PCI-ADGVT"};
    return kNames;
}

// Throws away the present ports with their pins and builds those of the variant: an A/D port
// unless it is the pure D/A card, a D/A port for AD/DA and DA, and the two digital ports for all
// but the ADGVT. References to old ports or pins are invalid afterwards. An unknown variant
// becomes AD/DA.
void TPCIAnalogkarte::SetVariant(int variant) {
    variant_ = variant >= 0 && variant < kVariants ? variant : kADDA;
    clearPorts();
    if (variant_ != kDA) {
        // The A/D port must be added first, because ADPort looks for it at index 0.
        auto& ad = addPort(std::make_unique<TADInPort>());
        ad.settlingMs = variant_ == kADGVT ? kAdgvtSettlingMs : kSettlingMs;
    }
    if (variant_ == kADDA || variant_ == kDA) addPort(std::make_unique<TDAOutPort>());
    if (variant_ != kADGVT) {
        addPort(std::make_unique<TDigitalOutPort>());
        addPort(std::make_unique<TDigitalInPort>());
    }
    // A new A/D port starts with -10..+10 V, so the card's stored range has to be set again.
    ApplyRange();
    rebuildPinList();
    applyAddress();
}

// Null for the pure D/A card, whose first port is an output; callers must test the result.
TADInPort* TPCIAnalogkarte::ADPort() const {
    return variant_ == kDA || ports.empty() ? nullptr : dynamic_cast<TADInPort*>(ports[0].get());
}

void TPCIAnalogkarte::ApplyRange() {
    if (TADInPort* ad = ADPort()) ad->SetRange(range_);
}

int TPCIAnalogkarte::requestPortAccess() {
    // Offset 60 is the highest register in use, the high byte of the fourth D/A channel: 36 + 8 *
    // 3.
    return NT40().setPortAccess(address, At(address, 60), true);
}

void TPCIAnalogkarte::getKonfigData() {
    TIOInterface::getKonfigData();
    // The edit fields are filled before the dialog is tested, so applyKonfig finds the current
    // settings even when there is no dialog.
    variantEdit_ = variant_;
    rangeEdit_ = range_;
    if (!konfigDialog) return;
    if (MayChangeVariant(*this))
        konfigDialog->AddCombo(Translate(QStringLiteral("Typ")), variantEdit_, VariantNames(), 130).OnChange =
            [this](TProp&) { TypeChanged(); };
    AddBaseAddressRow(*konfigDialog, addressText);
    TComboProp& rangeRow =
        konfigDialog->AddCombo(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [Jumper]"), rangeEdit_,
                               TADInPort::RangeNames(), 130);
    rangeRow.OnChange = [this](TProp&) { RangeChanged(); };
    // A pure D/A card has no input range to choose, but its index is kept for a later change of
    // type.
    rangeRow.Enabled = variant_ != kDA;
}

void TPCIAnalogkarte::TypeChanged() {
    if (!konfigDialog) return;
    // The row is found by its translated caption, so the text must be put together exactly as in
    // getKonfigData.
    const auto* type = dynamic_cast<const TComboProp*>(konfigDialog->Find(Translate(QStringLiteral("Typ"))));
    if (!type || type->ItemIndex < 0) return;
    // The pin editor shows the new variant's pins while the dialog is open; a cancel brings
    // the old ports back from the snapshot.
    SetVariant(type->ItemIndex);
    if (auto* range = dynamic_cast<TComboProp*>(
            konfigDialog->Find(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [Jumper]"))))
        range->Enabled = variant_ != kDA;
    // SetVariant has replaced the pins, so the editor must be given the new ones.
    SetPinEditorPorts(*this);
}

void TPCIAnalogkarte::RangeChanged() {
    if (!konfigDialog) return;
    const auto* range = dynamic_cast<const TComboProp*>(
        konfigDialog->Find(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [Jumper]")));
    if (!range || range->ItemIndex < 0) return;
    // The choice is kept in the card at once, so that a later change of type in the same dialog
    // builds its A/D port with this range.
    range_ = range->ItemIndex;
    ApplyRange();
    rebuildPinList();
    SetPinEditorPorts(*this);
}

void TPCIAnalogkarte::applyKonfig() {
    // Taken over before a possible SetVariant, so that rebuilt ports already get the new address.
    address = hexToWord(addressText);
    // A type already switched by TypeChanged is equal here and is not built again, which would
    // discard pin changes made in the open editor.
    if (MayChangeVariant(*this) && variantEdit_ != variant_) SetVariant(variantEdit_);
    if (rangeEdit_ >= 0) range_ = rangeEdit_;
    ApplyRange();
    rebuildPinList();
    applyAddress();
    TIOInterface::applyKonfig();
}

void TPCIAnalogkarte::writeToStream(ValueWriter& writer) const {
    // Variant and range stand before the base record because the reader needs both to build the
    // ports that the record fills.
    writer.WriteInteger(variant_);
    writer.WriteInteger(range_);
    TIOInterface::writeToStream(writer);
}

void TPCIAnalogkarte::readFromStream(ValueReader& reader) {
    const int32_t variant = reader.ReadCount(0, kVariants - 1, "variant");
    // Kept as stored: a range index the card does not have reads as the first range, and a
    // "PCI-DA" keeps its index unused.
    range_ = reader.ReadInteger();
    // Needs range_ to be read already, since it applies the range to the new port. The pin records
    // read afterwards come on top of that.
    SetVariant(variant);
    // Counted after the variant is built and before the base class reads, so the check below
    // compares the loaded pins with what this variant must have.
    const std::vector<size_t> expected = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, expected);
}

// ---------------------------------------------------------------- digital card

TRel16Port::TRel16Port() {
    name = tr3("16 Relaisausgänge", "16 Relay outputs", "16 sorties relais");
    AddNumberedDigitalPins(*this, tr3("Relais ", "Relay ", "Relais "), "R", 1, 16);
    setInputFlag(false);
}

void TRel16Port::MachEsJetzt() {
    if (address < kLowestPciBase) return;
    // All sixteen relays are set by one word write, so they change together.
    PortWriteWord(address, pinsToWord16());
}

TRel8Port::TRel8Port() {
    name = tr3("8 Relaisausgänge", "8 Relay outputs", "8 sorties relais");
    AddNumberedDigitalPins(*this, tr3("Relais ", "Relay ", "Relais "), "Re", 1, 8);
    setInputFlag(false);
}

void TRel8Port::MachEsJetzt() {
    if (address < kLowestPciBase) return;
    // Also a word write, as on the 16-relay card, but with the upper eight bits held at 0: 0x12FF
    // would go out as 0x00FF.
    PortWriteWord(address, uint16_t(pinsToWord16() & 0xFF));
}

TTTL16OutPort::TTTL16OutPort() {
    name = tr3("16 TTL-Ausgänge", "16 TTL outputs", "16 sorties TTL");
    AddNumberedDigitalPins(*this, QStringLiteral("DATA-OUT "), "DO", 0, 15);
    setInputFlag(false);
}

TOpto16OutPort::TOpto16OutPort() {
    name = tr3("16 Optoausgänge", "16 Digital outputs", "16 sorties digitales");
    AddNumberedDigitalPins(*this, tr3("Optokanal ", "Output ", "Sortie "), "OA", 0, 15);
    setInputFlag(false);
}

namespace {
// Joins the low byte at offset 4 and the high byte at offset 5: 0x34 and 0x12 give 0x1234. Both
// 16-bit input ports use it.
uint16_t ReadInputWord(uint16_t base) {
    return uint16_t(PortReadByte(At(base, 4)) | PortReadByte(At(base, 5)) << 8);
}
}  // namespace

TTTL16InPort::TTTL16InPort() {
    name = tr3("16 TTL-Eingänge", "16 TTL inputs", "16 entrées TTL");
    AddNumberedDigitalPins(*this, QStringLiteral("DATA-IN "), "DI", 0, 15);
    setInputFlag(true);
}

void TTTL16InPort::MachEsJetzt() {
    if (address < kLowestPciBase) return;
    pinsFromWord16(ReadInputWord(address));
}

TOpto16InPort::TOpto16InPort() {
    name = tr3("16 Optoeingänge", "16 Digital inputs", "16 entrées digitales");
    AddNumberedDigitalPins(*this, tr3("Optokanal ", "Input ", "Entrée "), "OI", 0, 15);
    setInputFlag(true);
}

void TOpto16InPort::MachEsJetzt() {
    if (address < kLowestPciBase) return;
    // The opto inputs are active low, so a 0 bit is shown as a high pin. The inversion is done in
    // int, and the cast cuts it back to 16 bits: 0x0001 becomes 0xFFFE.
    pinsFromWord16(uint16_t(~ReadInputWord(address)));
}

TPCIDigitalkarte::TPCIDigitalkarte() {
    name = tr3("Digitale Kolter PCI-Karte", "Digital Kolter PCI card", "Carte digitale PCI Kolter");
    address = 0;
    // Variant 4 is 16 inputs and 16 outputs with opto-couplers, the same one SetVariant falls back
    // to.
    SetVariant(4);
}

QString TPCIDigitalkarte::BiboName() const {
    return tr3("Kolter\rPCI-Digitalkarte", "Kolter\rPCI-digital card", "Carte digitale PCI\rKolter");
}

const QStringList& TPCIDigitalkarte::VariantNames() {
    static const QStringList kNames = {"8 REL", "16 REL", "16 REL / 16 OPTO-IN", "16 IN  / 16 OUT (TTL)",
                                       "16 IN  / 16 OUT (OPTO)"};
    return kNames;
}

// Replaces all ports, so old pin references end here. The order in which ports are added also
// fixes the order of their pins and records: relays come before inputs in variant 2, inputs before
// outputs in 3 and 4.
void TPCIDigitalkarte::SetVariant(int variant) {
    variant_ = variant >= 0 && variant < kVariants ? variant : 4;
    clearPorts();
    switch (variant_) {
        case 0:
            addPort(std::make_unique<TRel8Port>());
            break;
        case 1:
            addPort(std::make_unique<TRel16Port>());
            break;
        case 2:
            addPort(std::make_unique<TRel16Port>());
            addPort(std::make_unique<TOpto16InPort>());
            break;
        case 3:
            addPort(std::make_unique<TTTL16InPort>());
            addPort(std::make_unique<TTTL16OutPort>());
            break;
        // Reached only by variant 4, as other numbers outside the range have been turned into 4
        // above.
        default:
            addPort(std::make_unique<TOpto16InPort>());
            addPort(std::make_unique<TOpto16OutPort>());
            break;
    }
    rebuildPinList();
    applyAddress();
}

int TPCIDigitalkarte::requestPortAccess() {
    // Up to offset 5, the high byte of the input word.
    return NT40().setPortAccess(address, At(address, 5), true);
}

void TPCIDigitalkarte::getKonfigData() {
    TIOInterface::getKonfigData();
    variantEdit_ = variant_;
    if (!konfigDialog) return;
    if (MayChangeVariant(*this))
        konfigDialog->AddCombo(Translate(QStringLiteral("Typ")), variantEdit_, VariantNames(), 160).OnChange =
            [this](TProp& row) {
                const int index = static_cast<TComboProp&>(row).ItemIndex;
                if (index < 0) return;
                // Rebuilds the card while the dialog is open, and the editor then has to be given
                // the new pins.
                SetVariant(index);
                SetPinEditorPorts(*this);
            };
    AddBaseAddressRow(*konfigDialog, addressText);
}

void TPCIDigitalkarte::applyKonfig() {
    address = hexToWord(addressText);
    // Skipped when the dialog's handler has already built this variant, so pins edited since then
    // survive.
    if (MayChangeVariant(*this) && variantEdit_ != variant_) SetVariant(variantEdit_);
    rebuildPinList();
    applyAddress();
    TIOInterface::applyKonfig();
}

void TPCIDigitalkarte::writeToStream(ValueWriter& writer) const {
    writer.WriteInteger(variant_);
    TIOInterface::writeToStream(writer);
}

void TPCIDigitalkarte::readFromStream(ValueReader& reader) {
    // The variant decides which ports exist, so it is read and built before the base class reads
    // their records.
    SetVariant(reader.ReadCount(0, kVariants - 1, "variant"));
    const std::vector<size_t> expected = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, expected);
}

// ---------------------------------------------------------------- counter card

TCounter1CounterPort::TCounter1CounterPort() {
    name = tr3("Zählereingänge", "Counter inputs", "Entrées compteur");
    clearPins();
    const QString counter = tr3("Zähler ", "Counter ", "Compteur ");
    // The limits are 2^24 - 1 in both directions: a 24-bit count with a separate sign.
    for (int n = 1; n <= 3; ++n)
        addPin(counter + QString::number(n), QStringLiteral("Z%1").arg(n), -16777215.0L, 16777215.0L, false);
    setInputFlag(true);
}

void TCounter1CounterPort::MachEsJetzt() {
    if (address < kLowestPciBase) return;
    for (size_t i = 0; i < 3 && i < pins.size(); ++i) {
        // Each counter has a block of 32 addresses; the third one (i = 2) starts at offset 64.
        const uint16_t o = At(address, 32 * int(i));
        // This read must come first: the three bytes are fetched one at a time, and without the
        // latch a running counter could carry between them.
        PortReadByte(o);  // latches the count
        const int32_t low = PortReadByte(At(o, 4));
        const int32_t middle = PortReadByte(At(o, 8));
        const int32_t high = PortReadByte(At(o, 12));
        // Bytes 1, 2 and 3 from high to low give 65536 + 512 + 3 = 66051. The largest count,
        // 16777215, fits the 32-bit value with either sign.
        const int32_t count = high * 65536 + middle * 256 + low;
        // Any nonzero value in the sign register makes the count negative.
        pins[i]->setPinValue(PortReadByte(At(o, 16)) != 0 ? -count : count);
    }
}

TCounter1DigitalPort::TCounter1DigitalPort() {
    clearPins();
    for (int n = 1; n <= 3; ++n)
        addPin(QStringLiteral("Out %1").arg(n), QStringLiteral("DIO%1").arg(n), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TCounter1DigitalPort::MachEsJetzt() {
    if (address < kLowestPciBase) return;
    // The three outputs share one register, so they are written together; the unused upper bits go
    // out as 0.
    PortWriteByte(At(address, 252), uint8_t(pinsToWord16() & 0x07));
}

TCounter1::TCounter1() {
    name = QStringLiteral("Kolter PCI-COUNTER");
    addPort(std::make_unique<TCounter1CounterPort>());
    addPort(std::make_unique<TCounter1DigitalPort>());
    rebuildPinList();
    address = kDefaultCounterBase;
    applyAddress();
}

const QStringList& TCounter1::OscillatorNames() {
    static const QStringList kNames = {"Ext. via [21]", "4 MHz (Option)", "20MHz"};
    return kNames;
}

int TCounter1::requestPortAccess() {
    // Covers the counter blocks as well as the oscillator register at 248 and the outputs at 252.
    return NT40().setPortAccess(address, At(address, 255), true);
}

// Sets up the card: the oscillator choice goes out as 1..3 for the indices 0..2, then each
// counter's base register gets a 0. Without a usable address the hardware part is skipped, but the
// base class still resets its pins.
void TCounter1::resetPins() {
    if (address >= kLowestPciBase) {
        PortWriteByte(At(address, 248), uint8_t(oscillator + 1));
        for (int i = 0; i < 3; ++i) PortWriteByte(At(address, 32 * i), 0);
    }
    TIOInterface::resetPins();
}

void TCounter1::SimStart() {
    TIOInterface::SimStart();
    // This is where a changed oscillator reaches the hardware, since applyKonfig only stores it.
    resetPins();
}

void TCounter1::getKonfigData() {
    TIOInterface::getKonfigData();
    oscillatorEdit_ = oscillator;
    if (!konfigDialog) return;
    AddBaseAddressRow(*konfigDialog, addressText);
    konfigDialog->AddCombo(Translate(QStringLiteral("Oszillator")), oscillatorEdit_, OscillatorNames(), 100);
}

void TCounter1::applyKonfig() {
    address = hexToWord(addressText);
    // Reaches the card at the next start.
    if (oscillatorEdit_ >= 0 && oscillatorEdit_ < OscillatorNames().size()) oscillator = oscillatorEdit_;
    applyAddress();
    TIOInterface::applyKonfig();
}

void TCounter1::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    // Written after the base record, unlike the variant of the family cards, because no port
    // depends on it; readFromStream must keep this order.
    writer.WriteInteger(oscillator);
}

void TCounter1::readFromStream(ValueReader& reader) {
    // The ports are fixed by the constructor, so the expected counts can be taken straight away.
    const std::vector<size_t> expected = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, expected);
    // Written to the card as it stands: only the three the card has are taken.
    oscillator = reader.ReadCount(0, int32_t(OscillatorNames().size()) - 1, "oscillator");
}

// ---------------------------------------------------------------- D/A card

TDAC416AOutPort::TDAC416AOutPort() {
    for (int n = 1; n <= 4; ++n)
        addPin(QStringLiteral("DAC %1 out").arg(n), QStringLiteral("DA%1").arg(n), -2.5L, 2.5L, true).rawMax =
            65535;
    setInputFlag(false);
    // Brings range_ and unipolar_ into line with the limits the pins were just given.
    SetRange(0, false);
}

const QStringList& TDAC416AOutPort::RangeNames() {
    static const QStringList kNames = {"2,5 Volt", "5 Volt", "10 Volt"};
    return kNames;
}

// Index 2 gives 0..10 V when unipolar and -10..+10 V otherwise; an index outside 0..2 counts as
// 2.5 V. The raw scale stays 0..65535, so a unipolar range has half the step size.
void TDAC416AOutPort::SetRange(int index, bool unipolar) {
    static const Extended kFullScale[3] = {2.5L, 5.0L, 10.0L};
    range_ = index >= 0 && index < 3 ? index : 0;
    unipolar_ = unipolar;
    const Extended f = kFullScale[range_];
    SetPinRange(*this, unipolar ? 0.0L : -f, f);
}

void TDAC416AOutPort::MachEsJetzt() {
    if (address < kLowestPciBase) return;
    for (size_t i = 0; i < 4 && i < pins.size(); ++i)
        PortWriteWord(At(address, 4 * int(i)), valueToRaw(*pins[i]));
    // Comes after the channel words, once per step; the channels lie at offsets 0, 4, 8 and 12.
    PortWriteByte(At(address, 56), 0);
}

void TDAC416AOutPort::writeToStream(ValueWriter& writer) const {
    TAOutPort::writeToStream(writer);
    writer.WriteInteger(range_);
    writer.WriteBoolean(unipolar_);
}

void TDAC416AOutPort::readFromStream(ValueReader& reader) {
    TAOutPort::readFromStream(reader);
    // The pins keep the ranges of their records: the user may have edited them.
    range_ = reader.ReadCount(0, 2, "range");
    unipolar_ = reader.ReadBoolean();
}

TDAC416DigitalOutPort::TDAC416DigitalOutPort() {
    clearPins();
    addPin(QStringLiteral("Digital 0 out"), QStringLiteral("D0"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Digital 1 out"), QStringLiteral("D1"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TDAC416DigitalOutPort::MachEsJetzt() {
    if (address < kLowestPciBase) return;
    // Both outputs share this register, as bits 0 and 1.
    PortWriteByte(At(address, 60), uint8_t(pinsToWord16() & 0x03));
}

TDAC416::TDAC416() {
    name = QStringLiteral("Kolter PCI-DAC 416/412");
    addPort(std::make_unique<TDAC416AOutPort>());
    addPort(std::make_unique<TDAC416DigitalOutPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

TDAC416AOutPort& TDAC416::Analog() const {
    // The cast is unchecked and relies on the constructor adding the analogue port first.
    return static_cast<TDAC416AOutPort&>(*ports[0]);
}

int TDAC416::requestPortAccess() {
    return NT40().setPortAccess(address, At(address, 80), true);
}

void TDAC416::getKonfigData() {
    TIOInterface::getKonfigData();
    rangeEdit_ = Analog().RangeIndex();
    // The mode is the index in the combo below: 0 is unipolar, 1 is bipolar.
    modeEdit_ = Analog().Unipolar() ? 0 : 1;
    if (!konfigDialog) return;
    AddBaseAddressRow(*konfigDialog, addressText);
    konfigDialog
        ->AddCombo(Translate(QStringLiteral("Bereich")), rangeEdit_, TDAC416AOutPort::RangeNames(), 100)
        .OnChange = [this](TProp& row) {
        // RangeChanged works from the edit fields, so the handler copies the new index there
        // before calling it.
        rangeEdit_ = static_cast<TComboProp&>(row).ItemIndex;
        RangeChanged();
    };
    konfigDialog
        ->AddCombo(Translate(QStringLiteral("Modus")), modeEdit_,
                   {Translate(QStringLiteral("Unipolar")), Translate(QStringLiteral("Bipolar"))}, 100)
        .OnChange = [this](TProp& row) {
        modeEdit_ = static_cast<TComboProp&>(row).ItemIndex;
        RangeChanged();
    };
}

// Range and mode together decide the pin limits, so a change of either row sets both again and
// refreshes the editor.
void TDAC416::RangeChanged() {
    Analog().SetRange(rangeEdit_, modeEdit_ == 0);
    rebuildPinList();
    SetPinEditorPorts(*this);
}

void TDAC416::applyKonfig() {
    address = hexToWord(addressText);
    // With no range selected, index -1 falls back to 2.5 V in SetRange; a mode other than 0 counts
    // as bipolar.
    Analog().SetRange(rangeEdit_, modeEdit_ == 0);
    rebuildPinList();
    applyAddress();
    TIOInterface::applyKonfig();
}

void TDAC416::readFromStream(ValueReader& reader) {
    const std::vector<size_t> expected = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, expected);
}
