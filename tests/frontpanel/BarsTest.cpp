// The LED bar and the luminous bar: levels and positions over values, the steps of their timers,
// the peak, what the painted bars show, what they repaint, their components at start and stop,
// their records byte for byte (older versions included) and their property pages.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

#include "core/model/BauteilPin.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Bars.h"
#include "frontpanel/PageFixture.h"
#include "frontpanel/SymbolProbe.h"

namespace {

// Tests append this byte after a record and read it back once the record is loaded. A reader that
// takes one byte too few or too many then returns something else here.
constexpr uint8_t kSentinel = 0xAB;
// The default zone colours as painted (RGB).
constexpr QRgb kLightGreen = 0x80FF00, kYellow = 0xFFFF00, kOrange = 0xFF8000, kRed = 0xFF0000,
               kGray = 0x808080;

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b += char(v);
    return b;
}
// Low byte first, whatever the host: Raw32(2) gives 02 00 00 00.
QByteArray Raw32(uint32_t v) {
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}
// The masks keep the two's complement of a negative number, so -1 gives FF FF.
QByteArray Raw16(int v) {
    return Bytes({v & 0xFF, (v >> 8) & 0xFF});
}
// The eight bytes come in the host's own order, while Raw16 and Raw32 fix theirs by shifting.
QByteArray RawDouble(double v) {
    QByteArray b(8, 0);
    memcpy(b.data(), &v, 8);
    return b;
}

// The lit LEDs, as a string of '1'/'0' from LED 1 (top) down.
std::string LitLeds(const TLEDBAR& bar) {
    std::string s;
    // Leds is addressed from 1 up to the count. LedRect counts from 0, so LED n has its rectangle
    // at LedRect(n - 1).
    for (int i = 1; i <= bar.LEDAnzahl(); ++i) s += bar.Leds[size_t(i)].Lit ? '1' : '0';
    return s;
}

// The mask drops the alpha byte, so the result compares with the plain RGB constants. Grabbing
// renders the widget and sends it a paint event, so a test that counts with PaintSpy takes its
// counts before it calls this or starts from a new count afterwards.
QRgb At(QWidget& w, QPoint p) {
    return w.grab().toImage().pixel(p) & 0xFFFFFF;
}

// Collects the areas of the paint events a widget gets.
struct PaintSpy : QObject {
    std::vector<QRect> areas;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            areas.push_back(static_cast<QPaintEvent*>(e)->region().boundingRect());
        // False passes the event on, so the watched widget still paints itself.
        return false;
    }
};

class BarsTest : public PageFixture {};

}  // namespace

// ---------------------------------------------------------------- LED bar

TEST_F(BarsTest, LedBarLevelFollowsTheValue) {
    TLEDBAR bar;
    // Without decay time the bar shows a lower value at once. Without peak hold no LED stays lit
    // from the case before, as LED 1 otherwise would when 4 follows 95.
    bar.SetLEDDecay(0);
    bar.SetLEDPeakHold(false);
    // A level is the number of the topmost lit LED, so a smaller level means a fuller bar, and the
    // LED count plus one (here 11) means an empty one. A part of an LED counts as a whole one: 4 %
    // of ten LEDs is 0.4 and lights LED 10, 95 % is 9.5 and lights all ten.
    const struct {
        Extended value;
        int target;
        const char* lit;
    } cases[] = {
        {50, 6, "0000011111"},     {95, 1, "1111111111"},
        {4, 10, "0000000001"},     {-5, 11, "0000000000"},  // below Von: nothing
        {150, 1, "1111111111"},                             // above Bis: all
        {-1e8L, 11, "0000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(double(c.value));
        bar.SetWert(c.value);
        EXPECT_EQ(bar.TargetLevel, c.target);
        EXPECT_EQ(bar.ShownLevel, c.target);
        EXPECT_EQ(LitLeds(bar), c.lit);
    }
    // The range maps onto the percentage: 15 on 10..20 is 50 %.
    bar.Von = 10;
    bar.Bis = 20;
    bar.SetWert(15);
    EXPECT_EQ(bar.LEDProzent(), 50);
    // A single point at the level; at 0 % it stands below the bar and lights nothing.
    bar.SetLEDModus(TModus::Punkt);
    // The mode change alone relights the LEDs; no new value is set in between. At 50 % the level
    // is 6, and now only LED 6 is lit instead of 6 to 10.
    EXPECT_EQ(LitLeds(bar), "0000010000");
    bar.SetWert(10);
    EXPECT_EQ(LitLeds(bar), "0000000000");
}

TEST_F(BarsTest, LedBarRisesAtOnceAndFallsByATenthOfTheRestPerDecayTick) {
    TLEDBAR bar;
    bar.SetLEDAnzahl(50);
    bar.SetLEDDecay(10);
    EXPECT_EQ(bar.DecayTimer().interval(), 10);
    EXPECT_TRUE(bar.DecayTimer().isActive());
    EXPECT_FALSE(bar.AttackTimer().isActive());  // attack 0: no timer
    bar.DecayTimer().stop();                     // the test ticks by hand
    bar.SetWert(100);
    EXPECT_EQ(bar.ShownLevel, 1);
    bar.SetWert(0);
    EXPECT_EQ(bar.TargetLevel, 51);
    // The value sets only the target on a fall; the shown level stays until a decay tick moves it.
    EXPECT_EQ(bar.ShownLevel, 1);
    std::vector<int> levels;
    for (int i = 0; i < 30; ++i) {
        bar.DecayTick();
        levels.push_back(bar.ShownLevel);
    }
    // Each tick moves a tenth of the rest, rounded down, but at least one LED. From 1 to 51 the
    // rest is 50, so the first step is 5 and gives 6; then the rest is 45, the step 4, and the
    // level 10. From a rest of 19 on the steps are single LEDs. Without that minimum a rest below
    // 10 would never close. The last two entries show that the level stops at the target.
    const std::vector<int> expected = {6,  10, 14, 17, 20, 23, 25, 27, 29, 31, 33, 34, 35, 36, 37,
                                       38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 51};
    EXPECT_EQ(levels, expected);
    // Peak hold is not switched off here, yet after the fall to level 51 no LED is left lit.
    EXPECT_EQ(LitLeds(bar), std::string(50, '0'));
    // With an attack time the rise steps too, by the same law.
    bar.SetLEDAttack(10);
    // Setting the time starts the timer, so it is stopped again to leave the steps to the test.
    // The rise from 51 to 1 has a rest of 50, so the first tick moves 5 LEDs up to 46.
    bar.AttackTimer().stop();
    bar.SetWert(100);
    EXPECT_EQ(bar.ShownLevel, 51);
    bar.AttackTick();
    EXPECT_EQ(bar.ShownLevel, 46);
    // Negative times count as 0.
    bar.SetLEDAttack(-5);
    EXPECT_EQ(bar.LEDAttack(), 0);
    EXPECT_FALSE(bar.AttackTimer().isActive());
}

TEST_F(BarsTest, LedBarPeakStaysAfterAFallAndFollowsAnyRise) {
    TLEDBAR bar;
    bar.SetLEDDecay(0);
    bar.SetWert(0);
    bar.SetWert(80);
    EXPECT_EQ(LitLeds(bar), "0011111111");
    bar.SetWert(20);
    // 80 % of ten LEDs is level 3. The fall to 20 % moves the level to 9, but the peak keeps LED
    // 3.
    EXPECT_EQ(bar.PeakIndex, 3);
    EXPECT_EQ(LitLeds(bar), "0010000011");  // the LED at 80 % stays lit
    bar.SetWert(30);
    // The peak gives up its old place on a rise even when the new value is lower than the old
    // peak: 30 comes after 20 but is far below 80, and the peak still moves to level 8.
    EXPECT_EQ(bar.PeakIndex, 8);
    EXPECT_EQ(LitLeds(bar), "0000000111");
}

TEST_F(BarsTest, LedBarPaintsItsZoneColoursAndRepaintsOnlyTheLedsThatChange) {
    TLEDBAR bar;
    bar.SetLEDDecay(0);
    bar.show();
    // The paint events counted below need a window that is really on the screen; the wait also
    // runs the event loop.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 20000));
    bar.SetWert(0);
    // Ten LEDs of 14 pixels with 2 between them, 1 pixel left over above.
    EXPECT_EQ(bar.LedRect(0).ToQRect(), QRect(1, 1, 14, 14));
    EXPECT_EQ(bar.LedRect(9).ToQRect(), QRect(1, 145, 14, 14));
    bar.SetWert(100);
    const QImage full = bar.grab().toImage();
    // Each zone is probed at its lowest and its highest LED, so a limit that is off by one LED
    // shows up.
    const struct {
        int led;
        QRgb colour;
    } zones[] = {{10, kLightGreen}, {7, kLightGreen}, {6, kYellow}, {5, kYellow},
                 {4, kOrange},      {3, kOrange},     {2, kRed},    {1, kRed}};
    for (const auto& z : zones)
        EXPECT_EQ(full.pixel(bar.LedRect(z.led - 1).ToQRect().center()) & 0xFFFFFF, z.colour) << z.led;

    // Updates still waiting from the rise to 100 cover the whole bar. Delivered after the spy is
    // in place, they would count as areas of the next change.
    QCoreApplication::processEvents();  // what lighting them invalidated
    PaintSpy spy;
    bar.installEventFilter(&spy);
    bar.SetWert(50);  // LEDs 2..5 go dark; LED 1 holds the peak
    // The same value again must not add an area.
    bar.SetWert(50);
    QCoreApplication::processEvents();
    ASSERT_FALSE(spy.areas.empty());
    // LedRect(1) to LedRect(4) are LEDs 2 to 5, the rows 17 to 78. LED 1 above and LED 6 below
    // keep their state and lie outside.
    const QRect changed = bar.LedRect(1).ToQRect().united(bar.LedRect(4).ToQRect());
    for (const QRect& a : spy.areas) EXPECT_TRUE(changed.contains(a)) << a.y() << " " << a.height();
    EXPECT_EQ(At(bar, bar.LedRect(0).ToQRect().center()), kRed);
    EXPECT_EQ(At(bar, bar.LedRect(1).ToQRect().center()), kGray);
    EXPECT_EQ(At(bar, bar.LedRect(5).ToQRect().center()), kYellow);

    // Across the bar a level bar's LEDs fill the height; round ones are centred.
    bar.LEDOrientation = TOrientation::LBrechts;
    bar.resize(160, 20);
    // The round LED keeps its 14 pixels and is centred in the height of 20, hence (20 - 14) / 2 =
    // 3 above it. The rectangle below takes all 20.
    EXPECT_EQ(bar.LedRect(9).ToQRect(), QRect(1, 3, 14, 14));  // the lowest LED on the left
    bar.Shape = 1;
    EXPECT_EQ(bar.LedRect(0).ToQRect(), QRect(145, 0, 14, 20));
}

TEST_F(BarsTest, LedBarComponentEmptiesTheBarAtStartAndStopAndWritesOnChange) {
    auto component = MakeObject<TBTLedBar>();
    EXPECT_EQ(component->DesignatorPrefix.str(), QStringLiteral("LB"));
    EXPECT_EQ(component->FrontClassName.str(), QStringLiteral("TLEDBAR"));
    EXPECT_EQ(component->GetDefaultCaption(), QStringLiteral("LED-Bar"));
    TLEDBAR bar;
    bar.SetLEDAttack(7);
    component->SetFrontElement(&bar);
    TBauteilPin source;
    component->Inputs[0].Source = &source;
    source.Value = 90;
    component->Calculate();
    // With an attack time the bar rises only by ticks, so one is given by hand before the stop has
    // to empty the bar.
    bar.AttackTick();
    // 12345 serves as a mark: a write by the next Calculate would replace it with 90.
    bar.SetWert(12345);  // the element changed behind the component's back
    component->Calculate();
    EXPECT_EQ(bar.Wert(), 12345.0L);  // same input: nothing written
    component->SimStop();
    // The bar is empty at once, without a decay tick, although a decay time of 50 is set. The
    // times and the peak hold read the same afterwards, so emptying the bar must not leave them
    // changed.
    EXPECT_EQ(bar.ShownLevel, 11);
    EXPECT_EQ(LitLeds(bar), "0000000000");
    EXPECT_EQ(bar.LEDAttack(), 7);
    EXPECT_EQ(bar.LEDDecay(), 50);
    EXPECT_TRUE(bar.LEDPeakHold());
    // The remembered input goes back to -1e8 too, so an input of 90 after a new start counts as a
    // change and is written.
    EXPECT_EQ(component->LastValue.Value(), -1e8L);
    // The bar is declared after the component and is destroyed before it, so the component has to
    // let go of it here.
    component->SetFrontElement(nullptr);
}

TEST_F(BarsTest, LedBarRecordIsWrittenByteForByteAndOldRecordsConvertTheirShape) {
    TLEDBAR a;
    // Every field gets a value of its own, so two fields swapped in the record cannot pass
    // unnoticed.
    a.Zones.BarColor1 = 0x000001;
    a.Zones.BarColor2 = 0x000002;
    a.Zones.BarColor3 = 0x000003;
    a.Zones.BarColor4 = 0x000004;
    a.Zones.Limit1 = 10;
    a.Zones.Limit2 = 20;
    a.Zones.Limit3 = 30;
    a.Shape = 3;
    a.SetLEDAnzahl(12);
    a.SetLEDModus(TModus::Punkt);
    a.SetLEDPeakHold(false);
    a.SetLEDAttack(5);
    a.SetLEDDecay(6);
    a.LEDOrientation = TOrientation::LBlinks;
    a.Von = -1.5;
    a.Bis = 2.5;
    a.Spacing = 4;
    // The first zone's colour comes last of the four. The offsets changed further down follow from
    // this layout: four colours of 4 bytes and three limits of 2 put the shape at 22, the count
    // takes 23 and 24, the mode stands at 25, and after the peak flag and the two times the
    // orientation stands at 31.
    const QByteArray own = Raw32(2) + Raw32(3) + Raw32(4) + Raw32(1) + Raw16(10) + Raw16(20) + Raw16(30) +
                           Bytes({3}) + Raw16(12) + Bytes({1, 0}) + Raw16(5) + Raw16(6) + Bytes({3}) +
                           Raw16(0) + RawDouble(-1.5) + RawDouble(2.5);
    ValueWriter base(StreamKind::File);
    // The qualified call writes the base class's part only. The expected record starts with these
    // bytes, so the test does not depend on what the base stores.
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    ASSERT_EQ(w.Data().toHex(' ').toStdString(), (base.Data() + own + Raw16(4)).toHex(' ').toStdString());

    TLEDBAR b;
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(b.Zones.BarColor1, 1u);
    EXPECT_EQ(b.Zones.BarColor4, 4u);
    EXPECT_EQ(b.Zones.Limit3, 30);
    EXPECT_EQ(b.Shape, 3);
    EXPECT_EQ(b.LEDAnzahl(), 12);
    EXPECT_EQ(b.LEDModus(), TModus::Punkt);
    EXPECT_FALSE(b.LEDPeakHold());
    // Loading must pass the times on to the timers, not just store them.
    EXPECT_EQ(b.DecayTimer().interval(), 6);
    EXPECT_EQ(b.AttackTimer().interval(), 5);
    EXPECT_EQ(b.LEDOrientation, TOrientation::LBlinks);
    EXPECT_EQ(b.Bis, 2.5);
    EXPECT_EQ(b.Spacing, 4);
    // The colours are assigned from the record's zones.
    EXPECT_EQ(b.Leds[12].LedColor, 1u);
    EXPECT_EQ(b.Leds[1].LedColor, 4u);

    // Before version 40 the spacing is not stored: round LEDs had gaps, the others none, and the
    // upright rectangle (shape 2) became a plain rectangle.
    const QByteArray v3Base = Bytes({0x02, 0x05, 0x08, 0x03, 0xF0, 0xD8, 16, 0, 160, 0, 0x06, 0x00, 0x08});
    const struct { int shape, readShape, spacing; } cases[] = {{0, 0, 2}, {1, 1, 0}, {2, 1, 0}, {5, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        QByteArray old = v3Base + own;
        old[v3Base.size() + 22] = char(c.shape);
        TLEDBAR bar;
        // The record ends without a spacing, directly before the sentinel. A reader that looked
        // for the field in version 39 would eat into the sentinel.
        ValueReader r39(old + char(kSentinel), StreamKind::File, 39);
        bar.LoadFromStream(r39, 39);
        EXPECT_EQ(r39.ReadRawUInt8(), kSentinel);
        EXPECT_EQ(bar.Shape, c.readShape);
        EXPECT_EQ(bar.Spacing, c.spacing);
    }
    // A shape, mode or orientation the bar does not have is a read error.
    for (const auto& [at, value] : {std::pair{22, 6}, std::pair{25, 2}, std::pair{31, 4}}) {
        // Each value is the first one past its range: shapes go up to 5, modes up to 1 and
        // orientations up to 3.
        QByteArray bad = v3Base + own;
        bad[v3Base.size() + at] = char(value);
        TLEDBAR bar;
        ValueReader rb(bad, StreamKind::File, 39);
        EXPECT_THROW(bar.LoadFromStream(rb, 39), StreamError) << at;
    }
}

TEST_F(BarsTest, LedBarPageSwapsTheSizeWithTheOrientationAndRefusesANarrowRange) {
    TLEDBAR bar;
    bar.SetLEDDecay(0);
    bar.SetWert(50);
    // The script stands in for the user: it runs on the page while ShowProperties is open, and
    // what it returns is the dialog's result.
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Orientierung")).Items,
                  QStringList({"Auf", "Ab", "Rechts", "Links"}));
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Form")).Items,
                  QStringList(
                      {"Kreis", "Rechteck", "Dreieck Auf", "Dreieck Ab", "Dreieck Links", "Dreieck Rechts"}));
        EXPECT_NE(page.Find(QStringLiteral("Peak hold")), nullptr);
        EXPECT_NE(page.Find(QStringLiteral("Anzahl [LEDs]")), nullptr);
        page.Get<TComboProp>(QStringLiteral("Orientierung")).SetItemIndex(2);
        page.Get<TSpinProp>(QStringLiteral("Anzahl [LEDs]")).SetValue(20);
        return mrCancel;
    };
    EXPECT_EQ(bar.ShowProperties(), mrCancel);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("LED-Bar"));
    // Neither the new orientation nor the new count reaches the bar after a cancel, so size and
    // LED count are those from before.
    EXPECT_EQ(bar.size(), QSize(16, 160));
    EXPECT_EQ(bar.LEDAnzahl(), 10);

    host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TComboProp>(QStringLiteral("Orientierung")).SetItemIndex(2);
        page.Get<TSpinProp>(QStringLiteral("Anzahl [LEDs]")).SetValue(20);
        page.Get<TSpinProp>(QStringLiteral("Grenze 1 [%]")).SetValue(50);
        page.Get<TRangeProp>(QStringLiteral("Bereich")).SetTexts(QStringLiteral("0"), QStringLiteral("200"));
        page.Get<TCheckProp>(QStringLiteral("Peak hold")).SetChecked(false);
        return mrOk;
    };
    EXPECT_EQ(bar.ShowProperties(), mrOk);
    EXPECT_FALSE(bar.LEDPeakHold());
    EXPECT_EQ(bar.size(), QSize(160, 16));
    EXPECT_EQ(bar.LEDOrientation, TOrientation::LBrechts);
    EXPECT_EQ(bar.LEDAnzahl(), 20);
    // LED 11 of 20 has nine LEDs below it, and 9 / 20 is 45 %. With the first limit raised to 50
    // it takes the first zone's colour.
    EXPECT_EQ(bar.Leds[11].LedColor, bar.Zones.BarColor1);  // 45 % lies below the new first limit
    EXPECT_EQ(bar.LEDProzent(), 25);                        // the value is shown on the new range

    host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TRangeProp>(QStringLiteral("Bereich"))
            .SetTexts(QStringLiteral("5"), QStringLiteral("5,00005"));
        return mrOk;
    };
    bar.ShowProperties();
    // A range only 0.00005 wide is refused as a whole: the lower end does not become 5 either, and
    // the range set before stays. The comma is the decimal sign of the typed text.
    EXPECT_EQ(bar.Von, 0.0);
    EXPECT_EQ(bar.Bis, 200.0);
}

// ---------------------------------------------------------------- luminous bar

TEST_F(BarsTest, LuminousBarPositionsFollowOrientationAndTheLengthSnapsToFourKPlusOne) {
    TLeuchtbalken bar;
    EXPECT_EQ(bar.size(), QSize(16, 160));
    EXPECT_EQ(bar.Hint, QStringLiteral("Leuchtbalken"));
    // Positions run from 1 to the length less 1, and the orientation decides which end is 0 %. For
    // a length of 160 that is 1 to 159 with 80 in the middle; for 101 it is 1 to 100, and the
    // middle 50.5 is cut to 50.
    const struct {
        TOrientation o;
        QSize size;
        int at50, at100, at0;
    } cases[] = {{TOrientation::LBoben, {16, 160}, 80, 1, 159},
                 {TOrientation::LBunten, {16, 160}, 80, 159, 1},
                 {TOrientation::LBrechts, {160, 16}, 80, 159, 1},
                 {TOrientation::LBlinks, {101, 16}, 50, 1, 100}};
    for (const auto& c : cases) {
        bar.SetLEDOrientation(c.o);
        // The length of 160 is kept here although it is not 4k + 1: the widget is not shown, and
        // Qt holds the resize event of a hidden widget back.
        bar.resize(c.size);
        EXPECT_EQ(bar.PercentToPos(50), c.at50) << int(c.o);
        EXPECT_EQ(bar.PercentToPos(100), c.at100) << int(c.o);
        EXPECT_EQ(bar.PercentToPos(0), c.at0) << int(c.o);
    }
    // A frame moves the positions inside it.
    bar.BorderWidth = 2;
    // The bar is still 101 long and runs to the left. Two pixels of frame on each side leave 97,
    // so 0 % lies at 96 inside the frame and at 98 in the widget.
    EXPECT_EQ(bar.PercentToPos(0), 2 + 95 + 1);

    TLeuchtbalken shown;
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown, 20000));
    shown.resize(16, 102);
    // Only the length snaps, 102 to 4 * 25 + 1; the width of 16 stays. Turned on its side, the bar
    // snaps its width instead.
    EXPECT_EQ(shown.size(), QSize(16, 101));
    shown.SetLEDOrientation(TOrientation::LBrechts);
    shown.resize(102, 16);
    EXPECT_EQ(shown.size(), QSize(101, 16));
}

TEST_F(BarsTest, LuminousBarPaintsTheZonesUpToTheLevel) {
    TLeuchtbalken bar;
    bar.SetLEDDecay(0);
    bar.SetWert(70);
    const QImage image = bar.grab().toImage();
    // The rows stand for about 88, 65, 50 and 25 %, so the first lies above the level of 70 and
    // the others in three different zones. None of them falls on a cross line, which are at 1, 5,
    // 9 and so on.
    const struct {
        int y;
        QRgb colour;
    } probes[] = {{20, kGray}, {56, kOrange}, {80, kYellow}, {120, kLightGreen}};
    for (const auto& p : probes) EXPECT_EQ(image.pixel(7, p.y) & 0xFFFFFF, p.colour) << p.y;
    // Silver cross lines every 4 pixels from the top of the slot.
    EXPECT_EQ(image.pixel(7, 57) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(image.pixel(7, 121) & 0xFFFFFF, 0xC0C0C0u);
    // A point instead: a 3-pixel band at the level in the colour of its zone, gray elsewhere.
    bar.SetLEDModus(TModus::Punkt);
    const QImage point = bar.grab().toImage();
    EXPECT_EQ(point.pixel(7, bar.TargetPos - 1) & 0xFFFFFF, kOrange);
    EXPECT_EQ(point.pixel(7, 120) & 0xFFFFFF, kGray);
}

TEST_F(BarsTest, LuminousBarFallsByATenthOfTheRestPerDecayTickAndDrawsOnlyWhenItMoved) {
    // Paint is the complete drawing of the bar, and the count tells it apart from the small steps
    // that a tick draws.
    struct CountingBar : TLeuchtbalken {
        int fullPaints = 0;
        void Paint(QPainter& p) override {
            ++fullPaints;
            TLeuchtbalken::Paint(p);
        }
    } bar;
    bar.SetLEDDecay(10);
    // Stopped before the window is shown, because the wait below runs the event loop and a real
    // tick there would move the bar.
    bar.DecayTimer().stop();
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 20000));
    ASSERT_EQ(bar.height(), 161);  // the first resize snapped it
    bar.SetWert(100);
    EXPECT_EQ(bar.ShownPos, 1);
    PaintSpy spy;
    bar.installEventFilter(&spy);
    const int before = bar.fullPaints;
    bar.SetWert(0);
    EXPECT_EQ(bar.TargetPos, 160);
    std::vector<int> positions;
    for (int i = 0; i < 6; ++i) {
        bar.DecayTick();
        positions.push_back(bar.ShownPos);
    }
    // The rest is 159, a tenth of it rounded down is 15, and 1 becomes 16; then 144 gives 14 and
    // 30, and 130 gives 13 and 43.
    EXPECT_EQ(positions, (std::vector<int>{16, 30, 43, 54, 64, 73}));
    // No events are processed between the ticks, so each tick must repaint at once; updates left
    // to the event loop would not have arrived yet.
    EXPECT_EQ(spy.areas.size(), 6u);
    EXPECT_EQ(bar.fullPaints, before);  // drawn into the picture, not painted anew
    EXPECT_EQ(At(bar, QPoint(7, 70)), kGray);
    // The 87 pixels left take about 35 ticks by the same law; the others find the bar at its
    // target.
    for (int i = 0; i < 60; ++i) bar.DecayTick();
    EXPECT_EQ(bar.ShownPos, 160);  // never past the target
    // Taken anew, because the grab for the pixel above sent a paint event as well.
    const size_t paints = spy.areas.size();
    bar.DecayTick();
    bar.SetWert(0);
    EXPECT_EQ(spy.areas.size(), paints);  // nothing moved: nothing drawn
}

TEST_F(BarsTest, LuminousBarComponentEmptiesTheBarAtStartAndStop) {
    auto component = MakeObject<TBTLeuchtbalken>();
    EXPECT_EQ(component->DesignatorPrefix.str(), QStringLiteral("LE"));
    EXPECT_EQ(component->FrontClassName.str(), QStringLiteral("TLeuchtbalken"));
    TLeuchtbalken bar;
    bar.SetLEDAttack(9);
    component->SetFrontElement(&bar);
    TBauteilPin source;
    component->Inputs[0].Source = &source;
    source.Value = 60;
    component->SimStart();
    component->Calculate();
    EXPECT_EQ(bar.TargetPos, bar.PercentToPos(60));
    // The target is set at once, but the shown position stays at the empty end while an attack
    // time is set.
    EXPECT_EQ(bar.ShownPos, bar.PercentToPos(0));  // rising waits for the attack timer
    bar.AttackTick();
    component->SimStop();
    EXPECT_EQ(bar.ShownPos, bar.PercentToPos(0));
    EXPECT_EQ(bar.LEDAttack(), 9);
    EXPECT_EQ(bar.LEDDecay(), 50);
    component->SetFrontElement(nullptr);
}

TEST_F(BarsTest, LuminousBarRecordIsWrittenByteForByteAndItsPageSwapsTheSize) {
    TLeuchtbalken a;
    // A length of 121 is 4 * 30 + 1, so it already fits the snapping and comes back unchanged.
    a.resize(20, 121);
    a.Zones.BarColor1 = 0x000001;
    a.Zones.BarColor2 = 0x000002;
    a.Zones.BarColor3 = 0x000003;
    a.Zones.BarColor4 = 0x000004;
    a.Zones.Limit1 = 10;
    a.Zones.Limit2 = 20;
    a.Zones.Limit3 = 30;
    a.SetLEDModus(TModus::Punkt);
    a.SetLEDAttack(5);
    a.SetLEDDecay(6);
    a.SetLEDOrientation(TOrientation::LBunten);
    a.Von = -1.5;
    a.Bis = 2.5;
    ValueWriter base(StreamKind::File);
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // Width and height are each a byte 2 followed by the value; the fields after them are raw and
    // have no such byte.
    const QByteArray own = Bytes({0x02, 20, 0x02, 121}) + Raw32(2) + Raw32(3) + Raw32(4) + Raw32(1) +
                           Raw16(10) + Raw16(20) + Raw16(30) + Bytes({1}) + Raw16(5) + Raw16(6) + Bytes({1}) +
                           RawDouble(-1.5) + RawDouble(2.5);
    ASSERT_EQ(w.Data().toHex(' ').toStdString(), (base.Data() + own).toHex(' ').toStdString());
    // The same fields in every version.
    for (int version : {2, int(kFormatVersion)}) {
        // The version 2 record gets a short base part written by hand, while the bar's own part is
        // the same bytes in both.
        const QByteArray record = version == 2 ? Bytes({0x02, 0x05, 0x08}) + own : w.Data();
        TLeuchtbalken b;
        ValueReader r(record + char(kSentinel), StreamKind::File, uint8_t(version));
        b.LoadFromStream(r, version);
        EXPECT_EQ(r.ReadRawUInt8(), kSentinel) << version;
        EXPECT_EQ(b.size(), QSize(20, 121));
        EXPECT_EQ(b.Zones.BarColor1, 1u);
        EXPECT_EQ(b.LEDModus(), TModus::Punkt);
        EXPECT_EQ(b.LEDOrientation(), TOrientation::LBunten);
        EXPECT_EQ(b.DecayTimer().interval(), 6);
        EXPECT_EQ(b.Von, -1.5);
    }

    TLeuchtbalken bar;
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TComboProp>(QStringLiteral("Orientierung")).SetItemIndex(3);
        page.Get<TSpinProp>(QStringLiteral("Abfallzeit")).SetValue(3);
        return mrOk;
    };
    EXPECT_EQ(bar.ShowProperties(), mrOk);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Leuchtbalken"));
    // The entry at index 3 turns the upright bar of 16 by 160 on its side, and the page swaps the
    // two sizes with it.
    EXPECT_EQ(bar.size(), QSize(160, 16));
    EXPECT_EQ(bar.LEDOrientation(), TOrientation::LBlinks);
    EXPECT_EQ(bar.LEDDecay(), 3);
}

TEST_F(BarsTest, SymbolsShowFourLampsAndAGreenAndRedBar) {
    auto ledBar = MakeObject<TBTLedBar>();
    auto lightBar = MakeObject<TBTLeuchtbalken>();
    // Offsets from the body's centre; the pictures sit 14 units above it.
    const struct {
        TIOBauteil* component;
        QPoint at;
        QRgb colour;
    } probes[] = {{ledBar.get(), {-30, -14}, 0x008000},   {ledBar.get(), {-10, -14}, 0x008000},
                  {ledBar.get(), {10, -14}, 0xFFFF00},    {ledBar.get(), {30, -14}, 0xFF0000},
                  {lightBar.get(), {-20, -14}, 0x00FF00}, {lightBar.get(), {22, -14}, 0xFF0000}};
    for (const auto& p : probes)
        EXPECT_EQ(SymbolPixel(*p.component, p.at), p.colour) << p.component->ClassName() << " " << p.at.x();
}
