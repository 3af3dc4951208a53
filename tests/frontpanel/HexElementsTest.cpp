// The hex selector and the hex display: wrapping through the buttons, keys and hotkeys in both
// ranges, the records byte for byte with the older selector record, the state key, and both
// components through the bench, including the selector's first step after a start.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/HexElements.h"
#include "frontpanel/OperatorFixture.h"
#include "frontpanel/RecordBytes.h"
#include "platform/IniFile.h"
#include "support/ComponentBench.h"

namespace {

using namespace recordbytes;

using HexTest = OperatorTest;

// The event goes straight to the widget, so it needs neither focus nor a visible window. There is
// no key release.
void Key(QWidget& w, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

// Binds a new element of the component's class to it; the element is owned by the caller.
template <class E>
std::unique_ptr<E> Bind(TIOBauteil& component) {
    // The element is created by the class name that the component itself gives, so a component
    // naming another class yields null here, and the callers stop on that. In that case `e` still
    // owns the element and deletes it.
    std::unique_ptr<TFP_Element> e(ElementClasses().Create(component.FrontClassName.str(), nullptr));
    auto* element = qobject_cast<E*>(e.get());
    if (!element) return nullptr;
    // Ownership moves from `e` to the returned pointer; without the release both would delete the
    // element. The component is merely told about it, so the caller detaches it before the element
    // goes.
    e.release();
    component.SetFrontElement(element);
    return std::unique_ptr<E>(element);
}

}  // namespace

TEST_F(HexTest, SelectorWrapsBothWaysInBothRanges) {
    enum Op { Plus, Minus, Home, End, PageUp, PageDown, WheelUp, HotMax, HotMin, HotReset };
    const struct {
        bool decimal;
        int from;
        Op op;
        int expected;
    } cases[] = {
        {false, 15, Plus, 0},
        {false, 0, Minus, 15},
        {true, 9, Plus, 0},
        {true, 0, Minus, 9},
        {false, 7, End, 15},
        {true, 3, End, 9},
        {false, 7, Home, 0},
        {true, 5, PageUp, 6},
        {true, 0, PageDown, 9},
        {false, 15, WheelUp, 0},
        {false, 4, HotMax, 15},
        {true, 4, HotMax, 9},
        {true, 4, HotMin, 0},
        {true, 4, HotReset, 12},
        // Beyond F (from a default of 12 in the 0..9 range) the digit wraps as well.
        {true, 15, Plus, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.decimal ? "0..9" : "0..15") << " from " << c.from << " op " << c.op);
        // A new selector for each case, so no position or default carries over from the case
        // before.
        THexInput h;
        h.Decimal = c.decimal;
        h.DefaultValue = 12;
        // SetStand takes 15 in the 0..9 range as well, which the last case needs as its starting
        // point.
        h.SetStand(c.from);
        switch (c.op) {
            case Plus:
                h.PlusButton().click();
                break;
            case Minus:
                h.MinusButton().click();
                break;
            case Home:
                Key(h, Qt::Key_Home);
                break;
            case End:
                Key(h, Qt::Key_End);
                break;
            case PageUp:
                Key(h, Qt::Key_PageUp);
                break;
            case PageDown:
                Key(h, Qt::Key_PageDown);
                break;
            case WheelUp:
                // 120 is one notch of a mouse wheel in Qt, and one notch is one step: from 15 it
                // wraps to 0.
                EXPECT_TRUE(Wheel(h, 120));
                break;
            case HotMax:
                h.HotkeyPress(THexInput::actMax);
                break;
            case HotMin:
                h.HotkeyPress(THexInput::actMin);
                break;
            case HotReset:
                h.HotkeyPress(THexInput::actReset);
                break;
        }
        EXPECT_EQ(h.Stand(), c.expected);
    }
    // A default of 12 in the 0..9 range is taken as it is and shows C.
    THexInput h;
    h.Decimal = true;
    h.DefaultValue = 12;
    h.Reset();
    EXPECT_EQ(h.Stand(), 12);
    // LastPainted() tells what the last painting drew, so the widget has to be painted first;
    // grab() does that without showing it.
    h.grab();
    EXPECT_EQ(h.LastPainted(), QLatin1Char('C'));
    EXPECT_EQ(h.HotkeyList.size(), 10u);
}

TEST_F(HexTest, RecordsAreWrittenByteForByteAndTheOldSelectorRecordHasNoRange) {
    THexInput a;
    a.SetZeichenFarbe(0x0000FF);
    a.SetHintergrundFarbe(0x102030);
    a.DefaultValue = 9;
    a.Decimal = true;
    ValueWriter base(StreamKind::File);
    // The qualified call writes the base class part alone. The expected record is then these bytes
    // plus what the selector adds, and the test does not depend on how the base part looks.
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // After the two colours come 02 09 for the integer 9 and a single 09 for the boolean true.
    // That both end in 09 is due to the default chosen here.
    ASSERT_EQ(w.Data(), base.Data() + Raw32(0x0000FF) + Raw32(0x102030) + Bytes({0x02, 0x09, 0x09}));
    THexInput b;
    // The sentinel stands directly behind the record. Reading it next shows that loading took
    // exactly the bytes of the record, neither fewer nor more.
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(b.ZeichenFarbe(), 0x0000FFu);
    EXPECT_EQ(b.HintergrundFarbe, 0x102030u);
    EXPECT_EQ(b.DefaultValue, 9);
    EXPECT_TRUE(b.Decimal);
    EXPECT_EQ(b.Stand(), 9) << "reading sets the selection to the default";

    // Version 2 ends after the default.
    THexInput old;
    // The old record has no range flag. A loader that looked for one regardless would swallow the
    // sentinel, so the version decides, and the range stays 0..15 with the default 0E, which is
    // 14.
    ValueReader r2(V2Base() + Raw32(0x00FF00) + Raw32(0) + Bytes({0x02, 0x0E}) + char(kSentinel), StreamKind::File, 2);
    old.LoadFromStream(r2, 2);
    EXPECT_EQ(r2.ReadRawUInt8(), kSentinel);
    EXPECT_FALSE(old.Decimal);
    EXPECT_EQ(old.Stand(), 14);

    THexDisplay d;
    d.ZeichenFarbe = 0x00FFFF;
    ValueWriter dbase(StreamKind::File);
    d.TFP_Element::SaveToStream(dbase);
    ValueWriter dw(StreamKind::File);
    d.SaveToStream(dw);
    // The display adds just two 32-bit values to the base part, with no default and no range.
    ASSERT_EQ(dw.Data(), dbase.Data() + Raw32(0x00FFFF) + Raw32(0));
    THexDisplay e;
    ValueReader dr(dw.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    e.LoadFromStream(dr, kFormatVersion);
    EXPECT_EQ(dr.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(e.ZeichenFarbe, 0x00FFFFu);
}

TEST_F(HexTest, SelectorStateKeyValue) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    THexInput h;
    h.ElementName = QStringLiteral("HI1");
    const QString prefix = QStringLiteral("MainModul.Front");
    // With true as the last argument LoadState tells whether a value is kept: false here, true
    // after SaveState. With false it sets the selection, and with nothing kept that is the
    // default.
    EXPECT_FALSE(h.LoadState(ini, prefix, true));
    h.DefaultValue = 3;
    EXPECT_TRUE(h.LoadState(ini, prefix, false));
    EXPECT_EQ(h.Stand(), 3);
    h.SetStand(11);
    h.SaveState(ini, prefix);
    // Section and key are spelled out, as settings already saved depend on them. The fallback of
    // -1 is no digit, so a missing key cannot pass for a value.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MainModul.Front.HI1"), QStringLiteral("Value"), -1), 11);
    THexInput k;
    k.ElementName = QStringLiteral("HI1");
    EXPECT_TRUE(k.LoadState(ini, prefix, true));
    k.LoadState(ini, prefix, false);
    EXPECT_EQ(k.Stand(), 11);
}

// A kept value outside the selector's range is not taken (the display showed another digit
// than the circuit saw, and stepping never wrapped): the default value comes instead. A record
// whose default is no hexadecimal digit is damage.
TEST_F(HexTest, SelectorTakesNoKeptValueOutsideItsRange) {
    QTemporaryDir dir;
    const QString prefix = QStringLiteral("MainModul.Front");
    const struct {
        bool decimal;
        int kept;
        int expected;
    } cases[] = {
        {false, 99, 4}, {false, 16, 4}, {false, -3, 4}, {false, -1, 4}, {false, 15, 15},
        {false, 0, 0},  {true, 12, 4},  {true, 10, 4},  {true, 9, 9},
    };
    // Ten in the 0..9 range and 16 in the other are the first values refused; 9 and 15 are still
    // taken. This is stricter than for the default, which may be 12 in the 0..9 range.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.decimal ? "0..9" : "0..15") << " kept " << c.kept);
        IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
        ini.WriteInteger(QStringLiteral("MainModul.Front.HI1"), QStringLiteral("Value"), c.kept);
        THexInput h;
        h.ElementName = QStringLiteral("HI1");
        h.Decimal = c.decimal;
        h.DefaultValue = 4;
        EXPECT_TRUE(h.LoadState(ini, prefix, false));
        EXPECT_EQ(h.Stand(), c.expected);
        h.PlusButton().click();
        // The step shows that the selector goes on normally afterwards: the default 4 goes to 5,
        // and 15 or 9 wraps to 0.
        EXPECT_EQ(h.Stand(), (c.expected + 1) % (c.decimal ? 10 : 16));
    }
    for (const int bad : {16, 99, -1}) {
        THexInput a;
        ValueWriter w(StreamKind::File);
        // The record is put together by hand in the order SaveToStream uses, so that it can carry
        // a default that is no digit. 16 is the first such value.
        a.TFP_Element::SaveToStream(w);
        w.WriteRawInt32(0x00FF00);
        w.WriteRawInt32(0);
        w.WriteInteger(bad);
        w.WriteBoolean(false);
        THexInput b;
        ValueReader r(w.Data(), StreamKind::File, kFormatVersion);
        EXPECT_THROW(b.LoadFromStream(r, kFormatVersion), StreamError) << bad;
    }
}

TEST_F(HexTest, SelectorComponentDrivesBitsAndTextOnChange) {
    ComponentBench bench(QStringLiteral("TBTHexInput"));
    TIOBauteil& comp = bench.C();
    ASSERT_EQ(comp.OutputCount, 5);
    EXPECT_EQ(comp.Outputs[0].Name(), QStringLiteral("D3"));
    EXPECT_EQ(comp.Outputs[3].Name(), QStringLiteral("D0"));
    EXPECT_EQ(comp.Outputs[4].Name(), QStringLiteral("$"));
    EXPECT_EQ(comp.DesignatorPrefix.str(), QStringLiteral("HI"));
    auto selector = Bind<THexInput>(comp);
    ASSERT_NE(selector, nullptr);

    // A fresh selector at 0 with an inverted "D0": the first step drives it high and "$" is "0".
    comp.Outputs[3].Inverted = true;
    // Start comes after the selector is bound and the output inverted, so the first step already
    // works with both.
    bench.Start();
    bench.Step();
    EXPECT_TRUE(bench.High("D0"));
    EXPECT_FALSE(bench.High("D3"));
    EXPECT_EQ(comp.Outputs[4].GetPinText(), QStringLiteral("0"));
    comp.Outputs[3].Inverted = false;

    // 10 is 1010 in binary. The outputs run from D3 down to D0, so D3 and D1 go high and "$"
    // carries the digit A.
    selector->SetStand(10);
    bench.Step();
    EXPECT_TRUE(bench.High("D3"));
    EXPECT_FALSE(bench.High("D2"));
    EXPECT_TRUE(bench.High("D1"));
    EXPECT_FALSE(bench.High("D0"));
    EXPECT_EQ(comp.Outputs[4].GetPinText(), QStringLiteral("A"));
    bench.Step(3);
    // One write comes from the first step and one from the change to 10; the three further steps
    // add none.
    EXPECT_EQ(bench.Writes(0), 2) << "an unchanged selection writes nothing";
    // The selector is destroyed before the bench, being declared after it, so the component must
    // let go of it first.
    comp.SetFrontElement(nullptr);
}

TEST_F(HexTest, DisplayComponentShowsTheFourInputs) {
    ComponentBench bench(QStringLiteral("TBTHexDisplay"));
    TIOBauteil& comp = bench.C();
    EXPECT_EQ(comp.Inputs[0].Name(), QStringLiteral("E0"));
    EXPECT_EQ(comp.DesignatorPrefix.str(), QStringLiteral("HD"));
    auto display = Bind<THexDisplay>(comp);
    ASSERT_NE(display, nullptr);
    // The 7 is there to be cleared: without it a start that left the display alone would show 0
    // too.
    display->SetStand(7);
    bench.Start();
    EXPECT_EQ(display->Stand(), 0) << "a start shows 0";
    using B = ComponentBench;
    // E0 counts 1, E1 2, E2 4 and E3 8, so L, H, H, L gives 2 + 4 = 6. An open input counts as
    // high, and four of them show 15.
    const struct {
        int e0, e1, e2, e3;
        int shown;
    } cases[] = {
        {B::Open, B::Open, B::Open, B::Open, 15},
        {B::L, B::H, B::H, B::L, 6},
        {B::H, B::L, B::L, B::L, 1},
        {B::L, B::L, B::L, B::H, 8},
    };
    for (const auto& c : cases) {
        bench.Level(0, c.e0);
        bench.Level(1, c.e1);
        bench.Level(2, c.e2);
        bench.Level(3, c.e3);
        bench.Step();
        EXPECT_EQ(display->Stand(), c.shown);
    }
    // The inputs still stand at the last case, so the painted digit has to be 8.
    display->grab();
    EXPECT_EQ(display->LastPainted(), QLatin1Char('8'));
    comp.SetFrontElement(nullptr);
}
