#pragma once
// The connection keys of the hardware settings files ("Settings\HARDWARE.INI", "TEMP.INI"):
// besides "Name", every interface class writes the key (or keys) that say where its device is,
// and the hardware-connection dialog shows each key as a connection type.
#include <QString>
#include <QStringList>

struct ConnectionKey {
    const char* Key;   // as written in the file
    const char* Type;  // as the hardware-connection dialog shows it
};

// The keys in the order the dialog lists them.
inline constexpr ConnectionKey kConnectionKeys[] = {
    {"Basisadresse", "PORT"}, {"COM", "COM"},          {"LPT", "LPT"},
    {"Device", "ID"},         {"DeviceIndex", "ID"},   {"Joystick#", "JOYST"},
    {"MIDIIN", "MIDI IN"},    {"MIDIOUT", "MIDI OUT"}, {"ADDRESS", "ADDRESS"},
};

// The connection type of a key; empty for a key that is none.
QString ConnectionTypeOfKey(const QString& key);

// The keys an interface class writes besides "Name", in the order it writes them; the base
// interface's "Basisadresse" for a class the table does not name.
QStringList ConnectionKeysOfClass(const QString& className);

// The default of "ADDRESS" for the classes that write it.
QString AddressKeyDefault(const QString& className);
