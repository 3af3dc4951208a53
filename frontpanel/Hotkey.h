#pragma once
// A keyboard shortcut: one key with an exact combination of Shift, Alt and Ctrl bound to an
// action of a front-panel element, or to a receive-hotkey component. Keys are Windows
// virtual-key codes, as the records store them; the shift byte is Shift 1, Alt 2, Ctrl 4.
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "core/services/props/HotkeyKeys.h"

class QKeyEvent;
class TFP_Element;
class ValueReader;
class ValueWriter;

class THotkey : public HotkeySettings {
public:
    THotkey();

    // Fired when the key goes down / comes up; the argument is this hotkey.
    std::function<void(THotkey&)> OnPress;
    std::function<void(THotkey&)> OnRelease;

    // The key went down and has not come up yet; key repeat does not fire again. Never stored.
    bool Pressed() const { return pressed_; }

    // Fires OnPress when a key is assigned, the hotkey is not pressed, `key` is its key and
    // `shift` equals its shift bits exactly.
    void HandleKeyDown(uint16_t key, uint8_t shift);
    // Fires OnRelease when a key is assigned, the hotkey is pressed and `key` is its key; the
    // shift state does not matter (Shift may have been let go first).
    void HandleKeyUp(uint16_t key, uint8_t shift);
    // The window lost the keyboard: its key comes up elsewhere. A pressed hotkey counts as
    // released (OnRelease fires), so that the next press acts again.
    void Release();

    // Key code, Shift, Ctrl, Alt, action index.
    void WriteToStream(ValueWriter& w) const;
    void ReadFromStream(ValueReader& r, int version);

private:
    bool pressed_ = false;
};

// The hotkeys of the live receive-hotkey components, in creation order; each component adds its
// hotkey when created and removes it when destroyed. They get every panel key after the elements.
extern std::vector<THotkey*> HotkeyReceivers;

// A key of the panel window in the form hotkeys and elements compare.
struct PanelKey {
    uint16_t Key = 0;   // virtual-key code; 0 when the key has none
    uint8_t Shift = 0;  // Shift 1, Alt 2, Ctrl 4
};

// The panel key of a Qt key event. False for events the panel must not pass on: the repeated
// press/release pairs of a held key (X11 sends both for auto-repeat; only the first press and
// the final release count).
bool PanelKeyFromEvent(const QKeyEvent& event, PanelKey& out);

// The keys of a window that are down now, as its key events tell. A held key repeats; only its
// first press counts until it is released, however late the program reads the repeats.
class HeldKeys {
public:
    // Notes a key press or release; false for a press of a key that is down already.
    bool Note(const QKeyEvent& event);
    // Every key counts as up again: the window lost the keyboard, and the releases of the keys
    // held then go elsewhere.
    void Clear() { down_.clear(); }

private:
    std::set<quint64> down_;
};

// Asks the display to repeat a held key with presses alone, without the release before each
// one, so that a release always is the key coming up, even when the program reads its events
// late (on), or as a keyboard does by default (off). Nothing where the display cannot (no X
// server, or one without the keyboard extension).
void RepeatHeldKeysWithoutRelease(bool on);
// For tests: the connection to a display that RepeatHeldKeysWithoutRelease asks instead of the
// application's own (null: the application's own again).
struct _XDisplay;
void RepeatHeldKeysOnDisplay(_XDisplay* display);

// The panel window's routing in run mode: the main design's elements (the design hands the key
// to its elements from the last to the first), then every receive-hotkey in creation order.
void RoutePanelKeyDown(TFP_Element* mainDesign, const PanelKey& key);
void RoutePanelKeyUp(TFP_Element* mainDesign, const PanelKey& key);
// The panel window lost the keyboard: every pressed hotkey on the same road counts as released.
void RoutePanelKeysReleased(TFP_Element* mainDesign);
// What a design does with a panel key: every element from the last in its list to the first.
void ElementsKeyDown(const std::vector<TFP_Element*>& elements, const PanelKey& key);
void ElementsKeyUp(const std::vector<TFP_Element*>& elements, const PanelKey& key);
void ElementsKeysReleased(const std::vector<TFP_Element*>& elements);
