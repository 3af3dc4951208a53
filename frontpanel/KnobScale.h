#pragma once
// What the potentiometer and the slider share as elements: the action list of their hotkeys,
// the long-tick rule and the page section of their scale, and their state key "Value".
#include <QString>
#include <QStringList>

#include "core/services/Colors.h"
#include "platform/Extended.h"

class IniFile;
class PropertyPage;

// " ---", "= MIN", "= MAX", "= CTR", "= RST", "= INC", "= DEC".
QStringList RangeHotkeyActions();

// Counts the scale's ticks: `sinceMajor` is the number of ticks since the last long one (0 at
// the start) and is counted up here. Tick n (1-based) is long when the first long tick is set
// (majorStart > 0) and it is that tick, or a later one `majorInterval` ticks after the last long
// one; a long tick starts the count again.
bool NextTickIsMajor(int n, int majorStart, int majorInterval, int& sinceMajor);

// The section "Skale": colour, divisions, interval and start (1 to 100) and the scale law (none,
// linear, logarithmic up, logarithmic down).
void AddScaleRows(PropertyPage& page, TColor& colour, int& divisions, int& interval, int& start, int& law);

// The state key "Value" of section prefix + "." + element name.
void WriteValueState(IniFile& ini, const QString& section, Extended value);
// With testOnly: whether the key exists. Otherwise the stored value, `initial` when missing or
// when it is no finite number.
bool ValueStateExists(IniFile& ini, const QString& section);
Extended ReadValueState(IniFile& ini, const QString& section, Extended initial);
