#pragma once
// The Kolter "mini" USB modules (counter, D/A converter, two relays and two optos, 16 TTL lines
// each way, four opto outputs, four opto inputs): a virtual COM port each, driven only through
// its modem lines like the VModul modules, but on the shared serial port object of their COM
// number. RTS frames a word going out, DTR carries its bits, a 6 ms break pulse clocks each
// bit, CTS carries bits back. One port of a module is served per step.
#include <optional>

#include "hardware/framework/SerialInterface.h"
#include "hardware/serial/SerialAdModules.h"

// A module's port with the bit-serial transfers. Every step of a port does nothing while the
// shared port is closed.
class TKolterUSBPort : public TSerialPort {
public:
    TKolterUSBPort();
    // Bits 0..n of `word`, least significant first, framed by RTS; false when a wait was cut
    // short.
    bool shiftOut(uint32_t word, int n);
    // Latches the module's inputs and shifts bits 0..n in from CTS; nothing when a wait was
    // cut short.
    std::optional<uint32_t> shiftIn(int n);
    void dataHigh() { lines_.SetDtr(true); }
    void dataLow() { lines_.SetDtr(false); }
    // Break off, on, 6 ms while the simulation steps, off; each break change empties both
    // queues of the port.
    bool clockPulse();
    bool LineOpen() const { return lines_.Open(); }
    CommModemLines& Lines() { return lines_; }

private:
    CommModemLines lines_{*this};
};

class TMini_CounterInPort : public TKolterUSBPort {
public:
    TMini_CounterInPort();
    const char* ClassName() const override { return "TMini_CounterInPort"; }
    // The 32-bit count: low word after a 0, high word after 8000h.
    void MachEsJetzt() override;
};

class TMini_CounterOutPort : public TKolterUSBPort {
public:
    TMini_CounterOutPort();
    const char* ClassName() const override { return "TMini_CounterOutPort"; }
    void SimStart() override;
    // A falling "RST" clears the counter: 6000h, then 0.
    void MachEsJetzt() override;
    bool lastLevel = false;
};

class TMini_DACOutPort : public TKolterUSBPort {
public:
    TMini_DACOutPort();
    const char* ClassName() const override { return "TMini_DACOutPort"; }
    void SimStart() override;
    // The module takes the one's complement of the raw value; sent on change.
    void MachEsJetzt() override;
    int32_t lastWord = -1;
};

// An output port that sends its pins as one word of `bits` bits whenever it changes (and in its
// first step after a start).
class TKolterWordOutPort : public TKolterUSBPort {
public:
    void SimStart() override;
    void MachEsJetzt() override;
    int32_t lastValue = -1;

protected:
    explicit TKolterWordOutPort(int bits) : bits_(bits) {}

private:
    int bits_;
};

// An input port whose pins take the `bits` bits shifted in, pin k from bit k.
class TKolterWordInPort : public TKolterUSBPort {
public:
    void MachEsJetzt() override;

protected:
    explicit TKolterWordInPort(int bits) : bits_(bits) {}

private:
    int bits_;
};

class TMini_IOOutPort : public TKolterWordOutPort {
public:
    TMini_IOOutPort();
    const char* ClassName() const override { return "TMini_IOOutPort"; }
};

class TMini_IOInPort : public TKolterWordInPort {
public:
    TMini_IOInPort();
    const char* ClassName() const override { return "TMini_IOInPort"; }
};

class TMini_ProtoOutPort : public TKolterWordOutPort {
public:
    TMini_ProtoOutPort();
    const char* ClassName() const override { return "TMini_ProtoOutPort"; }
};

class TMini_ProtoInPort : public TKolterWordInPort {
public:
    TMini_ProtoInPort();
    const char* ClassName() const override { return "TMini_ProtoInPort"; }
};

class TOpto4OutOutPort : public TKolterWordOutPort {
public:
    TOpto4OutOutPort();
    const char* ClassName() const override { return "TOpto4OutOutPort"; }
};

class TOpto4InInPort : public TKolterWordInPort {
public:
    TOpto4InInPort();
    const char* ClassName() const override { return "TOpto4InInPort"; }
};

// The frame of the modules: the serial interface's COM row, line 256000 Bd 7N1, the module
// reset at each start, one port per step in turn, the record followed by the COM number as
// a raw byte.
class TKolterUSBInterface : public TSerialInterface {
public:
    TKolterUSBInterface();
    const char* ClassName() const override { return "TKolterUSBInterface"; }
    void closePort() override;
    void resetModule();
    void SimStart() override;
    // Nothing while a port waits; else the next port's step.
    void MachEsJetzt() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    int portIndex = 0;

protected:
    // The ports in order, the component-input count given by them.
    void Build(std::vector<std::unique_ptr<TKolterUSBPort>> ports);
};

class TMini_Counter : public TKolterUSBInterface {
public:
    TMini_Counter();
    const char* ClassName() const override { return "TMini_Counter"; }
    QString Praefix() const override { return QStringLiteral("CNT"); }
    QString BiboName() const override { return QStringLiteral("Kolter mini\rUSB-Counter "); }
    QString Beschriftung() const override { return QStringLiteral("CNT"); }
};

class TMini_DAC : public TKolterUSBInterface {
public:
    TMini_DAC();
    const char* ClassName() const override { return "TMini_DAC"; }
    QString Praefix() const override { return QStringLiteral("DAC"); }
    QString BiboName() const override { return QStringLiteral("Kolter mini\rVModul-D/A-USB"); }
    QString Beschriftung() const override { return QStringLiteral("DAC"); }
};

class TMini_IO : public TKolterUSBInterface {
public:
    TMini_IO();
    const char* ClassName() const override { return "TMini_IO"; }
    QString Praefix() const override { return QStringLiteral("I/O"); }
    QString BiboName() const override { return QStringLiteral("Kolter mini\rVModul-I/O-USB"); }
    QString Beschriftung() const override { return QStringLiteral("I/O"); }
};

class TMini_Proto : public TKolterUSBInterface {
public:
    TMini_Proto();
    const char* ClassName() const override { return "TMini_Proto"; }
    QString Praefix() const override { return QStringLiteral("I/O"); }
    QString BiboName() const override { return QStringLiteral("Kolter mini\rVModul-Proto-USB"); }
    QString Beschriftung() const override { return QStringLiteral("USB-PROTO"); }
};

class TOpto4Out : public TKolterUSBInterface {
public:
    TOpto4Out();
    const char* ClassName() const override { return "TOpto4Out"; }
    QString Praefix() const override { return QStringLiteral("OUT"); }
    QString BiboName() const override { return QStringLiteral("Kolter mini\rUSB OPTO-4 OUT"); }
    QString Beschriftung() const override { return QStringLiteral("OPTO-4"); }
};

class TOpto4In : public TKolterUSBInterface {
public:
    TOpto4In();
    const char* ClassName() const override { return "TOpto4In"; }
    QString Praefix() const override { return QStringLiteral("INP"); }
    QString BiboName() const override { return QStringLiteral("Kolter mini\rUSB OPTO-4 INP"); }
    QString Beschriftung() const override { return QStringLiteral("OPTO-4"); }
};
