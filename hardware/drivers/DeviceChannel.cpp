/*
 * Keeps one replaceable opener for the whole program and opens devices through it; with none
 * installed, opening gives null.
 */
#include "hardware/drivers/DeviceChannel.h"

#include "core/services/Language.h"
#include "hardware/framework/IoPorts.h"

namespace {
// The static inside the function is built on first use, so a call from another file's static
// initialiser finds it ready.
DeviceChannelOpener& InstalledDeviceChannelOpener() {
    static DeviceChannelOpener opener;
    return opener;
}
}  // namespace

std::unique_ptr<DeviceChannel> openDeviceChannel(const QString& deviceName) {
    const DeviceChannelOpener& opener = InstalledDeviceChannelOpener();
    // Calling an empty std::function would throw, hence the test.
    return opener ? opener(deviceName) : nullptr;
}

bool deviceChannelsAvailable() {
    return bool(InstalledDeviceChannelOpener());
}

void setDeviceChannelOpener(DeviceChannelOpener opener) {
    InstalledDeviceChannelOpener() = std::move(opener);
}

QString MissingKernelDriverText(const QString& deviceName) {
    return WindowsOnlyDriverText(tr3("der Kerneltreiber des Geräts %1", "the kernel driver of the device %1",
                                     "le pilote noyau du périphérique %1")
                                     .arg(deviceName));
}
