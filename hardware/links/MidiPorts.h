#pragma once
// The ports that turn pin values into MIDI short messages and back. A MIDI send or receive
// interface holds one of them, chosen by its message type. Send ports send when their trigger
// value changes or their clock input falls; receive ports keep the messages of their kind (and
// filters) in a queue and apply one at a time to their pins, each announced by a strobe pulse.
// Short messages are 32-bit values: status in bits 0..7, data 1 in bits 8..15, data 2 in 16..23.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "hardware/framework/IoPorts.h"
#include "hardware/links/MidiBackend.h"

// Each rounds half to even; a negative or undefined value gives 0.
uint8_t clampMidi4(Extended x);   // 0..15 (channels)
uint8_t clampMidi7(Extended x);   // 0..127 (data bytes)
// 0..16383 as two data bytes: the low 7 bits in the low byte, the high 7 bits in the high byte.
uint16_t midi14Bits(Extended x);
uint32_t packShortMessage(uint32_t status, uint32_t data1, uint32_t data2);

// The message kinds of the ports; system messages carry their type (status F0h + type).
enum class MidiKind : uint8_t { Note, PolyAftertouch, ControlChange, ProgramChange, ChannelAftertouch, Pitchwheel, Others };

class TMidiPort : public TIOPort {
public:
    TMidiPort();
    const char* ClassName() const override { return "TMidiPort"; }

    // A message from the input thread. Receive ports keep those of their kind and filters.
    virtual void receiveMessage(uint32_t message);
    // Applies the first queued message to the pins (receive ports).
    virtual void handleMessage();
    virtual void setChannelFilter(bool on);
    virtual void setNumberFilter(bool on);

    void SimStart() override;
    void MachEsJetzt() override;

    bool channelFilter() const { return channelFilter_; }
    bool numberFilter() const { return numberFilter_; }
    // The messages waiting to be applied.
    size_t queued() const;

    // The interface's output device, set at each start; send ports send on it.
    MidiHandle outputHandle = kNoMidiHandle;

protected:
    // The first queued message, taken out of the queue; false when there is none.
    bool takeFirst(uint32_t& message);
    void enqueue(uint32_t message);

    bool channelFilter_ = false;
    bool numberFilter_ = false;
    // Set in a step in which the clock input fell.
    bool sendRequest_ = false;
    bool lastClock_ = true;
    uint8_t strobeCountdown_ = 0;

private:
    // Filled by the input thread message by message; the step takes all that came at once into
    // its own queue, so that a flood of messages costs it one lock per batch, and a step with
    // nothing waiting none.
    mutable std::mutex queueLock_;
    std::deque<uint32_t> queue_;
    std::atomic<size_t> arrived_{0};
    std::deque<uint32_t> taken_;
};

// ---------------------------------------------------------------- send ports

class TMidiSendPort : public TMidiPort {
public:
    void MachEsJetzt() override;
    MidiKind kind() const { return kind_; }

protected:
    TMidiSendPort(MidiKind kind, int type);
    // The pins of the kind (and type), the clock last.
    void buildPins();
    void send(uint32_t message) const;

    MidiKind kind_;
    uint8_t type_;
    // The trigger value sent last (the on/off state on the note port); kept from run to run.
    uint16_t lastSent_ = 0;
};

class TMidiSendNotePort final : public TMidiSendPort {
public:
    TMidiSendNotePort() : TMidiSendPort(MidiKind::Note, 0) {}
    const char* ClassName() const override { return "TMidiSendNotePort"; }
};
class TMidiSendPolyAftertouchPort final : public TMidiSendPort {
public:
    TMidiSendPolyAftertouchPort() : TMidiSendPort(MidiKind::PolyAftertouch, 0) {}
    const char* ClassName() const override { return "TMidiSendPolyAftertouchPort"; }
};
class TMidiSendControlChangePort final : public TMidiSendPort {
public:
    TMidiSendControlChangePort() : TMidiSendPort(MidiKind::ControlChange, 0) {}
    const char* ClassName() const override { return "TMidiSendControlChangePort"; }
};
class TMidiSendPrgChangePort final : public TMidiSendPort {
public:
    TMidiSendPrgChangePort() : TMidiSendPort(MidiKind::ProgramChange, 0) {}
    const char* ClassName() const override { return "TMidiSendPrgChangePort"; }
};
class TMidiSendChannelAftertouchPort final : public TMidiSendPort {
public:
    TMidiSendChannelAftertouchPort() : TMidiSendPort(MidiKind::ChannelAftertouch, 0) {}
    const char* ClassName() const override { return "TMidiSendChannelAftertouchPort"; }
};
class TMidiSendPitchwheelPort final : public TMidiSendPort {
public:
    TMidiSendPitchwheelPort() : TMidiSendPort(MidiKind::Pitchwheel, 0) {}
    const char* ClassName() const override { return "TMidiSendPitchwheelPort"; }
};
// System messages, status F0h + type; made with type 10 ("Start").
class TMidiSendOthersPort final : public TMidiSendPort {
public:
    TMidiSendOthersPort() : TMidiSendPort(MidiKind::Others, 10) {}
    const char* ClassName() const override { return "TMidiSendOthersPort"; }
    // New name and pins for the type: a data pin for song position (2) and song select (3).
    void setType(int type);
    int type() const { return type_; }
};

// ---------------------------------------------------------------- receive ports

class TMidiReceivePort : public TMidiPort {
public:
    void receiveMessage(uint32_t message) override;
    void handleMessage() override;
    // A filter that is on makes its pin a component input.
    void setChannelFilter(bool on) override;
    void setNumberFilter(bool on) override;
    // The filter pins' values are read by the input thread as well.
    void setValue(int n, Extended x) override;
    MidiKind kind() const { return kind_; }

protected:
    TMidiReceivePort(MidiKind kind, int type);
    void buildPins();
    // The index of the pin the number filter compares with; -1 when the kind has none.
    int numberPin() const;
    bool accepts(uint32_t message) const;

    MidiKind kind_;
    uint8_t type_;
    std::atomic<int> channelWanted_{0};
    std::atomic<int> numberWanted_{0};
    std::atomic<bool> channelFiltered_{false};
    std::atomic<bool> numberFiltered_{false};
};

class TMidiReceiveNotePort final : public TMidiReceivePort {
public:
    TMidiReceiveNotePort() : TMidiReceivePort(MidiKind::Note, 0) {}
    const char* ClassName() const override { return "TMidiReceiveNotePort"; }
};
class TMidiReceivePolyAftertouchPort final : public TMidiReceivePort {
public:
    TMidiReceivePolyAftertouchPort() : TMidiReceivePort(MidiKind::PolyAftertouch, 0) {}
    const char* ClassName() const override { return "TMidiReceivePolyAftertouchPort"; }
};
class TMidiReceiveControlChangePort final : public TMidiReceivePort {
public:
    TMidiReceiveControlChangePort() : TMidiReceivePort(MidiKind::ControlChange, 0) {}
    const char* ClassName() const override { return "TMidiReceiveControlChangePort"; }
};
class TMidiReceivePrgChangePort final : public TMidiReceivePort {
public:
    TMidiReceivePrgChangePort() : TMidiReceivePort(MidiKind::ProgramChange, 0) {}
    const char* ClassName() const override { return "TMidiReceivePrgChangePort"; }
};
class TMidiReceiveChannelAftertouchPort final : public TMidiReceivePort {
public:
    TMidiReceiveChannelAftertouchPort() : TMidiReceivePort(MidiKind::ChannelAftertouch, 0) {}
    const char* ClassName() const override { return "TMidiReceiveChannelAftertouchPort"; }
};
class TMidiReceivePitchwheelPort final : public TMidiReceivePort {
public:
    TMidiReceivePitchwheelPort() : TMidiReceivePort(MidiKind::Pitchwheel, 0) {}
    const char* ClassName() const override { return "TMidiReceivePitchwheelPort"; }
};
class TMidiReceiveOthersPort final : public TMidiReceivePort {
public:
    TMidiReceiveOthersPort() : TMidiReceivePort(MidiKind::Others, 10) {}
    const char* ClassName() const override { return "TMidiReceiveOthersPort"; }
    void setType(int type);
    int type() const { return type_; }
};
