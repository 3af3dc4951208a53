/*
 * Decodes the telegrams of five meters into channel values. Some telegrams are pictures of the
 * display, whose lit segment bits are gathered into a pattern and looked up as a digit; others
 * carry the digits in nibbles. All decoders but that of TDT_4000ZC build a number text and a unit
 * text, which MeterReadingValue multiplies out; TDT_4000ZC calculates with numbers throughout. A
 * telegram that fails a decoder's length or end-mark check leaves the measuring channels as they
 * were. An unreadable display is different: the decoders that use the overload text set the
 * channel to 0, while TMetexMS1280 keeps the reading and reports on channel 3.
 */
#include "hardware/serial/SegmentMeters.h"

#include "hardware/serial/MeterLines.h"
#include "hardware/framework/SerialBytes.h"

namespace {

// Bit n (from 1) counted from the most significant bit of the first byte; 0 beyond the end.
bool SegmentBitFromTop(QByteArrayView t, int n) {
    // Bit 13, for example, is in byte 1 (12 / 8) under the mask 80h >> 4 = 08h. Numbers start at
    // 1; the size check lets callers ask for bits behind a short telegram.
    const qsizetype byte = (n - 1) / 8;
    return byte < t.size() && (uint8_t(t[byte]) & (0x80 >> ((n - 1) % 8))) != 0;
}

// Bit n (from 1) counted from the least significant bit of the first byte; 0 beyond the end.
bool SegmentBitFromBottom(QByteArrayView t, int n) {
    // The same numbering with the mask running upwards: bit 43 is in byte 5 (42 / 8) under the
    // mask 1 << 2 = 04h.
    const qsizetype byte = (n - 1) / 8;
    return byte < t.size() && (uint8_t(t[byte]) & (1 << ((n - 1) % 8))) != 0;
}

// A digit as the display's character: 48 + digit, so that 255 (no digit) becomes "/".
char SegmentDigitChar(int digit) {
    // The sum is cut to a byte: 48 + 255 = 303 becomes 47, which is "/". The decoders search the
    // finished text for this character to recognise a display they cannot read.
    return char(uint8_t(48 + digit));
}

// The unreadable display; its number is 0.
const QByteArray kSegmentOverload = QByteArrayLiteral(" O.L");
// The literal is split because a hexadecimal escape takes every hex digit that follows; written in
// one piece, the C would become part of the escape.
const QByteArray kSegmentCelsius = QByteArrayLiteral(
    "\xB0"
    "C");
const QByteArray kSegmentFahrenheit = QByteArrayLiteral(
    "\xB0"
    "F");

// The value of a hexadecimal character; 0 for any other character.
int SegmentHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// The MS-1280's four nibbles built from the right: low and high nibble of `low`, then of
// `high`; the point after the nibble that `flags`' low nibble names, the sign from 10h.
QByteArray Ms1280Digits(uint8_t flags, uint8_t high, uint8_t low) {
    // Only the exact values 2, 4 and 8 place a point, before the last one, two or three digits.
    // Flags 14h with high 12h and low 34h give "4", "34", ".34", "2.34", "12.34" and finally
    // "-12.34".
    const int point = flags & 15;
    QByteArray r;
    r.prepend(char(48 + (low & 15)));
    if (point == 2) r.prepend('.');
    r.prepend(char(48 + (low >> 4)));
    if (point == 4) r.prepend('.');
    r.prepend(char(48 + (high & 15)));
    if (point == 8) r.prepend('.');
    r.prepend(char(48 + (high >> 4)));
    if (flags & 0x10) r.prepend('-');
    return r;
}

}  // namespace

// A reading of " 12.34" with the unit "mV" gives 12.34 * 0.001 = 0.01234. The overload text has no
// number at its start and so gives 0, whatever the unit.
double MeterReadingValue(const TMultimeter& meter, const MeterReading& r) {
    return MeterNumber(r.reading) * meter.unitFactor(r.unit);
}

// The pattern is the sum of the lit segments a = 1, b = 2, c = 4, d = 8, e = 16, f = 32 and g =
// 64. Segments b and c alone make 6, the digit 1. Any other pattern, a dark digit (0) included,
// gives 255.
uint8_t segmentDigit(int pattern) {
    switch (pattern) {
        case 63:
            return 0;
        case 6:
            return 1;
        case 91:
            return 2;
        case 79:
            return 3;
        case 102:
            return 4;
        case 109:
            return 5;
        case 125:
            return 6;
        case 7:
            return 7;
        case 127:
            return 8;
        case 111:
            return 9;
        default:
            return 255;
    }
}

// ---------------------------------------------------------------- VC 8x0

std::optional<MeterReading> VC8x0Reading(QByteArrayView t) {
    // Byte 13 is the end mark and is read next, so at least 14 bytes are needed. The mark also
    // tells the unit: E1h makes the reading a temperature further down.
    if (t.size() <= 13) return std::nullopt;
    const auto last = uint8_t(t[13]);
    if (last != 0xE8 && last != 0xE1) return std::nullopt;
    const auto bit = [t](int n) { return SegmentBitFromTop(t, n); };
    // Bit numbers of the segments a, b, c, d, e, f, g of each digit.
    static constexpr int kSegments[4][7] = {{16, 24, 22, 21, 14, 15, 23},
                                            {32, 40, 38, 37, 30, 31, 39},
                                            {48, 56, 54, 53, 46, 47, 55},
                                            {64, 72, 70, 69, 62, 63, 71}};
    // Segment s of the table sets bit s of the pattern, which is the weighting segmentDigit
    // expects. For the first digit, bits 24 and 22 alone give 2 + 4 = 6 and so "1".
    const auto digit = [&bit](const int(&segments)[7]) {
        int pattern = 0;
        for (int s = 0; s < 7; ++s)
            if (bit(segments[s])) pattern |= 1 << s;
        return SegmentDigitChar(segmentDigit(pattern));
    };
    MeterReading r;
    if (bit(13)) r.reading += '-';
    r.reading += digit(kSegments[0]);
    if (bit(29)) r.reading += '.';
    r.reading += digit(kSegments[1]);
    if (bit(45)) r.reading += '.';
    r.reading += digit(kSegments[2]);
    if (bit(61)) r.reading += '.';
    r.reading += digit(kSegments[3]);
    // One digit that cannot be read spoils the whole number, so sign and remaining digits are
    // replaced too.
    if (r.reading.contains('/')) r.reading = kSegmentOverload;
    if (!r.reading.startsWith('-')) r.reading.prepend(' ');
    // The prefixes in this order, the last one lit winning.
    static constexpr struct {
        int bit;
        const char* text;
    } kPrefixes[] = {{77, "u"}, {85, "m"}, {79, "K"}, {87, "M"}, {78, "n"}},
      kUnits[] = {{101, "A"}, {102, "V"}, {103, "Hz"}, {94, "Ohm"}, {93, "F"}};
    for (const auto& p : kPrefixes)
        if (bit(p.bit)) r.unit = p.text;
    // The unit is appended to the prefix found above, so that the prefix stays the first
    // character, the one unitFactor looks at.
    for (const auto& u : kUnits)
        if (bit(u.bit)) r.unit += u.text;
    // Percent and Celsius replace the whole text instead of being appended; a prefix that is lit
    // at the same time must not scale them.
    if (bit(86)) r.unit = "%";
    if (last == 0xE1) r.unit = kSegmentCelsius;
    return r;
}

TVC8x0::TVC8x0(uint8_t) {
    setLine(meter_line::kBaud2400, meter_line::kEightBits, meter_line::kNoParity, meter_line::kOneStop);
    SetKanalAnz(1);
}

// Without a valid telegram channel 1 keeps its value; a valid one that shows an overload sets it
// to 0.
void TVC8x0::decodeTelegram() {
    if (const auto r = VC8x0Reading(telegram)) setChannelValue(1, MeterReadingValue(*this, *r));
}

// ---------------------------------------------------------------- VC 9x0

int TVC9x0::pointPosition(int f, int r) {
    // The result is the number of digits before the decimal point for function f and range r. It
    // belongs together with prefixText: function 4 with range 2 gives 1 and "k", so the digits
    // 1234 mean 1.234 kOhm. A change to one table needs a look at the other.
    switch (f) {
        case 3:
            return r + 3;
        case 4:
            if (r == 1 || r == 4) return 3;
            if (r == 2 || r == 5) return 1;
            if (r == 3 || r == 6) return 2;
            return r;
        case 5:
            if (r == 1 || r == 4 || r == 7) return 2;
            if (r == 2 || r == 5) return 3;
            if (r == 3 || r == 6) return 1;
            return r;
        case 6:
        case 13:
        case 14:
            return 4;
        case 7:
            if (r == 0) return 3;
            if (r == 1) return 4;
            return r;
        case 8:
            if (r == 0) return 2;
            if (r == 1) return 3;
            return r;
        case 9:
            return 2;
        case 10:
            return 3;
        case 11:
            return 1;
        case 12:
            if (r == 1 || r == 4 || r == 7) return 3;
            if (r == 2 || r == 5) return 1;
            if (r == 0 || r == 3 || r == 6) return 2;
            return r;
        default:
            return r;
    }
}

// The prefix for the same function and range codes as in pointPosition; combinations without a
// prefix return an empty text, which leaves the factor at 1.
QByteArray TVC9x0::prefixText(int f, int r) {
    switch (f) {
        case 3:
        case 8:
            return "m";
        case 4:
            if (r >= 2 && r <= 4) return "k";
            if (r == 5 || r == 6) return "M";
            return {};
        case 5:
            if (r == 1 || r == 2) return "n";
            if (r >= 3 && r <= 5) return "u";
            if (r == 6 || r == 7) return "m";
            return {};
        case 7:
            return "u";
        case 12:
            if (r >= 2 && r <= 4) return "k";
            if (r >= 5 && r <= 7) return "M";
            return {};
        default:
            return {};
    }
}

std::optional<MeterReading> VC9x0Reading(QByteArrayView t) {
    // The highest index used is 8, the byte with the sign, so nine bytes are the least that can be
    // decoded.
    if (t.size() <= 8) return std::nullopt;
    const auto nibble = [t](int i) { return int(uint8_t(t[i]) & 15); };
    const int function = nibble(6);
    const int range = nibble(5);
    // These two functions use only the first four digit bytes; the fifth is left out of the
    // number.
    const bool fourDigits = function == 4 || function == 10;
    MeterReading r;
    for (int i = 0; i < (fourDigits ? 4 : 5); ++i) r.reading += char(48 + nibble(i));
    // A range nibble can reach 15, and inserting behind the end would lengthen the text, so the
    // position stops at its length. Function 3 with range 0 gives 3: the digits 12345 become
    // "123.45", and with "mV" the value 0.12345.
    r.reading.insert(std::min<qsizetype>(TVC9x0::pointPosition(function, range), r.reading.size()), '.');
    r.reading.prepend((uint8_t(t[8]) & 4) ? '-' : ' ');
    // A second digit of 10 marks the overload. It has to replace the text here, since the loop
    // above has already turned it into a character that is no digit.
    if (nibble(1) == 10) r.reading = kSegmentOverload;
    static const QByteArray kBaseUnits[16] = {"",
                                              "V",
                                              "V",
                                              "V",
                                              "Ohm",
                                              "F",
                                              "\xB0"
                                              "C",
                                              "A",
                                              "A",
                                              "A",
                                              "Ohm",
                                              "V",
                                              "Hz",
                                              "\xB0"
                                              "F",
                                              "W",
                                              "%"};
    // The function code is a nibble, 0 to 15, and the table has sixteen entries, so the index
    // cannot leave it.
    r.unit = TVC9x0::prefixText(function, range) + kBaseUnits[function];
    return r;
}

TVC9x0::TVC9x0(uint8_t) {
    setLine(meter_line::kBaud2400, meter_line::kEightBits, meter_line::kNoParity, meter_line::kOneStop);
    SetKanalAnz(1);
}

void TVC9x0::decodeTelegram() {
    if (const auto r = VC9x0Reading(telegram)) setChannelValue(1, MeterReadingValue(*this, *r));
}

// ---------------------------------------------------------------- VC 608

THC608::THC608(uint8_t) {
    setLine(meter_line::kBaud9600, meter_line::kSevenBits, meter_line::kNoParity, meter_line::kOneStop);
    SetKanalAnz(1);
    // The interface starts it with the simulation.
    watchdog.Stop();
}

// Reading a dark digit as 0 lets unused leading places count as zeros instead of turning the
// display into an overload. Pattern 39 is 7 with segment f added; the plain 7 is refused here.
uint8_t THC608::segmentDigit(int pattern) {
    // This display lights f for a 7, and its blank digit is a 0.
    switch (pattern) {
        case 0:
            return 0;
        case 39:
            return 7;
        case 7:
            return 255;
        default:
            return ::segmentDigit(pattern);
    }
}

// Takes the waiting characters at once, without the collect timer: the closing "]" tells takeBytes
// when a telegram is complete, however the port splits it.
void THC608::onRxChar() {
    dataValid = true;
    replySeen = true;
    takeBytes(readQueued(int(kMaxReceived)));
}

// The text must begin with the opening bracket, which is skipped so that the pairs line up.
// "[1234]" gives the characters "1234]", hence the bytes 21h and 43h, with "]" left over. Without
// a "]" everything waits for the next call; text behind it is kept for the following telegram.
void THC608::takeBytes(QByteArrayView bytes) {
    received.append(bytes);
    const qsizetype end = received.indexOf(']');
    if (end >= 0) {
        // The characters after the opening "[" up to the "]" and one more, in pairs: second
        // character high nibble, first low; an odd last character is left over.
        const QByteArrayView raw =
            QByteArrayView(received).sliced(1).first(std::min(end + 1, received.size() - 1));
        telegram.clear();
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
            telegram.append(char(SegmentHexValue(raw[i + 1]) * 16 + SegmentHexValue(raw[i])));
        decodeTelegram();
        received.remove(0, end + 1);
    }
    // Limits what can gather while no "]" arrives.
    KeepNewest(received, kMaxReceived);
}

void THC608::decodeTelegram() {
    // A telegram too short for the display's bits shows nothing.
    if (telegram.size() < kTelegramBytes) return;
    const QByteArrayView t(telegram);
    const auto bit = [t](int n) { return SegmentBitFromBottom(t, n); };
    // The bits follow the wiring order of the display, so each carries its own weight to arrive at
    // the usual pattern. From base 45, bits 49 and 51 alone add 2 + 4 = 6, the digit 1.
    const auto digit = [&bit](int base) {
        // Segments a, f, e, d, b, g, c from the base bit on.
        static constexpr int kWeights[7] = {1, 32, 16, 8, 2, 64, 4};
        int pattern = 0;
        for (int s = 0; s < 7; ++s)
            if (bit(base + s)) pattern += kWeights[s];
        return SegmentDigitChar(segmentDigit(pattern));
    };
    QByteArray reading;
    if (bit(43)) reading += '-';
    reading += digit(45);
    if (bit(52)) reading += '.';
    reading += digit(53);
    if (bit(60)) reading += '.';
    reading += digit(61);
    if (bit(68)) reading += '.';
    reading += digit(89);
    if (bit(96)) reading += '.';
    reading += digit(97);
    reading.truncate(8);
    if (reading.contains('/')) reading = kSegmentOverload;

    // The point that is lit furthest to the right gives the code, 1 to 4; no point gives 0.
    uint8_t code = 0;
    if (bit(52)) code = 1;
    if (bit(60)) code = 2;
    if (bit(68)) code = 3;
    if (bit(96)) code = 4;
    // A new point position is only remembered, and channel 1 keeps its value. The reading is used
    // once the next telegram shows the same position, so a range change costs one telegram.
    if (code != pointCode) {
        // The range changed: the display may be between two states.
        pointCode = code;
        return;
    }
    static constexpr struct {
        int bit;
        const char* text;
    } kPrefixes[] = {{118, "u"}, {119, "m"}, {113, "K"}, {117, "M"}, {120, "n"}},
      kUnits[] = {{111, "A"}, {114, "V"}, {106, "Hz"}, {110, "Ohm"}, {112, "F"}, {115, "S"}};
    QByteArray unit;
    for (const auto& p : kPrefixes)
        if (bit(p.bit)) unit = p.text;
    for (const auto& u : kUnits)
        if (bit(u.bit)) unit += u.text;
    if (bit(116)) unit += kSegmentCelsius;
    if (bit(107)) unit += kSegmentFahrenheit;
    setChannelValue(1, MeterReadingValue(*this, {reading, unit}));
}

// ---------------------------------------------------------------- DT 4000 ZC

TDT_4000ZC::TDT_4000ZC(uint8_t) {
    setLine(meter_line::kBaud2400, meter_line::kEightBits, meter_line::kNoParity, meter_line::kOneStop);
    SetKanalAnz(1);
    watchdog.SetInterval(3000);
}

// Empties the queue in blocks of at most kMaxRead bytes. The data flags are not set here but in
// takeBytes, when a whole telegram is present.
void TDT_4000ZC::onRxChar() {
    QByteArray all;
    for (;;) {
        const QByteArray block = readQueued(kMaxRead);
        // A port that reports bytes but gives none ends the loop too.
        if (block.isEmpty()) break;
        all.append(block);
    }
    takeBytes(all);
}

void TDT_4000ZC::takeBytes(QByteArrayView bytes) {
    telegram.append(bytes);
    // Leading bytes are dropped until one has the high nibble 1, the start of a telegram. The last
    // byte is always kept and is tested again when more have arrived.
    qsizetype drop = 0;
    while (telegram.size() - drop >= 2 && (uint8_t(telegram[drop]) >> 4) != 1) ++drop;
    telegram.remove(0, drop);
    // Fourteen bytes make a telegram. Everything collected is cleared after decoding, so bytes
    // beyond the fourteenth go as well and the next telegram is searched afresh.
    if (telegram.size() > 13) {
        dataValid = true;
        replySeen = true;
        decodeTelegram();
        telegram.clear();
    }
}

// Counts from 1 and gives 0 for a byte that is not there, so the bit tests on it are false.
uint8_t TDT_4000ZC::byteAt(int n) const {
    return n >= 1 && n <= telegram.size() ? uint8_t(telegram[n - 1]) : 0;
}

int TDT_4000ZC::digitOf(uint8_t x, uint8_t y) {
    // Seven segment bits are joined from two bytes: three from x, whose bit 3 is the point or
    // sign, and four from the low nibble of y. The mask 127 removes y's high nibble: x = 20h and y
    // = 35h give 0 + 40, the digit 1. Patterns not listed count as 0.
    switch ((x & 7) + ((y << 3) & 127)) {
        case 40:
            return 1;
        case 41:
            return 7;
        case 58:
            return 4;
        case 93:
            return 2;
        case 115:
            return 5;
        case 119:
            return 6;
        case 121:
            return 3;
        case 123:
            return 9;
        case 127:
            return 8;
        default:
            return 0;
    }
}

double TDT_4000ZC::readingOf() const {
    double value = 0;
    // Bytes 2 to 9 hold four digits in pairs, the highest first. Digits 1, 2, 3, 4 make 1234, and
    // bit 3 of byte 6 then divides by 100 for 12.34. If several points are lit, the leftmost
    // counts.
    for (int pair = 2; pair <= 8; pair += 2) value = value * 10 + digitOf(byteAt(pair), byteAt(pair + 1));
    if (byteAt(4) & 8)
        value /= 1000;
    else if (byteAt(6) & 8)
        value /= 100;
    else if (byteAt(8) & 8)
        value /= 10;
    return (byteAt(2) & 8) ? -value : value;
}

void TDT_4000ZC::decodeTelegram() {
    if (telegram.size() <= 13) return;
    // Each test overwrites the one before, so if several prefix bits are set the last match wins.
    // A reading of 12.34 with only bit 1 of byte 10 set becomes 12340.
    double factor = 1;
    if (byteAt(11) & 2) factor = 1e6;
    if (byteAt(10) & 2) factor = 1e3;
    if (byteAt(11) & 8) factor = 1e-3;
    if (byteAt(10) & 8) factor = 1e-6;
    if (byteAt(10) & 4) factor = 1e-9;
    setChannelValue(1, readingOf() * factor);
}

// ---------------------------------------------------------------- MS-1280

TMetexMS1280::TMetexMS1280(uint8_t) {
    setLine(meter_line::kBaud9600, meter_line::kEightBits, meter_line::kNoParity, meter_line::kOneStop);
    SetKanalAnz(3);
    nameChannel(3, QStringLiteral("Overrange"), QStringLiteral("OL"));
}

// The characters stay in the port's queue until the collect timer fires. A running timer is not
// started again, so the delay counts from the first character and later ones cannot prolong it.
void TMetexMS1280::onRxChar() {
    dataValid = true;
    if (!collectTimer.Enabled()) collectTimer.Start();
}

QByteArray TMetexMS1280::unitText(uint8_t mode, bool subDisplay) {
    static constexpr struct {
        uint8_t mode;
        const char* main;
        const char* sub;
    } kUnits[] = {
        {0x00, "mV", "mV"},
        {0x01, "V", "V"},
        {0x11, "V", "KHz"},
        {0x20, "Ohm", "Ohm"},
        {0x21, "KOhm", "KOhm"},
        {0x22, "MOhm", "MOhm"},
        {0x30, "uA", "uA"},
        {0x41, "mA", "mA"},
        {0x60, "uA", "KHz"},
        {0x71, "mA", "KHz"},
        {0x90, "MHz", "V"},
        {0x91, "MHz", "V"},
        {0x92, "KHz", "V"},
        {0x93, "KHz", "V"},
        {0x94, "KHz", "V"},
        {0xA0, "nF", "nF"},
        {0xB0, "Hz", "V"},
        {0xE1, "mV", ""},
        {0xE3,
         "\xB0"
         "C",
         "\xB0"
         "F"},
    };
    // An unknown mode gives an empty text and thus the factor 1. Main and second display can
    // differ in quantity: mode 11h is "V" on one and "KHz" on the other.
    for (const auto& u : kUnits)
        if (u.mode == mode) return subDisplay ? u.sub : u.main;
    return {};
}

void TMetexMS1280::decodeTelegram() {
    // The telegram is copied and cleared first, so every way out below leaves an empty buffer for
    // the next collection.
    const QByteArray t = telegram;
    telegram.clear();
    if (t.size() > 9) {
        // More than one record: what waits is out of step, so it goes, and "Error" shows it.
        comm().PurgeRx();
        dataValid = false;
        return;
    }
    // A record of fewer than nine bytes is dropped without touching the channels or `dataValid`.
    if (t.size() != 9) return;
    const auto b = [&t](int i) { return uint8_t(t[i]); };
    QByteArray main;
    if (b(2) & 0x20) {
        main = "O.L";
    } else if ((b(1) & 0xB0) == 0xB0) {
        static constexpr const char* kFixed[] = {"1",   "5",    "10",   "50",   "60",   "100",  "400",
                                                 "500", "1000", "2000", "4000", "5000", "10000"};
        // In these modes byte 4 selects a fixed number, and both its nibbles must agree: 66h picks
        // the sixth entry, "100". Otherwise the text stays empty and channel 1 becomes 0.
        const int high = b(4) >> 4;
        if (high >= 1 && high <= 13 && (b(4) & 15) == high) main = kFixed[high - 1];
    } else {
        main = Ms1280Digits(b(2), b(3), b(4));
    }
    const bool overrange = main.contains("O.L");
    // Channel 3 works as a signal, 5 for overrange and 0 otherwise, while channel 1 holds its last
    // good reading. With mode 21h and the text "12.34" channel 1 becomes 12340.
    setChannelValue(3, overrange ? 5.0 : 0.0);
    if (!overrange) setChannelValue(1, MeterReadingValue(*this, {main, unitText(b(1), false)}));
    // The second display is decoded in the same way from bytes 5 to 7. Its overrange only keeps
    // channel 2 unchanged; channel 3 speaks for the main display alone.
    const QByteArray sub = (b(5) & 0x20) ? QByteArray("O.L") : Ms1280Digits(b(5), b(6), b(7));
    if (!sub.contains("O.L")) setChannelValue(2, MeterReadingValue(*this, {sub, unitText(b(1), true)}));
}
