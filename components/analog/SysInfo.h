#pragma once
// What the computer and its settings say about themselves, as the system-information component
// shows it: 67 named properties, each read anew on every call and turned into text by its type
// (strings as they are, integers in decimal, Booleans "True"/"False"). Properties without a
// meaning on this system give fixed texts ("", "0" or "False").
#include <QString>
#include <QStringList>

namespace sysitems {

// The number of system items; they come first in the component's item list.
constexpr int kSystemItems = 67;

// "SYS - BuildNumber" … "SYS - WinSysPath", in index order.
const QStringList& SystemItemNames();

// The text of system item `index` (0..66); empty for any other index.
QString SystemItemText(int index);

// The keyboard's lock lamps, read from the X server's keyboard indicators; off without one.
enum class KeyLock { Caps, Num, Scroll };
using LockReader = bool (*)(KeyLock lock);
// Replaces the reader (null restores the X server's); for tests.
void SetLockReader(LockReader reader);

}  // namespace sysitems
