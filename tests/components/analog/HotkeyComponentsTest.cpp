// The receive and send hotkey components with a real panel window in run mode: exact modifiers
// on press and the key alone on release, held keys with auto-repeat, the pressed mark across
// runs, a sender and a receiver in one step, the list of receivers, page and record.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "components/analog/HotkeyComponents.h"
#include "core/services/props/PropertyRows.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Frontplatte.h"
#include "support/ComponentBench.h"

namespace {

using B = ComponentBench;
constexpr uint16_t kA = 'A';

// release() gives up the factory's base pointer so that the cast one can go into a new unique_ptr,
// the sole owner from then on. Key and modifiers are set directly, without the page.
std::unique_ptr<TBTHotkey_Empfangen> Receiver(uint16_t key, uint8_t shift) {
    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTHotkey_Empfangen"));
    auto* r = dynamic_cast<TBTHotkey_Empfangen*>(c.release());
    r->Hotkey.KeyCode = key;
    r->Hotkey.ShiftBits = shift;
    return std::unique_ptr<TBTHotkey_Empfangen>(r);
}

bool High(const TIOBauteil& c) {
    return c.Outputs[0].Value.High();
}

// The window passes keys on only in run mode, so it is switched on before a test sends any. Tests
// declare the panel before the components, so it is destroyed after them.
struct RunningPanel {
    TFrontplatte window;
    RunningPanel() { window.RunMode = true; }
};

}  // namespace

TEST(HotkeyReceive, ExactModifiersOnPressKeyAloneOnRelease) {
    RunningPanel p;
    // Two receivers share Ctrl+A, so one key event must reach both and not stop at the first
    // match.
    auto ctrlA = Receiver(kA, kHotkeyCtrl);
    auto twin = Receiver(kA, kHotkeyCtrl);
    auto plainA = Receiver(kA, 0);
    struct Row {
        const char* Title;
        bool Down;
        uint16_t Key;
        uint8_t Shift;
        bool CtrlA, PlainA;
    };
    // The rows run in order on the same receivers, each starting from the state the row before
    // left. After Ctrl+A, Ctrl goes up first and the output stays high; the key-up of A then
    // carries no modifiers and still ends the press.
    const Row rows[] = {
        {"A alone", true, kA, 0, false, true},
        {"", false, kA, 0, false, false},
        {"Ctrl+Shift+A", true, kA, kHotkeyCtrl | kHotkeyShift, false, false},
        {"", false, kA, kHotkeyCtrl | kHotkeyShift, false, false},
        {"Ctrl+A", true, kA, kHotkeyCtrl, true, false},
        {"Ctrl let go first", false, 17, 0, true, false},
        {"then A", false, kA, 0, false, false},
        {"Ctrl+B", true, 'B', kHotkeyCtrl, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Title);
        if (r.Down)
            p.window.FormKeyDown(r.Key, r.Shift);
        else
            p.window.FormKeyUp(r.Key, r.Shift);
        EXPECT_EQ(High(*ctrlA), r.CtrlA);
        EXPECT_EQ(High(*twin), r.CtrlA);
        EXPECT_EQ(High(*plainA), r.PlainA);
    }
    // The rows end with A released, so in run mode this Ctrl+A would raise the output. The low
    // level therefore shows that the window held the key back.
    p.window.RunMode = false;
    p.window.FormKeyDown(kA, kHotkeyCtrl);
    EXPECT_FALSE(High(*ctrlA)) << "outside run mode keys do not reach the receivers";
}

TEST(HotkeyReceive, HeldKeyWithAutoRepeatGivesOnePressAndOneRelease) {
    RunningPanel p;
    auto r = Receiver(kA, 0);
    int rises = 0, falls = 0;
    bool last = false;
    // Translates a Qt event and passes the key to the window; an event that PanelKeyFromEvent
    // refuses goes no further. Edges are counted after each event, whether it was passed on or
    // not.
    auto feed = [&](QEvent::Type type, bool repeat) {
        QKeyEvent e(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), repeat);
        PanelKey key;
        if (PanelKeyFromEvent(e, key)) {
            if (type == QEvent::KeyPress)
                p.window.FormKeyDown(key.Key, key.Shift);
            else
                p.window.FormKeyUp(key.Key, key.Shift);
        }
        // Each condition adds 0 or 1. The old level must be replaced only after both counts, or no
        // edge would show.
        rises += !last && High(*r);
        falls += last && !High(*r);
        last = High(*r);
    };
    feed(QEvent::KeyPress, false);
    // If these repeated pairs reached the receiver, the 20 rounds would give 21 rises and 21 falls
    // instead of one each.
    for (int k = 0; k < 20; ++k) {
        feed(QEvent::KeyRelease, true);
        feed(QEvent::KeyPress, true);
    }
    feed(QEvent::KeyRelease, false);
    EXPECT_EQ(rises, 1);
    EXPECT_EQ(falls, 1);
}

TEST(HotkeyReceive, PressedMarkSurvivesStopAndStart) {
    RunningPanel p;
    auto r = Receiver(kA, 0);
    p.window.FormKeyDown(kA, 0);
    r->SimStop();
    r->SimStart();
    EXPECT_TRUE(High(*r)) << "nothing is reset";
    // The output is forced low by hand while the key is still marked pressed. If the level alone
    // decided, the next key-down would raise it; the key-up further down clears the mark.
    r->Outputs[0].Value.SetLogic(false);
    p.window.FormKeyDown(kA, 0);
    EXPECT_FALSE(High(*r)) << "still marked pressed: no new press";
    p.window.FormKeyUp(kA, 0);
    p.window.FormKeyDown(kA, 0);
    EXPECT_TRUE(High(*r));
}

TEST(HotkeyReceive, ReceiversJoinAndLeaveTheList) {
    // The list is global, so sizes and slots are taken relative to what it already holds.
    const size_t before = HotkeyReceivers.size();
    {
        auto a = Receiver(kA, 0);
        auto b = Receiver(kA, 0);
        ASSERT_EQ(HotkeyReceivers.size(), before + 2);
        EXPECT_EQ(HotkeyReceivers[before], &a->Hotkey) << "creation order";
        EXPECT_EQ(HotkeyReceivers[before + 1], &b->Hotkey);
        // The entries point into the components, so a destroyed receiver has to take its entry
        // out. The entry of b then moves from slot before + 1 to slot before.
        a.reset();
        ASSERT_EQ(HotkeyReceivers.size(), before + 1);
        EXPECT_EQ(HotkeyReceivers[before], &b->Hotkey);
    }
    EXPECT_EQ(HotkeyReceivers.size(), before);
}

TEST(HotkeySend, PressesOnFallReleasesOnRiseWithinTheStep) {
    RunningPanel p;
    // The sender is not wired to the receiver: its keys travel through the panel window.
    B sender(QStringLiteral("TBTHotkey_Senden"));
    auto& s = sender.As<TBTHotkey_Senden>();
    s.Hotkey.KeyCode = kA;
    s.Hotkey.ShiftBits = kHotkeyCtrl | kHotkeyAlt;
    auto receiver = Receiver(kA, kHotkeyCtrl | kHotkeyAlt);
    struct Row {
        const char* Title;
        int Level;
        bool Received;
    };
    // A falling input presses and a rising one releases. The rows build on each other, since an
    // edge depends on the level of the row before.
    const Row rows[] = {
        {"open: a rising edge sends a key-up that changes nothing", B::Open, false},
        {"falls: pressed in the same step", B::L, true},
        {"stays low: pressed once", B::L, true},
        {"rises: released", B::H, false},
        {"falls again", B::L, true},
    };
    sender.Start();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Title);
        sender.Level(0, r.Level);
        sender.Step();
        EXPECT_EQ(High(*receiver), r.Received);
    }
    // The previous level survives the stop and the start: low stays low, no new press.
    sender.Stop();
    // The last row left the receiver pressed. Releasing it at the window means that only a new
    // press from the sender could raise it after the start.
    p.window.FormKeyUp(kA, 0);
    sender.Start();
    sender.Step();
    EXPECT_FALSE(High(*receiver));

    p.window.RunMode = false;
    // The input is still low, so it has to rise first to give a real falling edge in the next
    // step.
    sender.Level(0, B::H);
    sender.Step();
    sender.Level(0, B::L);
    sender.Step();
    EXPECT_FALSE(High(*receiver)) << "the window passes keys on only in run mode";
}

TEST(HotkeyComponents, IdentityPageAndRecord) {
    struct Case {
        const char* Class;
        const char* Caption[3];
        const char* Prefix;
        int Help;
        int Inputs;
        const char* Pin;
    };
    const Case cases[] = {
        {"TBTHotkey_Empfangen", {"Hotkey empfangen", "Receive Hotkey", "Réception\rtouche raccourci"}, "HKR", 18865, 0, ""},
        {"TBTHotkey_Senden", {"Hotkey senden", "Send Hotkey", "Envoi\rtouche raccourci"}, "HKS", 18868, 1, "|SND"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Class);
        for (int language = 0; language < 3; ++language) {
            LanguageScope scope(language);
            EXPECT_EQ(CreateComponent(QString::fromLatin1(k.Class))->GetDefaultCaption(),
                      QString::fromUtf8(k.Caption[language]));
        }
        LanguageScope german(0);
        std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(k.Class));
        EXPECT_EQ(c->DesignatorPrefix.str(), QString::fromLatin1(k.Prefix));
        EXPECT_EQ(c->HelpContext, k.Help);
        EXPECT_TRUE(c->HasProperties);
        ASSERT_EQ(c->InputCount, k.Inputs);
        const TBauteilPin& pin = k.Inputs ? c->Inputs[0] : c->Outputs[0];
        EXPECT_EQ(pin.Name(), QString::fromLatin1(k.Pin));

        ScriptedHost host;
        // ShowProperties now runs the script in place of a dialog. The host is a local object, so
        // the pointer is taken back right after the page closes.
        SetSharedPropertyDialog(&host);
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            EXPECT_EQ(page.Caption, QString::fromUtf8(k.Caption[0]));
            EXPECT_EQ(page.HelpContext, k.Help);
            auto& row = page.Get<THotkeyProp>(QStringLiteral("Hotkey"));
            EXPECT_FALSE(row.HasActions());
            // The row takes a position in its key list, not a key code, hence the conversion. Ctrl
            // is not touched and stays off in the record.
            row.SetKeyIndex(HotkeyKeyToIndex('Z'));
            row.SetModifier(kHotkeyShift, true);
            row.SetModifier(kHotkeyAlt, true);
            EXPECT_NE(page.Find(QStringLiteral("Optionen")), nullptr);
            return mrOk;
        };
        c->ShowProperties();
        SetSharedPropertyDialog(nullptr);
        // The qualified call writes the base part alone. Its length tells where the component's
        // own fields begin in the full record.
        ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
        c->SaveToStream(own);
        c->TIOBauteil::SaveToStream(base);
        // Key 'Z', Shift true, Ctrl false, Alt true, action 0.
        EXPECT_EQ(own.Data().mid(base.Data().size()).toHex(' '), QByteArray("02 5a 09 08 09 02 00"));
        // Reading the full record must use up every byte, and the cast to the common base lets one
        // check serve both classes.
        ValueReader r(own.Data(), StreamKind::Memory, kFormatVersion);
        std::unique_ptr<TIOBauteil> back = CreateComponent(QString::fromLatin1(k.Class));
        back->ReadRecord(r);
        EXPECT_TRUE(r.AtEnd());
        auto& hotkey = dynamic_cast<TBTHotkeyBase&>(*back).Hotkey;
        EXPECT_EQ(hotkey.KeyCode, 'Z');
        EXPECT_EQ(hotkey.ShiftBits, kHotkeyShift | kHotkeyAlt);
    }
}
