/*
 * Ties a circuit's MIDI port to system devices in three roles, which differ in the ports they make
 * and the devices they open. setMessageType replaces the port, and the constructor, the dialog and
 * record reading go through it, so whatever belongs to a port, such as its filters, has to be set
 * afterwards. SimStart turns the stored list indices into device handles through the shared
 * administrator; SimStop or the destructor gives them back, with devicesOpen_ pairing the two.
 * getKonfigData copies the state into edit fields for the dialog, and applyKonfig takes it back
 * from them.
 */
#include "hardware/links/MidiInterfaces.h"

#include <QtGlobal>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/links/MidiAdministrator.h"
#include "hardware/links/MidiPorts.h"
#include "platform/IniFile.h"

namespace {

constexpr int kMidiHelpContext = 35991;
// Six channel message types plus the nine entries of kMidiSystemTypes; MessageTypeList needs the
// same count and order.
constexpr int kMidiMessageTypes = 15;
// The system-message type of the list entries from 6 on.
constexpr int kMidiSystemTypes[] = {6, 8, 10, 11, 12, 14, 15, 3, 2};

// Needs a type of 0 to 14, which setMessageType checks. Types from 6 on index kMidiSystemTypes:
// type 7 takes entry 1 and so becomes system type 8, Timing Clock. The default branches below
// stand for type 5, the pitchwheel.
std::unique_ptr<TMidiPort> MakeMidiPort(bool receive, int type) {
    if (type >= 6) {
        const int system = kMidiSystemTypes[type - 6];
        if (receive) {
            auto port = std::make_unique<TMidiReceiveOthersPort>();
            port->setType(system);
            return port;
        }
        auto port = std::make_unique<TMidiSendOthersPort>();
        port->setType(system);
        return port;
    }
    if (receive) {
        switch (type) {
            case 0: return std::make_unique<TMidiReceiveNotePort>();
            case 1: return std::make_unique<TMidiReceivePolyAftertouchPort>();
            case 2: return std::make_unique<TMidiReceiveControlChangePort>();
            case 3: return std::make_unique<TMidiReceivePrgChangePort>();
            case 4: return std::make_unique<TMidiReceiveChannelAftertouchPort>();
            default: return std::make_unique<TMidiReceivePitchwheelPort>();
        }
    }
    switch (type) {
        case 0: return std::make_unique<TMidiSendNotePort>();
        case 1: return std::make_unique<TMidiSendPolyAftertouchPort>();
        case 2: return std::make_unique<TMidiSendControlChangePort>();
        case 3: return std::make_unique<TMidiSendPrgChangePort>();
        case 4: return std::make_unique<TMidiSendChannelAftertouchPort>();
        default: return std::make_unique<TMidiSendPitchwheelPort>();
    }
}

// The port record read before the message type was known goes into the port the type made:
// a record of the same port holds the same number of pins.
void AdoptMidiPortRecord(ValueReader& reader, TIOPort& target, TIOPort& stored) {
    // The loop below walks both pin lists with one index, so their lengths have to agree.
    if (stored.pins.size() != target.pins.size())
        reader.Fail(QStringLiteral("the MIDI port's record holds %1 pins, its message type %2")
                        .arg(stored.pins.size())
                        .arg(target.pins.size()));
    for (size_t i = 0; i < stored.pins.size(); ++i) {
        if (!PaletteLoading) continue;
        // A library part read into the palette keeps the texts of the language in use.
        stored.pins[i]->description = target.pins[i]->description;
        stored.pins[i]->id = target.pins[i]->id;
    }
    // The stored pins replace the ones the type made, so pointers to the port's earlier pins end
    // here. The port object itself stays, and with it the class that knows the message type.
    target.pins = std::move(stored.pins);
    target.address = stored.address;
    target.isInputPort = stored.isInputPort;
    target.versionRead = stored.versionRead;
}

// A missing key gives 0, no device. The limit keeps the value within the 16 bits of the address:
// 70000 becomes 65535 instead of wrapping to 4464.
int BoundedSetting(const IniFile& ini, const QString& section, const char* key) {
    return qBound(0, ini.ReadInteger(section, QString::fromLatin1(key), 0), 65535);
}

}  // namespace

// ---------------------------------------------------------------- construction

TMIDIInterface::TMIDIInterface() : TMIDIInterface(Role::Send) {}

TMIDIReceiveInterface::TMIDIReceiveInterface() : TMIDIInterface(Role::Receive) {}

TMIDIThruInterface::TMIDIThruInterface() : TMIDIInterface(Role::Thru) {}

// setMessageType does nothing for an unchanged type, and the field starts at 0. Setting it to 1
// first makes the call with 0 build the note port; without that a new interface would have no
// port. A thru interface passes through the same steps and stays without one.
TMIDIInterface::TMIDIInterface(Role role) : role_(role) {
    name = role == Role::Send      ? QStringLiteral("MIDI OUT message")
           : role == Role::Receive ? QStringLiteral("MIDI IN message")
                                   : QStringLiteral("MIDI THRU");
    clearPorts();
    messageType = 1;
    setMessageType(0);
    address = 0;
    applyAddress();
    helpContext = kMidiHelpContext;
}

TMIDIInterface::~TMIDIInterface() {
    // An interface that goes while it runs must not stay the user of a device.
    closeDevices();
}

QString TMIDIInterface::BiboName() const {
    return role_ == Role::Send ? QStringLiteral("MIDI OUT") : role_ == Role::Receive ? QStringLiteral("MIDI IN")
                                                                                    : QStringLiteral("MIDI THRU");
}

const QStringList& TMIDIInterface::MessageTypeList() {
    // The index is the message type that records store and MakeMidiPort switches on, so reordering
    // the texts would change the meaning of saved circuits.
    static const QStringList kList = {
        "Note On/Off", "Poly Aftertouch", "Control Change", "Program Change", "Channel Aftertouch",
        "Pitchwheel",  "Tune Request",    "Timing Clock",   "Start",          "Continue",
        "Stop",        "Active Sensing",  "System Reset",   "Song Select",    "Song Position"};
    return kList;
}

// The cast relies on the port list holding nothing but what MakeMidiPort made.
TMidiPort* TMIDIInterface::port() const {
    return ports.empty() ? nullptr : static_cast<TMidiPort*>(ports.front().get());
}

// An unknown or unchanged type leaves the port and its pins alone. Otherwise the old port is
// dropped with its filters and pin values, and a pointer taken from port() before the call must be
// fetched again.
void TMIDIInterface::setMessageType(int type) {
    if (type == messageType || type < 0 || type >= kMidiMessageTypes) return;
    messageType = uint8_t(type);
    clearPorts();
    if (role_ != Role::Thru) addPort(MakeMidiPort(role_ == Role::Receive, type));
    rebuildPinList();
}

// ---------------------------------------------------------------- devices

void TMIDIInterface::openDevices() {
    TMidiAdministrator& admin = MidiAdministrator();
    // Set before the early return below, so that closeDevices runs its clean-up even when no
    // device was chosen.
    devicesOpen_ = true;
    switch (role_) {
        case Role::Thru:
            // Without an input there is nothing to pass on, so the output is not opened either.
            if (address == 0) return;
            handle_ = admin.OpenIn(*this, address - 1);
            // List index 0 becomes device -1, for which OpenOut opens nothing; Connect then has no
            // output handle and connects nothing.
            thruHandle_ = admin.OpenOut(*this, thruOutput - 1);
            admin.Connect(handle_, thruHandle_);
            return;
        case Role::Receive:
            if (address != 0) handle_ = admin.OpenIn(*this, address - 1);
            return;
        case Role::Send:
            // List index 3 opens device 2, and index 0 gives -1, none chosen.
            handle_ = admin.OpenOut(*this, int32_t(address) - 1);
            return;
    }
}

// Runs from SimStop and again from the destructor; the flag turns the second call into nothing, so
// a device is not given back twice.
void TMIDIInterface::closeDevices() {
    if (!devicesOpen_) return;
    devicesOpen_ = false;
    TMidiAdministrator& admin = MidiAdministrator();
    // The connection goes first, while both handles still stand for open devices.
    if (role_ == Role::Thru) admin.Disconnect(handle_, thruHandle_);
    if (role_ != Role::Send) admin.CloseIn(*this);
    if (role_ != Role::Receive) admin.CloseOut(*this);
    handle_ = thruHandle_ = kNoMidiHandle;
    // The port keeps its own copy of the handle, which would otherwise outlive the device.
    if (TMidiPort* p = port()) p->outputHandle = kNoMidiHandle;
}

void TMIDIInterface::SimStart() {
    applyAddress();
    openDevices();
    // The port gets its output before the base class starts, so a message sent from there on
    // already has a device.
    if (TMidiPort* p = port(); p && role_ == Role::Send) p->outputHandle = handle_;
    TIOInterface::SimStart();
}

void TMIDIInterface::SimStop() {
    // The base class stops first, while the devices are still open.
    TIOInterface::SimStop();
    closeDevices();
}

// ---------------------------------------------------------------- configuration

QStringList TMIDIInterface::ConnectionDevices(const QString& type) const {
    const bool in = type == QLatin1String("MIDI IN");
    if (!in && type != QLatin1String("MIDI OUT")) return {};
    // The lists are rebuilt on each call, so the answer follows devices plugged in or removed
    // since the last one.
    BuildMidiDeviceLists();
    return in ? MidiInDevices() : MidiOutDevices();
}

void TMIDIInterface::getKonfigData() {
    TIOInterface::getKonfigData();
    BuildMidiDeviceLists();
    // The row pointers belong to an earlier page and are cleared before anything can follow them;
    // messageTypeChanged checks typeRow_ for this reason.
    typeRow_ = nullptr;
    filterCaption_ = nullptr;
    channelRow_ = numberRow_ = nullptr;
    // A stored device that is not attached now is named, and stays chosen unless the user
    // picks another.
    const bool sendsOut = role_ == Role::Send;
    deviceChoices_ = DeviceChoices(sendsOut ? MidiOutDevices() : MidiInDevices(), address, deviceEdit_);
    // Remembers the entry that stands in for an absent device. If the address is 5 and
    // DeviceChoices sets deviceEdit_ to 3, this becomes 3, and applyKonfig keeps address 5 as long
    // as entry 3 stays chosen. It is -1 when the stored index was found as it is.
    missingDevice_ = deviceEdit_ == address ? -1 : deviceEdit_;
    thruChoices_ = DeviceChoices(MidiOutDevices(), thruOutput, thruEdit_);
    missingThru_ = thruEdit_ == thruOutput ? -1 : thruEdit_;
    typeEdit_ = messageType;
    channelEdit_ = port() && port()->channelFilter();
    numberEdit_ = port() && port()->numberFilter();
    // The edit copies above are filled even without a dialog, so applyKonfig has valid values to
    // take back.
    if (!konfigDialog) return;
    PropertyPage& page = *konfigDialog;
    if (role_ == Role::Thru) return addThruRows(page);
    const bool receive = role_ == Role::Receive;
    page.AddEdit(Translate(QStringLiteral("Name")), name, 0, 200);
    page.AddCaption(QStringLiteral("MIDI"));
    page.AddCombo(Translate(receive ? QStringLiteral("Eingang") : QStringLiteral("Ausgang")), deviceEdit_,
                  deviceChoices_, 200);
    // In runtime mode or while the simulation runs, the message type is not offered, since
    // changing it would replace the port and its pins. The device can still be chosen.
    if (runtimeModeAtConfig || runningAtConfig) return;
    typeRow_ = &page.AddCombo(QStringLiteral("MSG"), typeEdit_, MessageTypeList(), 200);
    if (!receive) return;
    filterCaption_ = &page.AddCaption(Translate(QStringLiteral("Filter")));
    channelRow_ = &page.AddCheck(QStringLiteral("Channel"), channelEdit_);
    numberRow_ = &page.AddCheck(QStringLiteral("Note"), numberEdit_);
    typeRow_->OnChange = [this](TProp&) { messageTypeChanged(); };
    // Called once by hand to give the filter rows their first labels and visibility; it uses the
    // caption and both check rows, so they must exist by now.
    messageTypeChanged();
}

void TMIDIInterface::addThruRows(PropertyPage& page) {
    page.PinButton = false;
    page.AddCaption(QStringLiteral("MIDI"));
    page.AddCombo(Translate(QStringLiteral("Eingang")), deviceEdit_, deviceChoices_, 200);
    page.AddCombo(QStringLiteral("Thru to"), thruEdit_, thruChoices_, 200);
}

void TMIDIInterface::messageTypeChanged() {
    if (!konfigDialog || !typeRow_ || role_ != Role::Receive || runtimeModeAtConfig || runningAtConfig) return;
    // The port is replaced while the dialog is still open, so the pin editor must be given the new
    // ports right after. A negative index means no entry is chosen and keeps the type.
    if (typeRow_->ItemIndex >= 0) setMessageType(typeRow_->ItemIndex);
    SetPinEditorPorts(*this);
    const int type = messageType;
    // Types 0 to 5 carry a channel; the system messages from 6 on do not, and have nothing to
    // filter.
    filterCaption_->SetVisible(type < 6);
    channelRow_->SetVisible(type < 6);
    channelRow_->NameLabel = QStringLiteral("Channel");
    // Types 0 to 3 also carry a number to filter by, and the label names it: type 2 shows Control,
    // type 3 Program.
    numberRow_->SetVisible(type < 4);
    numberRow_->NameLabel = type < 2 ? QStringLiteral("Note") : type == 2 ? QStringLiteral("Control") : QStringLiteral("Program");
    konfigDialog->FitToRows();
}

void TMIDIInterface::applyKonfig() {
    // A device the list does not hold now (not attached here) stays chosen.
    if (deviceEdit_ >= 0 && deviceEdit_ != missingDevice_) address = uint16_t(qMin(deviceEdit_, 65535));
    if (role_ == Role::Thru) {
        if (thruEdit_ >= 0 && thruEdit_ != missingThru_) thruOutput = thruEdit_;
    } else if (!runtimeModeAtConfig && !runningAtConfig) {
        // The type comes before the filters: it may make a new port, and filters set on the old
        // one would be lost with it.
        if (typeEdit_ >= 0) setMessageType(typeEdit_);
        if (TMidiPort* p = port()) {
            p->setChannelFilter(channelEdit_);
            p->setNumberFilter(numberEdit_);
        }
    }
    TIOInterface::applyKonfig();
    rebuildPinList();
}

// ---------------------------------------------------------------- record and settings

void TMIDIInterface::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    // readFromStream takes the values back in exactly this order. The two filter flags are written
    // only when there is a port, so a thru record ends after the output.
    writer.WriteInteger(messageType);
    writer.WriteInteger(thruOutput);
    if (const TMidiPort* p = port()) {
        writer.WriteBoolean(p->channelFilter());
        writer.WriteBoolean(p->numberFilter());
    }
}

void TMIDIInterface::readFromStream(ValueReader& reader) {
    // The base interface's reader is passed over because the port's record comes before the
    // message type that decides the port's class.
    TIOPort::readFromStream(reader);
    // The record holds the port of the stored type, which is known only after it.
    std::unique_ptr<TIOPort> stored;
    // The constructor gave send and receive interfaces a port and thru none, which tells here
    // whether the record holds one. A plain TIOPort takes it in for the time being.
    if (!ports.empty()) {
        stored = std::make_unique<TIOPort>();
        stored->readFromStream(reader);
    }
    setMessageType(reader.ReadCount(0, kMidiMessageTypes - 1, "MIDI message type"));
    thruOutput = reader.ReadCount(0, 65535, "MIDI thru output");
    if (TMidiPort* p = port()) {
        // The pins are adopted before the filters are set, because a receive port's filter setters
        // change pin directions and read the wanted channel and number from the pin values.
        if (stored) AdoptMidiPortRecord(reader, *p, *stored);
        const bool channel = reader.ReadBoolean();
        const bool number = reader.ReadBoolean();
        p->setChannelFilter(channel);
        p->setNumberFilter(number);
    }
    rebuildPinList();
}

void TMIDIInterface::saveSettings(IniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Name"), name);
    // MIDIIN holds the address of receive and thru interfaces. MIDIOUT holds the address of a send
    // interface but thruOutput of a thru interface, and loadSettings makes the same distinction.
    if (role_ != Role::Send) ini.WriteInteger(section, QStringLiteral("MIDIIN"), address);
    if (role_ == Role::Send) ini.WriteInteger(section, QStringLiteral("MIDIOUT"), address);
    if (role_ == Role::Thru) ini.WriteInteger(section, QStringLiteral("MIDIOUT"), thruOutput);
}

void TMIDIInterface::loadSettings(const IniFile& ini, const QString& section) {
    address = uint16_t(BoundedSetting(ini, section, role_ == Role::Send ? "MIDIOUT" : "MIDIIN"));
    if (role_ == Role::Thru) thruOutput = BoundedSetting(ini, section, "MIDIOUT");
    applyAddress();
}
