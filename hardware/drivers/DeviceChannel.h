#pragma once
// A device reached through its maker's kernel driver: opened by a device name and driven by
// device-control requests. No such kernel driver exists on this system, so the program opens
// nothing and the interfaces that use it stay idle; tests install an opener of their own.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class DeviceChannel {
public:
    virtual ~DeviceChannel() = default;
    // Request `code` with the input bytes `in`. `out` is the output buffer with its size; the
    // driver may read it (a download) and fill it (a reply). The driver's answer is not used.
    virtual void control(uint32_t code, const QByteArray& in, QByteArray& out) = 0;
};

using DeviceChannelOpener = std::function<std::unique_ptr<DeviceChannel>(const QString& deviceName)>;

// The device of `deviceName`, opened for writing; null ("an invalid handle") when it cannot be.
std::unique_ptr<DeviceChannel> openDeviceChannel(const QString& deviceName);
// Whether any device can be opened at all: false while no opener is installed.
bool deviceChannelsAvailable();
// Tests install an opener; an empty one restores the program's, which opens nothing.
void setDeviceChannelOpener(DeviceChannelOpener opener);

// Why an interface whose device `deviceName` cannot be opened does nothing: the maker's kernel
// driver that makes the device exists only on Windows, so there is no driver to install here.
QString MissingKernelDriverText(const QString& deviceName);
