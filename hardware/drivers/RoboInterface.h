#pragma once
// The construction kit's ROBO Interface on USB, with up to three extension modules, through the
// kit maker's library: the library keeps a transfer area that its own thread exchanges with the
// device; once the device is open and the exchange started, every step only reads and writes
// bytes of that area. 32 digital inputs and outputs, 16 analogue and distance values, the
// infrared remote control, 32 PWM values and 6 timers.
//
// Making an interface or reading its record loads nothing: the library is loaded at the first
// configuration or start, which the user confirms first for a project.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "hardware/framework/IoPorts.h"

// The transfer area as the library hands it out; null while none is. The library's thread
// writes it at any time, so every access is a single relaxed atomic byte: a 16-bit value made
// of two bytes may mix an old and a new byte, which the device's values tolerate.
class RoboArea {
public:
    explicit RoboArea(uint8_t* bytes = nullptr) : bytes_(bytes) {}
    bool valid() const { return bytes_ != nullptr; }
    uint8_t byte(size_t offset) const;
    uint16_t word(size_t offset) const { return uint16_t(byte(offset) | byte(offset + 1) << 8); }
    void setByte(size_t offset, uint8_t value) const;

private:
    uint8_t* bytes_;
};

// What every port shares: the area and the byte offset of its data.
class TRoboInterfacePort : public TIOPort {
public:
    RoboArea area;

protected:
    explicit TRoboInterfacePort(size_t offset) : offset_(offset) {}
    size_t offset_;
};

class TRoboInterfaceDINPort : public TRoboInterfacePort {
public:
    // Inputs E(8k+1)..E(8k+8) of module k (0 = the interface itself).
    explicit TRoboInterfaceDINPort(int module);
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;

private:
    const char* className_;
};

class TRoboInterfaceDOUTPort : public TRoboInterfacePort {
public:
    explicit TRoboInterfaceDOUTPort(int module);
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;

private:
    const char* className_;
};

class TRoboInterfaceAINPort : public TRoboInterfacePort {
public:
    TRoboInterfaceAINPort();
    const char* ClassName() const override { return "TRoboInterfaceAINPort"; }
    void MachEsJetzt() override;
};

class TRoboInterfaceRFPort : public TRoboInterfacePort {
public:
    TRoboInterfaceRFPort();
    const char* ClassName() const override { return "TRoboInterfaceRFPort"; }
    void MachEsJetzt() override;
};

class TRoboInterfacePWMPort1 : public TRoboInterfacePort {
public:
    TRoboInterfacePWMPort1();
    const char* ClassName() const override { return "TRoboInterfacePWMPort1"; }
    void MachEsJetzt() override;
    // The byte of a PWM value: 0..100 onto 0..7, half to even.
    static uint8_t PwmByte(Extended value);
};

class TRoboInterfaceTimerPort : public TRoboInterfacePort {
public:
    TRoboInterfaceTimerPort();
    const char* ClassName() const override { return "TRoboInterfaceTimerPort"; }
    void MachEsJetzt() override;
};

class TRoboInterface : public TIOInterface {
public:
    TRoboInterface();
    ~TRoboInterface() override;
    const char* ClassName() const override { return "TRoboInterface"; }
    QString Praefix() const override { return QStringLiteral("ROBO Interface-"); }
    QString BiboName() const override { return QStringLiteral("fischertechnik\rROBO Interface"); }
    QString Beschriftung() const override { return QStringLiteral("ROBO Interface (93293)"); }
    bool driverMissing() const override;
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override;
    // Loads the library when needed; false after the driver-missing message.
    bool CheckDriver();
    // Without the library no dialog (a cancel).
    int showKonfig() override;
    void getKonfigData() override;
    void applyKonfig() override;
    // The inherited one, then every port gets the transfer area.
    void applyAddress() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;
    bool opened() const { return opened_; }

private:
    void* handle_ = nullptr;
    uint8_t* area_ = nullptr;
    bool opened_ = false;
    int deviceEdit_ = 0;
    QStringList devices_;
};
