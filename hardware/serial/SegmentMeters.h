#pragma once
// The meters whose telegrams carry the state of their display rather than text: one bit per
// LCD segment, or a digit per nibble. Each rebuilds the reading as the display shows it (digits,
// decimal points, sign) and its unit from the symbol bits, and takes the number times the
// unit's prefix. An unreadable digit turns the reading into " O.L", whose number is 0.
//
// The VC 8x0 and VC 9x0 readings are shared with the same meters on their USB cable.
#include <optional>

#include "hardware/serial/Multimeter.h"

// What a display shows: the reading as text and its unit.
struct MeterReading {
    QByteArray reading;
    QByteArray unit;
};

// The number of `r` times the prefix factor of its unit, as `meter` weighs prefixes.
double MeterReadingValue(const TMultimeter& meter, const MeterReading& r);

// The digit of a 7-segment pattern of the VC 8x0 display (segments a = 1, b = 2, c = 4,
// d = 8, e = 16, f = 32, g = 64); 255 for a pattern that is no digit, the blank one included.
uint8_t segmentDigit(int pattern);

// The display of a VC 8x0 segment telegram: 14 bytes or more whose fourteenth is E8h, or E1h
// for a temperature; nothing for any other telegram. Bits count from 1 at the most
// significant bit of the first byte.
std::optional<MeterReading> VC8x0Reading(QByteArrayView telegram);

// The display of a VC 9x0 nibble telegram (only the low four bits of each byte count): more
// than 8 bytes, digits in bytes 0 to 4, the range in byte 5, the function in byte 6 and the
// sign in byte 8; nothing for a shorter telegram.
std::optional<MeterReading> VC9x0Reading(QByteArrayView telegram);

// Fourteen bytes of LCD segments streamed at 2400 baud (code 14).
class TVC8x0 : public TSerialMultimeter {
public:
    explicit TVC8x0(uint8_t code);
    void sendRequest() override {}
    void decodeTelegram() override;
};

// Nibble telegrams streamed at 2400 baud (code 21).
class TVC9x0 : public TSerialMultimeter {
public:
    explicit TVC9x0(uint8_t code);
    void sendRequest() override {}
    void decodeTelegram() override;
    // Digits before the decimal point for function `f` and range `r` (nibbles).
    static int pointPosition(int f, int r);
    // The unit prefix for function `f` and range `r`.
    static QByteArray prefixText(int f, int r);
};

// Pairs of hexadecimal characters between "[" and "]" at 9600 baud, 7 bits (code 15). A value
// counts only when two telegrams in a row have their decimal point at the same place, so a
// change of range costs one telegram.
class THC608 : public TSerialMultimeter {
public:
    explicit THC608(uint8_t code);
    void sendRequest() override {}
    // Takes what waits (at most 1000 bytes) into the receive text.
    void onRxChar() override;
    void decodeTelegram() override;
    // Received bytes join the receive text; the first complete telegram in it is decoded and
    // leaves with what came before its "]".
    void takeBytes(QByteArrayView bytes);
    void clearReceived() override {
        TSerialMultimeter::clearReceived();
        received.clear();
    }
    // The digit of a 7-segment pattern of this display; the blank pattern reads 0.
    static uint8_t segmentDigit(int pattern);

    QByteArray received;
    // Where the decimal point of the last telegram stood (0: none).
    uint8_t pointCode = 0;
    // The receive text never grows beyond this: a stream without "]" would grow it for ever.
    static constexpr qsizetype kMaxReceived = 1000;
    // The bytes the display's bits need (up to bit 120).
    static constexpr qsizetype kTelegramBytes = 15;
};

// Fourteen bytes of LCD segments, each byte's high nibble its position 1 to 14 (code 20).
class TDT_4000ZC : public TSerialMultimeter {
public:
    explicit TDT_4000ZC(uint8_t code);
    void sendRequest() override {}
    // Takes everything waiting.
    void onRxChar() override;
    void decodeTelegram() override;
    // Received bytes join the telegram, which is aligned on its first byte and decoded once
    // it is complete.
    void takeBytes(QByteArrayView bytes);
    // Byte n (from 1) of the telegram; 0 beyond its end.
    uint8_t byteAt(int n) const;
    // The digit of the segments spread over two bytes.
    static int digitOf(uint8_t x, uint8_t y);
    double readingOf() const;
};

// Records of 9 bytes with a main and a sub display, asked for with "D" at 9600 baud (code 23).
class TMetexMS1280 : public TSerialMultimeter {
public:
    explicit TMetexMS1280(uint8_t code);
    // Only wakes the collect timer; the collect tick reads.
    void onRxChar() override;
    void decodeTelegram() override;
    // The unit of mode byte `mode` for the main display (or the sub display).
    static QByteArray unitText(uint8_t mode, bool subDisplay);
};
