#pragma once
// The system's MIDI devices as the MIDI interfaces reach them: the device names, inputs that
// hand every message they receive to a receiver on a thread of their own, and outputs. The
// program reaches the sequencer through RtMidi; tests install a fake.
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>

// An open device; kNoMidiHandle is none.
using MidiHandle = std::uintptr_t;
inline constexpr MidiHandle kNoMidiHandle = 0;

// Takes every message an input receives, on the input's own thread.
using MidiReceiver = std::function<void(const uint8_t* bytes, size_t size)>;

class IMidiBackend {
public:
    virtual ~IMidiBackend() = default;
    // Whether the system's MIDI layer (the sequencer) can be reached at all.
    virtual bool SystemPresent() = 0;
    // The device names in device order; empty when there are none (or no sequencer).
    virtual QStringList InputNames() = 0;
    virtual QStringList OutputNames() = 0;
    // kNoMidiHandle when the device cannot be opened.
    virtual MidiHandle OpenInput(int device, MidiReceiver receiver) = 0;
    // No call of the input's receiver runs any more when this returns.
    virtual void CloseInput(MidiHandle handle) = 0;
    virtual MidiHandle OpenOutput(int device) = 0;
    virtual void CloseOutput(MidiHandle handle) = 0;
    // One message; called from an input's thread (thru connections) and the user-interface
    // thread alike.
    virtual void Send(MidiHandle handle, const uint8_t* bytes, size_t size) = 0;
};

// The backend in use: the system's sequencer unless a test installed its own.
IMidiBackend& MidiBackend();
// Installs `backend` (not owned); null installs the system's again.
void SetMidiBackend(IMidiBackend* backend);
