#pragma once
// Modules of one maker that hang on a COM port: the 16-bit digital I/O box (TELVInterface), the
// relay card with eight inputs (TCSI7002), the module with eight lines the user makes inputs or
// outputs and six analogue inputs (TM232), the 8-in/8-out box (TIO88) and the four-channel
// receiver (TELV_SLA1). No step waits for a module (the 8-in/8-out box pauses 10 ms while the
// circuit keeps stepping): a reply is collected over as many steps as it takes, one port is
// served per step, and the next port only once the current one has its answer.
#include <QByteArray>
#include <array>

#include "hardware/framework/SerialInterface.h"

// The reply bytes a module's input port keeps: the newest of them, or for a framed reply the
// first of its frame.
inline constexpr int kElvReplyKeep = 10;

// The record of a module: the interface's, then the COM number as one byte without a tag. A
// record whose ports come back with other pin counts than the module made is damage: the steps
// reach the pins by index.
class TElvModule : public TSerialInterface {
public:
    const char* ClassName() const override { return "TElvModule"; }
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
};

// ---------------------------------------------------------------- acknowledged frames

// An output port whose frame the module acknowledges with 04h: a frame goes out when the pins
// change, and the port waits for the acknowledge, one byte per step.
class TElvAckOutPort : public TSerialDOutPort {
public:
    const char* ClassName() const override { return "TElvAckOutPort"; }
    void MachEsJetzt() override;
    // The frame of the pin word.
    virtual QByteArray Frame(uint16_t word) const = 0;

    // The word sent last; -1 sends the next one whatever it is.
    int32_t lastValue = -1;
    bool waiting = false;
};

// An input port that asks the module with a request frame and collects the reply frame from
// its 01h to its 04h, one byte per step.
class TElvAckInPort : public TSerialDInPort {
public:
    const char* ClassName() const override { return "TElvAckInPort"; }
    void MachEsJetzt() override;
    virtual QByteArray Request() const = 0;
    // Sets the pins from the last frame of a complete reply (from its start byte, the end byte
    // included); a broken one sets nothing.
    virtual void Decode(const QByteArray& reply) = 0;

    bool requested = false;
    QByteArray reply;
};

// Serves the output port until it is acknowledged, then the input port until its reply is
// complete, one of them per step.
class TElvAckInterface : public TElvModule {
public:
    const char* ClassName() const override { return "TElvAckInterface"; }
    void MachEsJetzt() override;
    void closePort() override;

    TElvAckOutPort& Outputs() const { return static_cast<TElvAckOutPort&>(*ports[0]); }
    TElvAckInPort& Inputs() const { return static_cast<TElvAckInPort&>(*ports[1]); }

    // 0 the output port, 1 the input port.
    int state = 0;

protected:
    // The two ports, the pin list, address 0.
    void MakePorts(std::unique_ptr<TElvAckOutPort> outputs, std::unique_ptr<TElvAckInPort> inputs);
    // Whether a step does nothing while the port is closed.
    bool needsOpenPort_ = true;
};

class TELVInterfaceDOutPort : public TElvAckOutPort {
public:
    TELVInterfaceDOutPort();
    const char* ClassName() const override { return "TELVInterfaceDOutPort"; }
    QByteArray Frame(uint16_t word) const override;
    // Sends the module's reset frame and waits for its acknowledge.
    void SimStart() override;
};

class TELVInterfaceDInPort : public TElvAckInPort {
public:
    TELVInterfaceDInPort();
    const char* ClassName() const override { return "TELVInterfaceDInPort"; }
    QByteArray Request() const override;
    void Decode(const QByteArray& reply) override;
};

class TELVInterface : public TElvAckInterface {
public:
    TELVInterface();
    const char* ClassName() const override { return "TELVInterface"; }
    QString Praefix() const override { return QStringLiteral("PC-IO-"); }
    QString BiboName() const override { return QStringLiteral("ELV PC-IO 16"); }
    QString Beschriftung() const override { return QStringLiteral("ELV PC-IO 16"); }
    void SimStart() override;
    // Pins keep their values and the line is not drained.
    void resetPins() override {}
};

class TCSI7002DOutPort : public TElvAckOutPort {
public:
    TCSI7002DOutPort();
    const char* ClassName() const override { return "TCSI7002DOutPort"; }
    QByteArray Frame(uint16_t word) const override;
};

class TCSI7002DInPort : public TElvAckInPort {
public:
    TCSI7002DInPort();
    const char* ClassName() const override { return "TCSI7002DInPort"; }
    QByteArray Request() const override;
    void Decode(const QByteArray& reply) override;
};

class TCSI7002 : public TElvAckInterface {
public:
    TCSI7002();
    const char* ClassName() const override { return "TCSI7002"; }
    QString Praefix() const override { return QStringLiteral("CSI"); }
    QString BiboName() const override { return QStringLiteral("ELV-CSI-7002"); }
    QString Beschriftung() const override { return QStringLiteral("ELV-CSI-7002"); }
    void SimStart() override;
    // Forgets what was sent and asked: the next step sends the outputs again.
    void resetPins() override;
};

// ---------------------------------------------------------------- M232

// The eight lines: true = input.
using M232Directions = std::array<bool, 8>;

// A port that sends one command and collects the module's reply up to its acknowledge 06h, one
// byte per step.
class TM232Port : public TSerialPort {
public:
    const char* ClassName() const override { return "TM232Port"; }
    // The command goes out after whatever is still waiting in the receive queue was dropped: an
    // acknowledge left over (the start command's, which nobody waits for) would otherwise be
    // taken for this command's and every later reply for the one before.
    void SendCommand(const QByteArray& command);

    bool awaiting = false;
    M232Directions directions{};
};

class TM232DOutPort : public TM232Port {
public:
    TM232DOutPort();
    const char* ClassName() const override { return "TM232DOutPort"; }
    void MachEsJetzt() override;
    // The byte of the lines: output lines from their pins, input lines 1.
    uint8_t LineByte() const;
};

class TM232DInPort : public TM232Port {
public:
    TM232DInPort();
    const char* ClassName() const override { return "TM232DInPort"; }
    void MachEsJetzt() override;
    QByteArray reply;
};

class TM232AInPort : public TM232Port {
public:
    TM232AInPort();
    const char* ClassName() const override { return "TM232AInPort"; }
    void MachEsJetzt() override;
    // Channel 0 first; sends the start command.
    void SimStart() override;
    int channel = 0;
    QByteArray reply;
};

class TM232 : public TElvModule {
public:
    TM232();
    const char* ClassName() const override { return "TM232"; }
    QString Praefix() const override { return QStringLiteral("M232-"); }
    QString BiboName() const override { return QStringLiteral("ELV - M232"); }
    QString Beschriftung() const override { return QStringLiteral("ELV - M232"); }
    void MachEsJetzt() override;
    void SimStart() override;
    void resetPins() override;
    void closePort() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    // Every line's pin made anew in the input or the output port, as `directions` says.
    void RebuildLines(const M232Directions& directions);

    TM232DOutPort& Outputs() const { return static_cast<TM232DOutPort&>(*ports[0]); }
    TM232DInPort& Inputs() const { return static_cast<TM232DInPort&>(*ports[1]); }
    TM232AInPort& Analog() const { return static_cast<TM232AInPort&>(*ports[2]); }

    M232Directions directions;
    // 0 digital outputs, 1 digital inputs, 2 analogue inputs.
    int state = 1;

private:
    // The page's rows: 0 input, 1 output; taken at OK when they were shown.
    std::array<int, 8> edited_{};
    bool linesShown_ = false;
};

// ---------------------------------------------------------------- IO88

class TIO88DOutPort : public TSerialDOutPort {
public:
    TIO88DOutPort();
    const char* ClassName() const override { return "TIO88DOutPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    int lastByte = -1;
};

class TIO88DInPort : public TSerialDInPort {
public:
    TIO88DInPort();
    const char* ClassName() const override { return "TIO88DInPort"; }
    void MachEsJetzt() override;
    // A reply begun in an earlier run is forgotten.
    void SimStart() override;

private:
    void Take(uint8_t byte);
    // The reply since the last 03h: its first bytes (all a reply is read from) and its length.
    QByteArray head_;
    int length_ = 0;
};

class TIO88 : public TElvModule {
public:
    TIO88();
    const char* ClassName() const override { return "TIO88"; }
    QString Praefix() const override { return QStringLiteral("IO88-"); }
    QString BiboName() const override { return QStringLiteral("ELV - IO88"); }
    QString Beschriftung() const override { return QStringLiteral("ELV - IO88"); }
    void MachEsJetzt() override;
    void SimStart() override;
    void closePort() override;
    // The port served next: false the outputs.
    bool inputsNext = false;
};

// ---------------------------------------------------------------- SLA1

class TELV_SLA1DInPort : public TSerialDInPort {
public:
    TELV_SLA1DInPort();
    const char* ClassName() const override { return "TELV_SLA1DInPort"; }
    void MachEsJetzt() override;
    // A frame begun in an earlier run is forgotten.
    void SimStart() override;

private:
    void Take(uint8_t byte);
    // The frame since the last end: its first bytes and its length.
    QByteArray head_;
    int length_ = 0;
    // The byte before was an escape 10h, so this one is data.
    bool escaped_ = false;
};

class TELV_SLA1 : public TElvModule {
public:
    TELV_SLA1();
    const char* ClassName() const override { return "TELV_SLA1"; }
    QString Praefix() const override { return QStringLiteral("SLA1-"); }
    QString BiboName() const override { return QStringLiteral("ELV SLA1"); }
    QString Beschriftung() const override { return QStringLiteral("ELV SLA1"); }
    void closePort() override;
    void getKonfigData() override;
};

// The COM number after a module's record (one byte, no tag); a number beyond the serial port
// table is damage.
void WriteComByte(ValueWriter& writer, const TSerialInterface& in);
void ReadComByte(ValueReader& reader, TSerialInterface& in);
// The line settings of a module's port, set on its shared port in this order: baud rate, data
// bits, the DTR mode, parity, stop bits (indices of the serial port). A line that cannot take
// them while open keeps its own.
void SetModuleLine(TCate& comm, int baud, int dataBits, bool dtr, int parity, int stopBits);
