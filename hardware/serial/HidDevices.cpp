/*
 * Reaches HID devices through hidapi and evens out how their input reports begin. HidBackend gives
 * the installed backend or the system's own, and its Open returns a connection for a HidDevice to
 * own and read. Until SetHidSupportLoaded turns the shared flag on, the system backend neither
 * lists nor opens devices. Whether a device numbers its reports is settled once, at opening, and
 * ReadReport relies on that answer from then on.
 */
#include "hardware/serial/HidDevices.h"

#include <hidapi/hidapi.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

bool hidSupportLoaded = false;

QString HidWideText(const wchar_t* text) {
    return text ? QString::fromWCharArray(text) : QString();
}

// Whether the hidraw device at `path` numbers its reports, from its report descriptor in
// sysfs; a device whose descriptor cannot be read is taken as one that does not.
bool HidrawNumbersReports(const QString& path) {
    // A path such as /dev/hidraw3 leads to the sysfs entry hidraw3; a path of another form counts
    // as unnumbered.
    const QString node = QFileInfo(path).fileName();
    if (!node.startsWith(QLatin1String("hidraw"))) return false;
    QFile descriptor(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(node));
    if (!descriptor.open(QIODevice::ReadOnly)) return false;
    return HidDescriptorNumbersReports(descriptor.read(HidDevice::kMaxReport));
}

class HidapiConnection final : public HidConnection {
public:
    HidapiConnection(hid_device* device, bool numbered) : device_(device), numbered_(numbered) {}
    ~HidapiConnection() override { hid_close(device_); }

    int Write(QByteArrayView report) override {
        return hid_write(device_, reinterpret_cast<const unsigned char*>(report.data()),
                         size_t(report.size()));
    }
    int SendFeatureReport(QByteArrayView report) override {
        return hid_send_feature_report(device_, reinterpret_cast<const unsigned char*>(report.data()),
                                       size_t(report.size()));
    }
    int Read(uint8_t* buffer, int size, int timeoutMs) override {
        // Without the clamp a negative size would turn into a huge unsigned one.
        return hid_read_timeout(device_, buffer, size_t(std::max(size, 0)), timeoutMs);
    }
    bool NumberedReports() const override { return numbered_; }

private:
    hid_device* device_;
    bool numbered_;
};

class HidapiBackend final : public IHidBackend {
public:
    bool Available() const override { return hidSupportLoaded; }

    std::vector<HidDeviceEntry> Enumerate() override {
        std::vector<HidDeviceEntry> devices;
        if (!hidSupportLoaded) return devices;
        // Zero for both ids matches every device. The strings belong to hidapi's list, so they are
        // copied before it is freed.
        hid_device_info* all = hid_enumerate(0, 0);
        for (const hid_device_info* d = all; d; d = d->next) {
            HidDeviceEntry e;
            e.path = d->path ? QString::fromLocal8Bit(d->path) : QString();
            e.vendorId = d->vendor_id;
            e.productId = d->product_id;
            e.manufacturer = HidWideText(d->manufacturer_string);
            e.product = HidWideText(d->product_string);
            devices.push_back(std::move(e));
        }
        hid_free_enumeration(all);
        return devices;
    }

    std::unique_ptr<HidConnection> Open(const QString& path) override {
        if (!hidSupportLoaded || path.isEmpty()) return nullptr;
        hid_device* device = hid_open_path(path.toLocal8Bit().constData());
        if (!device) return nullptr;
        return std::make_unique<HidapiConnection>(device, HidrawNumbersReports(path));
    }
};

IHidBackend*& InstalledHidBackend() {
    static IHidBackend* installed = nullptr;
    return installed;
}

}  // namespace

IHidBackend& HidBackend() {
    static HidapiBackend system;
    IHidBackend* installed = InstalledHidBackend();
    return installed ? *installed : system;
}

void SetHidBackend(IHidBackend* backend) {
    InstalledHidBackend() = backend;
}

void SetHidSupportLoaded(bool loaded) {
    hidSupportLoaded = loaded;
}

// Walks item by item, since a data byte could look like a Report ID prefix. A short item's prefix
// holds the data size in bits 0-1, the type in bits 2-3 and the tag in bits 4-7: 0x85 gives size
// 1, type 1 and tag 8 and ends the search with true, while 0x75 gives tag 7 and the walk moves on
// 2 bytes. An item cut off at the end simply ends the loop.
bool HidDescriptorNumbersReports(QByteArrayView d) {
    qsizetype i = 0;
    while (i < d.size()) {
        const auto prefix = uint8_t(d[i]);
        if (prefix == 0xFE) {
            // A long item: its data size follows, then its tag.
            if (i + 1 >= d.size()) break;
            i += 3 + uint8_t(d[i + 1]);
            continue;
        }
        const int size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        // Report ID is global item 8.
        if (type == 1 && tag == 8) return true;
        i += 1 + size;
    }
    return false;
}

// ---------------------------------------------------------------- HidDevice

HidDevice::HidDevice(std::unique_ptr<HidConnection> connection) : connection_(std::move(connection)) {}

HidDevice::~HidDevice() = default;

bool HidDevice::WriteReport(QByteArrayView report) {
    return connection_->Write(report) >= 0;
}

bool HidDevice::SetFeature(QByteArrayView report) {
    return connection_->SendFeatureReport(report) >= 0;
}

// An unnumbered 8-byte report lands behind the zero byte and comes out as 9 bytes. A numbered one
// of 9 bytes has its ID at index 1, so the zero in front is removed and again 9 remain.
QByteArray HidDevice::ReadReport() {
    QByteArray report(kMaxReport + 1, '\0');
    // Room for the report ID in front.
    const int n = connection_->Read(reinterpret_cast<uint8_t*>(report.data()) + 1, kMaxReport, 0);
    if (n <= 0) return {};
    report.truncate(std::min(n, kMaxReport) + 1);
    // A device that numbers its reports gave its ID already.
    if (connection_->NumberedReports()) report.remove(0, 1);
    return report;
}

void HidDevice::FlushQueue() {
    uint8_t scratch[kMaxReport];
    for (int i = 0; i < kMaxFlush && connection_->Read(scratch, kMaxReport, 0) > 0; ++i) {
    }
}
