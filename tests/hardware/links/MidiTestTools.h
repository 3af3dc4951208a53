#pragma once
// A MIDI backend of our own for the tests: named devices, opens and closes counted per device,
// every message sent recorded per output device, and messages played into an input device as
// its thread would deliver them. Installed for one scope, with a fresh administrator.
#include <QStringList>
#include <map>
#include <mutex>
#include <vector>

#include "hardware/links/MidiAdministrator.h"
#include "hardware/links/MidiBackend.h"

class FakeMidiBackend final : public IMidiBackend {
public:
    using Bytes = std::vector<uint8_t>;

    FakeMidiBackend() {
        SetMidiBackend(this);
        CreateMidiAdministrator();
    }
    ~FakeMidiBackend() override {
        FreeMidiAdministrator();
        SetMidiBackend(nullptr);
    }

    bool SystemPresent() override { return systemPresent; }
    QStringList InputNames() override { return inputs; }
    QStringList OutputNames() override { return outputs; }

    MidiHandle OpenInput(int device, MidiReceiver receiver) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (device < 0 || device >= inputs.size()) return kNoMidiHandle;
        ++inputOpens[device];
        const MidiHandle h = next_++;
        open_[h] = {device, true, std::move(receiver)};
        return h;
    }
    void CloseInput(MidiHandle handle) override { Close(handle, inputCloses); }
    MidiHandle OpenOutput(int device) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (device < 0 || device >= outputs.size()) return kNoMidiHandle;
        ++outputOpens[device];
        const MidiHandle h = next_++;
        open_[h] = {device, false, {}};
        return h;
    }
    void CloseOutput(MidiHandle handle) override { Close(handle, outputCloses); }
    void Send(MidiHandle handle, const uint8_t* bytes, size_t size) override {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = open_.find(handle);
        if (it == open_.end() || it->second.input) return;
        sent[it->second.device].push_back(Bytes(bytes, bytes + size));
    }

    // `bytes` arrive at input device `device`, as its thread hands them on.
    void Play(int device, const Bytes& bytes) {
        std::vector<MidiReceiver> receivers;
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (const auto& [h, o] : open_)
                if (o.input && o.device == device) receivers.push_back(o.receiver);
        }
        for (const MidiReceiver& r : receivers) r(bytes.data(), bytes.size());
    }
    // The messages sent on output device `device` since the last call.
    std::vector<Bytes> TakeSent(int device) {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<Bytes> taken;
        taken.swap(sent[device]);
        return taken;
    }
    int OpenDevices() {
        std::lock_guard<std::mutex> guard(lock_);
        return int(open_.size());
    }

    QStringList inputs{"Keys A", "Keys B"};
    QStringList outputs{"Synth A", "Synth B"};
    // False: no MIDI system can be reached; the name lists are not asked then.
    bool systemPresent = true;
    std::map<int, int> inputOpens, inputCloses, outputOpens, outputCloses;
    std::map<int, std::vector<Bytes>> sent;

private:
    struct Open {
        int device;
        bool input;
        MidiReceiver receiver;
    };
    void Close(MidiHandle handle, std::map<int, int>& closes) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = open_.find(handle);
        if (it == open_.end()) return;
        ++closes[it->second.device];
        open_.erase(it);
    }
    std::mutex lock_;
    std::map<MidiHandle, Open> open_;
    MidiHandle next_ = 1;
};
