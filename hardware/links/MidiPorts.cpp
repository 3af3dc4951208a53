/*
 * Translates between circuit pins and short MIDI messages packed into 32 bits. A send port checks
 * its pins each step and sends when its trigger value changes or its clock falls. A receive port
 * filters a message as it arrives on the input's thread and queues it; the simulation step later
 * takes one at a time, puts it on the pins and pulses the strobe. The two threads meet in the
 * locked queue_, its counter arrived_ and the wanted filter values. Pins are addressed by fixed
 * position with the clock or strobe last, so building, sending, filtering and receiving must agree
 * on their order.
 */
#include "hardware/links/MidiPorts.h"

#include <cmath>

#include "hardware/links/MidiAdministrator.h"
#include "platform/Rounding.h"

namespace {

// Rounded half to even into 0..top; NaN and negative values give 0.
int ClampMidiValue(Extended x, int top) {
    // NaN fails every comparison and would reach the integer conversion, so it is caught first.
    if (std::isnan(x) || x <= 0.0L) return 0;
    // Tested before the conversion, so that a huge or infinite value does not overflow the int.
    // With top 127, 126.5 rounds to the even 126, while 127.5 is cut to 127.
    if (x >= Extended(top)) return top;
    return int(RoundHalfEven(x));
}

struct MidiPinText {
    const char* description;
    const char* id;
};

constexpr MidiPinText kChannelPin = {"Channel", "CHN"};
constexpr MidiPinText kClockPin = {"Clock", "|CLK"};

// The port names of the system messages by type, sending and receiving.
QString OthersPortName(int type, bool sending) {
    const char* what = "";
    switch (type) {
        case 2: what = "Song Position"; break;
        case 3: what = "Song Select"; break;
        case 6: what = "Tune Request"; break;
        case 8: what = "Timing Clock"; break;
        case 10: what = "Start"; break;
        case 11: what = "Continue"; break;
        case 12: what = "Stop"; break;
        case 14: what = "Active Sensing"; break;
        case 15: what = "System Reset"; break;
        default: what = "System"; break;
    }
    return (sending ? QStringLiteral("Send ") : QStringLiteral("Receive ")) + QString::fromLatin1(what);
}

QString MidiPortName(MidiKind kind, int type, bool sending) {
    const QString verb = sending ? QStringLiteral("Send ") : QStringLiteral("Receive ");
    switch (kind) {
        case MidiKind::Note: return verb + QStringLiteral("Note ON/OFF");
        case MidiKind::PolyAftertouch: return verb + QStringLiteral("Poly Aftertouch");
        case MidiKind::ControlChange: return verb + QStringLiteral("Control Change");
        case MidiKind::ProgramChange: return verb + QStringLiteral("Program Change");
        case MidiKind::ChannelAftertouch: return verb + QStringLiteral("Channel Aftertouch");
        case MidiKind::Pitchwheel: return verb + QStringLiteral("Pitchwheel");
        case MidiKind::Others: return OthersPortName(type, sending);
    }
    return {};
}

void AddMidiPin(TIOPort& port, MidiPinText text, Extended maximum) {
    port.addPin(QString::fromLatin1(text.description), QString::fromLatin1(text.id), 0.0L, maximum, false);
}

// The data pins between the channel and the clock, send and receive alike; the two differ
// only in the poly aftertouch text and the song position text, and receive pins carry 0..127
// where send pins carry 14 bits.
void AddMidiDataPins(TIOPort& port, MidiKind kind, int type, bool sending) {
    const Extended wide = sending ? 16383.0L : 127.0L;
    // The order fixes the pin positions used elsewhere. A note port has ON/OFF 0, channel 1, note
    // 2, velocity 3; the other channel messages start with the channel at 0 and their data at 1.
    switch (kind) {
        case MidiKind::Note:
            AddMidiPin(port, kChannelPin, 15.0L);
            AddMidiPin(port, {"Note", "NOTE"}, 127.0L);
            AddMidiPin(port, {"Velocity", "VEL"}, 127.0L);
            break;
        case MidiKind::PolyAftertouch:
            AddMidiPin(port, kChannelPin, 15.0L);
            AddMidiPin(port, {"Note", "NOTE"}, 127.0L);
            AddMidiPin(port, {sending ? "Polyphonic Aftertouch" : "PolyAftertouch", "PAT"}, 127.0L);
            break;
        case MidiKind::ControlChange:
            AddMidiPin(port, kChannelPin, 15.0L);
            AddMidiPin(port, {"Control", "CTL"}, 127.0L);
            AddMidiPin(port, {"Value", "VAL"}, 127.0L);
            break;
        case MidiKind::ProgramChange:
            AddMidiPin(port, kChannelPin, 15.0L);
            AddMidiPin(port, {"Program", "PRG"}, 127.0L);
            break;
        case MidiKind::ChannelAftertouch:
            AddMidiPin(port, kChannelPin, 15.0L);
            AddMidiPin(port, {"Channel Aftertouch", "CAT"}, 127.0L);
            break;
        case MidiKind::Pitchwheel:
            AddMidiPin(port, kChannelPin, 15.0L);
            AddMidiPin(port, {"Pitchwheel", "PTCH"}, wide);
            break;
        case MidiKind::Others: {
            // The system messages' pins carry no range of their own.
            const Extended range = sending ? 16383.0L : 0.0L;
            if (type == 2) AddMidiPin(port, {sending ? "Position" : "Song Position", "POS"}, range);
            if (type == 3) AddMidiPin(port, {"Song", "SONG"}, sending ? 127.0L : 0.0L);
            break;
        }
    }
}

// Name and pins of a port: the on/off pin of the note ports, the data pins, the clock (strobe
// of a receive port) last; send ports' pins are component inputs, receive ports' outputs.
void BuildMidiPortPins(TIOPort& port, MidiKind kind, int type, bool sending, Extended clockRange) {
    // setType builds the pins again on a port that already has some, so the old ones go first.
    port.clearPins();
    port.name = MidiPortName(kind, type, sending);
    if (kind == MidiKind::Note) AddMidiPin(port, {"ON/OFF", "ON"}, 5.0L);
    AddMidiDataPins(port, kind, type, sending);
    // Has to stay the last pin: MachEsJetzt finds the clock or strobe through pins.back().
    AddMidiPin(port, kClockPin, clockRange);
    port.setInputFlag(!sending);
}

// For channel messages the low four bits are left 0 for the channel, so control change on channel
// 5 is 0xB5. For system messages they are the type itself: type 8 gives 0xF8.
uint8_t StatusOfKind(MidiKind kind, int type) {
    switch (kind) {
        case MidiKind::Note: return 0x90;
        case MidiKind::PolyAftertouch: return 0xA0;
        case MidiKind::ControlChange: return 0xB0;
        case MidiKind::ProgramChange: return 0xC0;
        case MidiKind::ChannelAftertouch: return 0xD0;
        case MidiKind::Pitchwheel: return 0xE0;
        case MidiKind::Others: return uint8_t(0xF0 + (type & 0x0F));
    }
    return 0;
}

}  // namespace

uint8_t clampMidi4(Extended x) {
    return uint8_t(ClampMidiValue(x, 15));
}

uint8_t clampMidi7(Extended x) {
    return uint8_t(ClampMidiValue(x, 127));
}

// Splits the value into two data bytes of seven bits, the low one in bits 0 to 7 and the high one
// from bit 8. 1000 is 7 * 128 + 104 and gives 0x0768. Different values give different results, so
// the pitchwheel can compare them to detect a change.
uint16_t midi14Bits(Extended x) {
    const int v = ClampMidiValue(x, 16383);
    return uint16_t((v & 0x7F) | ((v >> 7) << 8));
}

// The status goes into the lowest byte, the data bytes above it: 0x90, 60 and 100 give 0x643C90.
// accepts and handleMessage take messages apart in the same layout.
uint32_t packShortMessage(uint32_t status, uint32_t data1, uint32_t data2) {
    return (status & 0xFFu) | (data1 & 0xFFu) << 8 | (data2 & 0xFFu) << 16;
}

// ---------------------------------------------------------------- TMidiPort

TMidiPort::TMidiPort() {
    name = QStringLiteral("MIDI");
}

void TMidiPort::receiveMessage(uint32_t) {}
void TMidiPort::handleMessage() {}

void TMidiPort::setChannelFilter(bool on) {
    channelFilter_ = on;
}

void TMidiPort::setNumberFilter(bool on) {
    numberFilter_ = on;
}

// taken_ is read without the lock, so this belongs on the simulation's side; arrived_ stands in
// for the size of queue_, which the input's thread may be changing.
size_t TMidiPort::queued() const {
    return taken_.size() + arrived_.load(std::memory_order_acquire);
}

bool TMidiPort::takeFirst(uint32_t& message) {
    // The lock is taken only when the own queue has run out and something has arrived, so most
    // calls that find messages waiting in taken_ do not touch it. Swapping only an empty taken_
    // keeps the order: if C arrives after A and B were swapped over, it waits in queue_ until both
    // are used.
    if (taken_.empty() && arrived_.load(std::memory_order_acquire) > 0) {
        std::lock_guard<std::mutex> guard(queueLock_);
        taken_.swap(queue_);
        arrived_.store(0, std::memory_order_release);
    }
    if (taken_.empty()) return false;
    message = taken_.front();
    taken_.pop_front();
    return true;
}

// Called on the input's thread through receiveMessage. The counter is set under the lock, so it
// cannot overwrite the 0 that takeFirst stores with its swap.
void TMidiPort::enqueue(uint32_t message) {
    std::lock_guard<std::mutex> guard(queueLock_);
    queue_.push_back(message);
    arrived_.store(queue_.size(), std::memory_order_release);
}

void TMidiPort::SimStart() {
    // With the clock taken as high, a clock pin that is low in the first step already counts as a
    // falling edge and asks for a message.
    lastClock_ = true;
    strobeCountdown_ = 0;
    {
        // The lock is needed because the input's thread may already be adding messages; those that
        // arrived before this point are dropped.
        std::lock_guard<std::mutex> guard(queueLock_);
        queue_.clear();
        arrived_.store(0, std::memory_order_release);
    }
    taken_.clear();
    TIOPort::SimStart();
}

void TMidiPort::MachEsJetzt() {
    // A request lasts for one step; a send port must use it right after this method returns.
    sendRequest_ = false;
    if (pins.empty()) return;
    TPin& last = *pins.back();
    // Direction 1 is an input pin, which makes this a send port's clock; otherwise the last pin is
    // a strobe the port drives itself.
    if (last.direction == 1) {
        // The clock of a send port: a falling edge asks for a message. It counts as high
        // before the first step.
        const bool level = isPinHigh(last);
        if (level != lastClock_) {
            lastClock_ = level;
            if (!level) sendRequest_ = true;
        }
        return;
    }
    // The strobe of a receive port: low in the step that applies a message and the five after,
    // then high for six steps before the next message may come.
    if (isPinHigh(last)) {
        if (strobeCountdown_ > 0) {
            --strobeCountdown_;
        } else if (queued() > 0) {
            // The data pins are set before the strobe falls, so a circuit that reacts to the edge
            // finds the new values. With the message applied in step 0, the strobe is low through
            // step 5, rises in step 6 and lets the next message in at step 12.
            handleMessage();
            last.setPinLogic(false);
            strobeCountdown_ = 5;
        }
    } else if (strobeCountdown_ > 0) {
        --strobeCountdown_;
    } else {
        last.setPinLogic(true);
        // Five more steps after this one make six high steps. A strobe that is low at the start
        // passes through here before the first message.
        strobeCountdown_ = 5;
    }
}

// ---------------------------------------------------------------- send ports

TMidiSendPort::TMidiSendPort(MidiKind kind, int type) : kind_(kind), type_(uint8_t(type)) {
    buildPins();
}

void TMidiSendPort::buildPins() {
    // The clock input carries a range on the note port only.
    BuildMidiPortPins(*this, kind_, type_, true, kind_ == MidiKind::Note ? 5.0L : 0.0L);
}

// Types 2 and 3 have a data pin before the clock, the other system types the clock alone, so a new
// type needs new pins; pointers to the old ones end here.
void TMidiSendOthersPort::setType(int type) {
    type_ = uint8_t(type);
    buildPins();
}

void TMidiSendPort::send(uint32_t message) const {
    SendMidiShortMessage(outputHandle, message);
}

void TMidiSendPort::MachEsJetzt() {
    // Comes first because it finds the clock edge and sets sendRequest_ for the tests below.
    TMidiPort::MachEsJetzt();
    const auto value = [this](size_t i) { return pins[i]->value; };
    const uint32_t status = StatusOfKind(kind_, type_);
    if (kind_ == MidiKind::Note) {
        const uint16_t on = isPinHigh(*pins[0]) ? 1 : 0;
        // The on/off level is the trigger here; a new note or velocity alone sends nothing until
        // the level changes or the clock falls.
        if (on == lastSent_ && !sendRequest_) return;
        lastSent_ = on;
        const uint32_t channel = clampMidi4(value(1));
        // Off is sent as status 0x80, on as 0x90. On with channel 2, note 60 and velocity 100
        // gives 0x643C92.
        send(packShortMessage((on ? 0x90 : 0x80) + channel, clampMidi7(value(2)), clampMidi7(value(3))));
        return;
    }
    if (kind_ == MidiKind::Others) {
        // System messages have no trigger value, so they go out on the clock edge alone.
        if (!sendRequest_) return;
        if (type_ == 2) {
            const uint16_t position = midi14Bits(value(0));
            send(packShortMessage(status, position & 0xFF, position >> 8));
        } else if (type_ == 3) {
            send(packShortMessage(status, clampMidi7(value(0)), 0));
        } else {
            send(packShortMessage(status, 0, 0));
        }
        return;
    }
    const uint32_t channel = clampMidi4(value(0));
    uint32_t data1 = 0, data2 = 0;
    // The value whose change sends the message. A changed channel, note or control number waits
    // for the next change of this value or a falling clock.
    uint16_t trigger = 0;
    switch (kind_) {
        case MidiKind::PolyAftertouch:
        case MidiKind::ControlChange:
            data1 = clampMidi7(value(1));
            data2 = trigger = clampMidi7(value(2));
            break;
        case MidiKind::ProgramChange:
        case MidiKind::ChannelAftertouch:
            data1 = trigger = clampMidi7(value(1));
            break;
        case MidiKind::Pitchwheel:
            trigger = midi14Bits(value(1));
            data1 = trigger & 0xFF;
            data2 = trigger >> 8;
            break;
        default:
            return;
    }
    // A clock edge repeats the message even when the value is the same as last time.
    if (trigger == lastSent_ && !sendRequest_) return;
    send(packShortMessage(status + channel, data1, data2));
    lastSent_ = trigger;
}

// ---------------------------------------------------------------- receive ports

TMidiReceivePort::TMidiReceivePort(MidiKind kind, int type) : kind_(kind), type_(uint8_t(type)) {
    buildPins();
}

void TMidiReceivePort::buildPins() {
    // The strobe of a system message carries no range.
    BuildMidiPortPins(*this, kind_, type_, false, kind_ == MidiKind::Others ? 0.0L : 5.0L);
    // A new port has its filter pins on the input side; configuring it or reading its record
    // sets the sides from the filters.
    if (kind_ != MidiKind::Others) {
        pins[kind_ == MidiKind::Note ? 1 : 0]->direction = 1;
        if (kind_ == MidiKind::Note || kind_ == MidiKind::PolyAftertouch || kind_ == MidiKind::ControlChange)
            pins[size_t(numberPin())]->direction = 1;
    }
}

void TMidiReceiveOthersPort::setType(int type) {
    type_ = uint8_t(type);
    buildPins();
}

// Position of the pin that carries the number to filter by, the message's first data byte. It is 2
// on a note port, where ON/OFF comes first, and -1 for kinds without such a number.
int TMidiReceivePort::numberPin() const {
    switch (kind_) {
        case MidiKind::Note: return 2;
        case MidiKind::PolyAftertouch:
        case MidiKind::ControlChange:
        case MidiKind::ProgramChange: return 1;
        default: return -1;
    }
}

void TMidiReceivePort::setChannelFilter(bool on) {
    TMidiPort::setChannelFilter(on);
    if (kind_ == MidiKind::Others) return;
    const size_t pin = kind_ == MidiKind::Note ? 1 : 0;
    // With the filter on, the pin is an input that gives the wanted channel; with it off, it is an
    // output that shows the channel received.
    pins[pin]->direction = on ? 1 : 0;
    // Taken from the pin at once, because setValue updates the wanted channel only when a new
    // value comes in.
    channelWanted_ = clampMidi4(pins[pin]->value);
    channelFiltered_ = on;
}

void TMidiReceivePort::setNumberFilter(bool on) {
    TMidiPort::setNumberFilter(on);
    const int pin = numberPin();
    // Kinds without a number keep the flag but have no pin to turn round.
    if (pin < 0) return;
    pins[size_t(pin)]->direction = on ? 1 : 0;
    numberWanted_ = clampMidi7(pins[size_t(pin)]->value);
    numberFiltered_ = on;
}

// Keeps rounded copies of the filter pins' values, so that accepts, on the input's thread, does
// not have to read the pins.
void TMidiReceivePort::setValue(int n, Extended x) {
    TIOPort::setValue(n, x);
    if (kind_ == MidiKind::Others) return;
    if (n == (kind_ == MidiKind::Note ? 1 : 0)) channelWanted_ = clampMidi4(x);
    if (n == numberPin()) numberWanted_ = clampMidi7(x);
}

bool TMidiReceivePort::accepts(uint32_t message) const {
    const uint32_t status = message & 0xFF;
    const uint32_t high = status & 0xF0;
    switch (kind_) {
        case MidiKind::Note:
            // Note off and note on are two statuses but drive the same port.
            if (high != 0x80 && high != 0x90) return false;
            break;
        case MidiKind::Others:
            // The whole byte is compared, since the low four bits of a system message are its type
            // and not a channel.
            return status == StatusOfKind(kind_, type_);
        default:
            if (high != StatusOfKind(kind_, type_)) return false;
    }
    if (channelFiltered_ && int(status & 0x0F) != channelWanted_) return false;
    // With channel 3 and number 60 wanted, 0x643C93 passes, while 0x643C92 fails on the channel
    // and 0x643D93 on the number.
    if (numberFiltered_ && numberPin() >= 0 && int((message >> 8) & 0xFF) != numberWanted_) return false;
    return true;
}

void TMidiReceivePort::receiveMessage(uint32_t message) {
    // Filtering happens on arrival, so a filter changed later does not affect messages already
    // queued.
    if (accepts(message)) enqueue(message);
}

void TMidiReceivePort::handleMessage() {
    uint32_t message = 0;
    if (!takeFirst(message)) return;
    const uint32_t status = message & 0xFF;
    const Extended data1 = Extended((message >> 8) & 0xFF);
    const Extended data2 = Extended((message >> 16) & 0xFF);
    const Extended channel = Extended(status & 0x0F);
    const auto set = [this](int pin, Extended x) { pins[size_t(pin)]->setPinValue(x); };
    const int number = numberPin();
    switch (kind_) {
        case MidiKind::Note:
            set(3, data2);
            // A note on with velocity 0 counts as note off, as MIDI allows: 0x90, 60, 0 sets
            // ON/OFF low.
            pins[0]->setPinLogic((status & 0xF0) == 0x90 && data2 > 0.0L);
            // A filter pin is an input while its filter is on, so the received channel or note is
            // not written over the wanted one.
            if (!channelFilter_) set(1, channel);
            if (!numberFilter_) set(2, data1);
            break;
        case MidiKind::PolyAftertouch:
        case MidiKind::ControlChange:
            if (!channelFilter_) set(0, channel);
            if (!numberFilter_) set(number, data1);
            set(2, data2);
            break;
        case MidiKind::ProgramChange:
            if (!channelFilter_) set(0, channel);
            if (!numberFilter_) set(number, data1);
            break;
        case MidiKind::ChannelAftertouch:
            if (!channelFilter_) set(0, channel);
            set(1, data1);
            break;
        // Joins the two seven-bit data bytes again, the reverse of midi14Bits: 0 and 64 give 0 +
        // 128 * 64 = 8192.
        case MidiKind::Pitchwheel:
            if (!channelFilter_) set(0, channel);
            set(1, data1 + 128.0L * data2);
            break;
        case MidiKind::Others:
            // The other system types have no data pins; their arrival shows in the strobe alone.
            if (type_ == 2) set(0, data1 + 128.0L * data2);
            if (type_ == 3) set(0, data1);
            break;
    }
}
