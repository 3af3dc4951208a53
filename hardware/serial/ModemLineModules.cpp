/*
 * Reads converter modules by switching the modem lines of a serial port one by one, as a clocked
 * bit bus: DTR, RTS and for one module the break state go out, CTS brings the answer. A read
 * builds a command for the channel where the module takes one, shifts it out and assembles the raw
 * count from CTS, highest bit first. Nothing is kept between calls. The order of the line changes
 * is the protocol itself, so steps must not be merged or swapped.
 */
#include "hardware/serial/ModemLineModules.h"

namespace {

// The modules' channel codes: the SERAI 8-12 selects its channels in this order of codes.
constexpr std::array<uint8_t, 8> kSerai812Codes = {7, 3, 6, 2, 5, 1, 4, 0};

// Waited between the end of the command and the first clock of the answer.
constexpr double kAds12ConversionMs = 2;
constexpr double kAds12ClockMs = -0.001;  // a busy wait: the bit time is a microsecond

}  // namespace

// ---------------------------------------------------------------- SERAI 8-12

uint8_t Serai812Command(int channel) {
    // The code goes into bits 4 to 6 of the fixed pattern: channel 0 has code 7 and gives FE,
    // channel 7 has code 0 and gives 8E. Only the low three bits of the channel count, so 8 is
    // channel 0 again.
    return uint8_t(0x8E | (kSerai812Codes[size_t(channel) & 7] << 4));
}

// Sends and receives in the same eight clocks. RTS holds the bit through the whole DTR pulse, and
// CTS is read after the pulse has ended; a set CTS is a 1.
uint8_t Serai812Exchange(ModemLineDriver& lines, uint8_t out) {
    uint8_t in = 0;
    for (int weight = 128; weight >= 1; weight /= 2) {
        const bool bit = out & weight;
        lines.SetDtrRts(false, bit);
        lines.Pause();
        lines.SetDtrRts(true, bit);
        lines.Pause();
        lines.SetDtrRts(false, bit);
        lines.Pause();
        if (lines.Cts()) in = uint8_t(in + weight);
    }
    lines.SetDtrRts(false, false);
    return in;
}

uint16_t Serai812Read(ModemLineDriver& lines, int channel) {
    // What comes in during the command is no part of the result and is dropped.
    Serai812Exchange(lines, Serai812Command(channel));
    const uint16_t high = Serai812Exchange(lines, 0);
    const uint16_t low = Serai812Exchange(lines, 0);
    // Twelve bits, left-aligned in two bytes: AB and CD give ABC, the low four bits being cut off.
    return uint16_t(high * 16 + low / 16);
}

// ---------------------------------------------------------------- SERAI 1-8

uint8_t Serai18Read(ModemLineDriver& lines) {
    // A pulse on RTS with the clock low comes before the reading.
    lines.SetDtrRts(false, true);
    lines.Pause();
    lines.SetDtrRts(false, false);
    lines.Pause();
    uint8_t value = 0;
    for (int weight = 128; weight >= 1; weight /= 2) {
        // The first bit is there before any clock, so CTS is read ahead of each pulse, not after
        // it as in Serai812Exchange.
        if (lines.Cts()) value = uint8_t(value + weight);
        lines.SetDtrRts(true, false);
        lines.Pause();
        lines.SetDtrRts(false, false);
        lines.Pause();
    }
    return value;
}

// ---------------------------------------------------------------- SERAI 6-10

uint16_t Serai610Exchange(ModemLineDriver& lines, int channel) {
    lines.SetDtr(false);
    // The channel's four bits go out first, then zeros while the rest of the answer comes in.
    unsigned request = unsigned(channel & 0x0F) << 4;
    uint16_t result = 0;
    // Ten clocks give a result from 0 to 1023. For channel 5 RTS carries 0, 1, 0, 1 and then six
    // zeros.
    for (int clock = 0; clock < 10; ++clock) {
        lines.SetRts(request & 0x80);
        request <<= 1;
        lines.SetDtr(true);
        // CTS is read while the clock is high, before DTR falls again.
        const bool cts = lines.Cts();
        lines.SetDtr(false);
        result = uint16_t(result * 2 + (cts ? 1 : 0));
    }
    return result;
}

// ---------------------------------------------------------------- Conrad

QString ConradCode(int channel) {
    static const char* const kCodes[8] = {"111101110001", "111101110011", "111101111001", "111101111011",
                                          "111101110101", "111101110111", "111101111101", "111101111111"};
    return QString::fromLatin1(kCodes[channel & 7]);
}

uint16_t ConradExchange(ModemLineDriver& lines, int channel) {
    const QString code = ConradCode(channel);
    uint16_t result = 0;
    // The code goes out from its last character to its first, while the answer fills bit 11 down
    // to bit 0 in the same clocks. Channel 0, "111101110001", is sent as 1, 0, 0, 0, 1 and so on.
    for (int i = 1; i <= 12; ++i) {
        lines.SetDtr(false);
        lines.SetRts(code[12 - i] != QLatin1Char('0'));
        lines.SetDtr(true);
        // The input is inverted: a clear CTS is a 1.
        if (!lines.Cts()) result = uint16_t(result | (1u << (12 - i)));
    }
    lines.SetRts(false);
    lines.SetRts(true);
    return result;
}

// ---------------------------------------------------------------- ADS12

uint8_t Ads12Command(int channel) {
    // The lowest channel bit moves to bit 6, the two above it to bits 4 and 5: channel 1 gives CE,
    // channel 5 gives EE.
    return uint8_t(0x8E | ((channel & 1) << 6) | ((channel & 6) << 3));
}

std::optional<uint16_t> Ads12Convert(ModemLineDriver& lines, int channel) {
    // RTS clocks, DTR carries the data to the converter, the break state deselects it and a
    // clear CTS is a 1 from it.
    const uint8_t command = Ads12Command(channel);
    // Deselecting first gives each call a fresh start, also after one that gave up while reading
    // and left the break off. Clock and data go low before the converter is selected.
    lines.SetBreak(true);
    lines.SetRts(false);
    lines.SetDtr(false);
    lines.SetBreak(false);
    lines.SetBreak(false);
    for (int bit = 7; bit >= 0; --bit) {
        // The data bit must stand before RTS rises.
        lines.SetDtr((command >> bit) & 1);
        lines.SetRts(true);
        lines.SetRts(false);
    }
    lines.SetDtr(false);
    lines.SetBreak(true);
    if (!lines.Wait(kAds12ConversionMs)) return std::nullopt;

    lines.SetDtr(false);
    lines.SetBreak(false);
    uint16_t result = 0;
    for (int k = 15; k >= 0; --k) {
        lines.SetRts(true);
        if (!lines.Wait(kAds12ClockMs)) return std::nullopt;
        lines.SetRts(false);
        if (!lines.Wait(kAds12ClockMs)) return std::nullopt;
        // A set CTS is a 0. A clear one at k = 15 sets bit 11 and at k = 4 bit 0; from k = 3 down
        // it replaces the whole result by the error value, which nothing later changes.
        if (lines.Cts()) continue;
        // The four bits after the twelve data bits are 0 in a good frame.
        result = k >= 4 ? uint16_t(result | (1u << (k - 4))) : kAds12FrameError;
    }
    lines.SetBreak(true);
    lines.SetDtr(false);
    return result;
}
