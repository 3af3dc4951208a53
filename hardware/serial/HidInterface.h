#pragma once
// The base of the hardware interfaces that talk to a USB device of the HID class. It lists the
// HID devices present (entry 0 is "none"), keeps the user's choice as vendor id, product id and
// ordinal among equal devices (the ordinal travels in the address word into the project and
// the settings key "DeviceIndex"), opens that device when the simulation starts and closes it
// at the stop; its ports receive the open device. The devices are walked only when they are
// needed: when a simulation starts and when the user configures the interface, never when an
// interface is merely made (the palette makes one of every class) or read from a project.
#include <memory>
#include <vector>

#include "hardware/framework/IoPorts.h"
#include "hardware/serial/HidDevices.h"

// One listed device.
struct TDeviceInfo {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    // Empty for the "none" entry.
    QString path;
    QString displayName;
    // The position among the listed devices of the same vendor and product id (1 = first); 0
    // for none. Kept only for the chosen device.
    uint16_t ordinal = 0;

    // Takes vendor id, product id, path and display name of `other`.
    void Assign(const TDeviceInfo& other);
};

// A port that works on the interface's open device.
class THIDPort : public TIOPort {
public:
    const char* ClassName() const override { return "THIDPort"; }
    // The open device, or null when the interface closed it.
    virtual void setHandle(HidDevice* device) { handle = device; }

    HidDevice* handle = nullptr;
};

class THIDInterface : public TIOInterface {
public:
    THIDInterface();
    ~THIDInterface() override;
    const char* ClassName() const override { return "THIDInterface"; }

    // The list anew: "Kein"/"None"/"Aucun", then every device present.
    void enumerate();
    // Whether the devices were walked since the interface was made.
    bool listed() const { return listed_; }
    // Opens the device at `path` unless one is open already; a device that cannot be opened
    // (gone, or in use by another program) leaves the interface closed.
    void openDevice(const QString& path);
    void closeDevice();
    // Hands `device` to every HID port.
    void setHandle(HidDevice* device);
    // The list index of the device `info` names (its vendor and product id and ordinal); 0 when
    // no such device is listed.
    int findDevice(const TDeviceInfo& info) const;
    // Takes list entry `index` as the chosen device, its ordinal counted among the entries
    // before it; the address word follows.
    void chooseDevice(int index);

    // Opens the chosen device (the devices are walked first unless the preparation of the
    // simulation did so), then starts the ports.
    void SimStart() override;
    void SimStop() override;
    void rescanDevices() override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    HidDevice* handle() const { return device_.get(); }

    std::vector<TDeviceInfo> deviceList;
    TDeviceInfo chosenDevice;

private:
    // Only the "none" entry.
    void listNone();

    std::unique_ptr<HidDevice> device_;
    bool listed_ = false;
};
