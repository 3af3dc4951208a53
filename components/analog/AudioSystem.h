#pragma once
// The PC's sound system as the sound and audio-input components see it: sounds played
// asynchronously from files, and wave-input devices that fill the buffers queued to them one
// after the other. The program uses the desktop's audio service; tests install a fake.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "frontpanel/MediaStream.h"

// One buffer of a wave-input device: the device fills `Used` bytes from the start of the data,
// then marks the buffer done and takes it out of its queue.
struct WaveBuffer {
    static constexpr uint32_t kDone = 1, kPrepared = 2, kInQueue = 16;
    explicit WaveBuffer(size_t capacity) : Data(capacity, 0) {}
    std::vector<uint8_t> Data;
    uint32_t Used = 0;      // bytes the device fills
    uint32_t Recorded = 0;  // bytes filled so far
    uint32_t Flags = 0;
};

// The buffers queued to a device, filled in queue order from the data it delivers. Data that
// finds no buffer queued is dropped, as a device without buffers drops it.
class WaveBufferQueue {
public:
    // Marks the buffer queued and empty, behind those queued before.
    void Add(WaveBuffer& buffer);
    // Fills the queued buffers with `size` bytes; each buffer that is full is marked done and
    // leaves the queue.
    void Write(const char* data, int64_t size);
    // Every queued buffer leaves the queue, marked done.
    void GiveBackAll();
    size_t Size() const { return queue_.size(); }

private:
    std::deque<WaveBuffer*> queue_;
};

// An open wave-input device: 44100 stereo frames of two signed 16-bit samples a second, left
// first. It closes when destroyed, giving back every buffer still queued.
class WaveInputDevice {
public:
    virtual ~WaveInputDevice() = default;
    // Queues a prepared buffer: it is filled after those queued before it.
    virtual void AddBuffer(WaveBuffer& buffer) = 0;
    // Starts recording; returns the system's text when the device refuses, else empty.
    virtual QString Start() = 0;
    virtual void Stop() = 0;
    // Stops and gives back every queued buffer, marked done.
    virtual void Reset() = 0;
};

class AudioSystem {
public:
    virtual ~AudioSystem() = default;
    // The product names of the wave-input devices, in device order.
    virtual QStringList InputDeviceNames() = 0;
    // Opens device `index`; null with the system's text in `error` when it cannot be opened.
    virtual std::unique_ptr<WaveInputDevice> OpenInput(int index, QString& error) = 0;
    // Plays a sound file asynchronously, replacing a sound still playing; without a playable
    // file the desktop's beep sounds.
    virtual void PlaySound(const QString& fileName) = 0;
    // Tells the user that a device failed ("Audio Device" and the system's text).
    virtual void ShowDeviceError(const QString& text) = 0;
};

// Plays the sound file a project names as `fileName` from its first sample on a device of
// `format` (none: silently), as the sound module does: a stream of its own opens the file
// through the gate (platform/FileIO.h) and reads and decodes it beside the window
// (frontpanel/MediaStream.h). `changed` as MediaStream takes it. Sounds of one `lane` open one
// after another.
std::unique_ptr<MediumStream> StartSoundStream(const QString& fileName, const MediumAudioFormat& format,
                                               std::function<void()> changed,
                                               std::shared_ptr<MediumLane> lane = nullptr);

// The audio service in use; the desktop's unless a test installed its own.
AudioSystem& CurrentAudioSystem();
// Installs `system` (not owned) or, with nullptr, the desktop's again.
void SetAudioSystem(AudioSystem* system);
