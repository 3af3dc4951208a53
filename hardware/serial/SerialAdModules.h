#pragma once
// The A/D modules on a serial connector (SERAI 1-8, SERAI 6-10, SERAI 8-12, the Conrad
// 8-channel interface, the ELV ADS12) driven through the line functions of an ordinary serial
// port instead of the UART's registers: the same bit protocols (ModemLineModules.h) through
// CommModemLines, on the shared port object of the interface's COM number. Nothing touches a
// line while that port is closed, and a line call the device refuses changes nothing for that
// step: the exchange goes on and the pins take what CTS said.
#include "hardware/framework/ModemLineModules.h"
#include "hardware/framework/SerialInterface.h"

// The modem lines of a serial port object, one call per change. A change that the device
// refuses is dropped. DTR and RTS "set together" change only the lines not known to be there
// already, as a register write would leave the others; what is known is forgotten at each
// start. A pause costs nothing: the call itself is the bit time. A wait ends the protocol
// when it was cut short or the port closed meanwhile.
class CommModemLines final : public ModemLineDriver {
public:
    explicit CommModemLines(TSerialPort& port) : port_(port) {}
    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    void SetBreak(bool on) override;
    void SetDtrRts(bool dtr, bool rts) override;
    bool Cts() override;
    bool Dsr() override;
    void Pause() override {}
    bool Wait(double ms) override;

    bool Open() const;
    // The lines are in an unknown state (a start, a line setting that drove them).
    void Forget() { dtr_ = rts_ = -1; }

private:
    // Runs one line call; false when the device refused it.
    template <class Call>
    bool Try(Call call);
    TSerialPort& port_;
    int dtr_ = -1, rts_ = -1;
};

// What the five ports share: the channel counter (kept across runs), the pacing stamp, and
// the lines of the interface's port object.
class TSerialAdPort : public TSerialPort {
public:
    TSerialAdPort();
    void SimStart() override;
    // Whether this step may exchange: the port is open and, for a paced module, `intervalMs`
    // passed since the last exchange (the first exchange happens at once).
    bool MayExchange(uint32_t intervalMs);
    void NoteExchange();

    uint8_t channel = 0;
    uint32_t lastExchange = 0;

protected:
    CommModemLines lines_{*this};

private:
    bool exchanged_ = false;
};

class TSerai18_APIAInPort : public TSerialAdPort {
public:
    TSerai18_APIAInPort();
    const char* ClassName() const override { return "TSerai18_APIAInPort"; }
    void SimStart() override;
    // One reading, then 5 ms while the simulation steps.
    void MachEsJetzt() override;
};

class TSerai610_APIAInPort : public TSerialAdPort {
public:
    TSerai610_APIAInPort();
    const char* ClassName() const override { return "TSerai610_APIAInPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

class TSerai812_APIAInPort : public TSerialAdPort {
public:
    TSerai812_APIAInPort();
    const char* ClassName() const override { return "TSerai812_APIAInPort"; }
    void SimStart() override;
    // One channel into its own pin, then 1 ms while the simulation steps.
    void MachEsJetzt() override;
};

class T8KanalInterface_APIAInPort : public TSerialAdPort {
public:
    T8KanalInterface_APIAInPort();
    const char* ClassName() const override { return "T8KanalInterface_APIAInPort"; }
    void MachEsJetzt() override;
};

class TADS12_APIAInPort : public TSerialAdPort {
public:
    TADS12_APIAInPort();
    const char* ClassName() const override { return "TADS12_APIAInPort"; }
    void MachEsJetzt() override;
};

// The frame of the five interfaces: the serial interface's COM row and settings, one port, and
// the record followed by the COM number as a raw byte.
class TSerialAdInterface : public TSerialInterface {
public:
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

protected:
    void Build(std::unique_ptr<TSerialAdPort> port);
};

class TSerai18_API : public TSerialAdInterface {
public:
    TSerai18_API();
    const char* ClassName() const override { return "TSerai18_API"; }
    QString Praefix() const override { return QStringLiteral("SE-"); }
    QString BiboName() const override { return QStringLiteral("SERAI 1-8"); }
    QString Beschriftung() const override { return {}; }
};

class TSerai610_API : public TSerialAdInterface {
public:
    TSerai610_API();
    const char* ClassName() const override { return "TSerai610_API"; }
    QString Praefix() const override { return QStringLiteral("S610-"); }
    QString BiboName() const override { return QStringLiteral("SERAI 6-10"); }
    QString Beschriftung() const override { return QStringLiteral("SERAI 6-10"); }
};

class TSerai812_API : public TSerialAdInterface {
public:
    TSerai812_API();
    const char* ClassName() const override { return "TSerai812_API"; }
    QString Praefix() const override { return QStringLiteral("S812-"); }
    QString BiboName() const override { return QStringLiteral("SERAI 8-12"); }
    QString Beschriftung() const override { return QStringLiteral("SERAI 8-12"); }
};

class T8KanalInterface_API : public TSerialAdInterface {
public:
    T8KanalInterface_API();
    const char* ClassName() const override { return "T8KanalInterface_API"; }
    QString Praefix() const override { return QStringLiteral("C8K"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("Conrad-8"); }
};

class TADS12_API : public TSerialAdInterface {
public:
    TADS12_API();
    const char* ClassName() const override { return "TADS12_API"; }
    QString Praefix() const override { return QStringLiteral("ADS"); }
    QString BiboName() const override { return QStringLiteral("ELV - ADS12"); }
    QString Beschriftung() const override { return QStringLiteral("ELV - ADS12"); }
};
