#include "hardware/links/MidiBackend.h"

#include <rtmidi_c.h>

#include <mutex>
#include <vector>

namespace {

const char* const kMidiClientName = "Zenvarit";
// What the sequencer keeps for an input before its callback takes it.
constexpr unsigned kMidiInputQueue = 1024;

// An open input: the library's object and the receiver its thread calls.
struct RtInput {
    RtMidiInPtr device = nullptr;
    MidiReceiver receiver;
};

void RtInputCallback(double /*timeStamp*/, const unsigned char* message, size_t size, void* user) {
    auto* input = static_cast<RtInput*>(user);
    if (input && input->receiver && message) input->receiver(message, size);
}

// The library reports a failed call through the object's flag; a failed object must not be
// used for anything but freeing.
bool Usable(RtMidiPtr device) {
    return device && device->ok;
}

QStringList PortNames(RtMidiPtr device) {
    QStringList names;
    if (!Usable(device)) return names;
    const unsigned count = rtmidi_get_port_count(device);
    for (unsigned i = 0; Usable(device) && i < count; ++i) {
        int length = 0;
        if (rtmidi_get_port_name(device, i, nullptr, &length) < 0 || length <= 0 || length > 4096) {
            names << QString();
            continue;
        }
        std::vector<char> buffer(size_t(length) + 1, '\0');
        rtmidi_get_port_name(device, i, buffer.data(), &length);
        names << QString::fromUtf8(buffer.data());
    }
    return names;
}

// The system's sequencer through RtMidi. Each open device is one object of the library.
class RtMidiBackend final : public IMidiBackend {
public:
    bool SystemPresent() override {
        // Without a sequencer the library cannot even make a client.
        RtMidiInPtr in = rtmidi_in_create(RTMIDI_API_LINUX_ALSA, kMidiClientName, kMidiInputQueue);
        const bool present = Usable(in);
        if (in) rtmidi_in_free(in);
        return present;
    }

    QStringList InputNames() override {
        RtMidiInPtr in = rtmidi_in_create(RTMIDI_API_LINUX_ALSA, kMidiClientName, kMidiInputQueue);
        const QStringList names = PortNames(in);
        if (in) rtmidi_in_free(in);
        return names;
    }

    QStringList OutputNames() override {
        RtMidiOutPtr out = rtmidi_out_create(RTMIDI_API_LINUX_ALSA, kMidiClientName);
        const QStringList names = PortNames(out);
        if (out) rtmidi_out_free(out);
        return names;
    }

    MidiHandle OpenInput(int device, MidiReceiver receiver) override {
        if (device < 0) return kNoMidiHandle;
        RtMidiInPtr in = rtmidi_in_create(RTMIDI_API_LINUX_ALSA, kMidiClientName, kMidiInputQueue);
        if (!Usable(in) || unsigned(device) >= rtmidi_get_port_count(in)) {
            if (in) rtmidi_in_free(in);
            return kNoMidiHandle;
        }
        auto* input = new RtInput{in, std::move(receiver)};
        rtmidi_in_set_callback(in, RtInputCallback, input);
        // Timing clock and active sensing are messages the interfaces receive; system
        // exclusive is none of theirs.
        if (Usable(in)) rtmidi_in_ignore_types(in, true, false, false);
        if (Usable(in)) rtmidi_open_port(in, unsigned(device), "Zenvarit In");
        if (!Usable(in)) {
            rtmidi_in_free(in);
            delete input;
            return kNoMidiHandle;
        }
        return reinterpret_cast<MidiHandle>(input);
    }

    void CloseInput(MidiHandle handle) override {
        auto* input = reinterpret_cast<RtInput*>(handle);
        if (!input) return;
        rtmidi_in_cancel_callback(input->device);
        rtmidi_close_port(input->device);
        rtmidi_in_free(input->device);
        delete input;
    }

    MidiHandle OpenOutput(int device) override {
        if (device < 0) return kNoMidiHandle;
        RtMidiOutPtr out = rtmidi_out_create(RTMIDI_API_LINUX_ALSA, kMidiClientName);
        if (Usable(out) && unsigned(device) < rtmidi_get_port_count(out)) {
            rtmidi_open_port(out, unsigned(device), "Zenvarit Out");
            if (Usable(out)) return reinterpret_cast<MidiHandle>(out);
        }
        if (out) rtmidi_out_free(out);
        return kNoMidiHandle;
    }

    void CloseOutput(MidiHandle handle) override {
        auto* out = reinterpret_cast<RtMidiOutPtr>(handle);
        if (!out) return;
        std::lock_guard<std::mutex> guard(sending_);
        rtmidi_close_port(out);
        rtmidi_out_free(out);
    }

    void Send(MidiHandle handle, const uint8_t* bytes, size_t size) override {
        auto* out = reinterpret_cast<RtMidiOutPtr>(handle);
        if (!out || !bytes || size == 0) return;
        // A thru connection sends from an input's thread while the circuit sends from ours.
        std::lock_guard<std::mutex> guard(sending_);
        rtmidi_out_send_message(out, bytes, int(size));
    }

private:
    std::mutex sending_;
};

IMidiBackend*& InstalledMidiBackend() {
    static IMidiBackend* installed = nullptr;
    return installed;
}

}  // namespace

IMidiBackend& MidiBackend() {
    if (IMidiBackend* b = InstalledMidiBackend()) return *b;
    static RtMidiBackend system;
    return system;
}

void SetMidiBackend(IMidiBackend* backend) {
    InstalledMidiBackend() = backend;
}
