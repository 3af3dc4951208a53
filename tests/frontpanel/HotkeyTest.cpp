/*
 * Checks the way of a key from the Qt event to the handler of a hotkey. PanelKeyFromEvent turns
 * the event into a key code and a shift byte, RoutePanelKeyDown and RoutePanelKeyUp hand this pair
 * to the main design and then to HotkeyReceivers, and a THotkey compares it with its own
 * combination before it calls a handler. The hotkey stays pressed between down and up, so its
 * answer depends on the events before. HotkeyReceivers outlives a single test and must be left
 * empty.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/TestElement.h"

namespace {
// Masks, combined with |. Bare A is the Alt mask, while 'A' in quotes is a key code; the tables
// use both side by side.
constexpr uint8_t S = kHotkeyShift, A = kHotkeyAlt, C = kHotkeyCtrl;
}

// One hotkey for "A" with Shift, fed a sequence of key events; "P" marks a press, "R" a release.
TEST(Hotkey, FiresOnItsExactCombinationAndOncePerPress) {
    struct Step {
        bool down;
        uint16_t key;
        uint8_t shift;
        const char* fired;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A release is matched by its key alone: in the first case Shift is already up, the shift byte
    // is 0, and R still comes. A press with an extra modifier fires nothing, and its release stays
    // silent too, because R needs an earlier P.
    const Case cases[] = {
        {"Shift+A, then up with Shift let go first", {{true, 'A', S, "P"}, {false, 'A', 0, "R"}}},
        {"A alone", {{true, 'A', 0, ""}, {false, 'A', 0, ""}}},
        {"Ctrl+Shift+A", {{true, 'A', S | C, ""}, {false, 'A', S | C, ""}}},
        {"Alt+Shift+A", {{true, 'A', S | A, ""}}},
        {"another key", {{true, 'B', S, ""}, {false, 'B', S, ""}}},
        {"held down: repeats fire nothing until released",
         {{true, 'A', S, "P"},
          {true, 'A', S, ""},
          {true, 'A', S, ""},
          {false, 'A', S, "R"},
          {true, 'A', S, "P"}}},
        {"release without press", {{false, 'A', S, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hotkey for each case, since a case may end with the key still down, and that state
        // would swallow the next press.
        THotkey h;
        h.KeyCode = 'A';
        h.ShiftBits = S;
        QString fired;
        h.OnPress = [&](THotkey& sender) {
            EXPECT_EQ(&sender, &h);
            fired += u'P';
        };
        h.OnRelease = [&](THotkey&) { fired += u'R'; };
        for (const Step& s : c.steps) {
            fired.clear();
            s.down ? h.HandleKeyDown(s.key, s.shift) : h.HandleKeyUp(s.key, s.shift);
            EXPECT_EQ(fired, QLatin1String(s.fired));
        }
    }
}

TEST(Hotkey, WithoutKeyNeverFiresAndWithoutEventsOnlyTracksTheKey) {
    THotkey none;
    int fired = 0;
    none.OnPress = [&](THotkey&) { ++fired; };
    // Such events do occur: PanelKeyFromEvent passes a dead key on with code 0. A hotkey without a
    // key must therefore not take 0 for a match.
    none.HandleKeyDown(0, 0);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(none.Pressed());

    THotkey silent;
    silent.KeyCode = ' ';
    silent.HandleKeyDown(' ', 0);
    EXPECT_TRUE(silent.Pressed());
    silent.HandleKeyUp(' ', C);
    EXPECT_FALSE(silent.Pressed());
}

// The record stores Shift, Ctrl, Alt, which is not the bit order.
TEST(Hotkey, RecordOrderIsShiftCtrlAlt) {
    struct Case {
        uint16_t key;
        uint8_t bits;
        int32_t action;
        const char* hex;
    };
    // Tag 02 precedes a one-byte number, 08 is false and 09 true. The first row reads 20 for key
    // 32, then Shift false, Ctrl true, Alt false, then action 3. 70000 is 0x11170 and takes tag 04
    // with four bytes, lowest first: 70 11 01 00.
    const Case cases[] = {
        {32, C, 3, "02 20 08 09 08 02 03"},   {'A', S, 0, "02 41 09 08 08 02 00"},
        {'Z', A, 12, "02 5A 08 08 09 02 0C"}, {'0', S | A | C, 70000, "02 30 09 09 09 04 70 11 01 00"},
        {0, 0, 0, "02 00 08 08 08 02 00"},
    };
    for (const Case& c : cases) {
        THotkey h;
        h.KeyCode = c.key;
        h.ShiftBits = c.bits;
        h.ActionIndex = c.action;
        ValueWriter w(StreamKind::File);
        h.WriteToStream(w);
        EXPECT_EQ(w.Data().toHex(' '), QByteArray(c.hex).toLower());

        THotkey back;
        ValueReader r(w.Data(), StreamKind::File, kFormatVersion);
        back.ReadFromStream(r, kFormatVersion);
        EXPECT_EQ(back.KeyCode, c.key);
        EXPECT_EQ(back.ShiftBits, c.bits);
        EXPECT_EQ(back.ActionIndex, c.action);
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(Hotkey, RejectsAKeyCodeBeyondSixteenBits) {
    ValueWriter w(StreamKind::File);
    // The rest of the record is complete and valid, so the error can only come from the key code.
    // Cut to sixteen bits, 70000 would silently become 4464.
    w.WriteInteger(70000);
    for (int i = 0; i < 3; ++i) w.WriteBoolean(false);
    w.WriteInteger(0);
    THotkey h;
    ValueReader r(w.Data(), StreamKind::File, kFormatVersion);
    EXPECT_THROW(h.ReadFromStream(r, kFormatVersion), StreamError);
}

TEST(Hotkey, KeyChoices) {
    BuildTranslationTable();
    THotkey h;
    const QStringList& names = HotkeyKeyNames();
    ASSERT_EQ(names.size(), 38);
    EXPECT_EQ(names[0], Translate(QStringLiteral("Kein")));
    EXPECT_EQ(names[1], QStringLiteral(" < 0 >"));
    EXPECT_EQ(names[36], QStringLiteral(" < Z >"));
    EXPECT_EQ(names[37], QStringLiteral("<SPC>"));
    // Both ends of each block: digits have index key - 47 (48 gives 1), letters key - 54 (65 gives
    // 11), and the space bar comes last.
    const std::pair<int, int> both[] = {{1, 48}, {10, 57}, {11, 65}, {36, 90}, {37, 32}, {0, 0}};
    for (const auto& [index, key] : both) {
        EXPECT_EQ(HotkeyIndexToKey(index), key);
        EXPECT_EQ(HotkeyKeyToIndex(key), index);
    }
    for (int key : {112, 97, 47, 58, 91, 13}) EXPECT_EQ(HotkeyKeyToIndex(key), 0) << key;
    for (int index : {-1, 38, 99}) EXPECT_EQ(HotkeyIndexToKey(index), 0) << index;
}

// Qt key events become the virtual key and shift byte the hotkeys compare; the repeated events
// of a held key never reach them.
TEST(PanelKeys, FromQtKeyEvents) {
    struct Case {
        QEvent::Type type;
        int qtKey;
        Qt::KeyboardModifiers mods;
        quint32 scanCode;
        bool autoRepeat;
        bool passed;
        uint16_t vk;
        uint8_t shift;
    };
    const Case cases[] = {
        {QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, 38, false, true, 'A', S},
        {QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, 38, false, true, 'A', C | A},
        {QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 38, false,
         true, 'A', S | A | C},
        {QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, 14, false, true, '5', 0},
        {QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 65, false, true, ' ', 0},
        // Shift+1 on a US layout reports "!"; the key is still the digit.
        {QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, 10, false, true, '1', S},
        {QEvent::KeyPress, Qt::Key_ParenRight, Qt::ShiftModifier, 19, false, true, '0', S},
        {QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, 67, false, true, 112, 0},
        {QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier, 112, false, true, 33, 0},
        {QEvent::KeyPress, Qt::Key_Dead_Circumflex, Qt::NoModifier, 49, false, true, 0, 0},
        {QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, true, false, 0, 0},
        {QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 38, true, false, 0, 0},
        {QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 38, false, true, 'A', 0},
    };
    for (const Case& c : cases) {
        // The native virtual key and native modifiers stay 0, so the key must be found from the Qt
        // key and the scan code alone.
        const QKeyEvent event(c.type, c.qtKey, c.mods, c.scanCode, 0, 0, QString(), c.autoRepeat);
        PanelKey key;
        EXPECT_EQ(PanelKeyFromEvent(event, key), c.passed) << c.qtKey;
        if (!c.passed) continue;
        EXPECT_EQ(key.Key, c.vk) << c.qtKey;
        EXPECT_EQ(key.Shift, c.shift) << c.qtKey;
    }
}

namespace {
// Every hotkey logs "<element>.<hotkey>" into one shared list.
void LogPresses(TestElement& e, const QString& name, QStringList& log) {
    // name and i are copied because the handler runs after this function has returned; log is held
    // by reference and must live as long as presses can arrive.
    for (size_t i = 0; i < e.HotkeyList.size(); ++i)
        e.HotkeyList[i]->OnPress = [&log, name, i](THotkey&) { log << name + u'.' + QString::number(i); };
}
}  // namespace

TEST(PanelKeys, ReachTheHotkeyWithTheExactModifiers) {
    TestElement e(5);
    // Entry i belongs to hotkey i, hence e.0 to e.4. Shift+Ctrl has no hotkey and must not trigger
    // those for Shift or Ctrl alone.
    const uint8_t combos[] = {S, C, A, S | C | A, 0};
    for (int i = 0; i < 5; ++i) {
        e.Hotkey(i).KeyCode = 'Q';
        e.Hotkey(i).ShiftBits = combos[i];
    }
    QStringList log;
    LogPresses(e, QStringLiteral("e"), log);
    const std::pair<uint8_t, const char*> cases[] = {
        {S, "e.0"}, {C, "e.1"}, {A, "e.2"}, {S | C | A, "e.3"}, {0, "e.4"}, {S | C, ""},
    };
    for (const auto& [shift, expected] : cases) {
        log.clear();
        RoutePanelKeyDown(&e, {'Q', shift});
        // The release carries shift byte 0 whatever was pressed, and leaves no hotkey down for the
        // next case.
        RoutePanelKeyUp(&e, {'Q', 0});
        EXPECT_EQ(log.join(u','), QLatin1String(expected)) << int(shift);
    }
}

// A design hands keys to its elements from the last to the first, each element to its hotkeys in
// list order; the receive-hotkeys come after the elements. Every match fires.
TEST(PanelKeys, RoutingOrder) {
    TestElement first(5), second(5);
    QStringList log;
    LogPresses(first, QStringLiteral("first"), log);
    LogPresses(second, QStringLiteral("second"), log);
    for (TestElement* e : {&first, &second})
        for (int i : {0, 3}) e->Hotkey(i).KeyCode = 'K';
    THotkey receiver;
    receiver.KeyCode = 'K';
    receiver.OnPress = [&](THotkey&) { log << QStringLiteral("receiver"); };
    int released = 0;
    receiver.OnRelease = [&](THotkey&) { ++released; };
    // The global list keeps a bare pointer to this local object, hence the clear at the end of the
    // test.
    HotkeyReceivers.push_back(&receiver);

    // The main design itself: an element whose key handling walks its elements.
    struct Design : TFP_Element {
        // Not owned. ElementsKeyDown starts at the end of this list, so second is served before
        // first.
        std::vector<TFP_Element*> elements;
        void PanelKeyDown(uint16_t key, uint8_t shift) override { ElementsKeyDown(elements, {key, shift}); }
        void PanelKeyUp(uint16_t key, uint8_t shift) override { ElementsKeyUp(elements, {key, shift}); }
    } design;
    design.elements = {&first, &second};

    RoutePanelKeyDown(&design, {'K', 0});
    EXPECT_EQ(log, QStringList({"second.0", "second.3", "first.0", "first.3", "receiver"}));
    RoutePanelKeyUp(&design, {'K', 0});
    EXPECT_EQ(released, 1);
    EXPECT_EQ(first.Events, QStringList({"R0", "R3"}));
    HotkeyReceivers.clear();
}
