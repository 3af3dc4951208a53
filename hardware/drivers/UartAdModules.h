#pragma once
// A/D modules on a serial connector reached through the registers of its UART: SERAI 1-8,
// SERAI 6-10, SERAI 8-12, the Conrad 8-channel interface and the ELV ADS12. Each interface has
// one analogue input port; the port shifts the module's bits by toggling DTR, RTS and the break
// state and by sampling CTS and DSR (the protocols in hardware/framework/ModemLineModules.h), here
// through UartModemLines. Below address 255 no port touches a register: there the UART would
// be the machine's own controllers.
#include <QString>

#include "hardware/framework/IoPorts.h"
#include "hardware/framework/ModemLineModules.h"

// UART registers, offsets from the base address.
inline constexpr uint16_t kUartData = 0;          // receive buffer / divisor latch low
inline constexpr uint16_t kUartIrqEnable = 1;     // interrupt enable / divisor latch high
inline constexpr uint16_t kUartLineControl = 3;   // bit 6 break, bit 7 divisor latch access
inline constexpr uint16_t kUartModemControl = 4;  // bit 0 DTR, bit 1 RTS
inline constexpr uint16_t kUartModemStatus = 6;   // bit 4 CTS, bit 5 DSR

// The modem lines of the UART at the port's address. A pause is two reads of the receive
// buffer; a change of one line is a read-modify-write of its register, written
// `writesPerChange` times (a module that takes the repetition as its bit time); the break
// turned off also clears the word-length bits of the line control; waits are the port's.
class UartModemLines final : public ModemLineDriver {
public:
    explicit UartModemLines(TIOPort& port, int writesPerChange = 1) : port_(port), repeat_(writesPerChange) {}
    void SetDtr(bool on) override { SetControlBit(0x01, on); }
    void SetRts(bool on) override { SetControlBit(0x02, on); }
    void SetBreak(bool on) override;
    void SetDtrRts(bool dtr, bool rts) override;
    bool Cts() override;
    bool Dsr() override;
    void Pause() override;
    bool Wait(double ms) override { return port_.delayMs(ms); }

private:
    void SetControlBit(uint8_t bit, bool on);
    uint16_t Reg(uint16_t offset) const { return uint16_t(port_.address + offset); }
    TIOPort& port_;
    int repeat_;
};

// What the five ports share: the channel counter, kept across runs, and the pacing stamp.
class TUartAInPort : public TAInPort {
public:
    // Whether this step may exchange: the address is one of a UART and, for a paced module,
    // `intervalMs` passed since the last exchange (the first exchange happens at once).
    bool MayExchange(uint32_t intervalMs);
    uint8_t channel = 0;
    uint32_t lastExchange = 0;

protected:
    bool exchanged_ = false;
};

class TSerai18AInPort : public TUartAInPort {
public:
    TSerai18AInPort();
    const char* ClassName() const override { return "TSerai18AInPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

class TSerai610AInPort : public TUartAInPort {
public:
    TSerai610AInPort();
    const char* ClassName() const override { return "TSerai610AInPort"; }
    // 9600 Bd, 8 data bits, the control lines low, break on.
    void SimStart() override;
    void MachEsJetzt() override;
};

class TSerai812AInPort : public TUartAInPort {
public:
    TSerai812AInPort();
    const char* ClassName() const override { return "TSerai812AInPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

class T8KanalInterfaceAInPort : public TUartAInPort {
public:
    T8KanalInterfaceAInPort();
    const char* ClassName() const override { return "T8KanalInterfaceAInPort"; }
    void MachEsJetzt() override;
};

class TADS12AInPort : public TUartAInPort {
public:
    TADS12AInPort();
    const char* ClassName() const override { return "TADS12AInPort"; }
    // All eight channels, each with its 2 ms conversion while the simulation steps.
    void MachEsJetzt() override;
};

// The frame of the five interfaces: the UART's address as four hexadecimal digits ("COM1"
// 03F8 by default), its rows in the configuration, the port's range opened at a start.
class TUartAdInterface : public TIOInterface {
public:
    int requestPortAccess() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;

protected:
    // Made with its one port.
    void Build(std::unique_ptr<TIOPort> port, uint16_t lastOffset);

private:
    uint16_t lastOffset_ = 6;
};

class TSerai18 : public TUartAdInterface {
public:
    TSerai18();
    const char* ClassName() const override { return "TSerai18"; }
    QString Praefix() const override { return QStringLiteral("SE-"); }
    QString BiboName() const override { return QStringLiteral("SERAI 1-8"); }
    QString Beschriftung() const override { return {}; }
};

class TSerai610 : public TUartAdInterface {
public:
    TSerai610();
    const char* ClassName() const override { return "TSerai610"; }
    QString Praefix() const override { return QStringLiteral("S610-"); }
    QString BiboName() const override { return QStringLiteral("SERAI 6-10"); }
    QString Beschriftung() const override { return QStringLiteral("SERAI 6-10"); }
};

class TSerai812 : public TUartAdInterface {
public:
    TSerai812();
    const char* ClassName() const override { return "TSerai812"; }
    QString Praefix() const override { return QStringLiteral("S812-"); }
    QString BiboName() const override { return QStringLiteral("SERAI 8-12"); }
    QString Beschriftung() const override { return QStringLiteral("SERAI 8-12"); }
};

class T8KanalInterface : public TUartAdInterface {
public:
    T8KanalInterface();
    const char* ClassName() const override { return "T8KanalInterface"; }
    QString Praefix() const override { return QStringLiteral("C8K"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("Conrad-8"); }
};

class TADS12 : public TUartAdInterface {
public:
    TADS12();
    const char* ClassName() const override { return "TADS12"; }
    QString Praefix() const override { return QStringLiteral("ADS"); }
    QString BiboName() const override { return QStringLiteral("ELV - ADS12"); }
    QString Beschriftung() const override { return QStringLiteral("ELV - ADS12"); }
};
