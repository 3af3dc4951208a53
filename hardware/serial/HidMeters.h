#pragma once
// The meters read through a USB-HID device: a meter with its own USB interface that answers a
// request with two input reports, and the meters of the VC 8x0 and VC 9x0 series on their USB
// cable, which passes the meter's serial bytes on in input reports of up to seven bytes. Each
// poll takes only the reports that have arrived, so that a quiet meter never holds the
// user-interface thread.
#include "hardware/serial/Multimeter.h"

// The M-3890D: three displays of four nibble digits and an overrange channel; asked with the
// output report 00 41 41, it answers with 9-byte reports (report ID first) of which the last of
// a reading ends with FAh.
class TMetexHID : public THIDMultimeter {
public:
    TMetexHID();
    // Writes the request; a refused write (the meter unplugged) raises "Error" and zeroes.
    void pollRequest() override;
    // Takes the reports that arrived; a reading ends with FAh in a report's ninth byte.
    void pollRead() override;
    void decodeTelegram() override;
    // The unit of display 1 to 3 for mode byte `mode`.
    static QByteArray unitText(int display, uint8_t mode);

    // The longest telegram kept without its end byte.
    static constexpr qsizetype kMaxTelegram = 20;
};

// What the two cable meters share: the cable's set-up, the alive count and the reports.
class TCableMultimeter : public THIDMultimeter {
public:
    TCableMultimeter();
    // Sets the cable's line up (feature report 00 18 09 00 00 03 00 00 00).
    void initDevice() override;
    // Counts the polls since the last telegram: "Error" and zeroes after 20 (4 s).
    void pollRequest() override;
    // The arrived reports join the report buffer; each 9-byte report but the last passes its
    // data bytes on.
    void pollRead() override;
    // One data byte of the meter's stream.
    virtual void takeDataByte(uint8_t byte) = 0;
    void clearReceived() override {
        THIDMultimeter::clearReceived();
        reportBuffer.clear();
    }

    QByteArray reportBuffer;
    int aliveCount = 0;
    // Polls a telegram keeps the meter alive.
    static constexpr int kAlivePolls = 20;
    // The telegram never grows beyond this without its end byte.
    static constexpr qsizetype kMaxTelegram = 1000;
};

// A VC 9x0 on the cable: telegrams from LF (8Ah, with the meter's parity bit) to CR.
class TVC9x0USB : public TCableMultimeter {
public:
    void takeDataByte(uint8_t byte) override;
};

// A VC 8x0 on the cable: telegrams of 14 segment bytes ending with E8h or E1h.
class TVC8x0USB : public TCableMultimeter {
public:
    void takeDataByte(uint8_t byte) override;
};
