#pragma once
// A scripted HID backend for the tests: devices as the system would list them, each with a
// queue of input reports the test fills (or a reply to a written report), and a log of what
// the program wrote to it. Installed while the object lives.
#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "hardware/serial/HidDevices.h"

class ScriptedHidBackend final : public IHidBackend {
public:
    struct Device {
        HidDeviceEntry entry;
        bool numbered = false;
        // Input reports as the system gives them (without the ID for an unnumbered device).
        std::deque<QByteArray> input;
        // Reports written and feature reports sent, in order ("w " or "f " and the hex bytes).
        std::vector<QByteArray> log;
        // A write or feature report is refused.
        bool refuseWrites = false;
        // Replies queued for a written output report.
        std::function<void(Device&, const QByteArray&)> onWrite;
        int opens = 0;
        bool open = false;
    };

    ScriptedHidBackend() { SetHidBackend(this); }
    ~ScriptedHidBackend() override { SetHidBackend(nullptr); }
    ScriptedHidBackend(const ScriptedHidBackend&) = delete;
    ScriptedHidBackend& operator=(const ScriptedHidBackend&) = delete;

    Device& Add(const QString& path, uint16_t vendor, uint16_t product, const QString& manufacturer = "Maker",
                const QString& productName = "Meter") {
        auto d = std::make_unique<Device>();
        d->entry = {path, vendor, product, manufacturer, productName};
        devices_.push_back(std::move(d));
        return *devices_.back();
    }
    void Remove(const QString& path) {
        std::erase_if(devices_, [&path](const auto& d) { return d->entry.path == path; });
    }
    Device* Find(const QString& path) {
        for (auto& d : devices_)
            if (d->entry.path == path) return d.get();
        return nullptr;
    }

    bool Available() const override { return available; }
    std::vector<HidDeviceEntry> Enumerate() override {
        ++enumerations;
        std::vector<HidDeviceEntry> all;
        for (const auto& d : devices_) all.push_back(d->entry);
        return all;
    }
    std::unique_ptr<HidConnection> Open(const QString& path) override {
        Device* d = Find(path);
        if (!d || d->open) return nullptr;  // gone, or held by another program
        ++d->opens;
        d->open = true;
        return std::make_unique<Connection>(*this, path);
    }

    bool available = true;
    // How often the devices were walked.
    int enumerations = 0;

private:
    // Reaches its device by path, so that a device removed meanwhile reads as unplugged.
    class Connection final : public HidConnection {
    public:
        Connection(ScriptedHidBackend& backend, QString path) : backend_(backend), path_(std::move(path)) {}
        ~Connection() override {
            if (Device* d = backend_.Find(path_)) d->open = false;
        }
        int Write(QByteArrayView report) override { return Log("w ", report); }
        int SendFeatureReport(QByteArrayView report) override { return Log("f ", report); }
        int Read(uint8_t* buffer, int size, int) override {
            Device* d = backend_.Find(path_);
            if (!d) return -1;
            if (d->input.empty()) return 0;
            const QByteArray r = d->input.front();
            d->input.pop_front();
            const int n = std::min(int(r.size()), size);
            std::memcpy(buffer, r.constData(), size_t(n));
            return n;
        }
        bool NumberedReports() const override {
            const Device* d = backend_.Find(path_);
            return d && d->numbered;
        }

    private:
        int Log(const char* kind, QByteArrayView report) {
            Device* d = backend_.Find(path_);
            if (!d || d->refuseWrites) return -1;
            d->log.push_back(QByteArray(kind) + report.toByteArray().toHex(' '));
            if (kind[0] == 'w' && d->onWrite) d->onWrite(*d, report.toByteArray());
            return int(report.size());
        }
        ScriptedHidBackend& backend_;
        QString path_;
    };

    std::vector<std::unique_ptr<Device>> devices_;
};
