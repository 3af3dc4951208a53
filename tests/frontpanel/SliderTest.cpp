// The slider: track geometry, the value laws read from the cap's pixel, stepping by wheel, keys
// and hotkeys, the centre detent, the turn between vertical and horizontal, the record byte for
// byte with its older form, the property page's whole-number rules, the state key and the two
// components.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <functional>

#include "core/model/BauteilPin.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/OperatorFixture.h"
#include "frontpanel/RecordBytes.h"
#include "frontpanel/Slider.h"
#include "platform/IniFile.h"

using namespace recordbytes;

namespace {

// A mouse event on the cap at a point given in the slider's coordinates.
void OnKnob(TSlider& s, QEvent::Type type, QPoint inSlider) {
    QWidget* knob = s.Knob();
    // The cap moves while it is dragged, so the point is converted against its present place at
    // each call. The same slider point can therefore give a different cap point on the next move.
    const QPoint at = knob->mapFrom(&s, inSlider);
    QMouseEvent e(type, QPointF(at), knob->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns and does not take the event over, so the event can live
    // on the stack and the caller can check the slider straight away.
    QCoreApplication::sendEvent(knob, &e);
}

class SliderTest : public OperatorTest {
protected:
    void SetUp() override {
        OperatorTest::SetUp();
        // The hook is static, so it is shared by the elements and set anew for each test.
        // Conversion messages then land in this fixture's own list, where a test can compare them
        // word for word.
        TFP_Element::ShowConversionError = [this](const QString& m) { errors << m; };
    }

    QStringList errors;
};

}  // namespace

TEST_F(SliderTest, TrackOfTheDefaultSliderAndItsValueLaws) {
    TSlider s;
    EXPECT_EQ(s.size(), QSize(32, 160));
    // The track stays 11 pixels away from either end of the 160, which leaves 138 pixels of
    // travel. Positions count from the bottom, so 11 is the place of the minimum.
    EXPECT_EQ(s.TrackStart(), 11);
    EXPECT_EQ(s.TrackEnd(), 149);
    EXPECT_EQ(s.Stellung(), 11);
    // The cap is 22 pixels wide on a slider of 32, so (32 - 22) / 2 = 5 pixels remain on each
    // side.
    EXPECT_EQ(s.Knob()->x(), 5) << "centred across";
    EXPECT_EQ(s.Hint, QStringLiteral("Einsteller"));

    // Pixel 80 is the exact middle of the track: (80 - 11) / 138 = 0.5. The two log laws mirror
    // each other there, as 24 and 76 add up to the range of 100.
    struct Case {
        const char* what;
        int16_t minimum, maximum;
        bool whole;
        uint8_t law;
        int position;
        Extended value;
    } const cases[] = {
        {"linear bottom", 0, 255, true, 0, 11, 0},
        {"linear top", 0, 255, true, 0, 149, 255},
        {"linear middle, whole: 127.5 to even", 0, 255, true, 0, 80, 128},
        {"linear middle, not whole", 0, 255, false, 0, 80, 127.5L},
        {"log up middle", 0, 100, true, 1, 80, 24},
        {"log down middle", 0, 100, true, 2, 80, 76},
        {"reversed range", 100, 0, true, 0, 11, 100},
        {"no range: the minimum", 7, 7, true, 0, 100, 7},
    };
    // One slider serves all cases. Each case sets range, rounding, law and position anew, so
    // nothing of the case before it can reach the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.SetMinWert(c.minimum);
        s.SetMaxWert(c.maximum);
        s.GanzWert = c.whole;
        s.ValueLaw = c.law;
        s.SetStellung(c.position);
        EXPECT_EQ(s.Wert(), c.value);
        // A written value reads back as the value of the pixel it was put on.
        s.SetStellung(11);
        // The cap is back at the bottom pixel, so an equal reading shows that SetWert moved it.
        // Only where that pixel already has the expected value, as for "linear bottom", the
        // reversed range and the empty range, does the check say less.
        s.SetWert(c.value);
        EXPECT_EQ(s.Wert(), c.value);
    }
}

TEST_F(SliderTest, WheelKeysAndHotkeysStepByPixelOrByWholeValue) {
    TSlider s;  // 0 .. 255 on 138 pixels: a notch is one pixel
    EXPECT_TRUE(Wheel(s, 120));
    EXPECT_EQ(s.Stellung(), 12);
    // One pixel is worth 255 / 138 = 1.85, which whole values round to 2.
    EXPECT_EQ(s.Wert(), 2);
    // The first notch goes back from 12 to 11. The second finds the cap at the end of its track:
    // it is still accepted, but moves nothing.
    EXPECT_TRUE(Wheel(s, -120));
    EXPECT_TRUE(Wheel(s, -120));
    EXPECT_EQ(s.Stellung(), 11) << "the track ends hold";

    s.SetMaxWert(10);  // 0 .. 10: a notch is one whole value
    // Ten values on 138 pixels lie 13.8 pixels apart, so stepping by single pixels would show the
    // same value several times. The eleventh notch has to stay at 10.
    for (int i = 1; i <= 11; ++i) {
        Wheel(s, 120);
        EXPECT_EQ(s.Wert(), std::min(i, 10));
    }
    s.GanzWert = false;  // without whole values a pixel again
    // After the loop the cap stands at the maximum, so only a step down can show the size of a
    // notch; a step up would be held by the track end.
    const int at = s.Stellung();
    Wheel(s, -120);
    EXPECT_EQ(s.Stellung(), at - 1);

    s.GanzWert = true;
    // Only actReset at the end of the second table uses the default. 3 differs from both ends and
    // from the middle, so it cannot be mistaken for another action's result.
    s.DefaultValue = 3;
    const struct {
        Qt::Key key;
        Extended value;
    } keys[] = {{Qt::Key_Home, 0}, {Qt::Key_PageUp, 1}, {Qt::Key_End, 10}, {Qt::Key_PageDown, 9}};
    // The order of the keys matters, since each starts from the value the last one left: page up
    // goes from 0 to 1, page down from 10 to 9.
    for (const auto& k : keys) {
        QTest::keyClick(&s, k.key);
        EXPECT_EQ(s.Wert(), k.value) << k.key;
    }
    // These actions form a chain too: the centre of 0 .. 10 is 5, one down gives 4, one up gives 5
    // again, reset goes to 3, and actNone has to leave that 3 alone.
    const struct {
        int action;
        Extended value;
    } actions[] = {{TSlider::actMin, 0}, {TSlider::actMax, 10}, {TSlider::actCentre, 5},
                   {TSlider::actDec, 4}, {TSlider::actInc, 5},  {TSlider::actReset, 3},
                   {TSlider::actNone, 3}};
    for (const auto& a : actions) {
        // The action number also picks the hotkey slot, which merely gives each action a slot of
        // its own. What binds the key to the action is ActionIndex.
        THotkey& h = *s.HotkeyList[size_t(a.action)];
        h.KeyCode = 'S';
        h.ActionIndex = a.action;
        s.PanelKeyDown('S', 0);
        s.PanelKeyUp('S', 0);
        // The key is taken out of the slot again, so that 'S' is bound in no more than one slot
        // when the next action is tried.
        h.KeyCode = 0;
        EXPECT_EQ(s.Wert(), a.value) << a.action;
    }
}

TEST_F(SliderTest, DragSnapsToWholeValuesAndTheDetentHoldsTenMoves) {
    TSlider s;
    s.SetMaxWert(10);
    s.CentreDetent = true;
    s.show();
    // The pointer at pixel 150 - y from the bottom ...
    OnKnob(s, QEvent::MouseButtonPress, s.Knob()->geometry().center());
    // The pointer is (40 - 11) / 138 of the way up the track, and ten times that is 2.1.
    OnKnob(s, QEvent::MouseMove, QPoint(16, 160 - 40));  // 40 from the bottom: 2.1 -> 2
    EXPECT_EQ(s.Wert(), 2);
    // The cap snaps as well: it sits on the pixel that belongs to 2, about 38.6 from the bottom,
    // and not under the pointer at 40.
    EXPECT_EQ(s.Stellung(), s.ValueToPosition(2));
    // The move goes from below 80 to above it in one jump. The detent has to notice the crossing,
    // since no move ever reports the middle itself.
    OnKnob(s, QEvent::MouseMove, QPoint(16, 160 - 120));  // across the middle (80)
    EXPECT_EQ(s.Stellung(), 80);
    // The crossing move does not count among the ten. These ten ask for pixel 140 and are
    // swallowed; the eleventh frees the cap.
    for (int i = 0; i < 10; ++i) OnKnob(s, QEvent::MouseMove, QPoint(16, 20));
    EXPECT_EQ(s.Stellung(), 80);
    OnKnob(s, QEvent::MouseMove, QPoint(16, 20));  // 140 from the bottom: 9.3 -> 9
    EXPECT_EQ(s.Wert(), 9);
    // The move after the release points to 10 from the bottom, below the track start, so a drag
    // still going on would bring the value down to 0.
    OnKnob(s, QEvent::MouseButtonRelease, QPoint(16, 20));
    OnKnob(s, QEvent::MouseMove, QPoint(16, 150));
    EXPECT_EQ(s.Wert(), 9) << "no drag after the release";
}

TEST_F(SliderTest, TurningKeepsTheValueAndExchangesTheSizes) {
    TSlider s;
    s.SetWert(100);
    // 100 / 255 * 138 = 54.1, so the cap stands 54 pixels above the track start at 11.
    EXPECT_EQ(s.Stellung(), 65);
    s.SetSenkrecht(false);
    EXPECT_EQ(s.size(), QSize(160, 32));
    EXPECT_EQ(s.Knob()->size(), QSize(11, 22));
    // The long side is still 160 after the turn, only now across, so the track has the same ends
    // and the cap keeps its pixel.
    EXPECT_EQ(s.TrackStart(), 11);
    EXPECT_EQ(s.TrackEnd(), 149);
    EXPECT_EQ(s.Wert(), 100);
    EXPECT_EQ(s.Knob()->y(), 5) << "centred across";
    s.SetSenkrecht(true);
    EXPECT_EQ(s.size(), QSize(32, 160));
    EXPECT_EQ(s.Wert(), 100);
    // A resize keeps the value too.
    s.show();
    // The track grows to 278 pixels, so the cap has to move for the value to stay. Left on pixel
    // 65 it would read 54 / 278 * 255, which is about 50.
    s.resize(32, 300);
    EXPECT_EQ(s.TrackEnd(), 289);
    EXPECT_EQ(s.Wert(), 100);
}

TEST_F(SliderTest, ScaleTicksAndGrooveArePainted) {
    TSlider s;
    // Green is the middle byte, so the number means the same colour whether red or blue comes
    // first.
    s.SetSkalenFarbe(0x00FF00);
    // Two divisions need three ticks. With a start of 1 and an interval of 2, the first and the
    // third are long.
    s.Divisions = 2;
    s.MajorStart = 1;
    s.MajorInterval = 2;
    s.show();
    const QImage image = s.grab().toImage();
    auto green = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0x00FF00u; };
    // Ticks at y = 149 (long), 80 (short), 11 (long); long from x = 3 to 28, short from 7 to 24.
    EXPECT_TRUE(green(3, 149));
    // The cap rests on this same row and covers x = 5 to 26, so the samples at 3 and 27 lie just
    // outside it on either side.
    EXPECT_TRUE(green(27, 149));
    EXPECT_FALSE(green(4, 80));
    EXPECT_TRUE(green(8, 80));
    EXPECT_TRUE(green(3, 11));
    EXPECT_FALSE(green(3, 100));
    // The groove, grey while the slider has no focus, black on its upper edge.
    EXPECT_EQ(image.pixel(15, 30) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(image.pixel(15, 5) & 0xFFFFFF, 0u);
}

namespace {

// Scale colour $00112233, background $00445566, whole values, 200 .. -100, vertical, 40 × 120
// (height first), default 50; from version 3: log down, scale log up, 8 divisions, long ticks
// from the 3rd every 4th, detent on.
const QByteArray kFirstPart = Raw32(0x00112233) + Raw32(0x00445566) + Bytes({1}) + Raw16(200) + Raw16(-100) +
                              Bytes({1}) + Raw16(120) + Raw16(40) + Bytes({0x02, 50});
// Each number follows a byte 0x02, and the detent is the single byte at the end. This part stands
// alone because version 2 records stop before it; its second byte is the value law, which the
// damaged record below changes.
const QByteArray kLawPart = Bytes({0x02, 2, 0x02, 2, 0x02, 8, 0x02, 3, 0x02, 4, 0x09});

}  // namespace

TEST_F(SliderTest, RecordIsWrittenByteForByteAndReadBack) {
    TSlider a;
    a.SetSkalenFarbe(0x00112233);
    a.BackgroundFollowsPanel = false;
    a.HintergrundFarbe = 0x00445566;
    a.SetMaxWert(200);
    a.SetMinWert(-100);
    a.resize(40, 120);
    a.DefaultValue = 50;
    a.ValueLaw = 2;
    a.ScaleLaw = 2;
    a.Divisions = 8;
    a.MajorStart = 3;
    a.MajorInterval = 4;
    a.CentreDetent = true;
    ValueWriter base(StreamKind::File);
    // The qualified call skips the slider's own override and gives the base part alone, taken
    // after all the changes. The comparison then needs no knowledge of what the base class writes.
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    ASSERT_EQ(w.Data(), base.Data() + kFirstPart + kLawPart);

    // A version 2 record has no laws, so the slider keeps what it was made with: law 0 and 20
    // divisions.
    const struct {
        const char* what;
        int version;
        QByteArray record;
        uint8_t law;
        int divisions;
    } cases[] = {{"current", kFormatVersion, w.Data(), 2, 8},
                 {"version 2 ends after the default", 2, V2Base() + kFirstPart, 0, 20},
                 {"version 3 has the laws", 3, V3Base(40, 120) + kFirstPart + kLawPart, 2, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSlider b;
        // The sentinel follows the record directly. If loading takes one byte too few or too many,
        // the read after it does not find the sentinel.
        ValueReader r(c.record + char(kSentinel), StreamKind::File, uint8_t(c.version));
        b.LoadFromStream(r, c.version);
        EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
        EXPECT_EQ(b.SkalenFarbe(), 0x00112233u);
        EXPECT_EQ(b.HintergrundFarbe, 0x00445566u);
        EXPECT_EQ(b.MaxWert(), 200);
        EXPECT_EQ(b.MinWert(), -100);
        EXPECT_TRUE(b.Senkrecht());
        EXPECT_EQ(b.size(), QSize(40, 120));
        // From 11 to 109 there are 98 pixels for a range of 300, about 3 per pixel if spread
        // evenly, so the value below is compared with a tolerance.
        EXPECT_EQ(b.TrackEnd(), 120 - 2 - 4 - 5);
        EXPECT_EQ(b.DefaultValue, 50);
        EXPECT_EQ(b.ValueLaw, c.law);
        EXPECT_EQ(b.Divisions, c.divisions);
        // Reading ends at the default value.
        EXPECT_NEAR(double(b.Wert()), 50, 3);
    }

    // A stored horizontal slider keeps the stored size, not the exchanged one.
    QByteArray horizontal = V2Base() + kFirstPart;
    // The base part is 3 bytes here; after it come two colours of 4, the whole-value byte and two
    // limits of 2. That makes index 16, the byte for vertical.
    horizontal[3 + 4 + 4 + 1 + 2 + 2] = 0;
    TSlider h;
    ValueReader r(horizontal, StreamKind::File, 2);
    h.LoadFromStream(r, 2);
    EXPECT_FALSE(h.Senkrecht());
    EXPECT_EQ(h.size(), QSize(40, 120));

    // A law the slider does not have is a read error.
    QByteArray bad = V3Base(40, 120) + kFirstPart + kLawPart;
    // The index is the start of the law part plus 1, past the leading 0x02, and so the value law
    // itself. The laws tested here are 0 to 2.
    bad[bad.size() - kLawPart.size() + 1] = 3;
    TSlider b;
    ValueReader rb(bad, StreamKind::File, 3);
    EXPECT_THROW(b.LoadFromStream(rb, 3), StreamError);
}

TEST_F(SliderTest, PropertyPageTakesWholeNumbersInOrder) {
    TSlider s;
    s.SetUserEdit(true);
    // Each run fills in the page, confirms it and applies it to the same slider, so later runs
    // start from the values of earlier ones. Law 1 and 7 divisions are entered every time,
    // whatever the arguments.
    auto script = [&](QString low, QString high, QString def, bool vertical) {
        host.Script = [=](PropertyPage& page, ScriptedHost&) {
            page.Get<TRangeProp>(QStringLiteral("Bereich")).SetTexts(low, high);
            page.Get<TEditProp>(QStringLiteral("Vorgabe")).SetText(def);
            page.Get<TCheckProp>(QStringLiteral("Senkrecht")).SetChecked(vertical);
            page.Get<TComboProp>(QStringLiteral("Charakteristik")).SetItemIndex(1);
            page.Get<TSpinProp>(QStringLiteral("Teilungen")).SetValue(7);
            return mrOk;
        };
        s.ShowProperties();
    };
    // A default above the maximum is stored as the maximum; in the designer the slider goes there.
    script(QStringLiteral("-5"), QStringLiteral("40"), QStringLiteral("90"), true);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(s.MinWert(), -5);
    EXPECT_EQ(s.MaxWert(), 40);
    EXPECT_EQ(s.DefaultValue, 40);
    EXPECT_EQ(s.Wert(), 40);
    EXPECT_EQ(s.ValueLaw, 1);
    EXPECT_EQ(s.Divisions, 7);
    script(QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("-9"), true);
    EXPECT_EQ(s.DefaultValue, 0) << "below the minimum: the minimum";

    // A text that is no whole number is reported; what comes after it is not taken.
    script(QStringLiteral("1"), QStringLiteral("2,5"), QStringLiteral("1"), false);
    EXPECT_EQ(errors, QStringList{QStringLiteral("'2,5' ist kein gültiger Integerwert")});
    // The minimum of 1 was a proper whole number, yet it is not taken either: a bad upper limit
    // leaves both ends of the range as they were.
    EXPECT_EQ(s.MinWert(), 0);
    EXPECT_EQ(s.MaxWert(), 20);
    EXPECT_EQ(s.Divisions, 7);
    EXPECT_TRUE(s.Senkrecht());
    EXPECT_EQ(s.ValueLaw, 1) << "the laws come before the numbers";

    TDSlider d;
    // The digital slider's page offers no range row, so the range of 0 to 255 cannot be changed
    // there.
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Find(QStringLiteral("Bereich")), nullptr);
        return mrCancel;
    };
    d.ShowProperties();
    EXPECT_EQ(d.MaxWert(), 255);
}

TEST_F(SliderTest, StateKeyValue) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    TSlider s;
    s.ElementName = QStringLiteral("SR1");
    s.DefaultValue = 17;
    // Nothing is stored yet, and with true the call answers false. The call with false below puts
    // the slider on its default instead.
    EXPECT_FALSE(s.LoadState(ini, QStringLiteral("P"), true));
    s.LoadState(ini, QStringLiteral("P"), false);
    // The cap stands only on whole pixels and 17 lies 9.2 pixels up the track, so the expected
    // value is worked out through the nearest pixel.
    EXPECT_EQ(s.Wert(), s.PositionToValue(s.ValueToPosition(17)));
    s.SetWert(200);
    s.SaveState(ini, QStringLiteral("P"));
    // The section joins the given prefix and the element's name. The fallback of -1 lies outside 0
    // .. 255, so a missing key cannot pass for a stored value.
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("P.SR1"), QStringLiteral("Value"), -1), s.Wert());
}

TEST_F(SliderTest, ComponentsWriteTheirOutputsOnlyWhenTheValueChanged) {
    ElementRegistry elements;
    // The classes have to be registered before Create can find the slider by its class name.
    registerSliderClasses(elements);

    auto analogue = MakeObject<TBTSlider>();
    EXPECT_EQ(analogue->DesignatorPrefix.str(), QStringLiteral("SR"));
    std::unique_ptr<TFP_Element> e1(elements.Create(analogue->FrontClassName.str(), nullptr));
    auto* slider = qobject_cast<TSlider*>(e1.get());
    ASSERT_NE(slider, nullptr);
    analogue->SetFrontElement(slider);
    TBauteilPin& out = analogue->Outputs[0];
    analogue->SimStart();
    // -1 is outside the slider's range and serves as a mark: if it is still there after Calculate,
    // the output was not written. The first pass after SimStart writes even though the slider has
    // not moved.
    out.Value = -1;
    analogue->Calculate();
    EXPECT_EQ(Extended(out.Value), 0.0L);
    out.Value = -1;
    analogue->Calculate();
    EXPECT_EQ(Extended(out.Value), -1.0L);
    slider->SetWert(100);
    analogue->Calculate();
    EXPECT_EQ(Extended(out.Value), 100.0L);
    // The slider was declared after the component and is destroyed before it, so the link is cut
    // first. The digital pair below ends the same way.
    analogue->SetFrontElement(nullptr);

    auto digital = MakeObject<TBTDSlider>();
    // The outputs start with the highest bit, so the string built below reads like a binary number
    // from left to right.
    EXPECT_EQ(digital->Outputs[0].Name(), QStringLiteral("D7"));
    EXPECT_EQ(digital->GetDefaultCaption(), QStringLiteral("Einsteller digital\r(Schieber)"));
    TSlider plain;
    plain.SetMaxWert(10);
    // The range of 10 and the missing rounding are set on purpose, so that the checks after
    // binding show the component putting both right.
    plain.GanzWert = false;
    digital->SetFrontElement(&plain);
    digital->BindFrontElement(plain);
    EXPECT_TRUE(plain.BisteDigital());
    EXPECT_EQ(plain.MaxWert(), 255);
    EXPECT_TRUE(plain.GanzWert);
    // The value 1 is the mark for an output not written since; from 2.5 up it counts as high, and
    // anything else as low.
    auto bits = [&] {
        QString s;
        for (const TBauteilPin& pin : digital->Outputs)
            s += Extended(pin.Value) >= 2.5L ? u'1' : Extended(pin.Value) == 1 ? u'-' : u'0';
        return s;
    };
    auto mark = [&] {
        for (TBauteilPin& pin : digital->Outputs) pin.Value = 1;
    };
    // A track of 255 pixels holds every value (laid out also while the slider is hidden).
    plain.resize(32, 277);
    plain.SetWert(5);
    // The track now runs from 11 to 266, one pixel per value, so 5 is met exactly. Otherwise the
    // bit pattern below would be that of another number.
    ASSERT_EQ(plain.Wert(), 5);
    digital->SimStart();
    mark();
    digital->Calculate();
    EXPECT_EQ(bits(), QStringLiteral("00000101"));
    mark();
    digital->Calculate();
    EXPECT_EQ(bits(), QStringLiteral("--------"));
    // A new run writes again.
    digital->SimStart();
    // The outputs still carry the marks from the step before, so the pattern can only appear if
    // all eight are written again.
    digital->Calculate();
    EXPECT_EQ(bits(), QStringLiteral("00000101"));
    digital->SetFrontElement(nullptr);
}
