// The pointer instrument: the needle's angle over value, range and law, the inertia sequence,
// the ticks, what the painted face shows, the component at start and stop, the record byte for
// byte (older versions included), the aspect ratios and the property page.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "core/model/BauteilPin.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Meter.h"
#include "frontpanel/PageFixture.h"
#include "frontpanel/SymbolProbe.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr uint8_t kSentinel = 0xAB;
constexpr QRgb kRed = 0xFF0000, kWhite = 0xFFFFFF;

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b += char(v);
    return b;
}
QByteArray Raw16(int v) {
    return Bytes({v & 0xFF, (v >> 8) & 0xFF});
}
QByteArray Raw32(uint32_t v) {
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}
QByteArray RawDouble(double v) {
    QByteArray b(8, 0);
    memcpy(b.data(), &v, 8);
    return b;
}
// A length byte, the text and zeros up to `capacity` characters.
QByteArray RawText(const QByteArray& text, int capacity) {
    return char(text.size()) + text + QByteArray(capacity - text.size(), 0);
}

// Pixels of the painted meter that are neither white nor the needle's red, in the rows y0..y1.
int InkIn(TMeter& meter, int y0, int y1) {
    const QImage image = meter.grab().toImage();
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 3; x < image.width() - 3; ++x) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            if (c != kWhite && c != kRed) ++n;
        }
    return n;
}

class MeterTest : public PageFixture {};

}  // namespace

TEST_F(MeterTest, ValueGivesTheNeedleAngleByRangeAndLaw) {
    const struct {
        const char* what;
        double links, rechts;
        int characteristic;
        double value, angle, kept;
    } cases[] = {
        {"middle of 0..100", 0, 100, 0, 50, kPi, 50},
        {"above the range", 0, 100, 0, 150, 3 * kPi / 4, 100},
        {"below the range", 0, 100, 0, -5, 5 * kPi / 4, 0},
        {"logarithmic rising", 0, 100, 1, 50, 5 * kPi / 4 - std::log10(5.5) * kPi / 2, 50},
        {"logarithmic falling", 0, 100, 2, 50, 3 * kPi / 4 + std::log10(5.5) * kPi / 2, 50},
        {"unknown law", 0, 100, 7, 50, 0, 50},
        {"reversed range", 100, 0, 0, 25, 3 * kPi / 4 + 0.25 * kPi / 2, 25},
        {"reversed range is always linear", 100, 0, 1, 25, 3 * kPi / 4 + 0.25 * kPi / 2, 25},
        {"above a reversed range", 100, 0, 0, 150, 5 * kPi / 4, 100},
        {"below a reversed range", 100, 0, 0, -5, 3 * kPi / 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMeter meter;
        meter.SetMTraegheit(0);
        if (c.links > c.rechts) {
            meter.SetMRechts(200);
            meter.SetMLinks(c.links);
            meter.SetMRechts(c.rechts);
        } else {
            meter.SetMLinks(c.links);
            meter.SetMRechts(c.rechts);
        }
        meter.Characteristic = uint8_t(c.characteristic);
        meter.SetMWert(c.value);
        EXPECT_NEAR(meter.Movement()->TargetAngle, c.angle, 1e-12);
        EXPECT_EQ(meter.MWert(), c.kept);
    }

    // A range narrower than 1e-6 leaves the needle; an end equal to the other is refused.
    TMeter meter;
    meter.SetMWert(50);
    meter.SetMRechts(0);
    EXPECT_EQ(meter.MRechts(), 100.0);
    meter.SetMRechts(5e-7);
    meter.SetMWert(80);
    EXPECT_EQ(meter.Movement()->TargetAngle, kPi);
    EXPECT_EQ(meter.MWert(), 80.0);  // stored unclamped
}

TEST_F(MeterTest, ARangeEndThatIsNotFiniteCountsAsAZeroRangeAndANaNValueLeavesTheNeedle) {
    const double kNaN = std::numeric_limits<double>::quiet_NaN(),
                 kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        double links, rechts, value;
    } cases[] = {
        {"NaN right end", 0, kNaN, 50},      {"NaN left end", kNaN, 100, 50},
        {"infinite right end", 0, kInf, 50}, {"infinite left end", -kInf, 100, 50},
        {"NaN value", 0, 100, kNaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMeter meter;
        meter.SetMTraegheit(0);
        meter.SetMWert(50);
        ASSERT_EQ(meter.Movement()->TargetAngle, kPi);
        meter.SetMLinks(c.links);
        meter.SetMRechts(c.rechts);
        meter.SetMWert(c.value);
        EXPECT_EQ(meter.Movement()->TargetAngle, kPi);
        (void)meter.grab();
    }
}

TEST_F(MeterTest, InertiaMovesTheNeedleInFiveSubStepsPerTick) {
    const struct {
        const char* what;
        double target;  // value on 0..100
        std::vector<double> angles;
    } cases[] = {
        // Far from the target 5/6 of the way, then 5/3 of the rest: overshoot and swing in.
        {"to the middle", 50, {25 * kPi / 24, 35 * kPi / 36, 55 * kPi / 54}},
        // Past the end of the scale the needle stops there.
        {"to the end", 100, {5 * kPi / 6, 3 * kPi / 4, 3 * kPi / 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMeter meter;
        tmesswerk& m = *meter.Movement();
        meter.SetMTraegheit(1);
        m.InertiaTick();  // busy until the first paint: nothing
        EXPECT_EQ(m.NeedleAngle, 5 * kPi / 4);
        m.Face();
        meter.SetMWert(c.target);
        for (double expected : c.angles) {
            m.InertiaTick();
            EXPECT_NEAR(m.NeedleAngle, expected, 1e-12);
        }
    }
    // Without inertia the timer leaves the needle; it jumped when the value came.
    TMeter meter;
    tmesswerk& m = *meter.Movement();
    m.Face();
    meter.SetMTraegheit(0);
    meter.SetMWert(50);
    m.InertiaTick();
    EXPECT_EQ(m.NeedleAngle, 5 * kPi / 4);
    EXPECT_EQ(m.TargetAngle, kPi);
    EXPECT_EQ(m.Timer().interval(), 50);
    EXPECT_TRUE(m.Timer().isActive());
}

TEST_F(MeterTest, LongTicksCountFromTheirStartAndTheLogLawsSwapOnTheOppositeTypes) {
    const struct {
        int start, step;
        std::vector<int> longTicks;
    } cases[] = {{1, 5, {0, 5, 10, 15, 20}}, {2, 5, {1, 6, 11, 16}}, {3, 10, {2, 12}}};
    for (const auto& c : cases) {
        tmesswerk m;
        m.MGrossStart = int16_t(c.start);
        m.MGrossSchritt = int16_t(c.step);
        std::vector<int> seen;
        const std::vector<bool> ticks = m.LongTicks();
        ASSERT_EQ(ticks.size(), 21u);
        for (int i = 0; i <= 20; ++i)
            if (ticks[size_t(i)]) seen.push_back(i);
        EXPECT_EQ(seen, c.longTicks) << c.start;
    }
    const double q = std::log10(9.0 * 5 / 20 + 1);
    const struct {
        int type, law;
        double angle;  // of tick 5 of 20
    } laws[] = {{0, 0, kPi + kPi / 8},
                {0, 1, 5 * kPi / 4 - q * kPi / 2},
                {0, 2, 3 * kPi / 4 + q * kPi / 2},
                {3, 1, 3 * kPi / 4 + q * kPi / 2},
                {5, 2, 5 * kPi / 4 - q * kPi / 2},
                {7, 1, 5 * kPi / 4 - q * kPi / 2}};
    for (const auto& l : laws) {
        tmesswerk m;
        m.MeterType = uint8_t(l.type);
        m.ScaleLaw = uint8_t(l.law);
        EXPECT_NEAR(m.TickAngle(5), l.angle, 1e-12) << l.type << " " << l.law;
    }
}

TEST_F(MeterTest, PaintedMeterShowsTheNeedleAboveThePivotAndTheScaleOnlyWhenItHasOne) {
    TMeter meter;
    EXPECT_EQ(meter.size(), QSize(160, 96));
    EXPECT_EQ(meter.Hint, QStringLiteral("Zeigerinstrument"));
    EXPECT_EQ(meter.MEinheit(), QStringLiteral("mA"));
    meter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter, 20000));
    meter.SetMTraegheit(0);
    meter.SetMWert(50);
    // Movement 156 × 92 inside the two bevels: pivot (78, 138), needle two pixels wide
    // straight up to y = 30.
    const QImage image = meter.grab().toImage();
    for (int y : {40, 42, 52, 60})
        for (int x : {80, 81}) EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, kRed) << x << "," << y;
    EXPECT_EQ(image.pixel(79, 42) & 0xFFFFFF, kWhite);
    EXPECT_EQ(image.pixel(82, 42) & 0xFFFFFF, kWhite);
    // Moving it erases it in the face where it stood, without painting the face anew.
    meter.SetMWert(100);
    const QImage& face = meter.Movement()->Face();
    EXPECT_EQ(face.pixel(78, 40) & 0xFFFFFF, kWhite);
    EXPECT_EQ(face.pixel(79, 50) & 0xFFFFFF, kWhite);
    // The needle now points to the right end: up and to the right at 45 degrees.
    EXPECT_EQ(face.pixel(146, 70) & 0xFFFFFF, kRed);
    EXPECT_EQ(face.pixel(147, 70) & 0xFFFFFF, kRed);

    // The scale arc lies between y = 35 and the tick ends above it.
    EXPECT_GT(InkIn(meter, 20, 40), 100);
    meter.Movement()->ScaleLaw = 3;
    meter.Movement()->InvalidateFace();
    EXPECT_EQ(InkIn(meter, 20, 40), 0);
}

TEST_F(MeterTest, ComponentSendsTheNeedleToTheLowEndAtStartAndStopAndWritesOnChange) {
    auto component = MakeObject<TBTZeiger>();
    EXPECT_EQ(component->DesignatorPrefix.str(), QStringLiteral("M"));
    EXPECT_EQ(component->FrontClassName.str(), QStringLiteral("TMeter"));
    EXPECT_EQ(component->GetDefaultCaption(), QStringLiteral("Zeigerinstrument"));
    TMeter meter;
    component->SetFrontElement(&meter);
    TBauteilPin source;
    component->Inputs[0].Source = &source;
    component->SimStart();
    EXPECT_EQ(meter.MWert(), 0.0);
    EXPECT_EQ(meter.Movement()->TargetAngle, 5 * kPi / 4);
    source.Value = 75;
    component->Calculate();
    EXPECT_EQ(meter.MWert(), 75.0);
    meter.SetMWert(10);  // changed behind the component's back
    component->Calculate();
    EXPECT_EQ(meter.MWert(), 10.0);  // same input: nothing written
    // A reversed range has its low end on the right.
    meter.SetMRechts(-100);
    meter.SetMLinks(100);
    meter.SetMRechts(0);
    component->SimStop();
    EXPECT_EQ(meter.MWert(), 0.0);
    EXPECT_EQ(meter.Movement()->TargetAngle, 3 * kPi / 4);
    EXPECT_EQ(component->LastValue.Value(), -1e8L);
    component->SetFrontElement(nullptr);
}

TEST_F(MeterTest, RecordIsWrittenByteForByteAndOlderRecordsTakeTheirColoursFromTheStyle) {
    TMeter a;
    a.SetMLinks(-2.5);
    a.SetMRechts(7.5);
    a.SetMEinheit(QStringLiteral("V"));
    a.SetCaption(QStringLiteral("Spannung am Ausgang X1"));  // 22 characters: 20 are kept
    a.SetMTraegheit(3);
    a.SetMSkalenteile(10);
    a.SetMGrossStart(2);
    a.SetMGrossSchritt(4);
    a.SetFarbStil(TFarbStil::gelb);
    a.Movement()->MirrorColor = 0x00C0C0C0;
    a.Movement()->MeterType = 4;
    a.Characteristic = 2;
    a.Movement()->ScaleLaw = 1;
    a.resize(90, 90);
    const TColor back = a.Movement()->BackColor;
    const QByteArray fields16 = RawDouble(-2.5) + RawDouble(7.5) + RawText("V", 255) +
                                RawText("Spannung am Ausgang ", 20) + Raw16(3) + Raw16(10) + Raw16(2) +
                                Raw16(4) + Bytes({2}) + Raw16(90);
    const QByteArray fields78 = Raw32(0x808000) + Raw32(0x0000FF) + Raw32(0xC0C0C0) + Raw32(back) +
                                Bytes({0x02, 90, 0x02, 4, 0x02, 2, 0x02, 1});
    ValueWriter base(StreamKind::File);
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    ASSERT_EQ(w.Data().toHex(' ').toStdString(),
              (base.Data() + fields16 + fields78).toHex(' ').toStdString());

    TMeter b;
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(b.MLinks(), -2.5);
    EXPECT_EQ(b.MRechts(), 7.5);
    EXPECT_EQ(b.MEinheit(), QStringLiteral("V"));
    EXPECT_EQ(b.Caption(), QStringLiteral("Spannung am Ausgang "));
    EXPECT_EQ(b.MTraegheit(), 3);
    EXPECT_EQ(b.MSkalenteile(), 10);
    EXPECT_EQ(b.MGrossStart(), 2);
    EXPECT_EQ(b.MGrossSchritt(), 4);
    EXPECT_EQ(b.FarbStil(), TFarbStil::gelb);
    EXPECT_EQ(b.Movement()->MirrorColor, 0xC0C0C0u);
    EXPECT_EQ(b.Movement()->MeterType, 4);
    EXPECT_EQ(b.Characteristic, 2);
    EXPECT_EQ(b.Movement()->ScaleLaw, 1);
    EXPECT_EQ(b.size(), QSize(90, 90));
    // The range ends as texts, with the system's decimal separator.
    EXPECT_EQ(b.Movement()->LeftText.size(), 4);
    EXPECT_TRUE(b.Movement()->LeftText.startsWith(QStringLiteral("-2")));
    EXPECT_EQ(b.Movement()->RightText.right(1), QStringLiteral("5"));

    // Version 2: no colours, no height, type 0: the style gives the colours, the aspect ratio the
    // height. A reversed range keeps both ends.
    QByteArray v2 = Bytes({0x02, 0x05, 0x08}) + RawDouble(100) + RawDouble(0) + RawText("%", 255) +
                    RawText("", 20) + Raw16(0) + Raw16(20) + Raw16(1) + Raw16(5) + Bytes({0}) + Raw16(200);
    TMeter old;
    ValueReader r2(v2 + char(kSentinel), StreamKind::File, 2);
    old.LoadFromStream(r2, 2);
    EXPECT_EQ(r2.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(old.FarbStil(), TFarbStil::schwarz);
    EXPECT_EQ(old.Movement()->NeedleColor, 0x808000u);
    EXPECT_EQ(old.Movement()->TextColor, 0xFFFFFFu);
    EXPECT_EQ(old.size(), QSize(200, 120));
    EXPECT_EQ(old.MLinks(), 100.0);
    EXPECT_EQ(old.MRechts(), 0.0);

    // A type, scale law or colour style the meter does not have is a read error.
    const int at = base.Data().size();
    const int styleAt = at + 16 + 256 + 21 + 8, typeAt = at + fields16.size() + 16 + 3;
    for (const auto& [offset, value] :
         {std::pair{styleAt, 3}, std::pair{typeAt, 8}, std::pair{typeAt + 4, 4}}) {
        QByteArray bad = w.Data();
        bad[offset] = char(value);
        TMeter m;
        ValueReader rb(bad, StreamKind::File, kFormatVersion);
        EXPECT_THROW(m.LoadFromStream(rb, kFormatVersion), StreamError) << offset;
    }
}

TEST_F(MeterTest, AspectRatioFollowsTheTypeAndThePageKeepsIt) {
    TMeter meter;
    const Extended ratios[8] = {5.0L / 3, -1, -1, -1, 1, 1, 1, 1};
    for (int type = 0; type < 8; ++type) {
        meter.Movement()->MeterType = uint8_t(type);
        EXPECT_EQ(meter.GetAspectRatio(), ratios[type]) << type;
    }
    meter.Movement()->MeterType = 0;

    host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_NE(page.Find(QStringLiteral("Hintergrund")), nullptr);
        auto& type = page.Get<TImageComboProp>(QStringLiteral("Typ"));
        EXPECT_EQ(type.Images.Images.size(), 8);
        EXPECT_EQ(type.Items.size(), 8);
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Charakteristik")).Items,
                  QStringList({"Linear", "Logarithmisch Auf", "Logarithmisch Ab"}));
        type.SetItemIndex(4);
        page.Get<TSpinProp>(QStringLiteral("Trägheit")).SetValue(0);
        page.Get<TRangeProp>(QStringLiteral("Bereich")).SetTexts(QStringLiteral("-1"), QStringLiteral("1"));
        return mrCancel;
    };
    EXPECT_EQ(meter.ShowProperties(), mrCancel);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Zeigerinstrument"));
    EXPECT_EQ(meter.Movement()->MeterType, 0);
    EXPECT_EQ(meter.MTraegheit(), 20);
    EXPECT_EQ(meter.MLinks(), 0.0);

    host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TImageComboProp>(QStringLiteral("Typ")).SetItemIndex(4);
        page.Get<TSpinProp>(QStringLiteral("Trägheit")).SetValue(0);
        page.Get<TRangeProp>(QStringLiteral("Bereich")).SetTexts(QStringLiteral("-1"), QStringLiteral("1"));
        page.Get<TEditProp>(QStringLiteral("Einheit")).SetText(QStringLiteral("bar"));
        // The scale combo shares its label with the scale colour row: the second "Skale" row.
        for (const auto& row : page.Rows())
            if (auto* combo = dynamic_cast<TComboProp*>(row.get()); combo && combo->Items.size() == 4)
                combo->SetItemIndex(3);
        return mrOk;
    };
    meter.SetMWert(0.5);
    EXPECT_EQ(meter.ShowProperties(), mrOk);
    EXPECT_EQ(meter.Movement()->MeterType, 4);
    EXPECT_EQ(meter.Movement()->ScaleLaw, 3);
    EXPECT_EQ(meter.size(), QSize(96, 96));  // height below width: the width follows
    EXPECT_EQ(meter.MEinheit(), QStringLiteral("bar"));
    EXPECT_EQ(meter.MTraegheit(), 0);
    EXPECT_EQ(meter.MWert(), 0.5);
    EXPECT_NEAR(meter.Movement()->TargetAngle, kPi - kPi / 8, 1e-12);
}

TEST_F(MeterTest, SymbolIsAWhiteDialRedWhenSelected) {
    auto component = MakeObject<TBTZeiger>();
    // Inside the dial's rectangle (centred 14 units above the body), clear of arc and needle.
    const QPoint inside(20, -14 - 12);
    EXPECT_EQ(SymbolPixel(*component, inside), 0xFFFFFFu);
    EXPECT_EQ(SymbolPixel(*component, QPoint(-32, -14)), 0x000000u);  // its frame
    component->Selected = true;
    EXPECT_EQ(SymbolPixel(*component, inside), 0xFF0000u);
}
