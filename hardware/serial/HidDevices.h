#pragma once
// USB devices of the HID class as the hardware interfaces reach them: the devices present, and
// an open device that takes output and feature reports and gives its input reports. The
// system's devices are reached through hidapi (hidraw); tests install a scripted backend.
//
// Reports keep the layout the meters were made for: the report ID in the first byte, 0 for a
// device without numbered reports. hidraw leaves that byte out of such a device's input
// reports, so it is put back here. Nothing here waits for a device: a read takes only what
// has arrived.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// A HID device present on the system.
struct HidDeviceEntry {
    QString path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QString manufacturer;
    QString product;
};

// An open device as a backend gives it, with hidapi's conventions: the report ID in byte 0 of
// what is written; input reports as the system gives them.
class HidConnection {
public:
    virtual ~HidConnection() = default;
    // The bytes written, or -1.
    virtual int Write(QByteArrayView report) = 0;
    virtual int SendFeatureReport(QByteArrayView report) = 0;
    // One input report into `buffer` (at most `size` bytes), waiting at most `timeoutMs`
    // (0: only a report that is there): its length, 0 when none came, -1 on an error.
    virtual int Read(uint8_t* buffer, int size, int timeoutMs) = 0;
    // Whether the device numbers its reports (its input reports then begin with the ID).
    virtual bool NumberedReports() const = 0;
};

class IHidBackend {
public:
    virtual ~IHidBackend() = default;
    // Whether HID devices can be reached at all (the library is loaded).
    virtual bool Available() const = 0;
    virtual std::vector<HidDeviceEntry> Enumerate() = 0;
    // The device at `path` opened for reading and writing; null when that fails.
    virtual std::unique_ptr<HidConnection> Open(const QString& path) = 0;
};

// The backend in use: the system's (hidapi), or one a test installed.
IHidBackend& HidBackend();
// Installs `backend` (not owned); null gives the system's back.
void SetHidBackend(IHidBackend* backend);
// The program tells whether hidapi was set up at start-up; until then the system's backend
// lists nothing.
void SetHidSupportLoaded(bool loaded);

// Whether a HID report descriptor gives its reports IDs (it holds a Report ID item).
bool HidDescriptorNumbersReports(QByteArrayView descriptor);

// A device the HID layer opened; the interface that opened it owns it and closes it.
class HidDevice {
public:
    explicit HidDevice(std::unique_ptr<HidConnection> connection);
    ~HidDevice();
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    // Output and feature reports, the report ID in byte 0; false when the device refused.
    bool WriteReport(QByteArrayView report);
    bool SetFeature(QByteArrayView report);
    // The next input report that has arrived, its report ID first; empty when none waits
    // (or the device failed).
    QByteArray ReadReport();
    // Drops every input report that has arrived.
    void FlushQueue();

    // The most reports FlushQueue drops in one go, so that a device that never stops
    // sending cannot hold the caller.
    static constexpr int kMaxFlush = 4096;
    // The longest input report taken whole.
    static constexpr int kMaxReport = 4096;

private:
    std::unique_ptr<HidConnection> connection_;
};
