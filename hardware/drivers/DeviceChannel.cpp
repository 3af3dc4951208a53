#include "hardware/drivers/DeviceChannel.h"

namespace {
DeviceChannelOpener& InstalledDeviceChannelOpener() {
    static DeviceChannelOpener opener;
    return opener;
}
}  // namespace

std::unique_ptr<DeviceChannel> openDeviceChannel(const QString& deviceName) {
    const DeviceChannelOpener& opener = InstalledDeviceChannelOpener();
    return opener ? opener(deviceName) : nullptr;
}

bool deviceChannelsAvailable() {
    return bool(InstalledDeviceChannelOpener());
}

void setDeviceChannelOpener(DeviceChannelOpener opener) {
    InstalledDeviceChannelOpener() = std::move(opener);
}
