#pragma once
// Two USB boxes reached through their makers' kernel drivers by device-control requests: the
// CompuLAB USB box (eight digital outputs, eight digital inputs whose groups of four can be
// analogue inputs, three analogue inputs) and the SERAI 8/12 USB module (an EZ-USB controller:
// at every start the core is held in reset, its program downloaded and the core released; then
// eight 12-bit analogue channels and three port registers are read). Both are chosen by a
// device number 1..9 in the address; 0 switches the interface off.
//
// Neither kernel driver exists here (hardware/drivers/DeviceChannel.h): both interfaces then
// open nothing and stay idle without a message; their hint and their dialog say why.
#include <QStringList>
#include <memory>

#include "hardware/framework/IoPorts.h"

class DeviceChannel;
class PropertyPage;

// What both boxes share: the device number in the address, the device opened at the start and
// closed at the stop, the "Device" key and the device row of the configuration.
class TKernelDriverUsb : public TIOInterface {
public:
    TKernelDriverUsb();
    ~TKernelDriverUsb() override;
    bool driverMissing() const override;
    // Names the device the kernel driver makes for the device number (the first when none).
    QString driverMissingText() const override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

protected:
    // The row "Gerät" with "Kein" and `box` + " #1" .. " #9".
    void addDeviceRow(PropertyPage& page, const char* box);
    // The device's name for the device number.
    virtual QString kernelDevice(int deviceNumber) const = 0;
    // The device chosen in that row; a row left without a choice keeps the number.
    void applyDeviceRow();
    // The interface record; its ports must come back with the pins they were made with.
    void readInterfaceRecord(ValueReader& reader);

    std::unique_ptr<DeviceChannel> device_;
};

class TCompulabUSBAnalogInPort : public TAInPort {
public:
    TCompulabUSBAnalogInPort();
    const char* ClassName() const override { return "TCompulabUSBAnalogInPort"; }
};

class TCompulab_USB : public TKernelDriverUsb {
public:
    TCompulab_USB();
    const char* ClassName() const override { return "TCompulab_USB"; }
    QString Praefix() const override { return QStringLiteral("CLAB"); }
    QString BiboName() const override { return QStringLiteral("CompuLAB USB"); }
    QString Beschriftung() const override { return QStringLiteral("CompuLAB USB"); }

    void SimStart() override;
    void SimStop() override;
    // One exchange per step, after a wait of 5 ms: the outputs go out, the digital inputs and
    // the conversions of the channel group asked for in the step before come back.
    void MachEsJetzt() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    // The device's name for the device number.
    static QString deviceName(int deviceNumber);
    QString kernelDevice(int deviceNumber) const override { return deviceName(deviceNumber); }

    // DI0..DI3 and DI4..DI7 read as analogue inputs.
    bool analogLow = false;
    bool analogHigh = false;
    // The channel group the box converts: 0x80 inputs A..C, 0x00 DI0..DI3, 0x40 DI4..DI7.
    uint8_t channelGroup = 0x80;

private:
    void requestGroup(uint8_t group);

    int lowEdit_ = 0;
    int highEdit_ = 0;
};

class TSerai812USBAnalogInPort : public TAInPort {
public:
    TSerai812USBAnalogInPort();
    const char* ClassName() const override { return "TSerai812USBAnalogInPort"; }
};

class TSerai812_USB : public TKernelDriverUsb {
public:
    TSerai812_USB();
    const char* ClassName() const override { return "TSerai812_USB"; }
    QString Praefix() const override { return QStringLiteral("SER"); }
    QString BiboName() const override { return QStringLiteral("SERAI 8/12 USB"); }
    QString Beschriftung() const override { return QStringLiteral("SERAI 8/12 USB"); }

    // Core in reset, the program downloaded, core running, then the ports start.
    void SimStart() override;
    // The core back in reset.
    void SimStop() override;
    // At most one exchange per change of the tick count.
    void MachEsJetzt() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    // Port C as outputs (component inputs) or inputs, with the matching program.
    void SelectPortCFirmware(bool output);
    bool portCOutput() const { return portCOutput_; }
    const QStringList& firmwareRecords() const { return records_; }

    static QString deviceName(int deviceNumber);
    QString kernelDevice(int deviceNumber) const override { return deviceName(deviceNumber); }

private:
    QByteArray readMemory(uint16_t address, uint16_t length);
    void writeMemory(uint16_t address, uint8_t value);
    void downloadFirmware();

    bool portCOutput_ = false;
    QStringList records_;
    int32_t lastPortC_ = -1;
    uint32_t lastTick_ = 0;
    int portCEdit_ = 0;
};

// The program of the SERAI 8/12 USB module as twelve Intel-HEX records for port C as outputs
// or as inputs.
QStringList Serai812UsbFirmware(bool portCOutput);
// The memory image of `records`: count and address of each record, its data bytes at their
// addresses, up to and including the first record whose count is 0; type and checksum are not
// read. The image runs from address 0 to the highest address written (at least one byte).
QByteArray EzUsbFirmwareImage(const QStringList& records);

// Device-control requests of the two boxes.
namespace kerneldriver {
constexpr uint32_t kCompulabSelectGroup = 4;
constexpr uint32_t kCompulabExchange = 8;
constexpr uint32_t kEzUsbAnchorDownload = 0x22206D;
constexpr uint32_t kEzUsbVendorRequest = 0x222014;
// The EZ-USB core's control register: 1 holds the core in reset, 0 lets it run.
constexpr uint16_t kEzUsbCpuControl = 0x7F92;
}  // namespace kerneldriver
