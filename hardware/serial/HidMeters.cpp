/*
 * Turns the 9-byte HID reports of the meters into channel values. pollRead collects bytes in a
 * telegram until an end mark and then has it decoded; the buffers outlive a poll, so a telegram
 * may arrive in pieces. The M-3890D decoder asks for data and works on whole reports with their ID
 * bytes left in. The cable decoders only listen: they unpack the data bytes, pass them singly to
 * takeDataByte, and judge validity by how recently a telegram came.
 */
#include "hardware/serial/HidMeters.h"

#include <algorithm>

#include "hardware/serial/HidDevices.h"
#include "hardware/serial/SegmentMeters.h"
#include "hardware/framework/SerialBytes.h"

namespace {

// The reports one poll takes at most: as many as the device's input buffer holds on the
// systems the meters were made for, and enough for a cable that streams between two polls.
constexpr int kHidReportsPerPoll = 100;
// Every report of these meters is 9 bytes with its report ID.
constexpr qsizetype kHidMeterReport = 9;

// Bit n (from 1) counted from the most significant bit of the first byte.
bool HidMeterBit(QByteArrayView t, int n) {
    // Bit 14 is mask 0x04 of byte 1, and bit 16 is that byte's lowest bit. A bit past the end
    // reads as 0.
    const qsizetype byte = (n - 1) / 8;
    return byte < t.size() && (uint8_t(t[byte]) & (0x80 >> ((n - 1) % 8))) != 0;
}

// The 9-byte reports that have arrived, at most a poll's worth; reports of another length are
// not this meter's.
template <class Take>
void TakeMeterReports(HidDevice& device, const Take& take) {
    for (int i = 0; i < kHidReportsPerPoll; ++i) {
        const QByteArray report = device.ReadReport();
        if (report.isEmpty()) return;
        if (report.size() == kHidMeterReport) take(report);
    }
}

}  // namespace

// ---------------------------------------------------------------- M-3890D

TMetexHID::TMetexHID() {
    SetKanalAnz(4);
    nameChannel(4, QStringLiteral("Overrange"), QStringLiteral("OL"));
}

void TMetexHID::pollRequest() {
    if (!deviceHandle) return;
    if (!deviceHandle->WriteReport(QByteArrayView("\x00\x41\x41", 3))) {
        dataValid = false;
        zeroValues();
    }
}

void TMetexHID::pollRead() {
    if (!deviceHandle) return;
    TakeMeterReports(*deviceHandle, [this](const QByteArray& report) {
        // The ID byte stays in: the positions in decodeTelegram count it, so the second report
        // starts at byte 9.
        telegram.append(report);
        if (telegram.size() > kMaxTelegram) telegram.clear();
        if (uint8_t(report[8]) == 0xFA) {
            decodeTelegram();
            telegram.clear();
        }
    });
}

// The mode byte picks the row and the display the column: mode 96 gives uA, uA and kHz. An unknown
// mode or display yields an empty unit. The degree strings are split because C and F are hex
// digits and would extend the escape.
QByteArray TMetexHID::unitText(int display, uint8_t mode) {
    static constexpr struct {
        uint8_t mode;
        const char* units[3];
    } kUnits[] = {
        {0, {"mV", " ", "mV"}},
        {1, {"V", " ", "V"}},
        {32, {"Ohm", " ", "Ohm"}},
        {33, {"kOhm", " ", "kOhm"}},
        {34, {"MOhm", " ", "MOhm"}},
        {48, {"uA", " ", "uA"}},
        {49, {"mA", " ", "mA"}},
        {64, {"mA", " ", "mA"}},
        {80, {"A", " ", "A"}},
        {96, {"uA", "uA", "kHz"}},
        {97, {"mA", "mA", "kHz"}},
        {112, {"mA", "mA", "kHz"}},
        {128, {"A", "A", "kHz"}},
        {144, {"kHz", "kHz", "V"}},
        {145, {"MHz", "MHz", "V"}},
        {160, {"nF", " ", "nF"}},
        {161, {"uF", " ", "uF"}},
        {176, {"Hz", " ", "V"}},
        {225, {"mV", "mV", " "}},
        {226, {"hFE", " ", "hFE"}},
        {227,
         {"\xB0"
          "C",
          "\xB0"
          "C",
          "\xB0"
          "F"}},
        {228, {" ", " ", "V"}},
        {246, {"V", "db", "kHz"}},
    };
    if (display < 1 || display > 3) return {};
    for (const auto& u : kUnits)
        if (u.mode == mode) return u.units[display - 1];
    return {};
}

void TMetexHID::decodeTelegram() {
    // Two whole reports make 18 bytes; anything shorter lacks part of the second one.
    if (telegram.size() <= 17) return;
    const QByteArrayView t(telegram);
    static constexpr struct {
        int sign, high, low, p, q;
    } kDisplays[3] = {{16, 3, 4, 14, 15}, {48, 7, 8, 46, 47}, {88, 12, 13, 86, 87}};
    const auto mode = uint8_t(t[6]);
    for (int d = 0; d < 3; ++d) {
        const auto& display = kDisplays[d];
        const auto high = uint8_t(t[display.high]), low = uint8_t(t[display.low]);
        const char digits[4] = {char(48 + (high >> 4)), char(48 + (high & 15)), char(48 + (low >> 4)),
                                char(48 + (low & 15))};
        const bool p = HidMeterBit(t, display.p), q = HidMeterBit(t, display.q);
        // Bytes 0x12 and 0x34 give the digits 1234. Bit p alone puts the point after the second
        // digit, 12.34; q alone after the third, 123.4; both after the first, 1.234; neither
        // leaves it out.
        const int point = p && q ? 1 : p ? 2 : q ? 3 : 0;
        QByteArray reading;
        if (HidMeterBit(t, display.sign)) reading += '-';
        for (int i = 0; i < 4; ++i) {
            reading += digits[i];
            if (point == i + 1) reading += '.';
        }
        // Nibbles above 9 (":" to "?") are no number: the channel keeps its value. A "?" on the
        // main display is its overrange.
        const bool number =
            std::all_of(std::begin(digits), std::end(digits), [](char c) { return c <= '9'; });
        if (d == 0) setChannelValue(4, reading.contains('?') ? 5.0 : 0.0);
        if (number) setChannelValue(d + 1, MeterReadingValue(*this, {reading, unitText(d + 1, mode)}));
    }
    dataValid = true;
}

// ---------------------------------------------------------------- the cable

TCableMultimeter::TCableMultimeter() {
    SetKanalAnz(1);
}

void TCableMultimeter::initDevice() {
    if (deviceHandle) deviceHandle->SetFeature(QByteArrayView("\x00\x18\x09\x00\x00\x03\x00\x00\x00", 9));
}

void TCableMultimeter::pollRequest() {
    // Nothing is sent to the cable here. takeDataByte refills the count at a telegram, so the
    // values last for kAlivePolls calls without one, and the call after that marks them invalid
    // and zeroes them.
    dataValid = aliveCount > 0;
    if (aliveCount > 0)
        --aliveCount;
    else
        zeroValues();
}

void TCableMultimeter::pollRead() {
    if (!deviceHandle) return;
    TakeMeterReports(*deviceHandle, [this](const QByteArray& report) { reportBuffer.append(report); });
    while (reportBuffer.size() > kHidMeterReport) {
        const QByteArray report = reportBuffer.left(kHidMeterReport);
        reportBuffer.remove(0, kHidMeterReport);
        // Byte 0 is the ID, the low four bits of byte 1 are the count, and data starts at byte 2:
        // 0xF3 gives report[2] to report[4], while 0xFF says 15 and is cut to 7.
        const auto count = uint8_t(report[1]);
        if (count == 0xF0) continue;
        // A report holds at most seven data bytes, whatever its count says.
        const int n = std::min(count & 15, int(kHidMeterReport) - 2);
        for (int i = 0; i < n; ++i) takeDataByte(uint8_t(report[2 + i]));
    }
    KeepNewest(telegram, kMaxTelegram);
}

// Byte 13 empties the buffer whether or not the telegram was good, so after a start in
// mid-telegram the next one begins cleanly. A telegram of at least 11 bytes that starts with 0x8A
// refreshes aliveCount even if it gives no reading; the channel then keeps its value.
void TVC9x0USB::takeDataByte(uint8_t byte) {
    telegram.append(char(byte));
    if (byte != 13) return;
    if (telegram.size() > 10 && uint8_t(telegram[0]) == 0x8A) {
        if (const auto r = VC9x0Reading(QByteArrayView(telegram).sliced(1)))
            setChannelValue(1, MeterReadingValue(*this, *r));
        aliveCount = kAlivePolls;
    }
    telegram.clear();
}

// 0xE1 and 0xE8 end a telegram only from the 14th byte on; before that they are taken as data and
// collecting goes on.
void TVC8x0USB::takeDataByte(uint8_t byte) {
    telegram.append(char(byte));
    if ((byte != 0xE1 && byte != 0xE8) || telegram.size() <= 13) return;
    if (const auto r = VC8x0Reading(telegram)) setChannelValue(1, MeterReadingValue(*this, *r));
    aliveCount = kAlivePolls;
    telegram.clear();
}
