/*
 * Holds the channel values and names of a meter and runs the exchange with it. For a serial meter
 * a request goes out, the first character of the reply starts the collect timer, and its tick
 * reads the rest, decodes the telegram and sends the next request. The watchdog keeps this cycle
 * going: it asks again when no reply came and zeroes the values when the silence lasts. A HID
 * meter is polled by a timer of its own instead. Derived classes supply the request and the
 * decoding through virtual methods.
 */
#include "hardware/serial/Multimeter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/services/Globals.h"
#include "platform/NumberLocale.h"

namespace {

bool IsMeterDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Reads the number at the start of the text and ignores what follows: "-12.5mV" is -12.5, ".5" is
// 0.5. Text without a digit, such as "OL" or "-.", is 0, so a caller cannot tell it from a true
// zero.
double MeterNumber(QByteArrayView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == ' ') ++i;
    QByteArray number;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') number.append('-');
        ++i;
    }
    bool digits = false;
    while (i < n && IsMeterDigit(text[i])) number.append(text[i++]), digits = true;
    if (i < n && text[i] == '.') {
        number.append(text[i++]);
        while (i < n && IsMeterDigit(text[i])) number.append(text[i++]), digits = true;
    }
    if (!digits) return 0.0;
    // An exponent counts only with its digits: "1E" is 1.
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        // The exponent is gathered apart and joined only once it has a digit, so "12E+" stays 12
        // while "1E3" is 1000.
        qsizetype j = i + 1;
        QByteArray exponent("e");
        if (j < n && (text[j] == '+' || text[j] == '-')) exponent.append(text[j++]);
        bool expDigits = false;
        while (j < n && IsMeterDigit(text[j])) exponent.append(text[j++]), expDigits = true;
        if (expDigits) number.append(exponent);
    }
    // The text is a clean number by now; the C locale reads "." whatever the user's locale.
    // Beyond the range of a double the result is infinite, below it 0 or a tiny value.
    return strtod_l(number.constData(), nullptr, CNumberLocale());
}

// ---------------------------------------------------------------- TMultimeter

TMultimeter::TMultimeter() = default;
TMultimeter::~TMultimeter() = default;

// Values and both name lists are emptied together: they must stay equally long, since nameChannel
// indexes the names after checking the channel count alone.
void TMultimeter::clearChannels() {
    values_.clear();
    channelNames.clear();
    channelShortNames.clear();
}

// Starts afresh: values become 0 and names given earlier are lost, so nameChannel has to come
// after it. A negative count is taken as 0.
void TMultimeter::SetKanalAnz(int n) {
    clearChannels();
    n = std::max(0, n);
    values_.assign(size_t(n), 0.0);
    for (int k = 1; k <= n; ++k) {
        const QString number = QString::number(k);
        switch (LanguageIndex) {
            case 1:
                channelNames.append(QStringLiteral("Channel ") + number);
                channelShortNames.append(QStringLiteral("CH") + number);
                break;
            case 2:
                channelNames.append(QStringLiteral("Canal ") + number);
                channelShortNames.append(QStringLiteral("CH") + number);
                break;
            default:
                channelNames.append(QStringLiteral("Kanal ") + number);
                channelShortNames.append(QStringLiteral("K") + number);
                break;
        }
    }
}

void TMultimeter::nameChannel(int n, const QString& name, const QString& shortName) {
    if (n < 1 || n > KanalAnz()) return;
    channelNames[n - 1] = name;
    channelShortNames[n - 1] = shortName;
}

double TMultimeter::getChannelValue(int n) const {
    return n >= 1 && n <= KanalAnz() ? values_[size_t(n - 1)] : 0.0;
}

void TMultimeter::setChannelValue(int n, double v) {
    // An infinite value, as from an exponent too large for a double, is dropped and the last good
    // one stays.
    if (n < 1 || n > KanalAnz() || !std::isfinite(v)) return;
    values_[size_t(n - 1)] = v;
}

// State channels such as overrange go to 0 as well; the channels and their names remain.
void TMultimeter::zeroValues() {
    std::fill(values_.begin(), values_.end(), 0.0);
}

// Only the first character counts, and its case matters: "mV" is 1e-3, "MOhm" 1e6, "V" 1. "psi" is
// taken out first because its "p" would make it 1e-12.
double TMultimeter::unitFactor(QByteArrayView unit) const {
    if (unit.isEmpty() || unit == QByteArrayView("psi")) return 1.0;
    switch (unit[0]) {
        case 'G': return 1e9;
        case 'M': return 1e6;
        case 'K':
        case 'k': return 1e3;
        case 'm': return 1e-3;
        case 'u': return 1e-6;
        case 'n': return 1e-9;
        case 'p': return 1e-12;
        default: return 1.0;
    }
}

// Removes blanks only; a line end or a tab stays. The result is a copy, independent of the
// telegram.
QByteArray TMultimeter::trimText(QByteArrayView text) const {
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == ' ') ++from;
    while (to > from && text[to - 1] == ' ') --to;
    return text.sliced(from, to - from).toByteArray();
}

// Gives the first unbroken run of number characters, "25.3" from "T 25.3C", or an empty text. The
// run need not be a valid number; MeterNumber settles that.
QByteArray TMultimeter::extractNumber(QByteArrayView text) {
    const auto inSet = [](char c) { return IsMeterDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E'; };
    qsizetype from = 0;
    while (from < text.size() && !inSet(text[from])) ++from;
    qsizetype to = from;
    while (to < text.size() && inSet(text[to])) ++to;
    return text.sliced(from, to - from).toByteArray();
}

// ---------------------------------------------------------------- TSerialMultimeter

TSerialMultimeter::TSerialMultimeter() {
    listenToPort(true);
    setBufferSizes(256);
    comm_.Multimeter = true;
    comm_.BisteGDM = false;
    comm_.SetParity(0);
    comm_.SetPort(NoPort);
    watchdog.SetInterval(2000);
    // The tick comes after construction, so the virtual call reaches the override of the derived
    // class; called from this constructor it would not.
    watchdog.OnTimer = [this](TMMTimer&) { watchdogTick(); };
    watchdog.SetEnabled(true);
    SetKanalAnz(1);
    // The time from the first character to the decoding. A line of 14 characters of 10 bits takes
    // about 117 ms at 1200 baud; slower meters set a longer time.
    collectTimer.SetInterval(200);
    collectTimer.SetResolution(10);
    collectTimer.OnTimer = [this](TMMTimer&) { collectTick(); };
}

TSerialMultimeter::~TSerialMultimeter() {
    // The timers and the port hold callbacks with this object's pointer, so they are cut off
    // before the members go.
    watchdog.Stop();
    collectTimer.Stop();
    comm_.OnRxChar = nullptr;
}

void TSerialMultimeter::listenToPort(bool listen) {
    if (listen)
        comm_.OnRxChar = [this](TCustomComm&, int) { onRxChar(); };
    else
        comm_.OnRxChar = nullptr;
}

void TSerialMultimeter::setBufferSizes(int bytes) {
    comm_.SetReadBufferSize(bytes);
    comm_.SetWriteBufferSize(bytes);
}

void TSerialMultimeter::setLine(int baudIndex, int dataBitsIndex, int parityIndex, int stopBitsIndex,
                                bool rtsPowered) {
    comm_.SetBaudRate(baudIndex);
    comm_.SetDatabits(dataBitsIndex);
    comm_.SetParity(parityIndex);
    comm_.SetStopbits(stopBitsIndex);
    // The two flags are kept opposite to each other.
    comm_.BisteGDM = rtsPowered;
    comm_.Multimeter = !rtsPowered;
}

void TSerialMultimeter::setComPort(int n) {
    try {
        comm_.SetPort(n);
    } catch (const ECommError&) {
        // Not a serial device, or one that refuses the line: the meter stays closed.
        try {
            comm_.SetPort(NoPort);
        } catch (const ECommError&) {
        }
    }
    // The number asked for is kept even when the port refused, and the request is still tried;
    // writeRequest absorbs its failure.
    meterComNumber = uint8_t(n);
    sendRequest();
}

void TSerialMultimeter::writeRequest(QByteArrayView bytes) {
    try {
        comm_.CommWrite(bytes.data(), int(bytes.size()));
    } catch (const ECommError&) {
        // A failed request is like one the meter did not answer: the watchdog asks again.
    }
}

void TSerialMultimeter::sendRequest() {
    writeRequest("D");
}

void TSerialMultimeter::decodeTelegram() {
    setChannelValue(1, 0.0);
}

QByteArray TSerialMultimeter::readQueued(int max) {
    const int waiting = comm_.CommInQueue();
    // Asks for no more than is waiting. An empty queue or a failed read gives an empty array.
    const int want = std::min(waiting, max);
    if (want <= 0) return {};
    QByteArray bytes(want, '\0');
    int n = 0;
    try {
        n = comm_.CommRead(bytes.data(), want);
    } catch (const ECommError&) {
        n = 0;
    }
    bytes.truncate(std::max(0, n));
    return bytes;
}

void TSerialMultimeter::onRxChar() {
    dataValid = true;
    // Only the first event of a telegram reads; later bytes stay in the queue until collectTick
    // fetches them.
    if (collectTimer.Enabled()) return;
    const QByteArray read = readQueued(kMaxRead);
    // The text ends at the first zero byte, as a zeroed buffer read as a string would.
    const qsizetype zero = read.indexOf('\0');
    // The new text replaces the old telegram, so nothing of the last reply is left in it.
    telegram = zero < 0 ? read : read.left(zero);
    collectTimer.Start();
}

void TSerialMultimeter::collectTick() {
    telegram.append(readQueued(kMaxRead));
    // Any reply counts for the watchdog, even one the decoder then rejects.
    replySeen = true;
    decodeTelegram();
    // The timer is periodic and has to be stopped by hand. While it ran, onRxChar would ignore the
    // start of the next reply.
    collectTimer.Stop();
    sendRequest();
}

// The first silent tick asks again and marks the data invalid, the second also zeroes the values.
// As the tick after a reply only clears the flag, this takes 4 to 6 seconds at the 2000 ms
// interval.
void TSerialMultimeter::watchdogTick() {
    if (replySeen) {
        replySeen = false;
        silentTicks = 0;
        return;
    }
    sendRequest();
    // Held at 2, so each further silent tick zeroes the values again.
    silentTicks = std::min(silentTicks + 1, 2);
    if (silentTicks == 2) zeroValues();
    dataValid = false;
}

void TSerialMultimeter::startMeter(int n) {
    // Cleared before the port opens, so that text from an earlier run cannot join the first
    // telegram.
    clearReceived();
    dataValid = false;
    watchdog.SetEnabled(true);
    setComPort(n);
}

void TSerialMultimeter::stopMeter() {
    // The timers stop first, so no tick asks or decodes while the port closes.
    watchdog.Stop();
    collectTimer.Stop();
    setComPort(0);
}

// ---------------------------------------------------------------- THIDMultimeter

THIDMultimeter::THIDMultimeter() {
    pollTimer.SetInterval(200);
    pollTimer.OnTimer = [this](TMMTimer&) { TimerTick(); };
    pollTimer.SetEnabled(true);
    SetKanalAnz(1);
}

THIDMultimeter::~THIDMultimeter() {
    pollTimer.Stop();
}

// Replaces the names the base picked by language with fixed ones.
void THIDMultimeter::SetKanalAnz(int n) {
    TMultimeter::SetKanalAnz(n);
    for (int k = 1; k <= KanalAnz(); ++k)
        nameChannel(k, QStringLiteral("Kanal ") + QString::number(k), QStringLiteral("K") + QString::number(k));
}

void THIDMultimeter::TimerTick() {
    // The request goes out before the read in each tick.
    pollRequest();
    pollRead();
}

void THIDMultimeter::decodeTelegram() {
    setChannelValue(1, 0.0);
}
