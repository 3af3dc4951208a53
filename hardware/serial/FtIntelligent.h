#pragma once
// The construction-kit interface on a COM port: four motors (each with a left and a right pin),
// eight digital inputs E1..E8 and two analogue inputs EX and EY; with the extension module four
// more motors and E9..E16. Every exchange sends one command that sets all motors and asks for
// one analogue input, and reads one reply with the inputs and an analogue value. Exchanges are
// paced by the tick count, at most one every 21 ms, whatever the step rate.
//
// The interface answers a command only after the next one (with the extension after the one
// after that), so the reply read in an exchange belongs to an earlier command; the command
// byte alternates between asking for EX and EY, and the reply's analogue value goes to the pin
// the current command byte names.
#include "hardware/framework/SerialInterface.h"

// Motor outputs: bit i of the motor byte is pin i (M1L, M1R, M2L, ...).
class TFT_IntelligentDOutPort : public TSerialPort {
public:
    TFT_IntelligentDOutPort();
    const char* ClassName() const override { return "TFT_IntelligentDOutPort"; }
    uint8_t MotorByte() const { return uint8_t(pinsToWord16() & 0xFF); }
    // The command byte of the last command sent.
    uint8_t commandByte = 0xC5;
};

class TFT_IntelligentDInPort : public TSerialPort {
public:
    TFT_IntelligentDInPort();
    const char* ClassName() const override { return "TFT_IntelligentDInPort"; }
    // The analogue reading of the last reply.
    uint16_t reading = 0;

protected:
    void MakeInputPins(int first);
};

// EX and EY in percent of the raw range 0..1024.
class TFT_IntelligentAInPort : public TSerialPort {
public:
    TFT_IntelligentAInPort();
    const char* ClassName() const override { return "TFT_IntelligentAInPort"; }
    // The reading of a reply read while `command` was the current command byte: EY for
    // C5h and CAh, EX for any other.
    void SetReading(uint8_t command, uint16_t value);
    uint8_t commandByte = 0;
    uint16_t reading = 0;
};

class TFT_IntelligentExtensionDInPort : public TFT_IntelligentDInPort {
public:
    TFT_IntelligentExtensionDInPort();
    const char* ClassName() const override { return "TFT_IntelligentExtensionDInPort"; }
    uint8_t firstInputByte = 0;
};

class TFT_IntelligentExtensionDOutPort : public TFT_IntelligentDOutPort {
public:
    TFT_IntelligentExtensionDOutPort();
    const char* ClassName() const override { return "TFT_IntelligentExtensionDOutPort"; }
    // The motor byte of M1..M4, sent with this port's own.
    uint8_t baseMotorByte = 0;
};

class TFT_Intelligent : public TSerialInterface {
public:
    TFT_Intelligent();
    const char* ClassName() const override { return "TFT_Intelligent"; }
    QString Praefix() const override { return QStringLiteral("FTI"); }
    QString BiboName() const override { return QStringLiteral("fischertechnik\rInterface 30402"); }
    QString Beschriftung() const override { return QStringLiteral("fischertechnik 30402"); }

    void closePort() override;
    void SimStart() override;
    void MachEsJetzt() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    // The tick count of the last exchange.
    uint32_t lastExchange = 0;

    // The two command bytes in the order they are sent, the length of a reply, and the number
    // of waiting bytes a reply is read above.
    struct Protocol {
        uint8_t firstCommand;
        uint8_t secondCommand;
        int replyBytes;
        int readAbove;
    };

protected:
    explicit TFT_Intelligent(const Protocol& protocol);
    // The port whose command byte alternates.
    virtual TFT_IntelligentDOutPort& CommandPort() { return *motors_; }
    virtual QByteArray Command(uint8_t commandByte);
    virtual void TakeReply(const uint8_t* reply);

    TFT_IntelligentDOutPort* motors_ = nullptr;
    TFT_IntelligentDInPort* inputs_ = nullptr;
    TFT_IntelligentAInPort* analog_ = nullptr;

private:
    Protocol protocol_;
};

class TFT_IntelligentExtension : public TFT_Intelligent {
public:
    TFT_IntelligentExtension();
    const char* ClassName() const override { return "TFT_IntelligentExtension"; }
    QString Praefix() const override { return QStringLiteral("FTIE"); }
    QString BiboName() const override { return QStringLiteral("fischertechnik\r30402 + 16554"); }
    QString Beschriftung() const override { return QStringLiteral("fischertechnik 30402 + 16554"); }

protected:
    TFT_IntelligentDOutPort& CommandPort() override { return *extMotors_; }
    QByteArray Command(uint8_t commandByte) override;
    void TakeReply(const uint8_t* reply) override;

private:
    TFT_IntelligentExtensionDInPort* extInputs_ = nullptr;
    TFT_IntelligentExtensionDOutPort* extMotors_ = nullptr;
};
