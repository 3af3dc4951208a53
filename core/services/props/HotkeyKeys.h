#pragma once
// What a hotkey row edits and the key choices it offers: no key, the digits, the letters and
// the space bar. Keys are Windows virtual-key codes, as the hotkey records store them.
#include <QStringList>
#include <cstdint>

// Shift-state bits of a hotkey, the bits of the key events' shift state.
constexpr uint8_t kHotkeyShift = 1, kHotkeyAlt = 2, kHotkeyCtrl = 4;

// The fields of a hotkey that its property row reads and writes; the front panel's hotkeys
// carry them.
struct HotkeySettings {
    uint16_t KeyCode = 0;  // 0: no key assigned
    uint8_t ShiftBits = 0;
    int32_t ActionIndex = 0;  // into the owner's action names; 0: no action
};

// The 38 choices: "Kein" (translated), " < 0 >" to " < 9 >", " < A >" to " < Z >", "<SPC>".
// Built at the first call, in the language in use then, and kept until exit.
const QStringList& HotkeyKeyNames();
// 1-10 give "0"-"9", 11-36 "A"-"Z", 37 the space bar; any other index 0.
int HotkeyIndexToKey(int index);
// The inverse; any other key 0.
int HotkeyKeyToIndex(int key);
