// The thumbwheel: notches from drag, wheel, keys and hotkeys queued in order, the knurl rolling
// and turning with "Waagerecht", the record byte for byte, and the component turning every
// queued notch into one pulse of twelve steps.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QtTest/QTest>
#include <vector>

#include "core/model/BauteilPin.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/OperatorFixture.h"
#include "frontpanel/Raendel.h"
#include "frontpanel/RecordBytes.h"

using namespace recordbytes;

using RaendelTest = OperatorTest;

namespace {

void OnKnob(TFPRaendel& wheel, QEvent::Type type, QPoint at) {
    QWidget* knob = wheel.Knob();
    QMouseEvent e(type, QPointF(at), knob->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(knob, &e);
}

// The queued directions as "U" and "D".
QString Queued(const TFPRaendel& wheel) {
    QString s;
    for (const TWheelEvent& e : wheel.Queue) s += e.Up ? u'U' : u'D';
    return s;
}

}  // namespace

TEST_F(RaendelTest, EveryNotchIsQueuedInOrder) {
    TFPRaendel wheel;
    EXPECT_EQ(wheel.size(), QSize(16, 32));
    EXPECT_EQ(wheel.Knob()->geometry(), QRect(2, 2, 12, 28));
    EXPECT_EQ(wheel.Hint, QStringLiteral("Einstellrad"));
    wheel.show();

    Wheel(wheel, 120);
    Wheel(wheel, -120);
    EXPECT_EQ(Queued(wheel), QStringLiteral("UD"));
    wheel.Queue.clear();

    // A vertical wheel: up the screen turns up; one notch per move however far it went.
    OnKnob(wheel, QEvent::MouseButtonPress, QPoint(6, 20));
    OnKnob(wheel, QEvent::MouseMove, QPoint(6, -30));
    OnKnob(wheel, QEvent::MouseMove, QPoint(6, -30));
    OnKnob(wheel, QEvent::MouseMove, QPoint(6, -29));
    OnKnob(wheel, QEvent::MouseMove, QPoint(40, -29));
    OnKnob(wheel, QEvent::MouseButtonRelease, QPoint(40, -29));
    OnKnob(wheel, QEvent::MouseMove, QPoint(6, -80));
    EXPECT_EQ(Queued(wheel), QStringLiteral("UD"));
    wheel.Queue.clear();

    // Home counts up and End down, as do Page Up and Page Down.
    for (Qt::Key k : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown})
        QTest::keyClick(&wheel, k);
    EXPECT_EQ(Queued(wheel), QStringLiteral("UDUD"));
    wheel.Queue.clear();

    EXPECT_EQ(*wheel.HotkeyActions, QStringList({" ---", "= INC", "= DEC"}));
    wheel.HotkeyList[0]->KeyCode = 'A';
    wheel.HotkeyList[0]->ActionIndex = TFPRaendel::actDec;
    wheel.HotkeyList[1]->KeyCode = 'B';
    wheel.HotkeyList[1]->ActionIndex = TFPRaendel::actInc;
    for (uint16_t key : {'A', 'B', 'B'}) {
        wheel.PanelKeyDown(key, 0);
        wheel.PanelKeyUp(key, 0);
    }
    EXPECT_EQ(Queued(wheel), QStringLiteral("DUU"));

    // A horizontal wheel: to the right turns up.
    wheel.Queue.clear();
    wheel.Horizontal = true;
    OnKnob(wheel, QEvent::MouseButtonPress, QPoint(6, 6));
    OnKnob(wheel, QEvent::MouseMove, QPoint(7, 0));
    OnKnob(wheel, QEvent::MouseMove, QPoint(2, 50));
    OnKnob(wheel, QEvent::MouseButtonRelease, QPoint(2, 50));
    EXPECT_EQ(Queued(wheel), QStringLiteral("UD"));
}

TEST_F(RaendelTest, KnurlRollsAPixelPerNotchAndTurnsWithWaagerecht) {
    TFPRaendel wheel;
    wheel.Knob()->KnurlColour = 0x00FF00;
    wheel.show();
    auto knurlAt = [&](int x, int y) { return (wheel.grab().toImage().pixel(x, y) & 0xFFFFFF) == 0x00FF00u; };
    // Vertical: lines across at 4k + phase inside the frame of 2.
    EXPECT_TRUE(knurlAt(8, 2 + 8));
    EXPECT_FALSE(knurlAt(8, 2 + 9));
    const struct {
        bool up;
        uint8_t phase;
    } rolls[] = {{true, 4}, {true, 3}, {false, 0}, {false, 1}, {false, 2}};
    for (const auto& r : rolls) {
        r.up ? wheel.StepUp() : wheel.StepDown();
        EXPECT_EQ(wheel.Knob()->Phase, r.phase);
    }
    EXPECT_TRUE(knurlAt(8, 2 + 10));
    EXPECT_FALSE(knurlAt(8, 2 + 8));

    // "Waagerecht" exchanges the sizes; the lines stand upright then.
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TCheckProp>(QStringLiteral("Waagerecht")).SetChecked(true);
        EXPECT_NE(page.Find(QStringLiteral("Rad")), nullptr);
        EXPECT_NE(page.Find(QStringLiteral("Hotkey 10")), nullptr);
        return mrOk;
    };
    wheel.ShowProperties();
    EXPECT_TRUE(wheel.Horizontal);
    EXPECT_EQ(wheel.size(), QSize(32, 16));
    EXPECT_EQ(wheel.Knob()->geometry(), QRect(2, 2, 28, 12));
    EXPECT_TRUE(knurlAt(2 + 10, 8));
    EXPECT_FALSE(knurlAt(2 + 9, 8));
    EXPECT_TRUE(knurlAt(2 + 10, 12));
    wheel.StepUp();  // to the right
    EXPECT_EQ(wheel.Knob()->Phase, 3);
    EXPECT_TRUE(knurlAt(2 + 11, 8));
    // A page left without a change of the option keeps the sizes.
    host.Script = [](PropertyPage&, ScriptedHost&) { return mrCancel; };
    wheel.ShowProperties();
    EXPECT_EQ(wheel.size(), QSize(32, 16));
}

TEST_F(RaendelTest, RecordIsWrittenByteForByteHeightFirst) {
    TFPRaendel a;
    a.resize(40, 20);
    a.Knob()->KnurlColour = 0x00102030;
    a.Horizontal = true;
    ValueWriter base(StreamKind::File);
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    ASSERT_EQ(w.Data(),
              base.Data() + Raw16(20) + Raw16(40) + Bytes({0x04}) + Raw32(0x00102030) + Bytes({0x09}));

    for (int version : {2, int(kFormatVersion)}) {
        const QByteArray record = (version == 2 ? V2Base() : base.Data()) + Raw16(20) + Raw16(40) +
                                  Bytes({0x04}) + Raw32(0x00102030) + Bytes({0x09});
        TFPRaendel b;
        ValueReader r(record + char(kSentinel), StreamKind::File, uint8_t(version));
        b.LoadFromStream(r, version);
        EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
        EXPECT_EQ(b.size(), QSize(40, 20));
        EXPECT_EQ(b.Knob()->KnurlColour, 0x00102030u);
        EXPECT_TRUE(b.Horizontal);
        EXPECT_EQ(b.Knob()->geometry(), QRect(2, 2, 36, 16));
    }
}

TEST_F(RaendelTest, ComponentGivesOnePulseOfTwelveStepsPerNotch) {
    auto component = MakeObject<TBTRaendel>();
    ASSERT_EQ(component->OutputCount, 2);
    EXPECT_EQ(component->Outputs[0].Name(), QStringLiteral("|CLK"));
    EXPECT_EQ(component->Outputs[1].Name(), QStringLiteral("U/D"));
    EXPECT_EQ(component->DesignatorPrefix.str(), QStringLiteral("RDL"));
    ElementRegistry elements;
    registerRaendelClasses(elements);
    std::unique_ptr<TFP_Element> element(elements.Create(component->FrontClassName.str(), nullptr));
    auto* wheel = qobject_cast<TFPRaendel*>(element.get());
    ASSERT_NE(wheel, nullptr);
    component->SetFrontElement(wheel);

    // "C" clock high, "c" low; then "U"/"D" for the direction output.
    auto run = [&](int steps) {
        QString trace;
        for (int i = 0; i < steps; ++i) {
            component->Calculate();
            trace += Extended(component->Outputs[0].Value) >= 2.5L ? u'C' : u'c';
            trace += Extended(component->Outputs[1].Value) >= 2.5L ? u'U' : u'D';
            trace += u' ';
        }
        return trace.trimmed();
    };
    component->SimStart();
    EXPECT_EQ(run(2), QStringLiteral("cD cD")) << "an empty queue writes nothing";
    wheel->StepUp();
    EXPECT_EQ(run(14), QStringLiteral("CU CU CU CU CU CU cU cU cU cU cU cU cU cU"));
    EXPECT_TRUE(wheel->Queue.empty());

    // Three quick notches down, two up: five pulses in that order, the direction changing
    // only with a rising edge.
    for (bool up : {false, false, false, true, true}) up ? wheel->StepUp() : wheel->StepDown();
    QString rises;
    for (int i = 0; i < 70; ++i) {
        const bool before = Extended(component->Outputs[0].Value) >= 2.5L;
        component->Calculate();
        if (!before && Extended(component->Outputs[0].Value) >= 2.5L)
            rises += Extended(component->Outputs[1].Value) >= 2.5L ? u'H' : u'L';
    }
    EXPECT_EQ(rises, QStringLiteral("LLLHH"));
    // A notch stays queued until its pulse has ended.
    wheel->StepUp();
    run(1);
    EXPECT_EQ(wheel->Queue.size(), 1u);
    // Stopping drops the pulse and every queued notch.
    wheel->StepUp();
    component->SimStop();
    EXPECT_TRUE(wheel->Queue.empty());
    EXPECT_FALSE(component->PulseHigh);
    EXPECT_EQ(component->Hold, 0);
    component->SetFrontElement(nullptr);
}
