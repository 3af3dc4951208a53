/*
 * Shifts words and samples serially in and out of Kolter modules through the modem lines of a COM
 * device. An interface holds the device and passes it to its ports, which each wrap it in their
 * own VModulLines and run a transfer inside MachEsJetzt. Transfers are chains of data bits, clock
 * pulses and waits; a wait cut short ends the chain with false, and the port then leaves its last
 * word or time unchanged, so the next step acts again. SimStart puts this remembered state back
 * before stepping begins. RS232 and USB variants differ mainly in clock, timing and CTS polarity.
 */
#include "hardware/serial/VModul.h"

#include <chrono>
#include <thread>

#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "platform/Clock.h"

namespace {

constexpr int kPinsPerWord = 16;
// How long a data bit stands on DTR before the caller goes on to the clock pulse.
constexpr double kDataBitMs = 1;
constexpr double kRs232DigitalClockMs = 3;
constexpr double kRs232AnalogClockMs = 1;
constexpr double kUsbAnalogClockMs = 2;
constexpr double kUsbInputBitMs = 7;
constexpr uint32_t kRs232InputIntervalMs = 10;  // more than this between reads
constexpr uint32_t kUsbInputIntervalMs = 16;    // at least this
constexpr uint32_t kAnalogIntervalMs = 9;
// A zero byte for the converter; it stands for the clock and is never read back.
constexpr int kZeroByteTimeoutMs = 10;

// The index into this table is what a record stores and what the range combo shows, so the order
// must stay as it is. Entry 0 is also the fallback for an unknown index.
const VModulRange kRanges[kVModulRangeCount] = {
    {"+/- 10,0 V", -10, 10}, {"0...10,0 V", 0, 10}, {"+/-  5,0 V", -5, 5},
    {"0 .. 5,0 V", 0, 5},    {"0 .. 2,5 V", 0, 2.5L}, {"0 .. 25 mA (Shunt)", 0, 25},
};

// Blocks the calling thread, unlike VModulLines::Wait, which goes through the port's delayMs and
// can be cut short.
void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool DataBit(VModulLines& lines, bool bit) {
    lines.SetDtr(bit);
    return lines.Wait(kDataBitMs);
}

// The COM number of a record: a number beyond the choices is no port.
uint16_t CheckedCom(uint16_t com, const TIOInterface& in) {
    return com > in.HighestComNumber() ? 0 : com;
}

}  // namespace

// ---------------------------------------------------------------- lines and clocks

void VModulLines::Set(SerialLine line, bool on) {
    if (device_.IsOpen()) SerialLines().Set(device_.Fd(), line, on);
}

bool VModulLines::Cts() {
    // Stays 0 when the status query fails, so a failed query reads as CTS off, just like a closed
    // device.
    uint32_t bits = 0;
    return device_.IsOpen() && SerialLines().ModemStatus(device_.Fd(), bits) && (bits & kModemCts);
}

bool VModulLines::Dsr() {
    uint32_t bits = 0;
    return device_.IsOpen() && SerialLines().ModemStatus(device_.Fd(), bits) && (bits & kModemDsr);
}

void VModulLines::WriteZero() {
    if (!device_.IsOpen()) return;
    const char zero = 0;
    device_.Write(&zero, 1, kZeroByteTimeoutMs);
}

// Blocks for at least 29 ms: 5 ms of rest, then eight pulses of 3 ms each.
void KolterModuleReset(ModemLineDriver& lines) {
    lines.SetBreak(false);
    lines.SetDtr(false);
    lines.SetRts(false);
    Sleep(5);
    for (int i = 0; i < 8; ++i) {
        lines.SetDtr(false);
        lines.SetRts(true);
        Sleep(3);
        lines.SetDtr(false);
        lines.SetRts(false);
    }
}

bool VModulClockPulse(VModulLines& lines, VModulClock clock) {
    switch (clock) {
        case VModulClock::Rs232Digital:
        case VModulClock::Rs232Analog:
            // Break goes off first so that switching it on is a fresh edge, even if a pulse cut
            // short before left it on.
            lines.SetBreak(false);
            lines.SetBreak(true);
            if (!lines.Wait(clock == VModulClock::Rs232Digital ? kRs232DigitalClockMs : kRs232AnalogClockMs))
                return false;
            lines.SetBreak(false);
            return true;
        case VModulClock::UsbDigital:
            // No wait belongs to this pulse, so it cannot fail. ReadInputs adds its own pause per
            // bit where the module needs one.
            lines.SetBreak(false);
            lines.WriteZero();
            return true;
        case VModulClock::UsbAnalog:
            lines.WriteZero();
            return lines.Wait(kUsbAnalogClockMs);
    }
    return true;
}

void SetKolterUsbLine(SerialDevice& device) {
    if (device.IsOpen()) device.SetLine(256000, 7, 0, 0);
}

// ---------------------------------------------------------------- digital ports

TVModulOutPort::TVModulOutPort(SerialDevice& device) : lines_(device, *this) {
    name = tr3("Relais", "Relays", "Relais");
    clearPins();
    const QString relay = tr3("Relais ", "Relay ", "Relais ");
    for (int n = 1; n <= kPinsPerWord; ++n)
        addPin(relay + QString::number(n), QStringLiteral("R%1").arg(n), 0.0L, 5.0L, false);
    setInputFlag(false);
}

// Compares the pins with the last word sent and transmits only on a difference. Address 0 means
// that no COM port is chosen.
void TVModulOutPort::MachEsJetzt() {
    if (address == 0) return;
    const uint16_t word = pinsToWord16();
    // The comparison is made in 32 bits so that -1 differs from every possible word; in 16 bits it
    // would equal 65535, and a start with all relays on would send nothing.
    if (int32_t(word) == lastWord) return;
    // After a transfer cut short lastWord keeps its old value, so the whole word is sent again
    // from bit 0.
    if (!set_relais(word)) return;
    lastWord = word;
}

// Bit 0 is put on DTR before the first clock, then each clock is followed by the next bit, and a
// last clock shifts in bit 15: 16 bits and 16 clocks. The waits add up to 5 + 16 x 1 + 16 x 3 + 1
// = 70 ms.
bool TVModulOutPort::set_relais(uint16_t word) {
    lines_.SetRts(true);
    if (!lines_.Wait(5)) return false;
    if (!DataBit(lines_, word & 1)) return false;
    for (int bit = 1; bit < kPinsPerWord; ++bit) {
        if (!VModulClockPulse(lines_, VModulClock::Rs232Digital)) return false;
        if (!DataBit(lines_, (word >> bit) & 1)) return false;
    }
    if (!VModulClockPulse(lines_, VModulClock::Rs232Digital)) return false;
    lines_.SetRts(false);
    return lines_.Wait(1);
}

TVModulUSBOutPort::TVModulUSBOutPort(SerialDevice& device) : TVModulOutPort(device) {
    name = tr3("Relais des VModul-I/O", "VModul relays", "Relais VModul");
}

// The same bit order with the zero-byte clock, which has no wait of its own: 1 + 16 x 1 + 1 = 18
// ms of waits per word.
bool TVModulUSBOutPort::set_relais(uint16_t word) {
    lines_.SetRts(true);
    if (!lines_.Wait(1)) return false;
    for (int bit = 0; bit < kPinsPerWord; ++bit) {
        if (!DataBit(lines_, (word >> bit) & 1)) return false;
        VModulClockPulse(lines_, VModulClock::UsbDigital);
    }
    lines_.SetRts(false);
    return lines_.Wait(1);
}

TxcomUSBOutPort::TxcomUSBOutPort(SerialDevice& device) : TVModulUSBOutPort(device) {
    name = tr3("TTL-Ausgänge", "TTL outputs", "Sorties TTL");
    const QString output = tr3("Ausgang ", "Output ", "Sortie ");
    for (int n = 1; n <= kPinsPerWord; ++n) {
        // The base constructor has already made the 16 pins, so they are relabelled here and not
        // added again.
        pins[size_t(n - 1)]->description = output + QString::number(n);
        pins[size_t(n - 1)]->id = QStringLiteral("O%1").arg(n);
    }
}

TVModulInPort::TVModulInPort(SerialDevice& device) : lines_(device, *this) {
    name = tr3("Optoeingänge", "Opto inputs", "Entrées Opto");
    clearPins();
    const QString input = tr3("Eingang ", "Input ", "Entrée ");
    for (int n = 1; n <= kPinsPerWord; ++n)
        addPin(input + QString::number(n), QStringLiteral("I%1").arg(n), 0.0L, 5.0L, false);
    setInputFlag(true);
}

// The DTR pulse latches the inputs and puts the first one on CTS, which is why CTS is read before
// each clock and not after it. If a wait is cut short, the pins read so far keep their new values
// and the rest their old ones.
bool TVModulInPort::ReadInputs(VModulClock clock, double bitWaitMs) {
    lines_.SetRts(false);
    lines_.SetDtr(true);
    if (!lines_.Wait(1)) return false;
    lines_.SetDtr(false);
    if (clock == VModulClock::UsbDigital) lines_.SetRts(false);
    for (const auto& pin : pins) {
        pin->setPinLogic(lines_.Cts());
        if (!VModulClockPulse(lines_, clock)) return false;
        if (bitWaitMs > 0 && !lines_.Wait(bitWaitMs)) return false;
    }
    return true;
}

void TVModulInPort::MachEsJetzt() {
    if (address == 0) return;
    // The limit itself is still too early: with 10 ms gone nothing happens, with 11 ms the inputs
    // are read.
    if (CurrentClock().TickCount() - lastRead <= kRs232InputIntervalMs) return;
    if (!ReadInputs(VModulClock::Rs232Digital, 0)) return;
    // Taken after the transfer, so the pause counts from its end; the clock waits alone last 16 x
    // 3 = 48 ms.
    lastRead = CurrentClock().TickCount();
}

TVModulUSBInPort::TVModulUSBInPort(SerialDevice& device) : TVModulInPort(device) {
    name = tr3("Opto-Eingänge des VModul-I/O", "VModul inputs", "Entrées VModul");
}

void TVModulUSBInPort::MachEsJetzt() {
    if (address == 0) return;
    const uint32_t now = CurrentClock().TickCount();
    // The interval then starts anew from this step, and the next read comes 16 ms later at the
    // earliest.
    if (now < lastRead) lastRead = now;  // the tick count wrapped
    if (now - lastRead < kUsbInputIntervalMs) return;
    if (!ReadInputs(VModulClock::UsbDigital, kUsbInputBitMs)) return;
    lastRead = CurrentClock().TickCount();
}

// ---------------------------------------------------------------- digital interfaces

TVModul::TVModul() {
    name = QStringLiteral("VModul-I/O");
    MakePorts(std::make_unique<TVModulOutPort>(device_), std::make_unique<TVModulInPort>(device_));
}

// Replaces whatever ports a base constructor made. The output must be port 0 and the input port 1,
// because SimStart casts them by position.
void TVModul::MakePorts(std::unique_ptr<TIOPort> out, std::unique_ptr<TIOPort> in) {
    clearPorts();
    addPort(std::move(out));
    addPort(std::move(in));
    rebuildPinList();
    componentInputCount = kPinsPerWord;
    address = 0;
    applyAddress();
}

void TVModul::SimStart() {
    TOwnComInterface::SimStart();
    // The casts hold for the USB variants too, since their ports derive from these two classes.
    static_cast<TVModulOutPort&>(*ports[0]).lastWord = -1;
    static_cast<TVModulInPort&>(*ports[1]).lastRead = 0;
}

void TVModul::readFromStream(ValueReader& reader) {
    // Taken before the record is read, so that the pin counts it brings can be held against those
    // the constructor made.
    const std::vector<size_t> expected = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, expected);
    address = CheckedCom(address, *this);
    applyAddress();
}

TVModulUSB::TVModulUSB() {
    name = QStringLiteral("VModul-I/O-USB");
    MakePorts(std::make_unique<TVModulUSBOutPort>(device_), std::make_unique<TVModulUSBInPort>(device_));
}

void TVModulUSB::SimStart() {
    TVModul::SimStart();
    if (!device_.IsOpen()) return;
    // The line is set before the reset, so the module's reset pulses are the last thing done to
    // the lines before stepping starts.
    SetKolterUsbLine(device_);
    VModulLines lines(device_, *this);
    KolterModuleReset(lines);
}

TxcomUSB::TxcomUSB() {
    name = QStringLiteral("Kolter USB-PROTO");
    MakePorts(std::make_unique<TxcomUSBOutPort>(device_), std::make_unique<TVModulUSBInPort>(device_));
    // Only the port's name differs from the VModul USB input; its pins keep the labels I1 to I16.
    ports[1]->name = tr3("TTL-Eingänge", "TTL inputs", "Entrées TTL");
}

// ---------------------------------------------------------------- analogue

const VModulRange& VModulRangeOf(int index) {
    return kRanges[index >= 0 && index < kVModulRangeCount ? index : 0];
}

TVModulADAInPort::TVModulADAInPort(SerialDevice& device, int channels) : lines_(device, *this) {
    name = tr3("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    clearPins();
    const QString analog = tr3("Analog ", "Analogue ", "Analogique ");
    for (int n = 0; n < channels; ++n)
        addPin(analog + QString::number(n), QStringLiteral("A%1").arg(n), -10.0L, 10.0L, false);
    setInputFlag(true);
    setRange(0);
}

// Index 3, for example, gives each pin 0 to 5 for raw 0 to 65535, while index 9 is unknown and
// gives -10 to 10.
void TVModulADAInPort::setRange(int index) {
    const VModulRange& range = VModulRangeOf(index);
    for (const auto& pin : pins) {
        pin->rawMin = 0;
        pin->rawMax = 65535;
        pin->minValue = range.min;
        pin->maxValue = range.max;
    }
}

// Requests and results alternate, one per step and at least 9 ms apart, so a round of 16 channels
// takes 32 actions and no less than 288 ms.
void TVModulADAInPort::MachEsJetzt() {
    if (address == 0) return;
    if (CurrentClock().TickCount() - lastAction < kAnalogIntervalMs) return;
    if (!(requested ? Receive() : KanalAnfordern())) return;
    lastAction = CurrentClock().TickCount();
}

// Sends the channel number counted from 1, lowest bit first: channel 4 goes out as 5, which is 1,
// 0, 1 and five zeros.
bool TVModulADAInPort::KanalAnfordern() {
    const uint8_t value = uint8_t(channel + 1);
    lines_.SetRts(true);
    if (!lines_.Wait(2)) return false;
    if (!DataBit(lines_, value & 1)) return false;
    for (int bit = 1; bit < 8; ++bit) {
        if (!VModulClockPulse(lines_, VModulClock::Rs232Analog)) return false;
        if (!DataBit(lines_, (value >> bit) & 1)) return false;
    }
    if (!VModulClockPulse(lines_, VModulClock::Rs232Analog)) return false;
    lines_.SetRts(false);
    // Set only once the whole byte is out, so a request cut short is sent again from its first
    // bit.
    requested = 1;
    return true;
}

// Latches with a DTR pulse, then collects 16 bits from CTS, lowest first, each read before its
// clock. The sample is built in a local variable, so a wait cut short leaves pin, channel and
// request as they were, and the next step reads again.
bool TVModulADAInPort::ReceiveWith(VModulClock clock, bool ctsOffIsOne) {
    lines_.SetDtr(true);
    if (!lines_.Wait(1)) return false;
    lines_.SetDtr(false);
    uint16_t raw = 0;
    for (int bit = 0; bit < 16; ++bit) {
        // Comparing with ctsOffIsOne inverts the bit when that is true: CTS on for bits 0 and 15
        // alone gives 32769 on RS232 and the complement 32766 on USB.
        if (lines_.Cts() != ctsOffIsOne) raw = uint16_t(raw | (1u << bit));
        if (!VModulClockPulse(lines_, clock)) return false;
    }
    // Without a device nothing answered: the low end of the range, also where a silent CTS
    // would read as full scale.
    if (!lines_.Open()) raw = 0;
    if (channel < pins.size()) rawToValue(*pins[channel], raw);
    // Goes round the pins: 15 is followed by 0, and a port with a single pin stays at 0.
    channel = uint8_t(size_t(channel) + 1 < pins.size() ? channel + 1 : 0);
    requested = 0;
    return true;
}

bool TVModulADAInPort::Receive() {
    return ReceiveWith(VModulClock::Rs232Analog, false);
}

TVModulADUSBAInPort::TVModulADUSBAInPort(SerialDevice& device, int channels) : TVModulADAInPort(device, channels) {}

bool TVModulADUSBAInPort::KanalAnfordern() {
    requested = 1;
    const uint8_t value = uint8_t(channel + 1);
    lines_.SetRts(true);
    if (!lines_.Wait(1)) return false;
    for (int bit = 0; bit < 8; ++bit) {
        if (!DataBit(lines_, (value >> bit) & 1)) return false;
        if (!VModulClockPulse(lines_, VModulClock::UsbAnalog)) return false;
    }
    lines_.SetRts(false);
    return true;
}

bool TVModulADUSBAInPort::Receive() {
    return ReceiveWith(VModulClock::UsbAnalog, true);
}

TMini_ADAInPort::TMini_ADAInPort(SerialDevice& device) : TVModulADUSBAInPort(device, 1) {
    name = tr3("Analogeingang", "Analogue input", "Entrée analogique");
    pins[0]->description = name;
    pins[0]->id = QStringLiteral("A");
}

TVModulAD::TVModulAD()
    : TVModulAD([](SerialDevice& device) { return std::make_unique<TVModulADAInPort>(device, kPinsPerWord); }) {}

// The port maker is passed in as a function because a virtual call in this constructor would not
// reach the subclass.
TVModulAD::TVModulAD(PortMaker make) {
    name = QStringLiteral("Kolter VModul A/D");
    addPort(make(device_));
    SetRange(range_);
    address = 0;
    applyAddress();
}

TVModulADAInPort& TVModulAD::Port() const {
    return static_cast<TVModulADAInPort&>(*ports[0]);
}

void TVModulAD::SetRange(int index) {
    // Checked here as well, so that range_ is a valid list index when the dialog shows it or a
    // record stores it.
    range_ = index >= 0 && index < kVModulRangeCount ? index : 0;
    Port().setRange(range_);
    rebuildPinList();
}

void TVModulAD::SimStart() {
    TOwnComInterface::SimStart();
    if (address == 0) return;
    TVModulADAInPort& port = Port();
    // After the reset no request is pending in the module, so the first step must ask for channel
    // 0 and not try to read a result.
    port.requested = 0;
    port.channel = 0;
    port.lastAction = 0;
    if (!device_.IsOpen()) return;
    VModulLines lines(device_, *this);
    KolterModuleReset(lines);
}

void TVModulAD::getKonfigData() {
    TOwnComInterface::getKonfigData();
    if (rangeList_.isEmpty())
        for (const VModulRange& range : kRanges) rangeList_.append(QString::fromUtf8(range.text));
    // The dialog works on this copy; range_ itself changes only when applyKonfig takes the copy
    // over.
    rangeEdit_ = range_;
    if (!konfigDialog) return;
    konfigDialog->AddCombo(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [Jumper]"), rangeEdit_, rangeList_,
                           130);
}

void TVModulAD::applyKonfig() {
    TakeComRow();
    SetRange(rangeEdit_);
    TIOInterface::applyKonfig();
    applyAddress();
}

void TVModulAD::writeToStream(ValueWriter& writer) const {
    // The range stands ahead of the interface record, and readFromStream must take it in the same
    // order.
    writer.WriteInteger(range_);
    TIOInterface::writeToStream(writer);
}

void TVModulAD::readFromStream(ValueReader& reader) {
    const int range = reader.ReadInteger();
    const std::vector<size_t> expected = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, expected);
    address = CheckedCom(address, *this);
    applyAddress();
    // Applied last, so the pins' limits follow the jumper range whatever the record put there.
    SetRange(range);
}

TVModulADUSB::TVModulADUSB()
    : TVModulADUSB([](SerialDevice& device) -> std::unique_ptr<TVModulADAInPort> {
          return std::make_unique<TVModulADUSBAInPort>(device, kPinsPerWord);
      }) {}

TVModulADUSB::TVModulADUSB(PortMaker make) : TVModulAD(make) {
    name = QStringLiteral("VModul A/D-USB");
}

// The base has already reset the module once, so with an open device the start blocks for at least
// 2 x 29 = 58 ms.
void TVModulADUSB::SimStart() {
    TVModulAD::SimStart();
    if (!device_.IsOpen()) return;
    SetKolterUsbLine(device_);
    VModulLines lines(device_, *this);
    KolterModuleReset(lines);
}

TMini_AD::TMini_AD()
    : TVModulADUSB([](SerialDevice& device) -> std::unique_ptr<TVModulADAInPort> {
          return std::make_unique<TMini_ADAInPort>(device);
      }) {
    name = QStringLiteral("VModul A/D-USB -mini-");
}
