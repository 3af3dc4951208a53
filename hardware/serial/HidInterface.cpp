/*
 * Keeps a list of HID devices whose entry 0 means none, and turns the user's pick into something
 * that survives a new walk: vendor id, product id and ordinal. chooseDevice works out the ordinal
 * from a list index, and findDevice goes back from it to an index in the current list. SimStart
 * opens the device found there; openDevice and closeDevice pass the handle, or null, on to the
 * ports.
 */
#include "hardware/serial/HidInterface.h"

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "platform/IniFile.h"

void TDeviceInfo::Assign(const TDeviceInfo& other) {
    vendorId = other.vendorId;
    productId = other.productId;
    path = other.path;
    displayName = other.displayName;
}

THIDInterface::THIDInterface() {
    setHandle(nullptr);
    // Entry 0 has to exist from the start: findDevice answers 0 for no match, and SimStart indexes
    // the list with that.
    listNone();
    componentInputCount = 0;
    name = tr3("HID-Schnittstelle", "HID Interface", "Interface HID");
}

THIDInterface::~THIDInterface() {
    closeDevice();
}

void THIDInterface::listNone() {
    deviceList.clear();
    TDeviceInfo none;
    none.displayName = tr3("Kein", "None", "Aucun");
    deviceList.push_back(none);
}

void THIDInterface::enumerate() {
    listNone();
    listed_ = true;
    IHidBackend& backend = HidBackend();
    if (!backend.Available()) return;
    for (const HidDeviceEntry& d : backend.Enumerate()) {
        TDeviceInfo info;
        info.vendorId = d.vendorId;
        info.productId = d.productId;
        info.path = d.path;
        info.displayName = d.manufacturer + QStringLiteral(": ") + d.product;
        // The number shown is the index this entry is about to get, 1 for the first device.
        if (d.vendorId == 0x0925 && d.productId == 0x1234)
            info.displayName += QStringLiteral("[%1] = M-3890D USB").arg(deviceList.size());
        deviceList.push_back(std::move(info));
    }
}

void THIDInterface::openDevice(const QString& path) {
    if (device_) return;
    std::unique_ptr<HidConnection> connection = HidBackend().Open(path);
    if (!connection) return;
    device_ = std::make_unique<HidDevice>(std::move(connection));
    setHandle(device_.get());
}

void THIDInterface::closeDevice() {
    // The ports let go of the device before it closes.
    setHandle(nullptr);
    device_.reset();
}

void THIDInterface::setHandle(HidDevice* device) {
    for (const auto& port : ports)
        if (auto* hid = dynamic_cast<THIDPort*>(port.get())) hid->setHandle(device);
}

// With equal devices at 1 and 3, ordinal 2 gives 3. The count is at least 1 when compared, so
// ordinal 0 matches nothing.
int THIDInterface::findDevice(const TDeviceInfo& info) const {
    int count = 0;
    for (size_t i = 1; i < deviceList.size(); ++i) {
        if (deviceList[i].vendorId != info.vendorId || deviceList[i].productId != info.productId) continue;
        if (++count == info.ordinal) return int(i);
    }
    return 0;
}

void THIDInterface::chooseDevice(int index) {
    if (index < 0 || size_t(index) >= deviceList.size()) return;
    const TDeviceInfo& picked = deviceList[size_t(index)];
    chosenDevice.Assign(picked);
    int ordinal = 0;
    for (int i = 1; i <= index; ++i)
        if (deviceList[size_t(i)].vendorId == picked.vendorId &&
            deviceList[size_t(i)].productId == picked.productId)
            ++ordinal;
    chosenDevice.ordinal = uint16_t(ordinal);
    address = chosenDevice.ordinal;
}

void THIDInterface::SimStart() {
    if (!listed_) enumerate();
    const int i = findDevice(chosenDevice);
    // Entry 0 has an empty path, so when the chosen device is not found nothing is opened and the
    // ports start with a null handle.
    if (!deviceList[size_t(i)].path.isEmpty()) openDevice(deviceList[size_t(i)].path);
    TIOInterface::SimStart();
}

void THIDInterface::SimStop() {
    TIOInterface::SimStop();
    closeDevice();
}

void THIDInterface::rescanDevices() {
    enumerate();
    TIOInterface::rescanDevices();
}

void THIDInterface::saveSettings(IniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Name"), name);
    ini.WriteString(section, QStringLiteral("DeviceIndex"), Hex4(address));
}

void THIDInterface::loadSettings(const IniFile& ini, const QString& section) {
    // A missing key counts as ordinal 1, the first of equal devices. The ids are not in these
    // settings, so chosenDevice keeps the ones it has.
    address = hexToWord(ini.ReadString(section, QStringLiteral("DeviceIndex"), QStringLiteral("0001")));
    chosenDevice.ordinal = address;
    applyAddress();
}
