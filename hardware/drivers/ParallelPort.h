#pragma once
// The PC's parallel port: TLPTInterface drives its registers by port input and output (eight
// data lines and three control lines as component inputs, five status lines as outputs), and
// TRelaiskarte drives an eight-relay card on a printer port by writing the relay pattern to the
// port's printer device whenever it changes.
//
// Cards that sit on a parallel port build on TLPTInterface: they replace its ports
// (clearPorts) and keep its address, configuration, settings, info line and port range.
#include <QString>
#include <QStringList>

#include "hardware/framework/IoPorts.h"

class PropertyPage;

// The registers of a parallel port at base address `base`.
inline constexpr uint16_t LptDataRegister(uint16_t base) {
    return base;
}
inline constexpr uint16_t LptStatusRegister(uint16_t base) {
    return uint16_t(base + 1);
}
inline constexpr uint16_t LptControlRegister(uint16_t base) {
    return uint16_t(base + 2);
}

// Opens the registers of the parallel port at `base` that its device reaches: data, status and
// control. The ports after them are out of that reach and no driver here uses them, so asking
// for them would only refuse them at every start.
int RequestLptPortAccess(uint16_t base);

// A caption row with the usual parallel-port addresses and the address row ("Adresse [LPT]")
// bound to `addressText`, as the parallel-port interfaces offer them.
void AddLptAddressRows(PropertyPage& page, QString& addressText);

// Data lines D0..D7 and the control lines AUTOFEED, INIT and SELECT IN.
class TLPTInterfaceDOutPort : public TDOutPort {
public:
    TLPTInterfaceDOutPort();
    const char* ClassName() const override { return "TLPTInterfaceDOutPort"; }
    // Every step, changed or not: the data register, then the control register's low bits by
    // read-modify-write (the upper bits of the register are kept, strobe stays low).
    void MachEsJetzt() override;
    // Records of older versions had a strobe output ("STR"); it is dropped.
    void readFromStream(ValueReader& reader) override;
};

// Status lines ERROR, SELECT, PE, ACK and BUSY.
class TLPTInterfaceDInPort : public TDInPort {
public:
    TLPTInterfaceDInPort();
    const char* ClassName() const override { return "TLPTInterfaceDInPort"; }
    void MachEsJetzt() override;
    void readFromStream(ValueReader& reader) override;
};

class TLPTInterface : public TIOInterface {
public:
    TLPTInterface();
    const char* ClassName() const override { return "TLPTInterface"; }
    QString Praefix() const override { return QStringLiteral("LPT"); }
    QString BiboName() const override;
    QString Beschriftung() const override;
    int requestPortAccess() override;
    void getKonfigData() override;
    void applyKonfig() override;
    // One line: the LPT number for the addresses of LPT 1 and LPT 2, none for other addresses
    // of a port, "keine" below 255.
    void buildInfoLines() override;
};

// The eight relays; the pattern goes to the printer device when it differs from the one last
// written.
class TRelaiskarteOutPort : public TDOutPort {
public:
    TRelaiskarteOutPort();
    const char* ClassName() const override { return "TRelaiskarteOutPort"; }
    void MachEsJetzt() override;
    // The last pattern is forgotten, so that any next one (255 too) is written.
    void resetPins() override;

    // The pattern last written; -1 after construction and after resetPins.
    int32_t lastByte = -1;
};

class TRelaiskarte : public TIOInterface {
public:
    TRelaiskarte();
    const char* ClassName() const override { return "TRelaiskarte"; }
    QString Praefix() const override { return QStringLiteral("PREL"); }
    QString BiboName() const override;
    QString Beschriftung() const override;
    // The LPT number (0 none, 1 to 3) in a combo; no snapshot is taken.
    void getKonfigData() override;
    void applyKonfig() override;
    // The relays brought to rest through a start of their own; the running state is the same
    // afterwards.
    void resetPins() override;
    void buildInfoLines() override;
    // "LPT": the LPT number.
    void saveSettings(IniFile& ini, const QString& section) const override;
    // A number other than 0 to 3 is refused with a message; the card keeps its port.
    void loadSettings(const IniFile& ini, const QString& section) override;
    void readFromStream(ValueReader& reader) override;

    static constexpr int kHighestLpt = 3;

private:
    QStringList lptItems_;
};
