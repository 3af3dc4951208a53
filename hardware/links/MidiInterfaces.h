#pragma once
// The MIDI interfaces: "MIDI OUT message" sends one kind of message to an output device, "MIDI
// IN message" receives one kind from an input device, each through the one port its message
// type selects; "MIDI THRU" has no pins and, while the simulation runs, sends everything an
// input device receives on to an output device. Devices are opened through the shared
// administrator. The address holds the chosen device as its list index (0 none, k device k-1).
#include <QStringList>
#include <cstdint>

#include "hardware/framework/IoPorts.h"
#include "hardware/links/MidiBackend.h"

class TCaptionProp;
class TCheckProp;
class TComboProp;
class TMidiPort;

class TMIDIInterface : public TIOInterface {
public:
    TMIDIInterface();
    ~TMIDIInterface() override;
    const char* ClassName() const override { return "TMIDIInterface"; }
    QString Praefix() const override { return QStringLiteral("MIDI-"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("MIDI"); }
    QStringList ConnectionDevices(const QString& type) const override;

    void applyKonfig() override;
    void getKonfigData() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    void SimStart() override;
    void SimStop() override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    // A new port (and pins) for message type 0..14; nothing when the type is unchanged.
    virtual void setMessageType(int type);
    // The dialog's "MSG" row changed (receive interfaces): the port changes at once and the
    // filter rows follow.
    void messageTypeChanged();

    // The one port; null for the thru interface.
    TMidiPort* port() const;

    // The texts of the "MSG" row; the index is the message type.
    static const QStringList& MessageTypeList();

    uint8_t messageType = 0;
    // The thru interface's output device as list index (0 none).
    int32_t thruOutput = 0;

protected:
    enum class Role { Send, Receive, Thru };
    explicit TMIDIInterface(Role role);

    void openDevices();
    void closeDevices();

    Role role_;

private:
    void addThruRows(PropertyPage& page);

    MidiHandle handle_ = kNoMidiHandle;
    MidiHandle thruHandle_ = kNoMidiHandle;
    bool devicesOpen_ = false;

    // The page's copies and the rows that follow the message type.
    int deviceEdit_ = 0;
    int thruEdit_ = 0;
    // The rows' choices; the entry that names a stored device not attached now, or -1.
    QStringList deviceChoices_, thruChoices_;
    int missingDevice_ = -1;
    int missingThru_ = -1;
    int typeEdit_ = 0;
    bool channelEdit_ = false;
    bool numberEdit_ = false;
    TComboProp* typeRow_ = nullptr;
    TCaptionProp* filterCaption_ = nullptr;
    TCheckProp* channelRow_ = nullptr;
    TCheckProp* numberRow_ = nullptr;
};

class TMIDIReceiveInterface : public TMIDIInterface {
public:
    TMIDIReceiveInterface();
    const char* ClassName() const override { return "TMIDIReceiveInterface"; }
};

class TMIDIThruInterface : public TMIDIInterface {
public:
    TMIDIThruInterface();
    const char* ClassName() const override { return "TMIDIThruInterface"; }
};
