/*
 * Turns Qt key events into panel keys and brings them to the hotkeys that match. PanelKeyFromEvent
 * supplies the virtual key and the shift bits, the Route functions pass them first to the main
 * design and then to the receivers, and each THotkey keeps its own pressed state, so that a press
 * and its release fire one callback each. HeldKeys filters repeated presses separately, by the
 * physical key where the event names it.
 */
#include "frontpanel/Hotkey.h"

#include <QKeyEvent>

#include "core/stream/ValueStream.h"
#include "frontpanel/FP_Element.h"

std::vector<THotkey*> HotkeyReceivers;

THotkey::THotkey() {
    HotkeyKeyNames();  // built by the first hotkey, in the language in use then
}

void THotkey::HandleKeyDown(uint16_t key, uint8_t shift) {
    // The test for 0 matters because a key without a virtual code arrives as 0 and would otherwise
    // match an unassigned hotkey. pressed_ is set before the callback, which therefore already
    // sees Pressed() as true.
    if (KeyCode == 0 || pressed_ || key != KeyCode || shift != ShiftBits) return;
    pressed_ = true;
    if (OnPress) OnPress(*this);
}

void THotkey::HandleKeyUp(uint16_t key, uint8_t) {
    if (KeyCode == 0 || !pressed_ || key != KeyCode) return;
    pressed_ = false;
    if (OnRelease) OnRelease(*this);
}

void THotkey::Release() {
    if (!pressed_) return;
    pressed_ = false;
    if (OnRelease) OnRelease(*this);
}

void THotkey::WriteToStream(ValueWriter& w) const {
    // Shift, Ctrl, Alt: not the order of the bits.
    w.WriteInteger(KeyCode);
    // With the bits Shift 1, Alt 2 and Ctrl 4, the combination Ctrl and Alt is 6 and is written as
    // false, true, true.
    w.WriteBoolean(ShiftBits & kHotkeyShift);
    w.WriteBoolean(ShiftBits & kHotkeyCtrl);
    w.WriteBoolean(ShiftBits & kHotkeyAlt);
    w.WriteInteger(ActionIndex);
}

void THotkey::ReadFromStream(ValueReader& r, int) {
    KeyCode = uint16_t(r.ReadCount(0, 0xFFFF, "hotkey key code"));
    uint8_t bits = 0;
    if (r.ReadBoolean()) bits |= kHotkeyShift;
    if (r.ReadBoolean()) bits |= kHotkeyCtrl;
    if (r.ReadBoolean()) bits |= kHotkeyAlt;
    ShiftBits = bits;
    ActionIndex = r.ReadInteger();
}

namespace {
// Virtual-key codes of the keys that have no character of their own.
struct KeyPair {
    int qt;
    uint16_t vk;
};
constexpr KeyPair kKeyTable[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},      {Qt::Key_Return, 13},   {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},      {Qt::Key_Pause, 19},
    {Qt::Key_Escape, 27},   {Qt::Key_PageUp, 33},  {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
    {Qt::Key_Home, 36},     {Qt::Key_Left, 37},    {Qt::Key_Up, 38},       {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},     {Qt::Key_Insert, 45},  {Qt::Key_Delete, 46},
};

// X keycodes of the digit row "1" ... "9", "0"; with Shift held, Qt reports the shifted
// character of the layout ("!", "\"" ...) while the virtual key names the digit.
constexpr quint32 kFirstDigitRowScanCode = 10;
constexpr quint32 kLastDigitRowScanCode = 19;

uint16_t VirtualKeyOf(const QKeyEvent& event) {
    const int k = event.key();
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z) || k == Qt::Key_Space)
        return uint16_t(k);  // the same codes as the virtual keys
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return uint16_t(112 + (k - Qt::Key_F1));
    for (const KeyPair& pair : kKeyTable)
        if (pair.qt == k) return pair.vk;
    // Reached when the key value itself was not recognised. Shift with the key of code 11 still
    // yields '1' + (11 - 10) = '2'; code 19 is treated apart because "0" comes after "9" in the
    // row.
    const quint32 scan = event.nativeScanCode();
    if (scan >= kFirstDigitRowScanCode && scan <= kLastDigitRowScanCode)
        return scan == kLastDigitRowScanCode ? uint16_t('0')
                                             : uint16_t('1' + (scan - kFirstDigitRowScanCode));
    return 0;
}
}  // namespace

bool PanelKeyFromEvent(const QKeyEvent& event, PanelKey& out) {
    if (event.isAutoRepeat()) return false;
    out.Key = VirtualKeyOf(event);
    const Qt::KeyboardModifiers mods = event.modifiers();
    out.Shift = 0;
    if (mods & Qt::ShiftModifier) out.Shift |= kHotkeyShift;
    if (mods & Qt::AltModifier) out.Shift |= kHotkeyAlt;
    if (mods & Qt::ControlModifier) out.Shift |= kHotkeyCtrl;
    return true;
}

// The scan code stays the same when Shift is let go between press and release, whereas event.key()
// may change from "!" to "1". Bit 32 keeps the fallback values apart from the scan codes, which
// have 32 bits at most.
bool HeldKeys::Note(const QKeyEvent& event) {
    // The key on the keyboard where the event tells it, else the key it means.
    const quint64 key =
        event.nativeScanCode() != 0 ? event.nativeScanCode() : (quint64(1) << 32) | quint32(event.key());
    if (event.type() == QEvent::KeyRelease) {
        down_.erase(key);
        return true;
    }
    return down_.insert(key).second;
}

void RoutePanelKeyDown(TFP_Element* mainDesign, const PanelKey& key) {
    if (mainDesign) mainDesign->PanelKeyDown(key.Key, key.Shift);
    // The loop runs over the list itself, so a callback must not create or destroy a
    // receive-hotkey component.
    for (THotkey* hotkey : HotkeyReceivers) hotkey->HandleKeyDown(key.Key, key.Shift);
}

void RoutePanelKeyUp(TFP_Element* mainDesign, const PanelKey& key) {
    if (mainDesign) mainDesign->PanelKeyUp(key.Key, key.Shift);
    for (THotkey* hotkey : HotkeyReceivers) hotkey->HandleKeyUp(key.Key, key.Shift);
}

void RoutePanelKeysReleased(TFP_Element* mainDesign) {
    if (mainDesign) mainDesign->PanelKeysReleased();
    for (THotkey* hotkey : HotkeyReceivers) hotkey->Release();
}

void ElementsKeyDown(const std::vector<TFP_Element*>& elements, const PanelKey& key) {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) (*it)->PanelKeyDown(key.Key, key.Shift);
}

void ElementsKeyUp(const std::vector<TFP_Element*>& elements, const PanelKey& key) {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) (*it)->PanelKeyUp(key.Key, key.Shift);
}

void ElementsKeysReleased(const std::vector<TFP_Element*>& elements) {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) (*it)->PanelKeysReleased();
}
