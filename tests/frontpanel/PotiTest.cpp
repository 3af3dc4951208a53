// The rotary knob: its value laws and the walk to a value, the operator's drag, wheel, keys and
// hotkeys, where the pointer dot is painted, the record byte for byte with its older forms, the
// property page after OK and after Cancel, the state key, and the two components driving their
// outputs only when the value changed.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/model/BauteilPin.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/OperatorFixture.h"
#include "frontpanel/Poti.h"
#include "frontpanel/RecordBytes.h"
#include "platform/IniFile.h"

namespace {

using namespace recordbytes;

using PotiTest = OperatorTest;

// IEEE-754 bit patterns written out by hand, so the expected record bytes do not come from the
// code under test. For example 0x4056800000000000 is 1.40625 times 2^6, which is 90.
constexpr uint64_t kMinus10 = 0xC024000000000000, kNinety = 0x4056800000000000,
                   kTwentyFivePointFive = 0x4039800000000000;
constexpr uint64_t kZero = 0, kHundred = 0x4059000000000000;

// Rounds to two decimal places, so that the logarithmic cases can be listed with short numbers
// such as 24.03.
double Round2(double v) {
    return std::nearbyint(v * 100) / 100;
}

// Hands the widget a move with the left button reported as held. The event goes straight to the
// widget, so points outside its rectangle arrive too. The button is reported even after a release,
// so a test that expects no drag then relies on the knob's own record of the press.
void Move(QWidget& w, QPoint at) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

// Both ends at once, as a record gives them: the setters refuse an end equal to the other one.
void SetRange(TPoti& p, double minimum, double maximum) {
    // The knob writes its base class part first. Saving that part alone gives its length, and so
    // the place where the knob's own fields begin.
    ValueWriter base(StreamKind::File);
    p.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    p.SaveToStream(w);
    QByteArray bytes = w.Data();
    // The own fields open with the four bytes of the pointer colour, so the minimum lies at offset
    // 4 and the maximum at 4 + 8 = 12. The doubles are copied in memory order, which has to be the
    // byte order of the record.
    std::memcpy(bytes.data() + base.Data().size() + 4, &minimum, 8);
    std::memcpy(bytes.data() + base.Data().size() + 12, &maximum, 8);
    ValueReader r(bytes, StreamKind::File, kFormatVersion);
    // Loading replaces all fields of the record, not just the range. Whatever was set before and
    // is saved in it, such as the step count, comes back unchanged.
    p.LoadFromStream(r, kFormatVersion);
}

}  // namespace

// Each case sets up a fresh knob, performs one action and checks position and value together. On 0
// .. 100 in 200 steps one step is 0.5. SetValue stops at the last step that is not above the
// wanted value: 33.3 gives step 66 (33.0), because step 67 would be 33.5. On the reversed range
// step 133 is still 33.5, so the walk ends at 134.
TEST_F(PotiTest, ValueLawsAndTheWalkToAValue) {
    struct Case {
        const char* what;
        double minimum, maximum;
        int steps;
        // 0 is linear, 1 and 2 are the two logarithmic laws. They mirror each other: the middle
        // gives 24.03 with one and 100 - 24.03 = 75.97 with the other. Number 7 is no law, so the
        // position moves to 150 while the value stays at 0.
        uint8_t law;
        std::function<void(TPoti&)> act;
        int position;
        double value;  // compared to two places
    } const cases[] = {
        {"33.3 on a linear 0..100", 0, 100, 200, 0, [](TPoti& p) { p.SetValue(33.3L); }, 66, 33.0},
        {"above the range", 0, 100, 200, 0, [](TPoti& p) { p.SetValue(150); }, 200, 100},
        {"below the range", 0, 100, 200, 0, [](TPoti& p) { p.SetValue(-5); }, 0, 0},
        {"back down from the top", 0, 100, 200, 0,
         [](TPoti& p) {
             // Starts from the top end, so the walk has to come down: 10.2 lies between step 20
             // (10.0) and step 21 (10.5), and the lower one is taken.
             p.SetPosition(200);
             p.SetValue(10.2L);
         },
         20, 10.0},
        {"reversed range: the largest value not above", 100, 0, 200, 0, [](TPoti& p) { p.SetValue(33.3L); },
         134, 33.0},
        {"logarithmic right, middle", 0, 100, 200, 1, [](TPoti& p) { p.SetPosition(100); }, 100, 24.03},
        {"logarithmic left, middle", 0, 100, 200, 2, [](TPoti& p) { p.SetPosition(100); }, 100, 75.97},
        {"logarithmic ends", 0, 100, 200, 1, [](TPoti& p) { p.SetPosition(200); }, 200, 100},
        {"unknown law keeps the value", 0, 100, 200, 7, [](TPoti& p) { p.SetPosition(150); }, 150, 0},
        {"minimum equals maximum: nothing moves", 50, 50, 200, 0, [](TPoti& p) { p.SetValue(70); }, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPoti p;
        // The step count goes in before SetRange, whose saved and reloaded record carries it
        // along. The action comes last, when range and law are complete.
        p.SetSteps(c.steps);
        SetRange(p, c.minimum, c.maximum);
        p.SetValueLaw(c.law);
        c.act(p);
        EXPECT_EQ(p.Position(), c.position);
        // The value is rounded before the comparison, the position is compared exactly.
        EXPECT_DOUBLE_EQ(Round2(p.GetValue()), c.value);
    }
}

TEST_F(PotiTest, DigitalKindAndSettersThatRefuse) {
    TDPoti d;
    EXPECT_TRUE(d.Digital());
    EXPECT_EQ(d.Minimum(), 0.0);
    EXPECT_EQ(d.Maximum(), 255.0);
    EXPECT_EQ(d.Steps(), 255);
    // 0 .. 255 in 255 steps makes one step exactly one unit, so position and value are the same
    // number and no rounding down takes place.
    for (int v : {0, 5, 128, 255}) {
        d.SetValue(v);
        EXPECT_EQ(d.Position(), v);
        EXPECT_EQ(d.GetValue(), double(v));
    }
    // An end equal to the other is refused; steps stay within 10 .. 1000.
    TPoti p;
    // The maximum of a new knob is 100, so this would leave a range without width. The setter
    // keeps the old minimum instead of moving the other end.
    p.SetMinimum(100);
    EXPECT_EQ(p.Minimum(), 0.0);
    p.SetMaximum(0);
    EXPECT_EQ(p.Maximum(), 100.0);
    // A step count out of bounds is not refused like a range end but pulled to the nearer limit:
    // 5000 becomes 1000, and 3 becomes 10.
    p.SetSteps(5000);
    EXPECT_EQ(p.Steps(), 1000);
    p.SetSteps(3);
    EXPECT_EQ(p.Steps(), 10);
    // Clearing the flag keeps the range.
    d.SetDigital(false);
    EXPECT_EQ(d.Maximum(), 255.0);
}

// Goes through the operator's ways to turn one knob. The parts build on each other: the wheel part
// relies on the drag having ended at position 0, and each key starts where the one before it left
// the knob.
TEST_F(PotiTest, DragWheelKeysAndHotkeysTurnTheKnob) {
    TPoti p;  // linear 0 .. 100 in 200 steps
    p.show();
    const QPoint c = p.rect().center();

    // One step per pixel: up and to the right turn up; the ends hold.
    QTest::mousePress(&p, Qt::LeftButton, {}, c);
    Move(p, c + QPoint(0, -10));
    EXPECT_EQ(p.Position(), 10);
    // Both directions add up: 5 pixels right and 12 up from the press make 17 steps.
    Move(p, c + QPoint(5, -12));
    EXPECT_EQ(p.Position(), 17);
    // 30 left and 20 down would take the knob far below its lower end, where it stops at 0.
    Move(p, c + QPoint(-30, 20));
    EXPECT_EQ(p.Position(), 0);
    QTest::mouseRelease(&p, Qt::LeftButton, {}, c);
    Move(p, c + QPoint(0, -30));
    EXPECT_EQ(p.Position(), 0) << "no drag after the release";

    // Wheel notches count as handled; 0.5 per notch on this range.
    EXPECT_TRUE(Wheel(p, 120));
    EXPECT_TRUE(Wheel(p, 120));
    EXPECT_TRUE(Wheel(p, -120));
    // Two notches up and one down leave one notch, a single step of 100 / 200 = 0.5.
    EXPECT_EQ(p.GetValue(), 0.5);

    p.setFocus();
    // The list is a sequence, not a set of separate cases. Page Up after End and Page Down after
    // Home show that the ends hold, and Page Down from 200 goes down a single step to 199.
    const struct {
        Qt::Key key;
        int position;
    } keys[] = {{Qt::Key_End, 200},
                {Qt::Key_PageUp, 200},
                {Qt::Key_PageDown, 199},
                {Qt::Key_Home, 0},
                {Qt::Key_PageDown, 0}};
    for (const auto& k : keys) {
        QTest::keyClick(&p, k.key);
        EXPECT_EQ(p.Position(), k.position) << k.key;
    }
    // Compared without tolerance: the last step has to give the maximum itself, not a sum of steps
    // that comes close to it.
    p.SetPosition(200);
    EXPECT_EQ(p.GetValue(), 100.0) << "End gives exactly the maximum";

    // Every hotkey action on its own key.
    p.DefaultValue = 30;
    // Start and expected position for each action. Centre goes to 200 / 2 = 100, and the one-step
    // actions are tried both at an end, where they must not leave the range, and at 7, where they
    // give 8 or 6.
    const struct {
        int action;
        int from, to;
    } actions[] = {{TPoti::actMin, 120, 0},  {TPoti::actMax, 120, 200}, {TPoti::actCentre, 7, 100},
                   {TPoti::actReset, 7, 60}, {TPoti::actInc, 200, 200}, {TPoti::actInc, 7, 8},
                   {TPoti::actDec, 0, 0},    {TPoti::actDec, 7, 6},     {TPoti::actNone, 7, 7}};
    for (const auto& a : actions) {
        p.SetPosition(a.from);
        // The remainder keeps the index inside the list of ten hotkeys. What the key does is
        // decided by ActionIndex, set below.
        THotkey& h = *p.HotkeyList[size_t(a.action % 10)];
        h.KeyCode = 'K';
        h.ActionIndex = a.action;
        p.PanelKeyDown('K', 0);
        p.PanelKeyUp('K', 0);
        EXPECT_EQ(p.Position(), a.to) << a.action;
        // Takes the key away from this entry again. Otherwise the next round's 'K' would also set
        // off the action left here.
        h.KeyCode = 0;
    }
    EXPECT_EQ(p.HotkeyList.size(), 10u);
    EXPECT_EQ(*p.HotkeyActions, QStringList({" ---", "= MIN", "= MAX", "= CTR", "= RST", "= INC", "= DEC"}));
}

// With the detent on, a drag that would cross the middle stops at position 100, and the next
// fifteen moves are swallowed. The sixteenth turns the knob again, counted from the last swallowed
// move and not from the place where the knob was caught.
TEST_F(PotiTest, CentreDetentCatchesTheKnobAndHoldsItForFifteenMoves) {
    TPoti p;
    p.CentreDetent = true;
    p.SetPosition(90);
    p.show();
    const QPoint c = p.rect().center();
    QTest::mousePress(&p, Qt::LeftButton, {}, c);
    Move(p, c + QPoint(0, -20));  // would reach 110
    EXPECT_EQ(p.Position(), 100);
    // Each round moves one pixel further up, so the last swallowed move ends 35 pixels above the
    // press.
    for (int i = 1; i <= 15; ++i) {
        Move(p, c + QPoint(0, -20 - i));
        EXPECT_EQ(p.Position(), 100) << i;
    }
    // 40 - 35 = 5 steps, hence 105. If swallowed moves did not carry the reference point along,
    // the knob would jump by 20 to 120.
    Move(p, c + QPoint(0, -40));  // 5 up from the last ignored move
    EXPECT_EQ(p.Position(), 105);
    // Coming down across the middle catches again.
    Move(p, c + QPoint(0, -20));
    EXPECT_EQ(p.Position(), 100);
    QTest::mouseRelease(&p, Qt::LeftButton, {}, c);
}

// Checks the dot twice: the computed centre and the painted pixel. On the 300 pixel knob the
// middle position puts the dot about 1.7 pixels left of the centre line, at x = 148. On the 48
// pixel knob the same angle shifts it by only about 0.3, which rounds away to x = 24.
TEST_F(PotiTest, PointerDotStandsWhereTheAngleSays) {
    // p = 0: angle -4.0, lower left; S/2: -1.6, a little left of straight up (visible on a
    // large knob); S: 0.8, lower right. The dot runs on a radius of (W - frame) / 5.
    const struct {
        int size;
        QPoint dots[3];
    } sizes[] = {{48, {{18, 31}, {24, 15}, {30, 31}}}, {300, {{111, 195}, {148, 90}, {192, 193}}}};
    for (const auto& s : sizes) {
        TPoti p;
        // Only the middle byte is set, so the number means green whichever of red and blue comes
        // first, and it can be compared with an image pixel directly.
        p.PointerColour = 0x00FF00;
        p.resize(s.size, s.size);
        p.show();
        // Lower end, middle and upper end of the 200 steps a new knob has, in the order of the
        // dots in the table.
        const int positions[3] = {0, 100, 200};
        for (int i = 0; i < 3; ++i) {
            p.SetPosition(positions[i]);
            EXPECT_EQ(p.DotCentre(), s.dots[i]) << s.size << " at " << positions[i];
            // Widget coordinates are used as image coordinates, which holds only at a device pixel
            // ratio of 1.
            const QImage image = p.grab().toImage();
            // Looks at all three places in every picture. The two others must not be green, so a
            // dot left over from the position before is noticed as well.
            for (int k = 0; k < 3; ++k) {
                // The mask removes the alpha byte, which would spoil the comparison with a plain
                // colour.
                const QRgb pixel = image.pixel(s.dots[k]) & 0xFFFFFF;
                if (k == i)
                    EXPECT_EQ(pixel, 0x00FF00u) << s.size << " at " << positions[i];
                else
                    EXPECT_NE(pixel, 0x00FF00u)
                        << s.size << " at " << positions[i] << " shows a dot at " << positions[k];
            }
        }
    }
    // A new knob at its own default size, without a resize.
    TPoti p;
    EXPECT_EQ(p.DotRadius(), 3);
    EXPECT_EQ(p.KnobArea(), QRect(9, 9, 31, 31));
    EXPECT_EQ(p.GetAspectRatio(), 1.0L);
}

namespace {

// The own fields of a record: pointer colour $00112233, -10 .. 90 in 300 steps, law 2,
// default 25.5, then knob 6, scale colour $00123456, scale law 3, 20 divisions, long ticks from
// the 2nd every 5th, 64 × 64, detent on.
const QByteArray kFirstPart = Raw32(0x00112233) + RawDouble(kMinus10) + RawDouble(kNinety) +
                              Bytes({0x2C, 0x01, 2}) + RawDouble(kTwentyFivePointFive);
// In this part small numbers are stored as the tag 0x02 and one byte, the colour as four bytes
// without a tag, and the closing 0x09 is the detent switched on. The reader test below computes
// its offsets from this layout.
const QByteArray kScalePart = Bytes({0x02, 6}) + Raw32(0x00123456) +
                              Bytes({0x02, 3, 0x02, 20, 0x02, 2, 0x02, 5, 0x02, 64, 0x02, 64, 0x09});

// Puts another step count into a copy of the own fields. It lies at offset 20, after the colour
// (4) and two doubles (8 each), low byte first: 5000 is 0x1388 and becomes 88 13.
QByteArray WithSteps(QByteArray first, int16_t steps) {
    first[20] = char(steps & 0xFF);
    first[21] = char((steps >> 8) & 0xFF);
    return first;
}

}  // namespace

// Gives almost every field a value of its own, so that two fields swapped in the record show up in
// the byte comparison or after reading back.
TEST_F(PotiTest, RecordIsWrittenByteForByteAndReadBack) {
    TPoti a;
    a.PointerColour = 0x00112233;
    a.SetMinimum(-10);
    a.SetMaximum(90);
    a.SetSteps(300);
    a.SetValueLaw(2);
    a.DefaultValue = 25.5;
    a.SetKnobLook(6);
    a.ScaleColour = 0x00123456;
    a.ScaleLaw = 3;
    a.Divisions = 20;
    a.MajorStart = 2;
    a.MajorInterval = 5;
    a.resize(64, 64);
    a.CentreDetent = true;
    // The base part is taken from the same object and not spelled out. Only the bytes the knob
    // adds are pinned here.
    ValueWriter base(StreamKind::File);
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    ASSERT_EQ(w.Data(), base.Data() + kFirstPart + kScalePart);

    TPoti b;
    // One known byte follows the record. Finding it next after the load shows that the reader took
    // exactly the bytes of the record, neither fewer nor more.
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(b.PointerColour, 0x00112233u);
    EXPECT_EQ(b.Minimum(), -10.0);
    EXPECT_EQ(b.Maximum(), 90.0);
    EXPECT_EQ(b.Steps(), 300);
    EXPECT_EQ(b.ValueLaw(), 2);
    EXPECT_EQ(b.DefaultValue, 25.5);
    EXPECT_EQ(b.KnobLook(), 6);
    EXPECT_EQ(b.ScaleColour, 0x00123456u);
    EXPECT_EQ(b.ScaleLaw, 3);
    EXPECT_EQ(b.Divisions, 20);
    EXPECT_EQ(b.MajorStart, 2);
    EXPECT_EQ(b.MajorInterval, 5);
    EXPECT_EQ(b.size(), QSize(64, 64));
    EXPECT_TRUE(b.CentreDetent);
    // Reading ends with a reset to the default: the largest step not above 25.5.
    EXPECT_LE(b.GetValue(), 25.5);
    // The lower bound belongs to the check: a knob left at its minimum of -10 would also be not
    // above 25.5.
    EXPECT_GT(b.GetValue(), 24.0);
}

TEST_F(PotiTest, OlderAndUnusualRecords) {
    const QByteArray v2Base = V2Base();
    // The own fields with everyday settings: 0 .. 100, 200 steps (low byte 200, high byte 0), law
    // 0 and default 0.
    const QByteArray plain =
        Raw32(0xC0C0C0) + RawDouble(kZero) + RawDouble(kHundred) + Bytes({200, 0, 0}) + RawDouble(kZero);
    const struct {
        const char* what;
        int version;
        QByteArray own;
        QSize size;
        int steps;
        int look;
        double minimum, maximum;
    } cases[] = {
        {"version 2 ends after the default: 40 x 40, knob 0", 2, kFirstPart, {40, 40}, 300, 0, -10, 90},
        {"stored 5000 steps", 2, WithSteps(kFirstPart, 5000), {40, 40}, 1000, 0, -10, 90},
        {"stored 3 steps", 2, WithSteps(kFirstPart, 3), {40, 40}, 10, 0, -10, 90},
        {"a reversed range stays reversed",
         2,
         Raw32(0) + RawDouble(kHundred) + RawDouble(kZero) + Bytes({200, 0, 0}) + RawDouble(kZero),
         {40, 40},
         200,
         0,
         100,
         0},
        {"version 3 has the scale", 3, plain + kScalePart, {64, 64}, 200, 6, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray record = v2Base;
        // From version 3 on the base part carries a size too, here 48 x 48. The expected 64 x 64
        // shows that the size in the knob's own part wins.
        if (c.version >= 3) record = V3Base(48, 48);
        record += c.own;
        TPoti p;
        ValueReader r(record + char(kSentinel), StreamKind::File, uint8_t(c.version));
        p.LoadFromStream(r, c.version);
        EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
        EXPECT_EQ(p.size(), c.size);
        EXPECT_EQ(p.Steps(), c.steps);
        EXPECT_EQ(p.KnobLook(), c.look);
        EXPECT_EQ(p.Minimum(), c.minimum);
        EXPECT_EQ(p.Maximum(), c.maximum);
    }

    // A knob look, scale law or scale the element does not have is a read error.
    const int lookAt = 1, lawAt = 2 + 4 + 1, divisionsAt = lawAt + 2;
    // 10 is the first look beyond the ten that exist (0 .. 9), and 4 the first scale law beyond 3.
    // The 0x7F does not stay: the divisions case overwrites it below.
    for (const auto& [at, value] :
         {std::pair{lookAt, 10}, std::pair{lawAt, 4}, std::pair{divisionsAt, 0x7F}}) {
        QByteArray scale = kScalePart;
        scale[at] = char(value);
        // 10000 does not fit into one byte, so tag and value are replaced by the two-byte form:
        // tag 0x03, then 0x2710 with the low byte first.
        if (at == divisionsAt) scale.replace(divisionsAt - 1, 2, Bytes({0x03, 0x10, 0x27}));  // 10000
        const QByteArray record = V3Base(48, 48) + plain + scale;
        TPoti p;
        ValueReader r(record, StreamKind::File, 3);
        EXPECT_THROW(p.LoadFromStream(r, 3), StreamError) << at;
    }
}

// A script takes the place of the user: it runs while the page is open, and what it returns is the
// result of ShowProperties.
TEST_F(PotiTest, PropertyPageTakesItsSettingsAfterOkAndAfterCancel) {
    TPoti p;
    // Has more digits than the page shows, so passing through the text changes the number visibly.
    p.SetMinimum(0.123456789);
    p.SetPosition(40);
    // Rows by label, the n-th of that label.
    auto row = [](PropertyPage& page, const char* label, int nth = 0) -> TProp& {
        for (const auto& r : page.Rows())
            if (r->Caption() == QString::fromUtf8(label) && nth-- == 0) return *r;
        throw std::runtime_error(label);
    };
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        auto& range = dynamic_cast<TRangeProp&>(row(page, "Bereich"));
        EXPECT_EQ(range.Low, QStringLiteral("0.12345679"));
        EXPECT_EQ(range.High, QStringLiteral("100"));
        auto& look = dynamic_cast<TComboProp&>(row(page, "Knopf"));
        EXPECT_EQ(look.Items.size(), 10);
        EXPECT_EQ(look.Items[0], QStringLiteral("Metallisch Silber"));
        EXPECT_EQ(look.Items[5], QStringLiteral("Plastik Gelb"));
        EXPECT_EQ(dynamic_cast<TComboProp&>(row(page, "Charakteristik")).Items[1],
                  QStringLiteral("Logarithmisch Rechts"));
        EXPECT_EQ(dynamic_cast<TComboProp&>(row(page, "Charakteristik", 1)).Items[3],
                  QStringLiteral("Logarithmisch Ab"));
        EXPECT_NE(page.Find(QStringLiteral("Hotkey 10")), nullptr);
        // Edits a Cancel drops.
        range.SetTexts(QStringLiteral("5"), QStringLiteral("6"));
        look.SetItemIndex(3);
        dynamic_cast<TSpinProp&>(row(page, "Auflösung")).SetValue(500);
        dynamic_cast<TCheckProp&>(row(page, "Mittelstellung einrastend")).SetChecked(true);
        return mrCancel;
    };
    EXPECT_EQ(p.ShowProperties(), mrCancel);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Potentiometer"));
    // The range went through its 8-digit text.
    EXPECT_DOUBLE_EQ(p.Minimum(), 0.12345679);
    EXPECT_EQ(p.Maximum(), 100.0);
    EXPECT_EQ(p.KnobLook(), 0);
    EXPECT_EQ(p.Steps(), 200);
    EXPECT_FALSE(p.CentreDetent);
    // The first press after the page only ends it.
    p.show();
    QTest::mousePress(&p, Qt::LeftButton, {}, p.rect().center());
    // Ten pixels up would turn the knob to 50 if the press had started a drag.
    Move(p, p.rect().center() + QPoint(0, -10));
    QTest::mouseRelease(&p, Qt::LeftButton, {}, p.rect().center());
    EXPECT_EQ(p.Position(), 40);

    // Puts the knob into designer mode, which the reset to the default after the page depends on.
    p.SetUserEdit(true);
    p.DefaultValue = 0;
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        // One end is typed with a comma and the other with a point. Both have to be read as
        // decimal signs.
        dynamic_cast<TRangeProp&>(row(page, "Bereich"))
            .SetTexts(QStringLiteral("-1,5"), QStringLiteral("1.5"));
        dynamic_cast<TEditProp&>(row(page, "Vorgabe")).SetText(QStringLiteral("0.75"));
        dynamic_cast<TSpinProp&>(row(page, "Auflösung")).SetValue(30);
        dynamic_cast<TComboProp&>(row(page, "Knopf")).SetItemIndex(3);
        dynamic_cast<TComboProp&>(row(page, "Charakteristik", 1)).SetItemIndex(0);
        dynamic_cast<TCheckProp&>(row(page, "Zur Laufzeit einstellbar")).SetChecked(true);
        return mrOk;
    };
    EXPECT_EQ(p.ShowProperties(), mrOk);
    EXPECT_EQ(p.Minimum(), -1.5);
    EXPECT_EQ(p.Maximum(), 1.5);
    EXPECT_EQ(p.DefaultValue, 0.75);
    EXPECT_EQ(p.Steps(), 30);
    EXPECT_EQ(p.KnobLook(), 3);
    EXPECT_EQ(p.ScaleLaw, 0);
    EXPECT_TRUE(p.RuntimeAdjustable);
    // In the designer the page resets the knob to its default.
    EXPECT_DOUBLE_EQ(p.GetValue(), 0.7);
    EXPECT_EQ(p.Position(), 22);

    // The digital kind offers neither range nor resolution.
    TDPoti d;
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Find(QStringLiteral("Bereich")), nullptr);
        EXPECT_EQ(page.Find(QStringLiteral("Auflösung")), nullptr);
        return mrCancel;
    };
    d.ShowProperties();
    // Without a range row there is no text the range could pass through, so the page leaves it
    // alone.
    EXPECT_EQ(d.Maximum(), 255.0);
}

// With true as last argument LoadState tells whether the key exists: false before the first save,
// true after it. With false it sets the knob, and a missing key is no failure but gives the
// default.
TEST_F(PotiTest, StateKeyValue) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    TPoti p;
    p.ElementName = QStringLiteral("PT1");
    const QString section = QStringLiteral("MainModul.Front.PT1");
    EXPECT_FALSE(p.LoadState(ini, QStringLiteral("MainModul.Front"), true));
    p.DefaultValue = 20;
    EXPECT_TRUE(p.LoadState(ini, QStringLiteral("MainModul.Front"), false));
    EXPECT_EQ(p.GetValue(), 20.0) << "a missing key gives the default";
    p.SetValue(62.5);
    p.SaveState(ini, QStringLiteral("MainModul.Front"));
    // The fallback of -1 lies outside the knob's range, so a key that was not written cannot pass
    // for a stored value.
    EXPECT_EQ(ini.ReadFloat(section, QStringLiteral("Value"), -1), 62.5L);
    // The section is made from the prefix and the element name, so a second knob with the same
    // name finds the state of the first. 62.5 lies exactly on step 125 and comes back without
    // loss.
    TPoti q;
    q.ElementName = QStringLiteral("PT1");
    EXPECT_TRUE(q.LoadState(ini, QStringLiteral("MainModul.Front"), true));
    q.LoadState(ini, QStringLiteral("MainModul.Front"), false);
    EXPECT_EQ(q.GetValue(), 62.5);
}

TEST_F(PotiTest, ComponentsWriteTheirOutputsOnlyWhenTheValueChanged) {
    ElementRegistry elements;
    // Has to come before Create below, which looks the knob up by the class name the component
    // gives.
    registerPotiClasses(elements);

    auto analogue = MakeObject<TBTPoti>();
    EXPECT_EQ(analogue->OutputCount, 1);
    EXPECT_EQ(analogue->DesignatorPrefix.str(), QStringLiteral("PT"));
    EXPECT_EQ(analogue->GetDefaultCaption(), QStringLiteral("Einsteller analog\r(Potentiometer)"));
    std::unique_ptr<TFP_Element> e1(elements.Create(analogue->FrontClassName.str(), nullptr));
    auto* knob = qobject_cast<TPoti*>(e1.get());
    ASSERT_NE(knob, nullptr);
    analogue->SetFrontElement(knob);
    analogue->BindFrontElement(*knob);
    EXPECT_FALSE(knob->Digital());
    TBauteilPin& out = analogue->Outputs[0];
    analogue->SimStart();
    // -1 is a mark the knob cannot produce on its 0 .. 100 range. If it is still there after
    // Calculate, nothing was written.
    out.Value = -1;
    analogue->Calculate();
    EXPECT_EQ(Extended(out.Value), 0.0L) << "the first step writes";
    out.Value = -1;
    analogue->Calculate();
    EXPECT_EQ(Extended(out.Value), -1.0L) << "unchanged: nothing written";
    knob->SetPosition(67);
    analogue->Calculate();
    // Position 67 at 0.5 per step.
    EXPECT_EQ(Extended(out.Value), 33.5L);
    // The knob was declared after the component and is destroyed first, so the component has to
    // let go of it here.
    analogue->SetFrontElement(nullptr);

    auto digital = MakeObject<TBTDPoti>();
    // Stops the test if the count is wrong, as the checks below index the outputs up to 7.
    ASSERT_EQ(digital->OutputCount, 8);
    EXPECT_EQ(digital->Outputs[0].Name(), QStringLiteral("D7"));
    EXPECT_EQ(digital->Outputs[7].Name(), QStringLiteral("D0"));
    EXPECT_EQ(digital->DesignatorPrefix.str(), QStringLiteral("DPT"));
    // The pairing hook puts even a plain knob into digital mode.
    TPoti plain;
    digital->SetFrontElement(&plain);
    digital->BindFrontElement(plain);
    EXPECT_TRUE(plain.Digital());
    EXPECT_EQ(plain.Maximum(), 255.0);
    // Reads the outputs as text, highest bit first. From 2.5 up counts as high, exactly 1 is the
    // mark set below and means not written, anything else is low.
    auto bits = [&] {
        QString s;
        for (const TBauteilPin& pin : digital->Outputs)
            s += Extended(pin.Value) >= 2.5L ? u'1' : Extended(pin.Value) == 1 ? u'-' : u'0';
        return s;
    };
    auto mark = [&] {
        // 1 lies below the high threshold and is not the 0 of a low output, so the mark differs
        // from both written levels.
        for (TBauteilPin& pin : digital->Outputs) pin.Value = 1;
    };
    const struct {
        int value;
        const char* bits;  // D7 ... D0; "-" not written
    } steps[] = {{5, "00000101"}, {5, "--------"}, {255, "11111111"}, {128, "10000000"}, {0, "00000000"}};
    // The order matters, since each value is compared with the one before it: the second 5 must
    // leave all eight marks, while 128 after 255 writes every output, even D7, which stays high.
    for (const auto& s : steps) {
        plain.SetValue(s.value);
        mark();
        digital->Calculate();
        EXPECT_EQ(bits(), QString::fromLatin1(s.bits)) << s.value;
    }
    // No start of its own: a new run does not write the unchanged value again.
    digital->SimStart();
    mark();
    digital->Calculate();
    EXPECT_EQ(bits(), QStringLiteral("--------"));
    digital->SetFrontElement(nullptr);
}
