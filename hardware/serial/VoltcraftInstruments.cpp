/*
 * Polls serial instruments in small steps, with each instrument's constructor handing its single
 * port to MakePort. Four ports gather bytes in a member buffer across calls of MachEsJetzt until a
 * frame is complete, and Decode or TakeLine then writes the pins. Two of these send a request
 * before they expect an answer, the other two just listen. The supply port works the other way
 * round: it compares its pins with the values sent last and sends a command for a difference. Pins
 * are addressed by index, so the addPin order in a constructor and the indexes used by the decoder
 * must change together. SimStart resets this state, so a run starts without a half-received frame.
 */
#include "hardware/serial/VoltcraftInstruments.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/services/Language.h"
#include "hardware/framework/SerialBytes.h"
#include "platform/Clock.h"
#include "platform/Rounding.h"

namespace {

uint32_t Ticks() {
    return CurrentClock().TickCount();
}

// Zero-based, with NUL for an index outside the text, so decoders can probe fixed positions
// without checking the length first. The two digit readers differ on that NUL: NibbleDigits takes
// it as 0, DecimalDigits refuses it.
char At(const QByteArray& text, int i) {
    return i >= 0 && i < text.size() ? text[i] : '\0';
}

// Repeated multiplication; zero or a negative `n` skips the loop and gives 1, which leaves a value
// unscaled.
Extended Power10(int n) {
    Extended p = 1.0L;
    for (int i = 0; i < n; ++i) p *= 10.0L;
    return p;
}

// `n` digits from position `from` as one number, a digit being a character's low four bits;
// false when one of them is no decimal digit.
bool NibbleDigits(const QByteArray& text, int from, int n, int64_t& value) {
    value = 0;
    for (int i = from; i < from + n; ++i) {
        // Only the low four bits count, so '7' (37h) gives 7, while ':' (3Ah) gives 10 and fails.
        // On failure `value` holds the digits read so far and must not be used.
        const int d = At(text, i) & 0x0F;
        if (d > 9) return false;
        value = value * 10 + d;
    }
    return true;
}

// `n` decimal digits from position `from`; false when one is none.
bool DecimalDigits(const QByteArray& text, int from, int n, int64_t& value) {
    value = 0;
    for (int i = from; i < from + n; ++i) {
        const char c = At(text, i);
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// `pin` is the index in addPin order, here and in SetValue; neither checks it against the number
// of pins.
void SetLogic(TIOPort& port, int pin, bool on) {
    port.pins[size_t(pin)]->setPinLogic(on);
}

void SetValue(TIOPort& port, int pin, Extended value) {
    port.pins[size_t(pin)]->setPinValue(value);
}

// The bytes waiting on the port's line, at most `limit`, as text up to the first NUL.
QByteArray ReadText(const TSerialPort& port, int limit) {
    // Whatever follows a NUL in the same read is dropped with it, not kept for the next call.
    QByteArray bytes = ReadCommBytes(port.portComm.get(), limit);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    return bytes;
}

bool PortOpen(const TSerialPort& port) {
    return port.portComm && port.portComm->IsOpen();
}

void PurgeReceived(const TSerialPort& port) {
    if (PortOpen(port)) port.portComm->PurgeRx();
}

// Where the LCR meter's main value gets its decimal point (1: before the first of its five
// digits, 6: none) by measuring frequency, function and range.
int MainPointPosition(char frequency, char function, int range) {
    static constexpr int kALC[7] = {5, 3, 4, 5, 3, 4, 5};
    static constexpr int kThrees[7] = {3, 4, 5, 3, 4, 5, 3};
    static constexpr int kBL[7] = {3, 4, 5, 3, 4, 5, 6};
    const int* table = nullptr;
    if (frequency == 'A' && (function == 'C' || function == 'L'))
        table = kALC;
    else if (frequency == 'A' && function == 'R')
        table = kThrees;
    else if (frequency == 'B' && function == 'L')
        table = kBL;
    else if (frequency == 'B' && (function == 'C' || function == 'R'))
        table = kThrees;
    // The range comes straight from a received character, so it is checked before it indexes the
    // table. An unknown combination gives 1, which puts all five digits behind the point: 12345
    // becomes 0.12345.
    if (!table || range < 0 || range > 6) return 1;
    return table[range];
}

// The main value's unit in farad, henry or ohm by frequency, function and range.
Extended MainUnitFactor(char frequency, char function, int range) {
    // Works together with MainPointPosition on the same range. For 'A', 'C', range 1 and digits
    // 12345 the point position is 3, so the number is 12345 / 10^3 = 12.345, and the factor 1e-9
    // makes it 12.345 nF. A range outside 0..6 falls through to 1.
    auto in = [range](int from, int to) { return range >= from && range <= to; };
    if (frequency != 'A' && frequency != 'B') return 1.0L;
    if (function == 'R') return in(3, 5) ? 1e3L : range == 6 ? 1e6L : 1.0L;
    if (frequency == 'A' && function == 'C')
        return range == 0 ? 1e-12L : in(1, 3) ? 1e-9L : in(4, 6) ? 1e-6L : 1.0L;
    if (frequency == 'A' && function == 'L') return range == 0 ? 1e-6L : in(1, 3) ? 1e-3L : 1.0L;
    if (frequency == 'B' && function == 'C')
        return in(0, 2) ? 1e-9L : in(3, 5) ? 1e-6L : range == 6 ? 1e-3L : 1.0L;
    if (frequency == 'B' && function == 'L') return in(0, 2) ? 1e-3L : 1.0L;
    return 1.0L;
}

// A four-digit value of the LCR meter (sub, D or Q) with its point by range; false when a digit
// is none.
bool FourDigitValue(const QByteArray& text, int from, int range, Extended& value) {
    int64_t n = 0;
    if (!NibbleDigits(text, from, 4, n)) return false;
    // Digits 1234 become 123.4 in range 1, 12.34 in range 2, 1.234 in range 3 and 0.1234 in all
    // others. That includes the '9' which Decode reports as overload.
    const int position = range == 1 ? 4 : range == 2 ? 3 : range == 3 ? 2 : 1;
    value = Extended(n) / Power10(5 - position);
    return true;
}

}  // namespace

// The port has to exist before the pin list is rebuilt from it and before applyAddress runs, so
// the order of these calls matters.
void TOnePortInstrument::MakePort(std::unique_ptr<TSerialPort> port) {
    clearPorts();
    addPort(std::move(port));
    rebuildPinList();
    address = 0;
    applyAddress();
}

// ---------------------------------------------------------------- LCR meter

TLCR4080DataPort::TLCR4080DataPort() {
    name = QStringLiteral("Data");
    struct PinText {
        const char* description;
        const char* id;
        Extended max;
    };
    // Logic pins have the range 0..5.
    static constexpr PinText kPins[] = {
        {"Main value", "MV", 10000}, {"Main value OL", "MOL", 5}, {"L  mode", "L", 5},
        {"C  mode", "C", 5},         {"R  mode", "R", 5},         {"Sub value", "SV", 1000},
        {"Sub value OL", "SOL", 5},  {"Q  mode", "Q", 5},         {"D  mode", "D", 5},
        {"R  mode", "R", 5},         {"Q value", "QV", 1000},     {"Q value OL", "QOL", 5},
        {"D value", "DV", 1000},     {"D value OL", "DOL", 5},    {"A(1kHz)/B(120Hz)", "A/B", 5},
        {"PAL/SER", "P/S", 5},       {"AUTO/MENU", "A/M", 5},     {"SET", "SET", 5},
        {"FUSE", "FUSE", 5},         {"HOLD", "HOLD", 5},         {"VALUE TYPE", "VT", 5},
        {"REL", "REL", 5},           {"LIMITS", "LIM", 5},        {"TOL", "TOL", 5},
        {"BACKLIGHT", "BKL", 5},     {"ADAPTER INSERT", "AI", 5}, {"LOW BAT", "BAT", 5},
    };
    // The table order fixes the pin indexes 0 to 26 that Decode writes; a row inserted in the
    // middle shifts all later ones.
    for (const PinText& p : kPins)
        addPin(QString::fromLatin1(p.description), QString::fromLatin1(p.id), 0.0L, p.max, false);
    setInputFlag(true);
}

void TLCR4080DataPort::SimStart() {
    TSerialPort::SimStart();
    // With no answer awaited, the first step of the run sends a request.
    awaiting = false;
    received.clear();
    PurgeReceived(*this);
}

// Alternates between two states held in `awaiting`: send a request, then gather the answer over as
// many steps as it takes. lastTick is renewed by the request and by every read that brings bytes,
// so the timeout measures silence, not the length of the whole answer.
void TLCR4080DataPort::MachEsJetzt() {
    if (!awaiting) {
        received.clear();
        // Late bytes of an answer that timed out are thrown away before the new request; otherwise
        // they would shift all positions in the next one.
        PurgeReceived(*this);
        lastTick = Ticks();
        SendToComm(portComm.get(), QByteArray("N\r\n"));
        awaiting = true;
    } else {
        const QByteArray bytes = ReadCommBytes(portComm.get(), kInstrumentReadLimit);
        if (!bytes.isEmpty()) {
            lastTick = Ticks();
            received.append(bytes);
        }
        // At least 39 characters must be there, which covers index 36, the highest one Decode
        // reads. Surplus characters are cleared with the rest.
        if (received.size() > 38) {
            Decode(received);
            received.clear();
            awaiting = false;
            // Pause before the next request. A false result from delayMs ends the step at once;
            // the state is already set for a new request by then.
            if (!delayMs(100)) return;
        }
    }
    // Ticks wrap; a difference either way counts, so a clock that jumped back cannot stall it.
    if (std::llabs(int64_t(Ticks()) - int64_t(lastTick)) > 2000) awaiting = false;
}

// Reads fixed positions: 0 to 4 mode letters, 5 to 10 main value and range, 11 to 15 sub value and
// range, 17 to 21 D, 22 to 26 Q, 27 to 36 flags. A mode or flag pin goes low for every character
// other than the one it is compared with.
void TLCR4080DataPort::Decode(const QByteArray& a) {
    TIOPort& p = *this;
    const char function = At(a, 0), sub = At(a, 1), frequency = At(a, 2);
    SetLogic(p, 2, function == 'L');
    SetLogic(p, 3, function == 'C');
    SetLogic(p, 4, function == 'R');
    SetLogic(p, 7, sub == 'Q');
    SetLogic(p, 8, sub == 'D');
    SetLogic(p, 9, sub == 'R');
    SetLogic(p, 14, frequency == 'A');
    SetLogic(p, 15, At(a, 3) == 'P');
    SetLogic(p, 16, At(a, 4) == 'A');

    // A leading digit of 9 marks the overload. The number is still written to pin 0 below, so a
    // circuit has to look at this pin to tell the two apart.
    SetLogic(p, 1, (At(a, 5) & 0x0F) == 9);
    int64_t mainDigits = 0;
    if (NibbleDigits(a, 5, 5, mainDigits)) {
        // A character that is no digit from 0 to 6 gives a range both lookup functions answer with
        // their default, so no extra check is needed here.
        const int range = At(a, 10) - '0';
        const int point = MainPointPosition(frequency, function, range);
        SetValue(p, 0,
                 Extended(mainDigits) / Power10(6 - point) * MainUnitFactor(frequency, function, range));
    }
    const int subRange = At(a, 15) - '0';
    Extended value = 0.0L;
    // Resistance in ranges 3 to 5 is sent in kilohms and brought to ohms: digits 1234 in range 3
    // are 1.234, times 1000 gives 1234.
    if (FourDigitValue(a, 11, subRange, value))
        SetValue(p, 5, sub == 'R' && subRange >= 3 && subRange <= 5 ? value * 1000.0L : value);
    SetLogic(p, 6, At(a, 15) == '9');
    // In the answer D comes before Q, but the pins are the other way round: D goes to 12 and 13, Q
    // to 10 and 11.
    if (FourDigitValue(a, 17, At(a, 21) - '0', value)) SetValue(p, 12, value);
    SetLogic(p, 13, At(a, 21) == '9');
    if (FourDigitValue(a, 22, At(a, 26) - '0', value)) SetValue(p, 10, value);
    SetLogic(p, 11, At(a, 26) == '9');

    SetLogic(p, 17, At(a, 27) == 'S');
    SetLogic(p, 18, At(a, 28) == 'F');
    SetLogic(p, 19, At(a, 29) == 'H');
    SetLogic(p, 22, At(a, 32) == 'L');
    SetLogic(p, 24, At(a, 34) == 'B');
    SetLogic(p, 25, At(a, 35) == 'A');
    SetLogic(p, 26, At(a, 36) == 'B');
    // These three pins carry the character code itself, so the character '1' shows as 49. The cast
    // keeps codes above 127 from turning negative.
    SetValue(p, 20, uint8_t(At(a, 30)));
    SetValue(p, 21, uint8_t(At(a, 31)));
    SetValue(p, 23, uint8_t(At(a, 33)));
}

TLCR4080::TLCR4080() {
    name = QStringLiteral("Voltcraft LCR 4080");
    MakePort(std::make_unique<TLCR4080DataPort>());
}

// Despite its name this sets the transmission parameters of the shared line, as do the closePort
// methods of the other instruments here.
void TLCR4080::closePort() {
    SetInstrumentLine(*SharedComm(), line::k1200, line::kSevenBits, line::kEvenParity, line::kOneStop);
}

// ---------------------------------------------------------------- anemometer

TAN80Port::TAN80Port() {
    name = QStringLiteral("Data");
    addPin(QStringLiteral("Speed"), QStringLiteral("V"), 0.0L, 10000.0L, false);
    addPin(QStringLiteral("Temp."), QStringLiteral("T"), 0.0L, 10000.0L, false);
    addPin(QStringLiteral("Unit"), QStringLiteral("U"), 0.0L, 10000.0L, false);
    addPin(QStringLiteral("°C/F"), QStringLiteral("°C/F"), 0.0L, 10000.0L, false);
    setInputFlag(true);
}

void TAN80Port::SimStart() {
    TSerialPort::SimStart();
    received.clear();
    PurgeReceived(*this);
}

// Sends no request. Fewer than 16 characters wait for the next step; exactly 16 are decoded; more
// are dropped whole, because nothing here searches for a frame start. So 10 and then 6 characters
// make a frame, while 10 and then 7 are lost.
void TAN80Port::MachEsJetzt() {
    received.append(ReadCommBytes(portComm.get(), kInstrumentReadLimit));
    if (received.size() <= 15) return;
    if (received.size() == 16) Decode(received);
    received.clear();
}

void TAN80Port::Decode(const QByteArray& f) {
    // Positions below count from 1.
    int64_t digits = 0;
    // Eight digits at the zero-based indexes 7 to 14. If one is no digit, the function returns
    // before it touches a pin.
    if (!DecimalDigits(f, 7, 8, digits)) return;
    Extended value = Extended(digits);
    const char decimals = At(f, 6);
    // Digits 00000123 with '1' here give 12.3, and '1' at index 5 then makes it -12.3. Any
    // character outside '1'..'4' leaves the number whole.
    if (decimals >= '1' && decimals <= '4') value /= Power10(decimals - '0');
    if (At(f, 5) == '1') value = -value;
    const QByteArray reading = f.mid(3, 2);
    // The two-character code selects the pin: both of these are temperatures, told apart by pin 3,
    // which is high for "01" and low for "02".
    if (reading == "01" || reading == "02") {
        SetValue(*this, 1, value);
        SetLogic(*this, 3, reading == "01");
        return;
    }
    static const QByteArray kSpeedCodes[] = {"08", "09", "10", "11", "12"};
    // Runs parallel to kSpeedCodes: "08" puts 0 on the unit pin, "09" puts 3, "12" puts 1. A code
    // in neither list changes no pin.
    static constexpr int kUnits[] = {0, 3, 4, 2, 1};
    for (int i = 0; i < 5; ++i)
        if (reading == kSpeedCodes[i]) {
            SetValue(*this, 0, value);
            SetValue(*this, 2, kUnits[i]);
        }
}

TAN80::TAN80() {
    name = QStringLiteral("Voltcraft AN-80");
    MakePort(std::make_unique<TAN80Port>());
}

void TAN80::closePort() {
    SetInstrumentLine(*SharedComm(), line::k9600, line::kEightBits, line::kNoParity, line::kOneStop);
}

// ---------------------------------------------------------------- frequency counter

TVoltcraft_MXG9810AStatusPort::TVoltcraft_MXG9810AStatusPort() {
    name = QStringLiteral("Status");
    addPin(tr3("Frequenz", "Frequency", "Fréquence"), QStringLiteral("FRQ"), 0.0L, 0.0L, false);
    addPin(tr3("Torzeit", "Gate time", "Gate time"), QStringLiteral("GT"), 0.0L, 10.0L, false);
    addPin(tr3("Kanal A/B", "Channel A/B", "Canal A/B"), QStringLiteral("A/B"), 0.0L, 5.0L, false);
    addPin(tr3("Halten", "Hold", "Hold"), QStringLiteral("HLD"), 0.0L, 5.0L, false);
    addPin(tr3("Abschwächer", "Attenuator", "Atténuateur"), QStringLiteral("ATT"), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TVoltcraft_MXG9810AStatusPort::SimStart() {
    TSerialPort::SimStart();
    // With 0 here the first step reads at once, unless the tick count itself is still below 200.
    lastRead = 0;
    awaiting = false;
    received.clear();
}

void TVoltcraft_MXG9810AStatusPort::MachEsJetzt() {
    if (!PortOpen(*this)) return;
    if (!awaiting) {
        // Stands before the 200 ms check, so the step after an accepted line asks again without
        // waiting for the next read.
        SendToComm(portComm.get(), QByteArray("D"));
        awaiting = true;
    }
    const uint32_t now = Ticks();
    // Unsigned subtraction stays right when the tick count wraps: from FFFFFF00h to 50 it yields
    // 306.
    if (uint32_t(now - lastRead) < 200) return;
    lastRead = now;
    for (const char c : ReadText(*this, kCounterReadLimit)) {
        if (c == '\r') {
            // Copied before the buffer is cleared, as TakeLine gets a reference and would
            // otherwise see an empty line.
            const QByteArray line = received;
            received.clear();
            TakeLine(line);
        } else if (received.size() < 50) {
            // A line is cut at 50 characters when it is taken out: what follows cannot count.
            received.append(c);
        }
    }
}

void TVoltcraft_MXG9810AStatusPort::TakeLine(const QByteArray& line) {
    if (!awaiting || line.size() != 23) return;
    // Cleared before the content is checked, so a line of another measuring mode also leads to a
    // new request, though it sets no pins.
    awaiting = false;
    // Positions below count from 1.
    if (line.mid(17, 3) != "FRQ") return;
    bool ok = false;
    const double frequency = line.left(10).trimmed().toDouble(&ok);
    if (ok) {
        const char unit = At(line, 10);
        // The number "12.34567" with unit 'M' gives 12345670 Hz. Any other character than G, K or
        // M means no scaling.
        const int exponent = unit == 'G' ? 9 : unit == 'K' ? 3 : unit == 'M' ? 6 : 0;
        SetValue(*this, 0, Extended(frequency) * Power10(exponent));
    }
    const double gate = line.mid(15, 2).trimmed().toDouble(&ok);
    if (ok) SetValue(*this, 1, gate);
    SetLogic(*this, 2, At(line, 13) == 'A');
    SetLogic(*this, 3, At(line, 20) == 'H');
    SetLogic(*this, 4, At(line, 21) == 'A' || At(line, 22) == 'B');
}

TVoltcraft_MXG9810A::TVoltcraft_MXG9810A() {
    name = QStringLiteral("Voltcraft MXG-9810A");
    MakePort(std::make_unique<TVoltcraft_MXG9810AStatusPort>());
}

void TVoltcraft_MXG9810A::closePort() {
    SetInstrumentLine(*SharedComm(), line::k9600, line::kEightBits, line::kNoParity, line::kOneStop, true);
}

// ---------------------------------------------------------------- infrared thermometer

TIR365RFPort::TIR365RFPort() {
    name = QStringLiteral("Data");
    addPin(QStringLiteral("Temp."), QStringLiteral("T"), -50.0L, 1050.0L, false);
    addPin(QStringLiteral("°C/°F"), QStringLiteral("C/F"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Mode"), QStringLiteral("MOD"), 0.0L, 15.0L, false);
    setInputFlag(true);
}

void TIR365RFPort::SimStart() {
    TSerialPort::SimStart();
    nibbles.clear();
    PurgeReceived(*this);
}

// A byte from E0h upward ends a frame, but only once at least 14 nibbles, this one included, are
// there; earlier ones count as ordinary bytes. After a start in mid-frame, with 5 nibbles left
// over, the next 14 bytes fill the buffer to its cap of 15, and the end byte discards them, so the
// frame after that is aligned.
void TIR365RFPort::MachEsJetzt() {
    for (const char c : ReadCommBytes(portComm.get(), kInstrumentReadLimit)) {
        const uint8_t byte = uint8_t(c);
        if (nibbles.size() < 15) nibbles.append(char(byte & 0x0F));
        if (byte < 0xE0 || nibbles.size() <= 13) continue;
        if (nibbles.size() == 14) Decode(nibbles);
        nibbles.clear();
    }
}

void TIR365RFPort::Decode(const QByteArray& n) {
    auto nib = [&n](int i) { return int(uint8_t(At(n, i)) & 0x0F); };
    SetValue(*this, 2, nib(1));
    // Two bytes, low byte first, each with its high nibble first. Nibbles 4 to 7 of Eh, Bh, 0, 0
    // give 14 * 16 + 11 = 235, shown as 23.5. Bit 0 of nibble 9 is the sign, bit 2 drives the unit
    // pin.
    int x = nib(5) + 16 * nib(4) + 256 * nib(7) + 4096 * nib(6);
    if (nib(9) & 1) x = -x;
    SetValue(*this, 0, Extended(x) / 10.0L);
    SetLogic(*this, 1, (nib(9) & 4) != 0);
}

TIR365RF::TIR365RF() {
    name = QStringLiteral("Voltcraft IR-365 RF");
    MakePort(std::make_unique<TIR365RFPort>());
}

void TIR365RF::closePort() {
    SetInstrumentLine(*SharedComm(), line::k2400, line::kEightBits, line::kNoParity, line::kOneStop);
}

// ---------------------------------------------------------------- power supply

namespace {

// A setting as the supply takes it: the value clamped, times `scale`, to the nearest integer
// with at least three digits.
QByteArray SupplyNumber(Extended value, Extended limit, Extended scale) {
    // A value that is not a number must be caught first, since clamp would pass it on to the
    // integer conversion. Clamping comes before scaling: 40 V becomes 35 V and "350", 5 V becomes
    // "050".
    const Extended v = std::isnan(value) ? 0.0L : std::clamp(value, 0.0L, limit);
    return QByteArray::number(qlonglong(RoundHalfEven(v * scale))).rightJustified(3, '0');
}

}  // namespace

TVoltcraft_Digi35CPUStatusPort::TVoltcraft_Digi35CPUStatusPort() {
    name = tr3("Steuerport", "Control port", "Contrôle port");
    addPin(tr3("Ausgangsspannung", "Output voltage", "Tension sortie"), QStringLiteral("U"), 0.0L, 35.0L,
           false);
    addPin(tr3("Strombegrenzung", "Current control", "Contrôle ampérage"), QStringLiteral("I"), 0.0L, 2.5L,
           false);
    addPin(tr3("Tastaturentriegelung", "Keyboard enable", "Clavier actif"), QStringLiteral("EN"), 0.0L, 5.0L,
           false);
    setInputFlag(false);
}

void TVoltcraft_Digi35CPUStatusPort::SimStart() {
    TSerialPort::SimStart();
    // No pin holds a value that is not a number: every setting goes out at the first visit,
    // which comes after the circuit has set the pins, not with what they held before the run.
    lastVoltage = lastCurrent = std::numeric_limits<Extended>::quiet_NaN();
    lastKeyboard = -1;
    if (!PortOpen(*this)) return;
    // An error while switching the control lines is swallowed, so that it does not keep the run
    // from starting.
    try {
        SetRTSLine(*portComm, false);
        SetDTRLine(*portComm, false);
    } catch (const ECommError&) {
    }
}

void TVoltcraft_Digi35CPUStatusPort::SimStop() {
    // Sent whatever lastKeyboard says, and before the inherited stop, while the line is still
    // open.
    if (PortOpen(*this)) SendToComm(portComm.get(), QByteArray("E\r"));
    TSerialPort::SimStop();
}

// The last value is stored before the wait, so when delayMs returns false the command is not sent
// twice; the settings further down are compared at the next visit.
void TVoltcraft_Digi35CPUStatusPort::MachEsJetzt() {
    if (!PortOpen(*this)) return;
    const Extended voltage = pins[0]->value;
    // Compares the raw pin value, before SupplyNumber rounds it: a change from 12.31 to 12.32 V
    // sends "V123" again.
    if (!(voltage == lastVoltage)) {
        SendToComm(portComm.get(), "V" + SupplyNumber(voltage, 35.0L, 10.0L) + "\r\n");
        lastVoltage = voltage;
        if (!delayMs(75)) return;
    }
    const Extended current = pins[1]->value;
    if (!(current == lastCurrent)) {
        SendToComm(portComm.get(), "C" + SupplyNumber(current, 2.5L, 100.0L) + "\r\n");
        lastCurrent = current;
        if (!delayMs(75)) return;
    }
    const int keyboard = isPinHigh(*pins[2]) ? 1 : 0;
    // The start value -1 equals neither 0 nor 1, so the first visit sends the state even if the
    // pin is low.
    if (keyboard != lastKeyboard) {
        SendToComm(portComm.get(), keyboard ? QByteArray("E\r") : QByteArray("L\r"));
        lastKeyboard = keyboard;
        if (!delayMs(75)) return;
    }
}

TVoltcraft_Digi35CPU::TVoltcraft_Digi35CPU() {
    name = QStringLiteral("Voltcraft DIGI 35 CPU");
    MakePort(std::make_unique<TVoltcraft_Digi35CPUStatusPort>());
}

void TVoltcraft_Digi35CPU::SimStop() {
    // The port's stop releases the keyboard; the line then closes without purging what is still
    // on its way out (a purge would drop that command and leave the supply locked).
    TIOInterface::SimStop();
    // Only the receive side is purged, which leaves the outgoing command alone. The port number is
    // reset after the close.
    if (const std::shared_ptr<TCate>& comm = BoundComm()) {
        comm->PurgeRx();
        comm->CommClose();
        comm->SetPort(NoPort);
    }
}

void TVoltcraft_Digi35CPU::closePort() {
    SetInstrumentLine(*SharedComm(), line::k9600, line::kEightBits, line::kNoParity, line::kOneStop);
}
