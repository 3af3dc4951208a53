// The virtual joystick: pixels and values, the drag with its detent, wheel, keys and compass
// hotkeys with the automatic return, the resize that resets, the record (height first), the
// state keys and the component's three outputs.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "core/model/BauteilPin.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/Joystick.h"
#include "frontpanel/OperatorFixture.h"
#include "frontpanel/RecordBytes.h"
#include "platform/IniFile.h"

using namespace recordbytes;

using JoystickTest = OperatorTest;

namespace {

// A mouse event on the knob at a point given in the element's coordinates.
void OnKnob(TFPJoystick& j, QEvent::Type type, QPoint inElement, Qt::MouseButton button = Qt::LeftButton) {
    // The event goes straight to the knob even when the point lies outside it, as Qt does while a
    // button is held. The point is mapped anew for each event because the knob moves during a
    // drag.
    QWidget* knob = j.Knob();
    const QPoint at = knob->mapFrom(&j, inElement);
    QMouseEvent e(type, QPointF(at), knob->mapToGlobal(QPointF(at)), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(knob, &e);
}

// The element point of a pixel counted from the bottom.
QPoint Up(const TFPJoystick& j, int x, int y) {
    return {x, j.height() - y};
}

}  // namespace

TEST_F(JoystickTest, PixelsAndValuesOfTheDefaultElement) {
    TFPJoystick j;
    EXPECT_EQ(j.size(), QSize(96, 96));
    EXPECT_EQ(j.FrameWidth(), 8);
    EXPECT_EQ(QRect(QPoint(j.XMin(), j.YMin()), QPoint(j.XMax(), j.YMax())),
              QRect(QPoint(18, 18), QPoint(78, 78)));
    // A new element's knob waits at the lower left.
    EXPECT_EQ(j.KnobPixel(), QPoint(18, 18));
    // The travel of 60 pixels covers 200 values around pixel 48, so a value is (pixel - 48) * 100
    // / 30, rounded: 63 gives 50, and 49 gives 3 from 3.33.
    const struct {
        int pixel, value;
    } cases[] = {{48, 0}, {78, 100}, {18, -100}, {63, 50}, {33, -50}, {49, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(j.PixelToValue(c.pixel, c.pixel), QPoint(c.value, c.value)) << c.pixel;
        // A rounded value such as 3 has no exact way back. Y takes the opposite sign, which
        // mirrors the pixel about the centre (50 gives 63, -50 gives 96 - 63 = 33) and would
        // reveal swapped axes.
        if (c.value % 50 == 0) {
            EXPECT_EQ(j.ValueToPixel(c.value, -c.value), QPoint(c.pixel, 96 - c.pixel)) << c.pixel;
        }
    }
    j.SetValue(50, -100);
    EXPECT_EQ(j.GetValue(), QPoint(50, -100));
    // Widget coordinates grow downwards: Y value -100 is 18 pixels from the bottom, so the centre
    // lies at 96 - 18 = 78, with 7 pixels on each side of it.
    EXPECT_EQ(j.Knob()->geometry(), QRect(63 - 7, 96 - 18 - 7, 15, 15));
    // The cross-hair runs through the knob across the whole travel.
    EXPECT_EQ(j.HorizontalLine()->geometry(), QRect(18, 96 - 18, 60, 1));
    EXPECT_EQ(j.VerticalLine()->geometry(), QRect(63, 96 - 78, 1, 60));
    // Beyond the travel the knob stops at its end.
    j.MoveKnob(500, -3);
    EXPECT_EQ(j.GetValue(), QPoint(100, -100));
}

TEST_F(JoystickTest, DragSnapsToTheValueGridAndTheDetentCatchesBelowFivePixels) {
    TFPJoystick j;
    // A new knob waits at the lower left; the reset brings it to the default 0, 0, which is pixel
    // 48, where the press below lands.
    j.Reset();
    j.show();
    OnKnob(j, QEvent::MouseButtonPress, Up(j, 48, 48));
    EXPECT_TRUE(j.KnobHeld);
    // The detent works on each axis alone. At 52, 70 X is 4 pixels off centre and becomes 0, while
    // Y is 22 off and gives 73; at 53, 44 X is 5 off and already gives 17. The last point lies
    // beyond the travel and stops at its end.
    const struct {
        int x, y;
        QPoint value;
    } moves[] = {{52, 70, {0, 73}}, {53, 44, {17, 0}}, {43, 43, {-17, -17}}, {100, 100, {100, 100}}};
    for (const auto& m : moves) {
        OnKnob(j, QEvent::MouseMove, Up(j, m.x, m.y));
        EXPECT_EQ(j.GetValue(), m.value) << m.x << "," << m.y;
    }
    OnKnob(j, QEvent::MouseButtonRelease, Up(j, 100, 100));
    EXPECT_FALSE(j.KnobHeld);
    // This move still reports the left button as down, so only the ended hold keeps the knob in
    // place.
    OnKnob(j, QEvent::MouseMove, Up(j, 48, 48));
    EXPECT_EQ(j.GetValue(), QPoint(100, 100)) << "no drag after the release";
    // Without the detent 4 pixels count.
    j.CentreDetent = false;
    OnKnob(j, QEvent::MouseButtonPress, Up(j, 78, 78));
    OnKnob(j, QEvent::MouseMove, Up(j, 52, 44));
    EXPECT_EQ(j.GetValue(), QPoint(13, -13));
    OnKnob(j, QEvent::MouseButtonRelease, Up(j, 52, 44));
    // Another button holds the knob but does not drag it; with the return set, letting go resets.
    j.AutoReturn = true;
    j.DefaultPosition = QPoint(-50, 50);
    OnKnob(j, QEvent::MouseButtonPress, Up(j, 52, 44), Qt::RightButton);
    EXPECT_TRUE(j.KnobHeld);
    OnKnob(j, QEvent::MouseMove, Up(j, 20, 20), Qt::RightButton);
    EXPECT_EQ(j.GetValue(), QPoint(13, -13));
    OnKnob(j, QEvent::MouseButtonRelease, Up(j, 20, 20), Qt::RightButton);
    EXPECT_EQ(j.GetValue(), QPoint(-50, 50));
}

TEST_F(JoystickTest, WheelKeysAndHotkeysMoveTheKnobButNeverHoldIt) {
    TFPJoystick j;
    j.Reset();
    EXPECT_TRUE(Wheel(j, 120));
    // One wheel notch is one pixel, and Shift turns it to X. The detent does not apply here: the
    // knob rests 1 pixel off centre, which a drag would pull back to 0.
    EXPECT_EQ(j.KnobPixel(), QPoint(48, 49));
    EXPECT_TRUE(Wheel(j, -120, Qt::ShiftModifier));
    EXPECT_EQ(j.KnobPixel(), QPoint(47, 49));
    // Each row starts from the pixel the row before left. The page keys step by one pixel, Home
    // and End go to the lower and upper end, and Shift selects X.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QPoint pixel;
    } keys[] = {
        {Qt::Key_PageUp, Qt::NoModifier, {47, 50}},    {Qt::Key_PageDown, Qt::NoModifier, {47, 49}},
        {Qt::Key_PageUp, Qt::ShiftModifier, {48, 49}}, {Qt::Key_PageDown, Qt::ShiftModifier, {47, 49}},
        {Qt::Key_End, Qt::NoModifier, {47, 78}},       {Qt::Key_Home, Qt::ShiftModifier, {18, 78}},
        {Qt::Key_End, Qt::ShiftModifier, {78, 78}},    {Qt::Key_Home, Qt::NoModifier, {78, 18}}};
    for (const auto& k : keys) {
        QTest::keyClick(&j, k.key, k.mods);
        EXPECT_EQ(j.KnobPixel(), k.pixel) << k.key;
    }

    EXPECT_EQ(j.HotkeyActions->size(), 11);
    j.DefaultPosition = QPoint(20, -40);
    // pressed is the value after the key goes down, released the one after it comes up. With
    // autoReturn the knob then goes back to the default 20, -40; without it the knob stays.
    const struct {
        int action;
        bool autoReturn;
        QPoint pressed, released;
    } hotkeys[] = {
        {TFPJoystick::actNE, false, {100, 100}, {100, 100}},
        {TFPJoystick::actSW, false, {-100, -100}, {-100, -100}},
        {TFPJoystick::actN, true, {0, 100}, {20, -40}},
        {TFPJoystick::actW, true, {-100, 0}, {20, -40}},
        {TFPJoystick::actS, true, {0, -100}, {20, -40}},
        {TFPJoystick::actE, true, {100, 0}, {20, -40}},
        {TFPJoystick::actNW, true, {-100, 100}, {20, -40}},
        {TFPJoystick::actSE, true, {100, -100}, {20, -40}},
        {TFPJoystick::actNull, true, {0, 0}, {20, -40}},
        {TFPJoystick::actReset, false, {20, -40}, {20, -40}},
    };
    for (const auto& h : hotkeys) {
        j.SetValue(7, 7);
        j.AutoReturn = h.autoReturn;
        THotkey& hk = *j.HotkeyList[0];
        hk.KeyCode = 'J';
        hk.ActionIndex = h.action;
        j.PanelKeyDown('J', 0);
        EXPECT_EQ(j.GetValue(), h.pressed) << h.action;
        j.PanelKeyUp('J', 0);
        EXPECT_EQ(j.GetValue(), h.released) << h.action;
    }
    EXPECT_FALSE(j.KnobHeld);
}

TEST_F(JoystickTest, ResizeResetsAndTheRecordHoldsHeightBeforeWidth) {
    TFPJoystick a;
    // Qt holds back the resize event of a hidden widget until it is shown, so the element is shown
    // before it is resized.
    a.show();
    a.DefaultPosition = QPoint(50, -60);
    a.SetValue(100, 100);
    a.resize(120, 96);
    EXPECT_EQ(a.XMax(), 120 - 18);
    EXPECT_EQ(a.GetValue(), QPoint(50, -60)) << "a resize puts the knob on its default";
    a.CentreDetent = false;
    a.AutoReturn = true;
    a.Knob()->KnobColor = 0x00FF8000;
    ValueWriter base(StreamKind::File);
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // Height 96 and width 120 as raw 16-bit numbers, then the default position as tagged bytes
    // (0xC4 is -60 as a signed byte), the detent off (08), the return on (09) and the colour
    // behind tag 04.
    const QByteArray own =
        Raw16(96) + Raw16(120) + Bytes({0x02, 50, 0x02, 0xC4, 0x08, 0x09, 0x04}) + Raw32(0x00FF8000);
    ASSERT_EQ(w.Data(), base.Data() + own);

    for (int version : {2, int(kFormatVersion)}) {
        TFPJoystick b;
        // The joystick's own fields are the same in both versions; only the base part differs. The
        // sentinel behind them shows whether loading stops exactly after the last field.
        const QByteArray record = (version == 2 ? V2Base() : base.Data()) + own;
        ValueReader r(record + char(kSentinel), StreamKind::File, uint8_t(version));
        b.LoadFromStream(r, version);
        EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
        EXPECT_EQ(b.size(), QSize(120, 96));
        EXPECT_EQ(b.XMax(), 102);
        EXPECT_EQ(b.DefaultPosition, QPoint(50, -60));
        EXPECT_FALSE(b.CentreDetent);
        EXPECT_TRUE(b.AutoReturn);
        EXPECT_EQ(b.Knob()->KnobColor, 0x00FF8000u);
        EXPECT_EQ(b.GetValue(), QPoint(50, -60));
        // Shown later, the element keeps its knob where the settings put it.
        b.SetValue(-100, 100);
        // The resize event held back while the element was hidden arrives here and must not reset
        // the knob.
        b.show();
        EXPECT_EQ(b.GetValue(), QPoint(-100, 100));
    }
    // A default beyond the travel is a read error.
    QByteArray bad = V2Base() + own;
    // 3 base bytes, 4 for height and width and 1 tag lead to the byte with the default X; 101 is
    // one above the limit.
    bad[3 + 4 + 1] = char(101);
    TFPJoystick c;
    ValueReader r(bad, StreamKind::File, 2);
    EXPECT_THROW(c.LoadFromStream(r, 2), StreamError);
}

TEST_F(JoystickTest, PropertyPageAndStateKeys) {
    TFPJoystick j;
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TSpinProp>(QStringLiteral("Vorgabe [X]")).SetValue(-30);
        page.Get<TSpinProp>(QStringLiteral("Vorgabe [Y]")).SetValue(90);
        page.Get<TCheckProp>(QStringLiteral("Automatische Rückstellung")).SetChecked(true);
        EXPECT_NE(page.Find(QStringLiteral("Hintergrund")), nullptr);
        return mrOk;
    };
    j.ShowProperties();
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Joystick"));
    EXPECT_EQ(j.DefaultPosition, QPoint(-30, 90));
    EXPECT_TRUE(j.AutoReturn);
    EXPECT_EQ(j.GetValue(), QPoint(-100, -100)) << "the new default waits for the next reset";

    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    // The name becomes part of the section, P.JST1, so it must be set before loading or saving.
    j.ElementName = QStringLiteral("JST1");
    // With true as the last argument, absent keys make the call return false; with false, the knob
    // goes to the default position instead.
    EXPECT_FALSE(j.LoadState(ini, QStringLiteral("P"), true));
    j.LoadState(ini, QStringLiteral("P"), false);
    EXPECT_EQ(j.GetValue(), QPoint(-30, 90));
    ini.WriteInteger(QStringLiteral("P.JST1"), QStringLiteral("ValueX"), 5);
    EXPECT_FALSE(j.LoadState(ini, QStringLiteral("P"), true)) << "both keys are needed";
    j.SetValue(100, 100);
    j.SaveState(ini, QStringLiteral("P"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("P.JST1"), QStringLiteral("ValueX"), 0), 100);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("P.JST1"), QStringLiteral("ValueY"), 0), 100);
    EXPECT_TRUE(j.LoadState(ini, QStringLiteral("P"), true));
}

TEST_F(JoystickTest, ComponentWritesXYAndMovEveryStep) {
    auto component = MakeObject<TBTJoyst>();
    ASSERT_EQ(component->OutputCount, 3);
    // From the top: "MOV", "Y", "X"; outputs are laid out from the bottom.
    EXPECT_EQ(component->Outputs[2].Name(), QStringLiteral("MOV"));
    EXPECT_EQ(component->Outputs[1].Name(), QStringLiteral("Y"));
    EXPECT_EQ(component->Outputs[0].Name(), QStringLiteral("X"));
    component->LayoutPins();
    EXPECT_LT(component->Outputs[2].Y, component->Outputs[0].Y);
    EXPECT_EQ(component->DesignatorPrefix.str(), QStringLiteral("JST"));
    EXPECT_EQ(component->GetDefaultCaption(), QStringLiteral("Joystick\r(virt.)"));
    ElementRegistry elements;
    registerJoystickClasses(elements);
    std::unique_ptr<TFP_Element> element(elements.Create(component->FrontClassName.str(), nullptr));
    auto* j = qobject_cast<TFPJoystick*>(element.get());
    ASSERT_NE(j, nullptr);
    component->SetFrontElement(j);
    j->SetValue(50, -100);
    for (int step = 0; step < 2; ++step) {
        component->Outputs[1].Value = 7;  // written again in every step
        component->Calculate();
        EXPECT_EQ(Extended(component->Outputs[0].Value), 50.0L);
        EXPECT_EQ(Extended(component->Outputs[1].Value), -100.0L);
        EXPECT_LT(Extended(component->Outputs[2].Value), 2.5L);
    }
    // MOV tells that the knob is held, not that it moves: the position is unchanged, yet the
    // output rises from below 2.5 to at least 2.5.
    j->KnobHeld = true;
    component->Calculate();
    EXPECT_GE(Extended(component->Outputs[2].Value), 2.5L);
    // element was declared after component and is destroyed before it, so the component must let
    // go of it first.
    component->SetFrontElement(nullptr);
}
