/*
 * Shares MIDI devices among several interfaces: Open lists one client entry per user and opens the
 * device through the backend for the first one, and Close gives it back when the last entry goes.
 * Bytes from an input reach Dispatch, which hands short messages to the ports of the device's
 * clients and sends the raw bytes along the thru connections. lock_ guards the client lists and
 * the connections, because Dispatch may run on an input's thread; devices are opened and closed
 * outside it.
 */
#include "hardware/links/MidiAdministrator.h"

#include "core/services/Language.h"
#include "hardware/links/MidiInterfaces.h"
#include "hardware/links/MidiPorts.h"

namespace {

std::unique_ptr<TMidiAdministrator>& TheMidiAdministrator() {
    static std::unique_ptr<TMidiAdministrator> administrator;
    return administrator;
}

QStringList& MidiInList() {
    static QStringList list;
    return list;
}

QStringList& MidiOutList() {
    static QStringList list;
    return list;
}

// Without a MIDI system the "none" entry says why the list is empty.
QStringList WithNone(const QStringList& names, bool systemPresent = true) {
    QStringList list{systemPresent ? Translate(QStringLiteral("Kein"))
                                   : tr3("Kein (kein MIDI-System)", "None (no MIDI system)",
                                         "Aucun (pas de système MIDI)")};
    // "None" takes index 0, so the first device name stands at index 1; names are cut to 32
    // characters.
    for (const QString& n : names) list << n.left(32);
    return list;
}

}  // namespace

TMidiAdministrator::~TMidiAdministrator() {
    // Emptied under the lock but closed after it: a Dispatch already under way can finish, and a
    // later one finds no client.
    std::vector<TMidiClient> inputs, outputs;
    {
        std::lock_guard<std::mutex> guard(lock_);
        inputs.swap(inputs_);
        outputs.swap(outputs_);
        thru_.clear();
    }
    // Each device once, inputs first: nothing is sent on an output that is gone.
    auto closeAll = [](std::vector<TMidiClient>& list, auto close) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].handle == kNoMidiHandle) continue;
            bool seen = false;
            // Clients of one device hold the same handle: for handles A, A, B the second A is
            // skipped and two closes are made.
            for (size_t j = 0; j < i; ++j) seen = seen || list[j].handle == list[i].handle;
            if (!seen) close(list[i].handle);
        }
    };
    closeAll(inputs, [](MidiHandle h) { MidiBackend().CloseInput(h); });
    closeAll(outputs, [](MidiHandle h) { MidiBackend().CloseOutput(h); });
}

MidiHandle TMidiAdministrator::HandleOfDevice(const std::vector<TMidiClient>& list, int32_t device) {
    for (const TMidiClient& c : list)
        if (c.device == device) return c.handle;
    return kNoMidiHandle;
}

int TMidiAdministrator::ClientIndex(const std::vector<TMidiClient>& list, const TMIDIInterface& in) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].interface == &in) return int(i);
    return -1;
}

MidiHandle TMidiAdministrator::Open(std::vector<TMidiClient>& list, TMIDIInterface& in, int32_t device,
                                    const std::function<MidiHandle()>& open) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const TMidiClient& c : list) {
            if (c.device != device) continue;
            // Taken before the list grows: growing it may move the client read here.
            const MidiHandle shared = c.handle;
            list.push_back({&in, device, shared});
            return shared;
        }
    }
    // The first user opens the device; an input's thread may call Dispatch at once, which finds
    // the user once it is listed.
    const MidiHandle handle = open();
    std::lock_guard<std::mutex> guard(lock_);
    // A kNoMidiHandle from open is listed too; while that entry stays, further users of the device
    // get it without another attempt.
    list.push_back({&in, device, handle});
    return handle;
}

void TMidiAdministrator::Close(std::vector<TMidiClient>& list, TMIDIInterface& in,
                               const std::function<void(MidiHandle)>& close) {
    MidiHandle closing = kNoMidiHandle;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const int i = ClientIndex(list, in);
        // An interface that is not listed closes nothing, so a second Close is harmless.
        if (i < 0) return;
        const TMidiClient client = list[size_t(i)];
        list.erase(list.begin() + i);
        bool used = false;
        // With two entries for device 2, the first Close ends here and the second goes on to close
        // the handle.
        for (const TMidiClient& c : list) used = used || c.device == client.device;
        if (used) return;
        closing = client.handle;
        // No thru connection is left with a device that goes.
        std::erase_if(thru_, [&](const Thru& t) { return t.in == closing || t.out == closing; });
    }
    // Outside the lock: closing an input waits for its thread, which may be waiting for it.
    if (closing != kNoMidiHandle) close(closing);
}

MidiHandle TMidiAdministrator::OpenIn(TMIDIInterface& in, int32_t device) {
    return Open(inputs_, in, device, [this, device] {
        // The callback carries the device number because the handle is not known until OpenInput
        // returns. It also holds this, so inputs have to be closed before the administrator goes,
        // as the destructor does.
        return MidiBackend().OpenInput(device, [this, device](const uint8_t* bytes, size_t size) {
            Dispatch(device, bytes, size);
        });
    });
}

void TMidiAdministrator::CloseIn(TMIDIInterface& in) {
    Close(inputs_, in, [](MidiHandle h) { MidiBackend().CloseInput(h); });
}

MidiHandle TMidiAdministrator::OpenOut(TMIDIInterface& in, int32_t device) {
    if (device < 0) return kNoMidiHandle;
    return Open(outputs_, in, device, [device] { return MidiBackend().OpenOutput(device); });
}

void TMidiAdministrator::CloseOut(TMIDIInterface& in) {
    Close(outputs_, in, [](MidiHandle h) { MidiBackend().CloseOutput(h); });
}

void TMidiAdministrator::Connect(MidiHandle in, MidiHandle out) {
    if (in == kNoMidiHandle || out == kNoMidiHandle) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Equal pairs are not merged: connecting twice sends the bytes twice, and each Disconnect
    // takes one pair away.
    thru_.push_back({in, out});
}

void TMidiAdministrator::Disconnect(MidiHandle in, MidiHandle out) {
    std::lock_guard<std::mutex> guard(lock_);
    for (size_t i = 0; i < thru_.size(); ++i) {
        if (thru_[i].in == in && thru_[i].out == out) {
            thru_.erase(thru_.begin() + ptrdiff_t(i));
            return;
        }
    }
}

void TMidiAdministrator::Dispatch(int32_t device, const uint8_t* bytes, size_t size) {
    if (!bytes || size == 0) return;
    // Held through delivery, so Close cannot unlist an interface while its port is being called.
    // The lock is not recursive: receiveMessage must not come back into a method here that takes
    // it.
    std::lock_guard<std::mutex> guard(lock_);
    // Absent bytes count as 0. Longer data, such as system exclusive, skips the ports but still
    // goes along the thru connections.
    if (size <= 3) {
        const uint32_t message =
            packShortMessage(bytes[0], size > 1 ? bytes[1] : 0, size > 2 ? bytes[2] : 0);
        for (const TMidiClient& c : inputs_)
            if (c.device == device)
                if (TMidiPort* port = c.interface->port()) port->receiveMessage(message);
    }
    const MidiHandle in = HandleOfDevice(inputs_, device);
    if (in == kNoMidiHandle) return;
    for (const Thru& t : thru_)
        if (t.in == in) MidiBackend().Send(t.out, bytes, size);
}

size_t TMidiAdministrator::InputClients() const {
    std::lock_guard<std::mutex> guard(lock_);
    return inputs_.size();
}

size_t TMidiAdministrator::OutputClients() const {
    std::lock_guard<std::mutex> guard(lock_);
    return outputs_.size();
}

TMidiAdministrator& MidiAdministrator() {
    std::unique_ptr<TMidiAdministrator>& a = TheMidiAdministrator();
    if (!a) a = std::make_unique<TMidiAdministrator>();
    return *a;
}

void CreateMidiAdministrator() {
    // The new administrator is made first, then the old one is destroyed, which closes its
    // devices.
    TheMidiAdministrator() = std::make_unique<TMidiAdministrator>();
}

void FreeMidiAdministrator() {
    TheMidiAdministrator().reset();
}

// Length in bytes including the status: 0x93 gives 3, 0xC5 gives 2 through its high half 0xC0, and
// 0xF8 gives 1.
size_t MidiMessageLength(uint8_t status) {
    if (status < 0x80) return 1;
    if (status < 0xF0) {
        const uint8_t high = status & 0xF0;
        return high == 0xC0 || high == 0xD0 ? 2 : 3;
    }
    if (status == 0xF2) return 3;
    if (status == 0xF1 || status == 0xF3) return 2;
    return 1;
}

void SendMidiShortMessage(MidiHandle out, uint32_t message) {
    if (out == kNoMidiHandle) return;
    // The status is the lowest byte: 0x403C90 goes out as 90 3C 40, while 0x05C1 goes out as the
    // two bytes C1 05.
    const uint8_t bytes[3] = {uint8_t(message & 0xFF), uint8_t((message >> 8) & 0xFF),
                              uint8_t((message >> 16) & 0xFF)};
    MidiBackend().Send(out, bytes, MidiMessageLength(bytes[0]));
}

void BuildMidiDeviceLists() {
    IMidiBackend& backend = MidiBackend();
    const bool present = backend.SystemPresent();
    MidiInList() = WithNone(present ? backend.InputNames() : QStringList(), present);
    MidiOutList() = WithNone(present ? backend.OutputNames() : QStringList(), present);
}

const QStringList& MidiInDevices() {
    // A built list has at least the "none" entry, so empty means that BuildMidiDeviceLists has not
    // run yet.
    if (MidiInList().isEmpty()) MidiInList() = WithNone({});
    return MidiInList();
}

const QStringList& MidiOutDevices() {
    if (MidiOutList().isEmpty()) MidiOutList() = WithNone({});
    return MidiOutList();
}
