#pragma once
// The Kolter VModul modules on a serial port of their own, driven only through its modem
// lines: RTS frames a transfer, DTR carries the bits to the module, a clock pulse on TXD (a
// break, or one written zero byte on the USB variants) shifts them, CTS carries bits back.
// Digital I/O: 16 relays or TTL outputs written as one word on change, 16 inputs read as one
// word. Analogue input: 16 channels requested and read in turn, the measuring range set by a
// jumper on the module. Each interface opens its COM device itself and keeps it.
#include <QStringList>

#include "hardware/framework/IoPorts.h"
#include "hardware/framework/ModemLineModules.h"
#include "hardware/serial/ComLines.h"
#include "platform/SerialPort.h"

// The lines of a VModul's own device, for one port: a change or a written byte does nothing
// while the device is closed, CTS reads 0 then, and no result is checked. Waits are the port's.
class VModulLines final : public ModemLineDriver {
public:
    VModulLines(SerialDevice& device, TIOPort& port) : device_(device), port_(port) {}
    void SetDtr(bool on) override { Set(SerialLine::Dtr, on); }
    void SetRts(bool on) override { Set(SerialLine::Rts, on); }
    void SetBreak(bool on) override { Set(SerialLine::Break, on); }
    void SetDtrRts(bool dtr, bool rts) override {
        SetDtr(dtr);
        SetRts(rts);
    }
    bool Cts() override;
    bool Dsr() override;
    void Pause() override {}
    bool Wait(double ms) override { return port_.delayMs(ms); }
    // The USB modules' clock: one zero byte sent.
    void WriteZero();
    bool Open() const { return device_.IsOpen(); }

private:
    void Set(SerialLine line, bool on);
    SerialDevice& device_;
    TIOPort& port_;
};

// The reset of a Kolter module: break, DTR and RTS off, 5 ms, then eight RTS pulses of 3 ms
// with DTR off. The pauses block the program: the module must see them unbroken.
void KolterModuleReset(ModemLineDriver& lines);

// How a module's shift register is clocked.
enum class VModulClock { Rs232Digital, Rs232Analog, UsbDigital, UsbAnalog };
// One clock pulse; false when its wait was cut short.
bool VModulClockPulse(VModulLines& lines, VModulClock clock);

// ---------------------------------------------------------------- digital

class TVModulOutPort : public TDOutPort {
public:
    explicit TVModulOutPort(SerialDevice& device);
    const char* ClassName() const override { return "TVModulOutPort"; }
    // The 16 pins as one word, sent when it changed.
    void MachEsJetzt() override;
    // Sends `word`, least significant bit first; false when a wait was cut short.
    virtual bool set_relais(uint16_t word);
    // What was sent last; -1 after a start, so that the first step sends whatever word.
    int32_t lastWord = -1;

protected:
    VModulLines lines_;
};

class TVModulUSBOutPort : public TVModulOutPort {
public:
    explicit TVModulUSBOutPort(SerialDevice& device);
    const char* ClassName() const override { return "TVModulUSBOutPort"; }
    bool set_relais(uint16_t word) override;
};

class TxcomUSBOutPort : public TVModulUSBOutPort {
public:
    explicit TxcomUSBOutPort(SerialDevice& device);
    const char* ClassName() const override { return "TxcomUSBOutPort"; }
};

class TVModulInPort : public TDInPort {
public:
    explicit TVModulInPort(SerialDevice& device);
    const char* ClassName() const override { return "TVModulInPort"; }
    // The inputs latched and shifted in, at most every 10 ms.
    void MachEsJetzt() override;
    uint32_t lastRead = 0;

protected:
    // Latch the inputs; then pins 1..16 from CTS, a clock after each and `bitWaitMs` after
    // that when not 0. False when a wait was cut short.
    bool ReadInputs(VModulClock clock, double bitWaitMs);
    VModulLines lines_;
};

class TVModulUSBInPort : public TVModulInPort {
public:
    explicit TVModulUSBInPort(SerialDevice& device);
    const char* ClassName() const override { return "TVModulUSBInPort"; }
    // At most every 16 ms, 7 ms per bit.
    void MachEsJetzt() override;
};

// TVModul (RS232), and the base of the USB digital modules.
class TVModul : public TOwnComInterface {
public:
    TVModul();
    const char* ClassName() const override { return "TVModul"; }
    QString Praefix() const override { return QStringLiteral("VModul"); }
    QString BiboName() const override { return QStringLiteral("Kolter\rVModul-I/O"); }
    QString Beschriftung() const override { return QStringLiteral("Kolter VModul-I/O (RS232)"); }

    // The device opened; the next output step sends the relays, the next input step reads.
    void SimStart() override;
    void readFromStream(ValueReader& reader) override;

protected:
    // The ports made anew by a subclass.
    void MakePorts(std::unique_ptr<TIOPort> out, std::unique_ptr<TIOPort> in);
};

class TVModulUSB : public TVModul {
public:
    TVModulUSB();
    const char* ClassName() const override { return "TVModulUSB"; }
    QString Praefix() const override { return QStringLiteral("VM"); }
    QString BiboName() const override { return QStringLiteral("Kolter\rVModul-I/O-USB"); }
    QString Beschriftung() const override { return QStringLiteral("Kolter VModul-I/O-USB"); }
    // The device opened, its line set for the USB converter, the module reset.
    void SimStart() override;
};

class TxcomUSB : public TVModulUSB {
public:
    TxcomUSB();
    const char* ClassName() const override { return "TxcomUSB"; }
    QString Praefix() const override { return QStringLiteral("Proto"); }
    QString BiboName() const override { return QStringLiteral("Kolter\rUSB-PROTO"); }
    QString Beschriftung() const override { return QStringLiteral("Kolter USB-Proto"); }
};

// ---------------------------------------------------------------- analogue

// The jumper ranges: list text, value at raw 0, value at raw 65535.
struct VModulRange {
    const char* text;
    Extended min, max;
};
inline constexpr int kVModulRangeCount = 6;
const VModulRange& VModulRangeOf(int index);

class TVModulADAInPort : public TAInPort {
public:
    // `channels` pins "Analog n" / "A" + n, n from 0.
    TVModulADAInPort(SerialDevice& device, int channels);
    const char* ClassName() const override { return "TVModulADAInPort"; }
    // A request or a result, at least 9 ms after the last.
    void MachEsJetzt() override;
    // Every pin the raw range 0..65535 and the value range of jumper range `index` (an
    // unknown index counts as 0).
    void setRange(int index);
    // Sends channel + 1; false when a wait was cut short.
    virtual bool KanalAnfordern();
    // Reads the requested channel's 16 bits into its pin; false when a wait was cut short.
    virtual bool Receive();

    uint8_t requested = 0;
    uint8_t channel = 0;
    uint32_t lastAction = 0;

protected:
    bool ReceiveWith(VModulClock clock, bool ctsOffIsOne);
    VModulLines lines_;
};

class TVModulADUSBAInPort : public TVModulADAInPort {
public:
    TVModulADUSBAInPort(SerialDevice& device, int channels);
    const char* ClassName() const override { return "TVModulADUSBAInPort"; }
    bool KanalAnfordern() override;
    // As on RS232 with the USB clock; a CTS off is a 1.
    bool Receive() override;
};

class TMini_ADAInPort : public TVModulADUSBAInPort {
public:
    explicit TMini_ADAInPort(SerialDevice& device);
    const char* ClassName() const override { return "TMini_ADAInPort"; }
};

class TVModulAD : public TOwnComInterface {
public:
    TVModulAD();
    const char* ClassName() const override { return "TVModulAD"; }
    QString Praefix() const override { return QStringLiteral("VM-AD"); }
    QString BiboName() const override { return QStringLiteral("Kolter\rVModul-A/D"); }
    QString Beschriftung() const override { return QStringLiteral("Kolter VModul A/D (RS232)"); }

    // The device opened, the conversions started afresh, the module reset.
    void SimStart() override;
    // The pins to 0 without a restart.
    void resetPins() override { TIOInterface::resetPins(); }
    void getKonfigData() override;
    // The COM number and the range, without a restart.
    void applyKonfig() override;
    // The jumper range, then the interface record.
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    // The jumper range (0..5) told to the port's pins.
    void SetRange(int index);
    int Range() const { return range_; }

protected:
    using PortMaker = std::unique_ptr<TVModulADAInPort> (*)(SerialDevice& device);
    // Made with the port that `make` makes on the interface's device.
    explicit TVModulAD(PortMaker make);
    TVModulADAInPort& Port() const;

private:
    int range_ = 0;
    int rangeEdit_ = 0;
    QStringList rangeList_;
};

class TVModulADUSB : public TVModulAD {
public:
    TVModulADUSB();
    const char* ClassName() const override { return "TVModulADUSB"; }
    QString Praefix() const override { return QStringLiteral("VM-AD"); }
    QString BiboName() const override { return QStringLiteral("Kolter\rVModul-A/D-USB"); }
    QString Beschriftung() const override { return QStringLiteral("Kolter VModul A/D-USB"); }
    // Opened and reset, then the USB line set and the module reset once more.
    void SimStart() override;

protected:
    explicit TVModulADUSB(PortMaker make);
};

// The one-channel mini module of the same kind.
class TMini_AD : public TVModulADUSB {
public:
    TMini_AD();
    const char* ClassName() const override { return "TMini_AD"; }
    QString Praefix() const override { return QStringLiteral("VAD"); }
    QString BiboName() const override { return QStringLiteral("Kolter mini\rVModul-A/D-USB"); }
    QString Beschriftung() const override { return QStringLiteral("A/D"); }
};

// The USB converter's line: 256000 Bd, 7 data bits, no parity, one stop bit, no flow control.
// A device that refuses the width keeps what it takes.
void SetKolterUsbLine(SerialDevice& device);
