/*
 * Moves words bit by bit over the modem lines of a serial port and maps them to component pins.
 * The interface picks one port per step, and that port runs a whole transfer through shiftOut and
 * shiftIn, both paced by clockPulse. A wait cut short ends the transfer and comes back as false or
 * an empty optional, and input pins then keep their last values. Output ports compare with what
 * they remember from before, so SimStart must reset that memory before a run's first step.
 */
#include "hardware/serial/KolterMini.h"

#include "core/services/Language.h"
#include "hardware/serial/VModul.h"

namespace {

constexpr double kClockMs = 6;
constexpr int kWordBits = 15;  // the highest bit index of a 16-bit transfer
constexpr uint32_t kCounterHighWord = 0x8000;
constexpr uint32_t kCounterReset = 0x6000;
// 256000 Bd, 7 data bits, as indices of the serial port's settings.
constexpr int kLineBaudIndex = 14;
constexpr int kLineDataBitsIndex = 3;

}  // namespace

// ---------------------------------------------------------------- TKolterUSBPort

TKolterUSBPort::TKolterUSBPort() {
    setInputFlag(true);
}

bool TKolterUSBPort::clockPulse() {
    // Releasing the break first makes the next call a real change from off to on, even if an
    // earlier pulse was cut short and left the break on.
    lines_.SetBreak(false);
    lines_.SetBreak(true);
    if (!lines_.Wait(kClockMs)) return false;
    lines_.SetBreak(false);
    return true;
}

bool TKolterUSBPort::shiftOut(uint32_t word, int n) {
    lines_.SetRts(true);
    if (!lines_.Wait(1)) return false;
    // The bound is inclusive, so n = 15 sends 16 bits. For 6000h the data line is high only for
    // bits 13 and 14; each level must stand before its pulse.
    for (int bit = 0; bit <= n; ++bit) {
        if ((word >> bit) & 1) dataHigh();
        else dataLow();
        if (!clockPulse()) return false;
    }
    lines_.SetRts(false);
    return lines_.Wait(1);
}

std::optional<uint32_t> TKolterUSBPort::shiftIn(int n) {
    lines_.SetDtr(true);
    lines_.SetDtr(false);
    uint32_t word = 0;
    for (int bit = 0; bit <= n; ++bit) {
        // CTS is read before the pulse, because bit 0 is already there after the latch. CTS levels
        // of 1, 0, 1 with n = 2 give 5.
        if (lines_.Cts()) word |= 1u << bit;
        if (!clockPulse()) return std::nullopt;
    }
    return word;
}

// ---------------------------------------------------------------- the ports

TMini_CounterInPort::TMini_CounterInPort() {
    name = tr3("Zähler", "Counter", "Compteur");
    addPin(tr3("Zählerstand", "Count", "Compteur"), QStringLiteral("Z"), 0.0L, 5.0L, false);
    setInputFlag(true);
}

// The pin is written only after all four transfers succeed, so a cut-short wait never shows half a
// count. The waits add up to 2 x 98 + 2 x 96 = 388 ms. High word 1 and low word 2 give 65538.
void TMini_CounterInPort::MachEsJetzt() {
    if (!LineOpen()) return;
    if (!shiftOut(0, kWordBits)) return;
    const std::optional<uint32_t> low = shiftIn(kWordBits);
    if (!low || !shiftOut(kCounterHighWord, kWordBits)) return;
    const std::optional<uint32_t> high = shiftIn(kWordBits);
    if (!high) return;
    pins[0]->setPinValue(Extended(*high) * 65536 + Extended(*low));
}

TMini_CounterOutPort::TMini_CounterOutPort() {
    name = QStringLiteral("Reset");
    addPin(QStringLiteral("Reset"), QStringLiteral("RST"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TMini_CounterOutPort::SimStart() {
    TKolterUSBPort::SimStart();
    // With this, a pin that is low at the start is no falling edge and does not clear the counter.
    lastLevel = false;
}

void TMini_CounterOutPort::MachEsJetzt() {
    if (!LineOpen()) return;
    const bool level = isPinHigh(*pins[0]);
    if (level == lastLevel) return;
    lastLevel = level;
    // A rising edge is only remembered; the pair of words goes out when the pin falls again.
    if (level) return;
    if (!shiftOut(kCounterReset, kWordBits)) return;
    shiftOut(0, kWordBits);
}

TMini_DACOutPort::TMini_DACOutPort() {
    name = tr3("DAC-Ausgang", "DAC output", "Sortie DAC");
    addPin(QStringLiteral("DAC"), QStringLiteral("DAC"), -10.0L, 10.0L, false).rawMax = 65535;
    setInputFlag(false);
}

void TMini_DACOutPort::SimStart() {
    TKolterUSBPort::SimStart();
    // The start resets the module: whatever the output says goes out again.
    lastWord = -1;
}

void TMini_DACOutPort::MachEsJetzt() {
    if (!LineOpen()) return;
    TPin& pin = *pins[0];
    pin.minValue = -10.0L;
    pin.maxValue = 10.0L;
    pin.rawMin = 0;
    pin.rawMax = 65535;
    // Raw 0 goes out as FFFFh, raw 65535 as 0.
    const int32_t word = 65535 - int32_t(valueToRaw(pin));
    if (word == lastWord) return;
    lastWord = word;
    shiftOut(uint32_t(word), kWordBits);
}

void TKolterWordOutPort::SimStart() {
    TKolterUSBPort::SimStart();
    // Up to 16 pins give 0 to 65535, so -1 differs from each possible word.
    lastValue = -1;
}

void TKolterWordOutPort::MachEsJetzt() {
    if (!LineOpen()) return;
    int32_t value = 0;
    // bits_ is the highest bit index, so 1 means two pins. Pins 0 and 2 high give 1 + 4 = 5.
    for (size_t k = 0; k < pins.size() && int(k) <= bits_; ++k)
        if (isPinHigh(*pins[k])) value |= 1 << k;
    if (value == lastValue) return;
    lastValue = value;
    shiftOut(uint32_t(value), bits_);
}

void TKolterWordInPort::MachEsJetzt() {
    if (!LineOpen()) return;
    const std::optional<uint32_t> bits = shiftIn(bits_);
    if (!bits) return;
    for (size_t k = 0; k < pins.size() && int(k) <= bits_; ++k) pins[k]->setPinLogic((*bits >> k) & 1);
}

namespace {

// The number is only part of the name: with first = 1 and count = 2 the pins are R1 and R2, yet R1
// is pins[0] and so bit 0.
void AddNumberedPins(TIOPort& port, const QString& description, const QString& id, int first, int count) {
    for (int n = first; n < first + count; ++n)
        port.addPin(description + QString::number(n), id + QString::number(n), 0.0L, 5.0L, false);
}

}  // namespace

TMini_IOOutPort::TMini_IOOutPort() : TKolterWordOutPort(1) {
    name = tr3("Relaisausgänge", "Relay outputs", "Sorties relais");
    AddNumberedPins(*this, QStringLiteral("Relais "), QStringLiteral("R"), 1, 2);
    setInputFlag(false);
}

TMini_IOInPort::TMini_IOInPort() : TKolterWordInPort(1) {
    name = tr3("Optoeingänge", "Opto inputs", "Entrées Opto");
    AddNumberedPins(*this, QStringLiteral("Opto "), QStringLiteral("O"), 1, 2);
    setInputFlag(true);
}

TMini_ProtoOutPort::TMini_ProtoOutPort() : TKolterWordOutPort(kWordBits) {
    name = tr3("TTL-Ausgänge", "TTL outputs", "Sorties TTL");
    AddNumberedPins(*this, tr3("TTL-Ausgang ", "TTL output ", "Sortie TTL "), QStringLiteral("O"), 0, 16);
    setInputFlag(false);
}

TMini_ProtoInPort::TMini_ProtoInPort() : TKolterWordInPort(kWordBits) {
    name = tr3("TTL-Eingänge", "TTL inputs", "Entrées TTL");
    AddNumberedPins(*this, tr3("TTL-Eingang ", "TTL input ", "Entrée TTL "), QStringLiteral("I"), 0, 16);
    setInputFlag(true);
}

TOpto4OutOutPort::TOpto4OutOutPort() : TKolterWordOutPort(3) {
    name = tr3("Ausgänge", "Outputs", "Sorties");
    AddNumberedPins(*this, QStringLiteral("Opto "), QStringLiteral("O"), 1, 4);
    setInputFlag(false);
}

TOpto4InInPort::TOpto4InInPort() : TKolterWordInPort(3) {
    name = tr3("Eingänge", "Inputs", "Entrées");
    AddNumberedPins(*this, QStringLiteral("Opto "), QStringLiteral("O"), 1, 4);
    setInputFlag(true);
}

// ---------------------------------------------------------------- the interfaces

TKolterUSBInterface::TKolterUSBInterface() {
    name = QStringLiteral("Kolter USB Interface");
    helpContext = 38000;
}

// Called from the module constructors. Taking only TKolterUSBPort objects is what makes the
// static_cast in resetModule valid.
void TKolterUSBInterface::Build(std::vector<std::unique_ptr<TKolterUSBPort>> made) {
    for (auto& port : made) addPort(std::move(port));
    rebuildPinList();
    applyAddress();
}

void TKolterUSBInterface::closePort() {
    TCate& comm = *SharedComm();
    comm.SetPort(NoPort);
    comm.SetBaudRate(kLineBaudIndex);
    comm.SetDatabits(kLineDataBitsIndex);
    comm.SetParity(0);
    comm.SetStopbits(0);
}

void TKolterUSBInterface::resetModule() {
    if (ports.empty()) return;
    auto& port = static_cast<TKolterUSBPort&>(*ports[0]);
    if (port.LineOpen()) KolterModuleReset(port.Lines());
}

void TKolterUSBInterface::SimStart() {
    portIndex = 0;
    TSerialInterface::SimStart();
    resetModule();
}

void TKolterUSBInterface::MachEsJetzt() {
    if (ports.empty()) return;
    for (const auto& port : ports)
        if (port->busy) return;
    // The index moves before the call, so after a start a module with two ports serves ports[1]
    // first, then ports[0]. With one port the remainder stays 0.
    portIndex = (portIndex + 1) % int(ports.size());
    ports[size_t(portIndex)]->MachEsJetzt();
}

void TKolterUSBInterface::writeToStream(ValueWriter& writer) const {
    WriteRecordWithRawCom(*this, writer);
}

void TKolterUSBInterface::readFromStream(ValueReader& reader) {
    ReadRecordWithRawCom(*this, reader);
}

namespace {

// The comma fold runs left to right, so the ports stand in the order of the template arguments.
template <class... Ports>
std::vector<std::unique_ptr<TKolterUSBPort>> Made() {
    std::vector<std::unique_ptr<TKolterUSBPort>> ports;
    (ports.push_back(std::make_unique<Ports>()), ...);
    return ports;
}

}  // namespace

TMini_Counter::TMini_Counter() {
    name = QStringLiteral("Kolter USB-Counter");
    Build(Made<TMini_CounterInPort, TMini_CounterOutPort>());
}

TMini_DAC::TMini_DAC() {
    name = QStringLiteral("Kolter USB-DAC1");
    Build(Made<TMini_DACOutPort>());
}

TMini_IO::TMini_IO() {
    name = QStringLiteral("Kolter USB-IO");
    // The outputs are ports[0] and the inputs ports[1], so a run reads the optos before it first
    // sets the relays.
    Build(Made<TMini_IOOutPort, TMini_IOInPort>());
}

TMini_Proto::TMini_Proto() {
    name = QStringLiteral("Kolter USB-Proto");
    Build(Made<TMini_ProtoOutPort, TMini_ProtoInPort>());
}

TOpto4Out::TOpto4Out() {
    name = QStringLiteral("Kolter USB Opto-4 Out");
    Build(Made<TOpto4OutOutPort>());
}

TOpto4In::TOpto4In() {
    name = QStringLiteral("Kolter USB Opto-4 In");
    Build(Made<TOpto4InInPort>());
}
