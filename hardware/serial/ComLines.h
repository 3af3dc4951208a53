#pragma once
// The modem-control lines of a COM port as plain digital I/O: DTR, RTS and TXD (held in the
// break state while high) are driven from the circuit, CTS, DSR, RI and DCD are read, every
// step. The interface opens the device itself: no data is transferred, so no line settings
// and no shared port object.
#include "hardware/framework/IoPorts.h"
#include "platform/SerialPort.h"

class TCOM_DOutPort : public TDOutPort {
public:
    explicit TCOM_DOutPort(SerialDevice& device);
    const char* ClassName() const override { return "TCOM_DOutPort"; }
    void MachEsJetzt() override;

private:
    SerialDevice& device_;
};

class TCOM_DInPort : public TDInPort {
public:
    explicit TCOM_DInPort(SerialDevice& device);
    const char* ClassName() const override { return "TCOM_DInPort"; }
    void MachEsJetzt() override;

private:
    SerialDevice& device_;
};

// An interface that opens the device of its COM number (its address, 1..19; 0 is none) itself:
// no shared port object and no line settings of the serial interfaces. The device is opened at
// the start and closed at the stop; the configuration offers the COM row and restarts the
// interface with the new number; the settings keep the number under "COM". Its ports refer to
// the device and go before it.
class TOwnComInterface : public TIOInterface {
public:
    ~TOwnComInterface() override;
    // No port while any of them waits inside its own transfer.
    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    // Stopped and started again (the device reopened), the pins reset, left as it was found.
    void resetPins() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    bool DeviceOpen() const { return device_.IsOpen(); }

protected:
    // The COM row's choice into the address; a row left without a choice keeps it.
    void TakeComRow();
    SerialDevice device_;

private:
    QStringList comList_;
};

class TCOM_D : public TOwnComInterface {
public:
    TCOM_D();
    const char* ClassName() const override { return "TCOM_D"; }
    QString Praefix() const override { return QStringLiteral("COMD"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("COM"); }

    void readFromStream(ValueReader& reader) override;
};
