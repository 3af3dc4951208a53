#pragma once
// The one owner of the open MIDI devices: several interfaces may use one device, which is
// opened for its first user and closed with its last. Messages of an input device reach the
// ports of every interface that opened it, on the input's thread; a thru connection sends them
// on to an output device from there. The device name lists of the configuration pages.
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "hardware/links/MidiBackend.h"

class TMIDIInterface;

// One user of a device.
struct TMidiClient {
    TMIDIInterface* interface = nullptr;  // not owned
    int32_t device = 0;
    MidiHandle handle = kNoMidiHandle;
};

class TMidiAdministrator {
public:
    TMidiAdministrator() = default;
    // Closes what is still open.
    ~TMidiAdministrator();
    TMidiAdministrator(const TMidiAdministrator&) = delete;
    TMidiAdministrator& operator=(const TMidiAdministrator&) = delete;

    // A new input user of `device`; the device's handle, shared with an earlier user when
    // there is one. Failures of the system give no handle and are not reported.
    MidiHandle OpenIn(TMIDIInterface& in, int32_t device);
    // Removes the first input user of `in`; the device closes when nobody else uses it.
    void CloseIn(TMIDIInterface& in);
    // As OpenIn for outputs; a negative device (none chosen) opens nothing and registers nothing.
    MidiHandle OpenOut(TMIDIInterface& in, int32_t device);
    void CloseOut(TMIDIInterface& in);
    // Everything the input `in` receives goes on to the output `out` as well; no handle on
    // either side connects nothing.
    void Connect(MidiHandle in, MidiHandle out);
    void Disconnect(MidiHandle in, MidiHandle out);

    // A message of input device `device`, on the input's thread: a short message (one to three
    // bytes) goes to the port of every interface that opened the device; every message goes
    // through the device's thru connections.
    void Dispatch(int32_t device, const uint8_t* bytes, size_t size);

    size_t InputClients() const;
    size_t OutputClients() const;

    static MidiHandle HandleOfDevice(const std::vector<TMidiClient>& list, int32_t device);
    static int ClientIndex(const std::vector<TMidiClient>& list, const TMIDIInterface& in);

private:
    MidiHandle Open(std::vector<TMidiClient>& list, TMIDIInterface& in, int32_t device,
                    const std::function<MidiHandle()>& open);
    void Close(std::vector<TMidiClient>& list, TMIDIInterface& in, const std::function<void(MidiHandle)>& close);

    mutable std::mutex lock_;
    std::vector<TMidiClient> inputs_;
    std::vector<TMidiClient> outputs_;
    struct Thru {
        MidiHandle in, out;
    };
    std::vector<Thru> thru_;
};

// The shared administrator; made at its first use when the program has not made it yet.
TMidiAdministrator& MidiAdministrator();
// The program makes it at start-up and frees it at shut-down.
void CreateMidiAdministrator();
void FreeMidiAdministrator();

// Sends one short message on an output (nothing without a handle); its length follows from
// the status byte.
void SendMidiShortMessage(MidiHandle out, uint32_t message);
// The number of bytes a message with this status carries (1 to 3).
size_t MidiMessageLength(uint8_t status);

// Rebuilt each time a MIDI configuration opens: "Kein" in the current language, then the
// device names cut to 32 characters, so that list index k > 0 stands for device k - 1.
// Without a MIDI system the "none" entry says so.
void BuildMidiDeviceLists();
const QStringList& MidiInDevices();
const QStringList& MidiOutDevices();
