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

class TCOM_D : public TIOInterface {
public:
    TCOM_D();
    ~TCOM_D() override;
    const char* ClassName() const override { return "TCOM_D"; }
    QString Praefix() const override { return QStringLiteral("COMD"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("COM"); }

    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void resetPins() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    bool DeviceOpen() const { return device_.IsOpen(); }

private:
    SerialDevice device_;
    QStringList comList_;
};
