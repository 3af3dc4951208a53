/*
 * Turns the text telegrams of a range of serial meters into channel values. A constructor sets the
 * line, the channels and the timing. The base class then gathers the reply in `telegram` and calls
 * decodeTelegram, except in TGDM70x and TVC6x5, which cut their frames out of the received bytes
 * themselves. A decoder takes its columns with TelegramField or its number with extractNumber,
 * converts the text with MeterNumber, in many cases scales it with unitFactor, and stores the
 * result with setChannelValue. Where a decoder returns early, the channels it has not yet set keep
 * their last values.
 */
#include "hardware/serial/MeterProtocols.h"

#include "core/services/Language.h"
#include "hardware/serial/MeterLines.h"
#include "hardware/framework/SerialBytes.h"

namespace {

// Characters `first` to `last` (from 1, both included) of `text`; what lies beyond its end is
// left out.
QByteArrayView TelegramField(QByteArrayView text, qsizetype first, qsizetype last) {
    // With a text of 5 characters the field 3 to 9 gives characters 3 to 5, and the field 6 to 9
    // gives an empty view. The result points into `text`, so it must not outlive the buffer behind
    // it.
    first = std::max<qsizetype>(first, 1);
    last = std::min(last, text.size());
    if (first > last) return {};
    return text.sliced(first - 1, last - first + 1);
}

bool ShowsOverrange(QByteArrayView text) {
    return text.contains(QByteArrayView("OL")) || text.contains(QByteArrayView("O.L"));
}

// The level a state channel shows for "yes"; 0.0 is "no", and a test against 2.5 splits the two.
constexpr double kMeterHigh = 5.0;

}  // namespace

// ---------------------------------------------------------------- TMetex

TMetex::TMetex(uint8_t code) {
    if (code == 1) {
        // Four value lines and the overrange channel, so decodeTelegram expects 4 * 14 = 56
        // characters here and 14 for the other codes.
        setLine(meter_line::kBaud9600, meter_line::kSevenBits, meter_line::kNoParity, meter_line::kTwoStops);
        SetKanalAnz(5);
    } else {
        setLine(meter_line::kBaud1200, meter_line::kSevenBits, meter_line::kNoParity, meter_line::kTwoStops);
        SetKanalAnz(2);
    }
    // This must follow SetKanalAnz, which replaces all names by the default ones.
    nameChannel(KanalAnz(), QStringLiteral("Overrange"), QStringLiteral("OL"));
}

// The base call already sends one request through the virtual sendRequest. In TME32 both calls
// only restart the delay, so a single "D" goes out there.
void TMetex::setComPort(int n) {
    TSerialMultimeter::setComPort(n);
    sendRequest();
}

// The caller must have checked that the telegram holds `lines` * 14 characters, as the slices are
// taken without a test. The line "DC -1.999  mV" plus its line end gives the value text "-1.999"
// and the unit "mV", so -0.001999 is stored.
void TMetex::decodeLines(int lines, bool vcUnits) {
    double factor = 1.0;
    for (int k = 1; k <= lines; ++k) {
        const QByteArrayView line = QByteArrayView(telegram).sliced(qsizetype(k - 1) * 14, 14);
        const QByteArray value = trimText(TelegramField(line, 3, 9));
        QByteArray unit = trimText(TelegramField(line, 10, 13));
        // unitFactor goes by the first letter: "Hz" counts 1 and "kHz" 1000, so a reading of 1.234
        // is stored as 1234.
        if (vcUnits && unit == "Hz" && trimText(TelegramField(line, 1, 2)) != "FG") unit = "kHz";
        // A line without a unit keeps the factor of the line before.
        if (!unit.isEmpty()) factor = unitFactor(unit);
        setChannelValue(k, MeterNumber(value) * factor);
    }
}

void TMetex::decodeTelegram() {
    const int lines = KanalAnz() - 1;
    // Only the exact length is decoded. A telegram cut short, or two run together, leaves the
    // values and the overrange channel as they were.
    if (lines < 1 || telegram.size() != qsizetype(lines) * 14) return;
    setChannelValue(KanalAnz(), ShowsOverrange(TelegramField(telegram, 1, 14)) ? kMeterHigh : 0.0);
    // The channel just written decides: 5.0 stops here with the old values kept, 0.0 goes on to
    // the lines.
    if (getChannelValue(KanalAnz()) >= 2.5) return;
    decodeLines(lines, false);
}

// ---------------------------------------------------------------- TME32

TME32::TME32(uint8_t code) : TMetex(0) {
    // The base class collects for 200 ms. At 600 baud a character of 10 bits takes 16.7 ms and a
    // line of 14 about 233 ms, hence the longer collect time below; at 2400 baud the line is
    // through in about 58 ms.
    if (code == 4) {
        setLine(meter_line::kBaud2400, meter_line::kSevenBits, meter_line::kNoParity, meter_line::kTwoStops);
    } else {
        setLine(meter_line::kBaud600, meter_line::kSevenBits, meter_line::kNoParity, meter_line::kTwoStops);
        collectTimer.SetInterval(400);
    }
    delayTimer.SetInterval(400);
    // The timer is periodic, so it is stopped at its first tick to send one request per start. It
    // writes "D" directly, because sendRequest would only start the delay again.
    delayTimer.OnTimer = [this](TMMTimer& t) {
        t.Stop();
        writeRequest("D");
    };
}

// A call while the delay runs starts the 400 ms anew, so requests in quick succession become one.
void TME32::sendRequest() {
    delayTimer.Start();
}

// ---------------------------------------------------------------- TVC6x0

TVC6x0::TVC6x0(uint8_t) : TMetex(0) {
    setLine(meter_line::kBaud4800, meter_line::kSevenBits, meter_line::kNoParity, meter_line::kTwoStops);
    // Setting the channels again also drops the "Overrange" name TMetex gave to its last channel.
    SetKanalAnz(1);
}

void TVC6x0::decodeTelegram() {
    // Every channel is a value here, so none is taken off the count as in TMetex.
    const int lines = KanalAnz();
    if (lines < 1 || telegram.size() != qsizetype(lines) * 14) return;
    decodeLines(lines, true);
}

// ---------------------------------------------------------------- TPR506

TPR506::TPR506(uint8_t) {
    setLine(meter_line::kBaud1200, meter_line::kSevenBits, meter_line::kNoParity, meter_line::kTwoStops);
    SetKanalAnz(2);
    nameChannel(KanalAnz(), QStringLiteral("Overrange"), QStringLiteral("OL"));
    sendRequest();
}

// "DC 1.234 mV" with a one-character line end loses "DC ", gives "1.234" as the value and leaves
// "mV" and the line end as the unit, so 0.001234 is stored. A telegram of 5 characters or fewer
// changes nothing.
void TPR506::decodeTelegram() {
    if (telegram.size() <= 5) return;
    QByteArrayView rest(telegram);
    // The first word goes with its blank.
    if (const qsizetype blank = rest.indexOf(' '); blank >= 0) rest = rest.sliced(blank + 1);
    QByteArray value;
    const qsizetype end = rest.indexOf(' ');
    if (end < 0) {
        // Without a second blank all that is left is the value, at most 8 characters of it, and
        // the empty unit counts as factor 1.
        value = rest.first(std::min<qsizetype>(rest.size(), 8)).toByteArray();
        rest = {};
    } else {
        value = rest.first(std::min<qsizetype>(end, 8)).toByteArray();
        rest = rest.sliced(end + 1);
    }
    // The blank stands where a minus would; MeterNumber skips it, so the number is the same.
    if (!value.startsWith('-')) value.prepend(' ');
    // The unit: the last word of the rest, from the blank before it up to the character before
    // the line end; without such a blank the whole rest.
    QByteArrayView unit = rest;
    qsizetype i = rest.size() - 1;
    while (i >= 0 && rest[i] == ' ') --i;
    while (i >= 0 && rest[i] != ' ') --i;
    if (i >= 0) unit = TelegramField(rest, i + 1, rest.size() - 1);
    // Value and unit are joined so that one search finds the mark in either; the blank between
    // them keeps an "O" and an "L" from meeting across the gap.
    const QByteArray shown = value + ' ' + unit.toByteArray();
    if (ShowsOverrange(shown)) {
        // Channel 1 keeps its last reading while the meter is over range.
        setChannelValue(2, kMeterHigh);
        return;
    }
    setChannelValue(2, 0.0);
    setChannelValue(1, MeterNumber(value) * unitFactor(unit));
}

// ---------------------------------------------------------------- TGDM70x

TGDM70x::TGDM70x(uint8_t c) : code(c) {
    // The base constructor attached the character event. It is taken off so that watchdogTick is
    // the only reader of the port.
    listenToPort(false);
    setBufferSizes(2048);
    setLine(meter_line::kBaud9600, meter_line::kEightBits, meter_line::kNoParity, meter_line::kOneStop,
            code == 3);
    SetKanalAnz(2);
    // The watchdog already runs since the base constructor; the new interval restarts it and turns
    // it into the poll.
    watchdog.SetInterval(10);
}

void TGDM70x::watchdogTick() {
    // `silence` climbs to 100 in 100 empty polls and the next one clears dataValid, about a second
    // after the last byte. This comes before the read so that a frame arriving in the same poll
    // can set dataValid again.
    if (silence > 99)
        dataValid = false;
    else
        ++silence;
    if (comm().CommInQueue() > 0) {
        // Any byte ends the silence, but only a complete frame makes the data valid.
        silence = 0;
        takeBytes(readQueued(2000));
    }
}

// With received "<STX>AB<STX>CD" the frame "AB" is decoded and "<STX>CD" stays, so the next bytes
// "EF<STX>" complete "CDEF". Where several frames came at once only the newest is decoded.
void TGDM70x::takeBytes(QByteArrayView bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    received.append(zero < 0 ? bytes : bytes.first(zero));
    const qsizetype e = received.lastIndexOf('\x02');
    // The test for e > 0 is needed: from index -1 the search would start at the end of the text
    // and find the same character again.
    const qsizetype s = e > 0 ? received.lastIndexOf('\x02', e - 1) : -1;
    if (s >= 0) {
        telegram = received.mid(s + 1, e - s - 1);
        decodeTelegram();
        received.remove(0, e);
        dataValid = true;
    } else if (e > 0) {
        // Nothing before the only start character can ever be decoded.
        received.remove(0, e);
    } else if (e < 0) {
        // Text without a start character belongs to no frame. A start character at index 0 takes
        // none of these branches and waits for its end.
        received.clear();
    }
    if (received.size() > kMaxReceived) received.clear();
}

// The second reading lies 12 columns behind the first. Columns beyond the end of the frame give an
// empty text, which reads as 0.
void TGDM70x::decodeTelegram() {
    setChannelValue(1, MeterNumber(trimText(TelegramField(telegram, 3, 8))) *
                           unitFactor(trimText(TelegramField(telegram, 9, 12))));
    setChannelValue(2, MeterNumber(trimText(TelegramField(telegram, 15, 20))) *
                           unitFactor(trimText(TelegramField(telegram, 21, 24))));
}

// ---------------------------------------------------------------- TVC350

TVC350::TVC350(uint8_t c) : code(c) {
    setLine(meter_line::kBaud1200, meter_line::kEightBits, meter_line::kNoParity, meter_line::kOneStop);
    SetKanalAnz(2);
    nameChannel(KanalAnz(), QStringLiteral("Overrange"), QStringLiteral("OL"));
}

void TVC350::sendRequest() {
    // Setting the interval restarts a running watchdog, so its next tick comes 300 ms after the
    // latest request. A stopped watchdog only takes over the number and stays stopped.
    watchdog.SetInterval(300);
    writeRequest(code == 8 ? QByteArrayView("\xE0\x0D") : QByteArrayView("\xE0\xFF"));
}

// An empty text passes; a plus sign or a blank inside the number does not.
bool TVC350::isNumberText(QByteArrayView text) {
    for (char c : text)
        if (!(c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool TVC350::isUnitText(QByteArrayView text) {
    for (char c : text) {
        // Where char is signed the bytes EA and F8 are negative, so they are compared as unsigned
        // values.
        const auto b = uint8_t(c);
        if (!(b == ' ' || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == 0xEA || b == 0xF8)) return false;
    }
    return true;
}

void TVC350::decodeTelegram() {
    // The mark is looked for before the length and the columns are checked, so it counts in a
    // telegram of any form; channel 1 keeps its reading.
    if (ShowsOverrange(telegram)) {
        setChannelValue(2, kMeterHigh);
        return;
    }
    setChannelValue(2, 0.0);
    // Index 10 is the last unit column: a blank after a short unit, or the "z" of a unit such as
    // "kHz". "  12.34 mV " with one more character passes and gives 0.01234.
    if (telegram.size() <= 11 || (telegram[10] != ' ' && telegram[10] != 'z')) return;
    const QByteArray value = trimText(TelegramField(telegram, 1, 8));
    const QByteArray unit = trimText(TelegramField(telegram, 9, 11));
    if (!isNumberText(value) || !isUnitText(unit)) return;
    setChannelValue(1, MeterNumber(value) * (unit.isEmpty() ? 1.0 : unitFactor(unit)));
}

// ---------------------------------------------------------------- TAnemometer8903

TAnemometer8903::TAnemometer8903(uint8_t) {
    setLine(meter_line::kBaud2400, meter_line::kEightBits, meter_line::kNoParity, meter_line::kOneStop);
    SetKanalAnz(2);
    // The meter is never asked, so a silent tick only marks the data invalid and, from the second
    // one on, zeroes the values.
    watchdog.SetInterval(3000);
}

void TAnemometer8903::decodeTelegram() {
    setChannelValue(1, MeterNumber(extractNumber(TelegramField(telegram, 9, 16))));
    // The prefix column is also the last of the temperature field, where extractNumber stops at a
    // letter: "  1.25k" gives 1.25 and the factor 1000.
    const QByteArrayView prefix = TelegramField(telegram, 7, 7);
    const double factor = prefix.isEmpty() || prefix[0] == ' ' ? 1.0 : unitFactor(prefix);
    setChannelValue(2, MeterNumber(extractNumber(TelegramField(telegram, 1, 7))) * factor);
}

// ---------------------------------------------------------------- THygrometer8711

THygrometer8711::THygrometer8711(uint8_t) {
    setLine(meter_line::kBaud1200, meter_line::kSevenBits, meter_line::kNoParity, meter_line::kOneStop);
    SetKanalAnz(2);
    collectTimer.SetInterval(300);
    watchdog.SetInterval(3000);
}

// The index of the "%" counts from 0 and the field from 1, so it names the character before the
// sign: in " 45.6%" it is 5, and characters 2 to 5 are "45.6".
void THygrometer8711::decodeTelegram() {
    const QByteArrayView humidity = TelegramField(telegram, 8, 15);
    const qsizetype percent = humidity.indexOf('%');
    if (percent < 0) return;
    setChannelValue(1, MeterNumber(trimText(TelegramField(humidity, 2, percent))));
    const QByteArrayView temperature = TelegramField(telegram, 1, 9);
    qsizetype unit = temperature.indexOf('C');
    if (unit < 0) unit = temperature.indexOf('F');
    // The humidity is already stored at this point; only the temperature keeps its old value.
    // Celsius and Fahrenheit are both stored as sent, without conversion.
    if (unit < 0) return;
    setChannelValue(2, MeterNumber(trimText(TelegramField(temperature, 2, unit))));
}

// ---------------------------------------------------------------- TSartoriusWaage

TSartoriusWaage::TSartoriusWaage(uint8_t) {
    setLine(meter_line::kBaud1200, meter_line::kSevenBits, meter_line::kOddParity, meter_line::kOneStop);
    SetKanalAnz(2);
}

// The base call puts the default names back, so the balance's own are set again after each change
// of the count.
void TSartoriusWaage::SetKanalAnz(int n) {
    TSerialMultimeter::SetKanalAnz(n);
    nameChannel(1, tr3("Wert", "Value", "Valeur"), QStringLiteral("Z"));
    nameChannel(2, QStringLiteral("Ready"), QStringLiteral("RDY"));
}

void TSartoriusWaage::setComPort(int n) {
    TSerialMultimeter::setComPort(n);
    // The base call has already sent a print command, so a second one follows.
    sendRequest();
}

void TSartoriusWaage::sendRequest() {
    writeRequest("\x1BP\r\n");
}

void TSartoriusWaage::decodeTelegram() {
    // The line is cut to 13 characters, so the unit field below ends there too. "-" in column 1,
    // "12.34" in 3 to 10 and "g" in 12 give -12.34 and "Ready" at 5.0.
    const QByteArrayView line = TelegramField(telegram, 1, 13);
    double value = MeterNumber(trimText(TelegramField(line, 3, 10)));
    if (!line.isEmpty() && line[0] == '-') value = -value;
    // Only the presence of the unit matters; the value is not scaled by it.
    const QByteArray unit = trimText(TelegramField(line, 12, 14));
    setChannelValue(1, value);
    setChannelValue(2, unit.isEmpty() ? 0.0 : kMeterHigh);
}

// ---------------------------------------------------------------- TVC6x5

TVC6x5::TVC6x5(uint8_t) {
    setLine(meter_line::kBaud2400, meter_line::kEightBits, meter_line::kNoParity, meter_line::kOneStop);
    SetKanalAnz(1);
}

// The base handler and its collect timer are bypassed, so takeBytes has to set dataValid and
// replySeen itself; without replySeen the watchdog would zero the values of a live meter.
void TVC6x5::onRxChar() {
    takeBytes(readQueued(kMaxRead));
}

void TVC6x5::takeBytes(QByteArrayView bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    telegram.append(zero < 0 ? bytes : bytes.first(zero));
    if (telegram.contains('\n')) {
        dataValid = true;
        replySeen = true;
        decodeTelegram();
        // Everything goes, including bytes that came behind the line end in the same read.
        telegram.clear();
    } else {
        KeepNewest(telegram, kMaxTelegram);
    }
}

void TVC6x5::decodeTelegram() {
    // The position of the CR counted from 1, or 0 without one. Accepted are lines of 1 to 14
    // characters before it.
    const qsizetype cr = telegram.indexOf('\r') + 1;
    if (cr < 2 || cr > 15) return;
    const QByteArrayView line = QByteArrayView(telegram).first(cr - 1);
    // The last digit parts value from unit: "DC + 12.34 mV" splits after character 10 into "+
    // 12.34" and "mV", which gives 0.01234.
    qsizetype lastDigit = 0;
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line[i] >= '0' && line[i] <= '9') lastDigit = i + 1;
    const QByteArray unit = trimText(line.sliced(lastDigit));
    QByteArray value = trimText(TelegramField(line, 3, lastDigit));
    // MeterNumber wants the digits right behind the sign; "- 12.3" would read as 0 with its blank
    // left in.
    value.replace(' ', QByteArrayView());
    if (const qsizetype plus = value.indexOf('+'); plus >= 0) value[plus] = ' ';
    setChannelValue(1, MeterNumber(value) * unitFactor(unit));
}

// ---------------------------------------------------------------- TThermometer8851

TThermometer8851::TThermometer8851(uint8_t code) {
    setLine(meter_line::kBaud2400, meter_line::kEightBits, meter_line::kNoParity, meter_line::kOneStop);
    SetKanalAnz(code == 18 ? 2 : 1);
}

void TThermometer8851::decodeTelegram() {
    const QByteArrayView fields[] = {TelegramField(telegram, 1, 9), TelegramField(telegram, 10, 23)};
    for (int k = 1; k <= std::min(KanalAnz(), 2); ++k) {
        const QByteArrayView field = fields[k - 1];
        // A field without its letter ends the decoding: if the first lacks it both channels keep
        // their values, if the second does only channel 2.
        if (!field.contains('C') && !field.contains('F')) return;
        setChannelValue(k, MeterNumber(extractNumber(field)));
    }
}

// ---------------------------------------------------------------- TManometer82xxx

TManometer82xxx::TManometer82xxx(uint8_t) {
    setLine(meter_line::kBaud2400, meter_line::kEightBits, meter_line::kNoParity, meter_line::kOneStop);
    SetKanalAnz(1);
}

void TManometer82xxx::decodeTelegram() {
    // A telegram without a number character gives an empty text and so the value 0.
    setChannelValue(1, MeterNumber(extractNumber(telegram)));
}

// ---------------------------------------------------------------- TLX1108

TLX1108::TLX1108(uint8_t) {
    setBufferSizes(2048);
    setLine(meter_line::kBaud9600, meter_line::kEightBits, meter_line::kNoParity, meter_line::kOneStop);
    SetKanalAnz(4);
    nameChannel(2, QStringLiteral("Overrange"), QStringLiteral("O"));
    nameChannel(3, QStringLiteral("Underrange"), QStringLiteral("U"));
    nameChannel(4, QStringLiteral("Lux/Fc"), QStringLiteral("Lux"));
}

void TLX1108::decodeTelegram() {
    // The exact length also guarantees that the fixed positions read below exist.
    if (telegram.size() != 16) return;
    QByteArray count = TelegramField(telegram, 12, 15).toByteArray();
    const bool under = count.contains('\x19');
    const bool over = count.contains('\x18');
    // With a mark in the field the count becomes zeros, so it passes the digit test and channel 1
    // reads 0 instead of keeping its old value.
    if (under || over) count = "0000";
    setChannelValue(3, under ? kMeterHigh : 0.0);
    setChannelValue(2, over ? kMeterHigh : 0.0);
    setChannelValue(4, telegram[4] == '5' ? kMeterHigh : 0.0);
    double range = 0.0;
    // The count "0123" reads 12.3 with range '1' and 1230 with range '7'. The state channels are
    // already set here, so an unknown range holds back only channel 1.
    switch (telegram[6]) {
        case '0': range = 1.0; break;
        case '1': range = 0.1; break;
        case '2': range = 0.01; break;
        case '3': range = 0.001; break;
        case '7': range = 10.0; break;
        case '8': range = 100.0; break;
        // A range the meter does not have: no reading.
        default: return;
    }
    // Only a count of digits is a reading.
    const QByteArray digits = trimText(count);
    if (digits.isEmpty()) return;
    for (char c : digits)
        if (c < '0' || c > '9') return;
    setChannelValue(1, digits.toDouble() * range);
}
