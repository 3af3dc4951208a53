#pragma once
// Two school interfaces on a COM port that answer one-byte commands with one-byte replies:
// TCompuLab (8 digital outputs, 8 digital inputs, 2 analogue inputs) and TSios (8 digital
// outputs, 2 analogue outputs, 8 digital inputs, 4 analogue inputs). While the line's transmit
// queue is empty a step writes an output command and one input request; the reply byte goes to
// the input that was asked, and the other input port is asked next. There is no time-out: an
// unanswered request holds everything until a byte arrives, and a byte that comes unasked is
// taken as the answer.
#include "hardware/serial/SerialInstrument.h"

// An input port that asks the device with a one-byte request and waits for its reply.
class TAskedInPort : public TSerialPort {
public:
    const char* ClassName() const override { return "TAskedInPort"; }
    // Writes the request unless one is pending.
    void Ask();
    // Takes the reply byte; the request is answered.
    virtual void TakeReply(uint8_t byte) = 0;
    virtual char Request() const = 0;

    bool pending = false;
};

class TCompuLabDOutPort : public TSerialDOutPort {
public:
    TCompuLabDOutPort();
    const char* ClassName() const override { return "TCompuLabDOutPort"; }
    // "H" and the output byte.
    void Write();
};

class TCompuLabDInPort : public TAskedInPort {
public:
    TCompuLabDInPort();
    const char* ClassName() const override { return "TCompuLabDInPort"; }
    char Request() const override { return 0x40; }
    void TakeReply(uint8_t byte) override;
};

class TCompuLabAInPort : public TAskedInPort {
public:
    TCompuLabAInPort();
    const char* ClassName() const override { return "TCompuLabAInPort"; }
    // "<" for channel A (toggle 1), ":" for channel B (toggle 0).
    char Request() const override { return toggle ? '<' : ':'; }
    void TakeReply(uint8_t byte) override;

    uint8_t toggle = 0;
};

class TCompuLab : public TSerialInstrument {
public:
    TCompuLab();
    const char* ClassName() const override { return "TCompuLab"; }
    QString Praefix() const override { return QStringLiteral("CLAB"); }
    QString BiboName() const override { return QStringLiteral("CompuLAB\r(RS232)"); }
    QString Beschriftung() const override { return QStringLiteral("CompuLAB (RS232)"); }
    void closePort() override;
    void resetPins() override;
    void SimStart() override;
    void MachEsJetzt() override;

    // The input port being asked: 1 digital, 2 analogue.
    int asked = 1;
};

class TSiosDOutPort : public TSerialDOutPort {
public:
    TSiosDOutPort();
    const char* ClassName() const override { return "TSiosDOutPort"; }
    // 10h and the output byte.
    void Write();
    // Every start: the outputs off.
    void resetPins() override;
};

class TSiosAOutPort : public TSerialPort {
public:
    TSiosAOutPort();
    const char* ClassName() const override { return "TSiosAOutPort"; }
    // Output A (40h, toggle 1) or B (41h, toggle 0) with its raw byte, then the other one next.
    void Write();
    // Every start: both outputs at 0.
    void resetPins() override;

    uint8_t toggle = 0;
};

class TSiosDInPort : public TAskedInPort {
public:
    TSiosDInPort();
    const char* ClassName() const override { return "TSiosDInPort"; }
    char Request() const override { return 0x20; }
    void TakeReply(uint8_t byte) override;
    void resetPins() override;
};

class TSiosAInPort : public TAskedInPort {
public:
    TSiosAInPort();
    const char* ClassName() const override { return "TSiosAInPort"; }
    // "0" + the channel.
    char Request() const override { return char('0' + channel); }
    // The reply goes to the channel asked; the next channel is asked next time.
    void TakeReply(uint8_t byte) override;
    void resetPins() override;

    int channel = 0;
};

class TSios : public TSerialInstrument {
public:
    TSios();
    const char* ClassName() const override { return "TSios"; }
    QString Praefix() const override { return QStringLiteral("SIOS"); }
    QString BiboName() const override { return QStringLiteral("SIOS"); }
    QString Beschriftung() const override { return QStringLiteral("SIOS"); }
    void closePort() override;
    void resetPins() override;
    void SimStart() override;
    void MachEsJetzt() override;

    // The input port being asked: 2 digital, 3 analogue.
    int asked = 2;
    // The output port whose turn it is: 0 digital, 1 analogue.
    int outputTurn = 0;
};
