#pragma once
// The meters whose telegrams are text. Each constructor takes the protocol code of the meter
// list and sets the line, the channels and the timing for it; each decodes its telegram into
// channel values. A telegram without the form a meter expects changes nothing (the watchdog
// rules decide what the channels read when no good telegram comes).
#include "hardware/serial/Multimeter.h"

// Lines of 14 characters: the function (1-2), the value (3-9), the unit (10-13) and the line
// end; one line per value channel. Code 0: one channel at 1200 baud; code 1: four at 9600.
// The last channel shows overrange ("OL" or "O.L" in the first line), which freezes the values.
class TMetex : public TSerialMultimeter {
public:
    explicit TMetex(uint8_t code);
    // Opens the port and asks twice.
    void setComPort(int n) override;
    void decodeTelegram() override;

protected:
    // Decodes `lines` lines; vcUnits: a "Hz" of a function other than "FG" is kHz.
    void decodeLines(int lines, bool vcUnits);
};

// The Metex lines at 2400 baud (code 4) or 600 baud (codes 5 and 11), each request sent 400 ms
// after it is due.
class TME32 : public TMetex {
public:
    explicit TME32(uint8_t code);
    void sendRequest() override;

    TMMTimer delayTimer;
};

// Metex lines without the overrange channel; one channel at 4800 baud (code 7).
class TVC6x0 : public TMetex {
public:
    explicit TVC6x0(uint8_t code);
    void decodeTelegram() override;
};

// A word, the value and the unit separated by blanks (code 2).
class TPR506 : public TSerialMultimeter {
public:
    explicit TPR506(uint8_t code);
    void decodeTelegram() override;
};

// Frames between start characters (STX) streamed at 9600 baud; polled every 10 ms instead of
// the character event and the watchdog. Values are never zeroed; "Error" rises after 100
// polls without a byte. Code 3: powered from RTS; code 19: from DTR.
class TGDM70x : public TSerialMultimeter {
public:
    explicit TGDM70x(uint8_t code);
    void sendRequest() override {}
    void watchdogTick() override;
    void decodeTelegram() override;
    // Received bytes join the receive text (up to the first zero byte); the frame between the
    // last two start characters is decoded.
    void takeBytes(QByteArrayView bytes);
    void clearReceived() override {
        TSerialMultimeter::clearReceived();
        received.clear();
    }

    uint8_t code;
    QByteArray received;
    int silence = 0;
    // The receive text never grows beyond this: a stream without start characters would grow
    // it for ever.
    static constexpr qsizetype kMaxReceived = 1000;
};

// A value and a unit in fixed columns, asked for with two bytes (code 6: E0 FF, code 8:
// E0 0D); the watchdog runs every 300 ms from the first request on.
class TVC350 : public TSerialMultimeter {
public:
    explicit TVC350(uint8_t code);
    void sendRequest() override;
    void decodeTelegram() override;
    // Only "-", "." and digits.
    static bool isNumberText(QByteArrayView text);
    // Only blanks, letters and the bytes EA and F8 (the meter's ohm and degree signs).
    static bool isUnitText(QByteArrayView text);

    uint8_t code;
};

// Wind speed (9-16) and temperature (1-7, the seventh character its prefix), sent unasked.
class TAnemometer8903 : public TSerialMultimeter {
public:
    explicit TAnemometer8903(uint8_t code);
    void sendRequest() override {}
    void decodeTelegram() override;
};

// Humidity (a field with "%") and temperature (a field with "C" or "F"), sent unasked.
class THygrometer8711 : public TSerialMultimeter {
public:
    explicit THygrometer8711(uint8_t code);
    void sendRequest() override {}
    void decodeTelegram() override;
};

// The balance's print line: sign, value (3-10) and unit (12-14), which it prints only for a
// stable weight ("Ready").
class TSartoriusWaage : public TSerialMultimeter {
public:
    explicit TSartoriusWaage(uint8_t code);
    // "Wert"/"Z" and "Ready"/"RDY".
    void SetKanalAnz(int n) override;
    void setComPort(int n) override;
    void sendRequest() override;
    void decodeTelegram() override;
};

// Lines ended by CR LF sent unasked; each line is decoded as it is complete.
class TVC6x5 : public TSerialMultimeter {
public:
    explicit TVC6x5(uint8_t code);
    void sendRequest() override {}
    void onRxChar() override;
    void decodeTelegram() override;
    // Received bytes join the telegram (up to the first zero byte); a complete line is decoded.
    void takeBytes(QByteArrayView bytes);

    // The telegram never grows beyond this without a line end.
    static constexpr qsizetype kMaxTelegram = 1000;
};

// One (code 16) or two (code 18) temperatures in fields with "C" or "F", sent unasked.
class TThermometer8851 : public TSerialMultimeter {
public:
    explicit TThermometer8851(uint8_t code);
    void sendRequest() override {}
    void decodeTelegram() override;
};

// The first number of the telegram, sent unasked (code 17).
class TManometer82xxx : public TSerialMultimeter {
public:
    explicit TManometer82xxx(uint8_t code);
    void sendRequest() override {}
    void decodeTelegram() override;
};

// Sixteen characters: a four-digit count (12-15) with its range (7), over- and underrange
// marks in the count field, and lux or foot-candles (5); sent unasked (code 22).
class TLX1108 : public TSerialMultimeter {
public:
    explicit TLX1108(uint8_t code);
    void sendRequest() override {}
    void decodeTelegram() override;
};
