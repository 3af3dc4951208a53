/*
 * Clocks serial-port A/D modules bit by bit through a ModemLineDriver and files the raw readings
 * on port pins. Command builders turn a channel number into the bits that go out; the exchange and
 * convert functions shift them out and the answer in, most significant bit first. The functions
 * that return an optional wait through the driver and give up once a wait is cut short; the others
 * cannot be interrupted. Some modules answer for the channel requested one exchange earlier, so
 * their caller keeps a counter that StoreAnswerOfPreviousChannel reads and advances.
 */
#include "hardware/framework/ModemLineModules.h"

#include "core/services/Language.h"
#include "hardware/framework/IoPorts.h"

namespace {

// The modules' channel codes: the SERAI 8-12 selects its channels in this order of codes.
constexpr std::array<uint8_t, 8> kSerai812Codes = {7, 3, 6, 2, 5, 1, 4, 0};

constexpr double kSerai812HoldMs = -0.01;  // a busy wait: each level is held 10 microseconds
constexpr double kSerai812TurnMs = 0.01;   // between command and answer the simulation steps

constexpr double kAds12ConversionMs = 2;
constexpr double kAds12ClockMs = -0.001;  // a busy wait: the bit time is a microsecond

}  // namespace

// ---------------------------------------------------------------- SERAI 8-12

uint8_t Serai812Command(int channel) {
    // The channel's code fills bits 4 to 6 of a fixed frame: channel 1 has code 3 and gives 0xBE,
    // channel 7 has code 0 and gives 0x8E. The mask wraps a channel above 7 instead of reading
    // past the table.
    return uint8_t(0x8E | (kSerai812Codes[size_t(channel) & 7] << 4));
}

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
        // CTS is sampled only after the clock has fallen again and a pause has passed.
        if (lines.Cts()) in = uint8_t(in + weight);
    }
    lines.SetDtrRts(false, false);
    return in;
}

uint16_t Serai812Read(ModemLineDriver& lines, int channel) {
    Serai812Exchange(lines, Serai812Command(channel));
    const uint16_t high = Serai812Exchange(lines, 0);
    const uint16_t low = Serai812Exchange(lines, 0);
    // The 12 bits sit left-aligned in the two bytes: 0xAB and 0xC0 give 0xAB0 + 0xC = 0xABC, and
    // the low four bits of the second byte drop out.
    return uint16_t(high * 16 + low / 16);
}

std::optional<uint16_t> Serai812Convert(ModemLineDriver& lines, int channel) {
    const uint8_t command = Serai812Command(channel);
    for (int bit = 7; bit >= 0; --bit) {
        lines.SetRts((command >> bit) & 1);
        if (!lines.Wait(kSerai812HoldMs)) return std::nullopt;
        lines.SetDtr(true);
        if (!lines.Wait(kSerai812HoldMs)) return std::nullopt;
        lines.SetDtr(false);
        if (!lines.Wait(kSerai812HoldMs)) return std::nullopt;
    }
    lines.SetRts(false);
    if (!lines.Wait(kSerai812TurnMs)) return std::nullopt;
    // Twelve result bits, most significant first, then four clocks that carry nothing.
    uint16_t result = 0;
    for (int clock = 0; clock < 16; ++clock) {
        lines.SetDtr(true);
        if (!lines.Wait(kSerai812HoldMs)) return std::nullopt;
        lines.SetDtr(false);
        if (!lines.Wait(kSerai812HoldMs)) return std::nullopt;
        // Clock 0 sets 2048 and clock 11 sets 1; the remaining clocks are still sent but not
        // sampled.
        if (clock < 12 && lines.Cts()) result = uint16_t(result | (2048u >> clock));
    }
    return result;
}

// ---------------------------------------------------------------- SERAI 1-8

uint8_t Serai18Read(ModemLineDriver& lines) {
    // A pulse on RTS with DTR low comes before the reading; the data clocks below leave RTS low.
    lines.SetDtrRts(false, true);
    lines.Pause();
    lines.SetDtrRts(false, false);
    lines.Pause();
    uint8_t value = 0;
    for (int weight = 128; weight >= 1; weight /= 2) {
        // The sample comes before the clock pulse: the first bit already stands on CTS after the
        // RTS pulse, and each DTR pulse moves on to the next one.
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
    for (int clock = 0; clock < 10; ++clock) {
        // The shift by four put channel bit 3 at 0x80. Channel 5 starts as 0x50 and sends 0, 1, 0,
        // 1, then zeros; bits pushed above 0x80 no longer matter to the mask.
        lines.SetRts(request & 0x80);
        request <<= 1;
        lines.SetDtr(true);
        // Here CTS is read while the clock is high, not after it has fallen.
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
    for (int i = 1; i <= 12; ++i) {
        lines.SetDtr(false);
        // Round 1 sends character 11 and round 12 character 0, while the answer fills from bit 11
        // down to bit 0 in the same rounds.
        lines.SetRts(code[12 - i] != QLatin1Char('0'));
        lines.SetDtr(true);
        if (!lines.Cts()) result = uint16_t(result | (1u << (12 - i)));
    }
    // DTR is still high from the last clock while RTS falls and rises, so this edge is not a data
    // bit.
    lines.SetRts(false);
    lines.SetRts(true);
    return result;
}

// ---------------------------------------------------------------- ADS12

uint8_t Ads12Command(int channel) {
    // The channel's lowest bit goes to bit 6 and its upper two to bits 4 and 5, so neighbouring
    // channels differ in bit 6: channel 5 gives 0xEE, channel 3 gives 0xDE.
    return uint8_t(0x8E | ((channel & 1) << 6) | ((channel & 6) << 3));
}

std::optional<uint16_t> Ads12Convert(ModemLineDriver& lines, int channel) {
    // RTS clocks, DTR carries the data to the converter, the break state deselects it and a
    // clear CTS is a 1 from it.
    const uint8_t command = Ads12Command(channel);
    // The converter is deselected while both lines go low, so that the frame begins with the clock
    // at rest.
    lines.SetBreak(true);
    lines.SetRts(false);
    lines.SetDtr(false);
    lines.SetBreak(false);
    lines.SetBreak(false);
    for (int bit = 7; bit >= 0; --bit) {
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
    // k = 15 stands for result bit 11 and k = 4 for bit 0. A 1 at k = 3 to 0 replaces the whole
    // result by the error value, and as k only falls, no data bit can be added to it afterwards.
    for (int k = 15; k >= 0; --k) {
        lines.SetRts(true);
        if (!lines.Wait(kAds12ClockMs)) return std::nullopt;
        lines.SetRts(false);
        if (!lines.Wait(kAds12ClockMs)) return std::nullopt;
        if (lines.Cts()) continue;
        // The four bits after the twelve data bits are 0 in a good frame.
        result = k >= 4 ? uint16_t(result | (1u << (k - 4))) : kAds12FrameError;
    }
    lines.SetBreak(true);
    lines.SetDtr(false);
    return result;
}

void Ads12Scan(TIOPort& port, ModemLineDriver& lines, uint8_t& channel, const std::function<bool()>& mayConvert) {
    for (int i = 0; i < 8; ++i) {
        if (!mayConvert()) return;
        const std::optional<uint16_t> raw = Ads12Convert(lines, channel);
        // The counter stays on the channel that was cut short, so the next scan begins with it;
        // after eight conversions it is back where it started.
        if (!raw) return;
        StoreRaw(port, channel, *raw);
        channel = uint8_t((channel + 1) % 8);
    }
}

// ---------------------------------------------------------------- the modules' pins and results

namespace {

void AddChannelPins(TIOPort& port, int first, int count, const QString& idPrefix, Extended max, uint16_t rawMax,
                    bool editable) {
    const QString channel = tr3("Kanal ", "Channel ", "Canal ");
    for (int n = first; n < first + count; ++n) {
        TPin& pin = port.addPin(channel + QString::number(n), idPrefix + QString::number(n), 0.0L, max, editable);
        pin.rawMax = rawMax;
    }
}

}  // namespace

void AddSerai18Pins(TIOPort& port) {
    port.addPin(tr3("Eingang E1", "Input E1", "Entrée E1"), QStringLiteral("E1"), 0.0L, 5.0L, true).rawMax = 255;
}

void AddSerai610Pins(TIOPort& port) {
    const QString connector = tr3("Klemme ", "Connector ", "Connecteur ");
    const Extended ranges[kSerai610Channels][2] = {{-5, 5}, {0, 10}, {-10, 10}, {-10, 10}, {0, 10}, {-5, 5}};
    // The pin index must equal the channel number, since StoreRaw finds pins by index. The labels
    // start at 2: channel 0 is K2 and channel 5 is K7.
    for (int k = 0; k < kSerai610Channels; ++k)
        port.addPin(connector + QString::number(k + 2), QStringLiteral("K%1").arg(k + 2), ranges[k][0], ranges[k][1],
                    true)
            .rawMax = 1023;
}

void AddSerai812Pins(TIOPort& port, const char* serai812Id) {
    AddChannelPins(port, 1, 8, QString::fromLatin1(serai812Id), 4.095L, 4095, true);
}

void AddConradPins(TIOPort& port) {
    AddChannelPins(port, 0, 8, QStringLiteral("K"), 5.0L, 4096, true);
}

void AddAds12Pins(TIOPort& port) {
    AddChannelPins(port, 0, 8, QStringLiteral("IN"), 4.095L, 4095, false);
}

void StoreRaw(TIOPort& port, size_t pin, uint16_t raw) {
    if (pin < port.pins.size()) rawToValue(*port.pins[pin], raw);
}

void StoreAnswerOfPreviousChannel(TIOPort& port, uint8_t& channel, int channels, uint16_t raw) {
    // With six channels, a counter of 0 files the reading on pin 5 and moves to 1; a counter of 5
    // files it on pin 4 and wraps to 0.
    StoreRaw(port, channel == 0 ? size_t(channels - 1) : size_t(channel - 1), raw);
    channel = uint8_t((channel + 1) % channels);
}
