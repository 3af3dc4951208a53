// A stand-in for the MIDI library's C functions, preloaded into whole-program runs: one input
// device "Zen Stub Keys" that, once opened with a callback, plays a note (90 3C 64) every half
// second, and one output device "Zen Stub Synth" whose messages are logged as
// "rtmidi_out_send_message(90 3C 64)". No sequencer is needed. With ZEN_STUB_MIDI_RATE=n the
// input floods instead: n messages a second, notes switched on and off in turn, each note
// another, as a keyboard played by a machine.
#include <rtmidi_c.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "StubCore.h"

namespace {

// The device behind a wrapper's ptr. The lock guards callback and user, which the player thread
// reads for each message; playing is atomic because the player's loop tests it without the lock.
struct StubMidiDevice {
    bool input = false;
    std::mutex lock;
    RtMidiCCallback callback = nullptr;
    void* user = nullptr;
    std::thread player;
    std::atomic<bool> playing{false};
};

StubMidiDevice* DeviceOf(RtMidiPtr wrapper) {
    return wrapper ? static_cast<StubMidiDevice*>(wrapper->ptr) : nullptr;
}

RtMidiPtr NewStubDevice(bool input) {
    auto* wrapper = new RtMidiWrapper{};
    auto* device = new StubMidiDevice;
    device->input = input;
    wrapper->ptr = device;
    wrapper->ok = true;
    return wrapper;
}

// The flag falls before the join, or the player would never end. Call it without holding d.lock,
// since the player may need that lock to finish its last round, and not from the callback, which
// runs on the thread being joined.
void StopPlaying(StubMidiDevice& d) {
    d.playing = false;
    if (d.player.joinable()) d.player.join();
}

// The player uses the device through a plain pointer, so it is joined before the delete. A null
// wrapper passes through without effect.
void FreeStubDevice(RtMidiPtr wrapper) {
    if (StubMidiDevice* d = DeviceOf(wrapper)) {
        StopPlaying(*d);
        delete d;
    }
    delete wrapper;
}

// n messages a second until the device stops playing: every message that is due is sent, so the
// rate holds however the thread is scheduled.
void Flood(StubMidiDevice* d, long rate) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long sent = 0;
    while (d->playing) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        std::lock_guard<std::mutex> guard(d->lock);
        // The target comes from the total time elapsed, so a late wake-up is made good in one
        // burst: at rate 1000, 10,200 us give 10, and messages 0 to 9 have gone out by then.
        // Without a callback they still count as sent and are dropped.
        for (; sent < elapsed * rate / 1'000'000; ++sent) {
            // Two messages share a note: 0 is 90 24 64, 1 is 80 24 00, 2 is 90 25 64. Notes run
            // from 36 to 95 and start over after 120 messages.
            const unsigned char note = (unsigned char)(36 + (sent / 2) % 60);
            const unsigned char message[3] = {(unsigned char)(sent % 2 == 0 ? 0x90 : 0x80), note,
                                              (unsigned char)(sent % 2 == 0 ? 0x64 : 0x00)};
            if (d->callback) d->callback(0.0, message, sizeof message, d->user);
        }
    }
}

void Play(StubMidiDevice* d) {
    static const unsigned char kNote[3] = {0x90, 0x3C, 0x64};
    // An unset, zero, negative or non-numeric rate falls through to the slow note below.
    if (const char* rate = std::getenv("ZEN_STUB_MIDI_RATE"); rate && std::atol(rate) > 0) {
        Flood(d, std::atol(rate));
        return;
    }
    // The half second is cut into 50 ms steps so that StopPlaying waits for one step at most, not
    // for a whole interval. Ticks 9, 19 and so on play, the first about 500 ms after the start.
    for (int tick = 0; d->playing; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (tick % 10 != 9) continue;
        std::lock_guard<std::mutex> guard(d->lock);
        if (d->callback) d->callback(0.0, kNote, sizeof kNote, d->user);
    }
}

__attribute__((constructor)) void AnnounceRtMidiStub() {
    zenstub::Note("# rtmidi stand-in loaded");
}

}  // namespace

ZEN_STUB_EXPORT RtMidiInPtr rtmidi_in_create(enum RtMidiApi, const char*, unsigned int) {
    zenstub::Log("rtmidi_in_create()");
    return NewStubDevice(true);
}

ZEN_STUB_EXPORT RtMidiInPtr rtmidi_in_create_default(void) {
    return NewStubDevice(true);
}

ZEN_STUB_EXPORT void rtmidi_in_free(RtMidiInPtr device) {
    FreeStubDevice(device);
}

ZEN_STUB_EXPORT RtMidiOutPtr rtmidi_out_create(enum RtMidiApi, const char*) {
    zenstub::Log("rtmidi_out_create()");
    return NewStubDevice(false);
}

ZEN_STUB_EXPORT RtMidiOutPtr rtmidi_out_create_default(void) {
    return NewStubDevice(false);
}

ZEN_STUB_EXPORT void rtmidi_out_free(RtMidiOutPtr device) {
    FreeStubDevice(device);
}

ZEN_STUB_EXPORT unsigned int rtmidi_get_port_count(RtMidiPtr device) {
    return DeviceOf(device) ? 1 : 0;
}

// Meant to be called twice: a null buffer stores the size needed with the terminator (14 for "Zen
// Stub Keys"), then a real buffer is filled up to *length and the result is the name's length
// without it (13).
ZEN_STUB_EXPORT int rtmidi_get_port_name(RtMidiPtr device, unsigned int port, char* buffer, int* length) {
    StubMidiDevice* d = DeviceOf(device);
    if (!d || port != 0 || !length) return -1;
    const char* name = d->input ? "Zen Stub Keys" : "Zen Stub Synth";
    if (!buffer) {
        *length = int(std::strlen(name)) + 1;
        return 0;
    }
    return std::snprintf(buffer, size_t(*length), "%s", name);
}

ZEN_STUB_EXPORT void rtmidi_open_port(RtMidiPtr device, unsigned int port, const char*) {
    StubMidiDevice* d = DeviceOf(device);
    if (!d) return;
    zenstub::Log("rtmidi_open_port(%s,%u)", d->input ? "in" : "out", port);
    if (port != 0) {
        device->ok = false;
        return;
    }
    // A second open while playing must not start another thread: assigning to a std::thread that
    // is still joinable ends the program. playing is set before the thread starts, as Play would
    // otherwise return at once.
    if (d->input && !d->playing) {
        d->playing = true;
        d->player = std::thread(Play, d);
    }
}

ZEN_STUB_EXPORT void rtmidi_close_port(RtMidiPtr device) {
    StubMidiDevice* d = DeviceOf(device);
    if (!d) return;
    zenstub::Log("rtmidi_close_port(%s)", d->input ? "in" : "out");
    StopPlaying(*d);
}

ZEN_STUB_EXPORT void rtmidi_in_set_callback(RtMidiInPtr device, RtMidiCCallback callback, void* user) {
    if (StubMidiDevice* d = DeviceOf(device)) {
        std::lock_guard<std::mutex> guard(d->lock);
        d->callback = callback;
        d->user = user;
    }
}

// The player calls back with the lock held, so once this returns no callback is running and none
// will follow until another is set. For the same reason the callback itself must not call this or
// the setter. The player goes on, silently.
ZEN_STUB_EXPORT void rtmidi_in_cancel_callback(RtMidiInPtr device) {
    if (StubMidiDevice* d = DeviceOf(device)) {
        std::lock_guard<std::mutex> guard(d->lock);
        d->callback = nullptr;
    }
}

ZEN_STUB_EXPORT void rtmidi_in_ignore_types(RtMidiInPtr, bool sysex, bool time, bool sense) {
    zenstub::Log("rtmidi_in_ignore_types(%d,%d,%d)", int(sysex), int(time), int(sense));
}

ZEN_STUB_EXPORT int rtmidi_out_send_message(RtMidiOutPtr device, const unsigned char* message, int length) {
    if (!DeviceOf(device) || !message || length <= 0) return -1;
    std::string bytes;
    // Room for a space, two digits and the terminator.
    char hex[4];
    for (int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", message[i]);
        bytes += hex;
    }
    zenstub::Log("rtmidi_out_send_message(%s)", bytes.c_str());
    return 0;
}
