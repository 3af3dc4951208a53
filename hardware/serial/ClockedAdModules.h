#pragma once
// Two analogue-input modules on a COM port: a 24-bit converter whose serial interface hangs on
// the modem lines (TLTC2400; RTS starts a reading, DTR clocks it, CTS carries the data, no byte
// is ever sent or received), and an 8-channel module that shows itself as a serial port and
// answers "s9" with 17 bytes (THTronic_USB_Modul).
#include <QByteArray>

#include "hardware/serial/SerialInstrument.h"

class TLTC2400AInPort : public TSerialPort {
public:
    TLTC2400AInPort();
    const char* ClassName() const override { return "TLTC2400AInPort"; }
    // TXD to break, clear, break again (held while running), 10 ms, one RTS pulse.
    void SimStart() override;
    // While CTS is off (a result is ready): one RTS pulse, then 32 bits clocked in by DTR.
    void MachEsJetzt() override;
    // The pin from the 32 bits read, the first one the converter's highest.
    void Decode(uint32_t bits);
};

class TLTC2400 : public TSerialInstrument {
public:
    TLTC2400();
    const char* ClassName() const override { return "TLTC2400"; }
    QString Praefix() const override { return QStringLiteral("LTC-"); }
    QString BiboName() const override { return QStringLiteral("ELV-24Bit-AD\r(LTC 2400)"); }
    QString Beschriftung() const override { return QString(); }
};

// The module's answer: two bytes per channel, high byte first, and one more.
inline constexpr int kHTronicReplySize = 17;

class THTronic_USB_ModulAInPort : public TSerialPort {
public:
    THTronic_USB_ModulAInPort();
    const char* ClassName() const override { return "THTronic_USB_ModulAInPort"; }
    void SimStart() override;
    // "s9" when no request is out, else the answer's bytes until all 17 are there.
    void MachEsJetzt() override;

    QByteArray reply;
    bool requested = false;
};

class THTronic_USB_Modul : public TSerialInstrument {
public:
    THTronic_USB_Modul();
    const char* ClassName() const override { return "THTronic_USB_Modul"; }
    QString Praefix() const override { return QStringLiteral("HTR"); }
    QString BiboName() const override { return QStringLiteral("H-TRONIC"); }
    QString Beschriftung() const override { return QStringLiteral("H-TRONIC"); }
    void closePort() override;
};
