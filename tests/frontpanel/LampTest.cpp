// The plastic lamp: its colour over the applied voltage, what the painted element and the
// symbol show, the component writing its input into the lamp step by step, the record byte for
// byte (older versions included) and the property page.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <limits>
#include <utility>
#include <vector>

#include "core/model/BauteilPin.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Lamp.h"

namespace {

constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr uint8_t kSentinel = 0xAB;

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b += char(v);
    return b;
}

QByteArray Raw32(uint32_t v) {
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

// The lamp's own fields after the base record: sizes 40 × 24, colour $00804020, trapezium,
// 270°, border 3 wide and sunk.
const QByteArray kOwnFields = Bytes({0x02, 40, 0x02, 24}) + Raw32(0x00804020) + Bytes({5}) +
                              Bytes({0x03, 0x8C, 0x0A, 0x02, 3}) + Bytes({1});
// Float 12.0: tag 5, mantissa $C000000000000000, exponent $4002.
const QByteArray kTwelveVolts = Bytes({0x05, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x02, 0x40});

QRgb Centre(TPLampe& lamp) {
    return lamp.grab().toImage().pixel(lamp.width() / 2, lamp.height() / 2) & 0xFFFFFF;
}

// What the lamp painter shows at the centre of a lit lamp of `colour`, `size` big, in the
// other settings of `lamp`.
QRgb LitCentre(const TPLampe& lamp, TColor colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    PlasticLampLook look = lamp.Lamp;
    look.LedPlasticColor = colour;
    look.LedOn = true;
    {
        QPainter p(&image);
        DrawPlasticLamp(p, image.rect(), look);
    }
    return image.pixel(size.width() / 2, size.height() / 2) & 0xFFFFFF;
}

class LampTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageIndex = 0;
        BuildTranslationTable();
        SetSharedPropertyDialog(&host);
    }
    void TearDown() override { SetSharedPropertyDialog(nullptr); }

    ScriptedHost host;
};

}  // namespace

TEST_F(LampTest, ColourFollowsTheVoltageDimmedBelowAndWhiterAboveTheNominalVoltage) {
    struct Step {
        bool nominal;  // writes NennSpannung instead of IstSpannung
        Extended volts;
        TColor colour;  // $00BBGGRR
        bool lit;
        Extended shown;  // IstSpannung afterwards
    };
    struct Case {
        const char* what;
        TColor base;
        std::vector<Step> steps;
    } const cases[] = {
        {"red lamp, 5 V",
         0x0000FF,
         {{false, 0, 0x0000FF, false, 5},  // a first 0 V leaves a new lamp unlit
          {false, 5, 0x0000FF, true, 5},
          {false, 4, 0x0000CC, true, 4},
          {false, 2.5L, 0x000080, true, 2.5L},  // 127.5 rounds to even 128
          {false, 2, 0x00004C, true, 2},        // 30 %: 76.5 rounds to even 76
          {false, 0, 0x00004C, true, 0},
          {false, 7.5L, 0x0000FF, true, 7.5L},  // red has no room left up to white
          {false, 12, 0x0000FF, true, 10},      // clamped to twice the nominal voltage
          {false, -3, 0x000099, true, 3},       // the magnitude counts
          {false, kNaN, 0x00004C, true, 0}}},
        {"grey lamp above its nominal voltage",
         0x808080,
         {{false, 7.5L, 0xC0C0C0, true, 7.5L},
          {false, 10, 0xFFFFFF, true, 10},
          {false, 5, 0x808080, true, 5}}},
        {"mixed colour, 12 V nominal",
         0x00204080,
         {{true, 12, 0x00204080, true, 12},
          {false, 18, 0x006080C0, true, 18},  // each channel + 63.5, halves to even
          {false, 6, 0x00102040, true, 6},
          {false, 5.9L, 0x000A1326, true, 5.9L}}},  // below half: 30 %
        {"30 % halves go to the even neighbour", 0x050555, {{false, 1, 0x02021A, true, 1}}},
        {"a nominal voltage not above 0 shows the 30 % colour",
         0x0000FF,
         {{false, 5, 0x0000FF, true, 5},
          {true, 0, 0x00004C, true, 0},
          {false, 3, 0x00004C, true, 0},
          {true, -5, 0x00004C, true, 0},
          {true, kNaN, 0x00004C, true, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPLampe lamp;
        lamp.BaseColor = c.base;
        for (const Step& s : c.steps) {
            if (s.nominal)
                lamp.SetNennSpannung(s.volts);
            else
                lamp.SetIstSpannung(s.volts);
            EXPECT_EQ(lamp.Lamp.LedPlasticColor, s.colour) << double(s.volts);
            EXPECT_EQ(lamp.Eingeschaltet(), s.lit) << double(s.volts);
            EXPECT_EQ(lamp.Lamp.LedOn, s.lit) << double(s.volts);
            EXPECT_EQ(lamp.IstSpannung(), s.shown) << double(s.volts);
        }
    }
}

TEST_F(LampTest, WritingTheLastVoltageAgainChangesNothing) {
    TPLampe lamp;
    lamp.SetIstSpannung(2.5L);
    lamp.SetEingeschaltet(false);
    EXPECT_FALSE(lamp.Lamp.LedOn);
    lamp.SetIstSpannung(-2.5L);  // the same magnitude
    EXPECT_FALSE(lamp.Eingeschaltet());
    lamp.BaseColor = 0x00FF00;
    lamp.SetIstSpannung(2.5L);
    EXPECT_EQ(lamp.Lamp.LedPlasticColor, 0x000080u);
    // The nominal voltage is applied as the voltage: the new colour at full brightness.
    lamp.SetNennSpannung(5);
    EXPECT_TRUE(lamp.Eingeschaltet());
    EXPECT_EQ(lamp.Lamp.LedPlasticColor, 0x00FF00u);
}

TEST_F(LampTest, PaintedLampShowsItsBrightness) {
    TPLampe lamp;
    EXPECT_EQ(lamp.size(), QSize(32, 32));
    EXPECT_EQ(lamp.Hint, QStringLiteral("Plastiklampe"));
    lamp.show();
    const QRgb unlit = Centre(lamp);
    const struct {
        Extended volts;
        TColor colour;
    } steps[] = {{5, 0x0000FF}, {2.5L, 0x000080}, {0, 0x00004C}};
    std::vector<QRgb> seen;
    for (const auto& s : steps) {
        lamp.SetIstSpannung(s.volts);
        seen.push_back(Centre(lamp));
        EXPECT_EQ(seen.back(), LitCentre(lamp, s.colour, lamp.size())) << double(s.volts);
    }
    EXPECT_NE(seen[0], unlit);
    EXPECT_GT(qRed(seen[0]), qRed(seen[1]));
    EXPECT_GT(qRed(seen[1]), qRed(seen[2]));
    // The lamp fills the area inside the frame; the frame stays the element's.
    lamp.BorderWidth = 4;
    lamp.FrameColorFollowsPanel = false;
    lamp.Color = 0x00FF00;
    lamp.resize(40, 40);
    const QImage framed = lamp.grab().toImage();
    EXPECT_EQ(framed.pixel(1, 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(framed.pixel(20, 20) & 0xFFFFFF, LitCentre(lamp, 0x00004C, QSize(32, 32)));
}

TEST_F(LampTest, ComponentWritesItsInputIntoTheLampEveryStep) {
    auto component = MakeObject<TBTLampe>();
    ASSERT_EQ(component->InputCount, 1);
    EXPECT_EQ(component->OutputCount, 0);
    EXPECT_TRUE(component->Inputs[0].Name().isEmpty());
    EXPECT_EQ(component->DesignatorPrefix.str(), QStringLiteral("LA"));
    EXPECT_EQ(component->GetDefaultCaption(), QStringLiteral("Plastikleuchte"));

    // The element is created by the name the component keeps.
    ElementRegistry elements;
    registerLampClasses(elements);
    std::unique_ptr<TFP_Element> element(elements.Create(component->FrontClassName.str(), nullptr));
    auto* lamp = qobject_cast<TPLampe*>(element.get());
    ASSERT_NE(lamp, nullptr);
    component->SetFrontElement(lamp);

    TBauteilPin source;
    // An open input reads 0: a new lamp stays unlit.
    component->SimStart();
    component->Calculate();
    EXPECT_FALSE(lamp->Eingeschaltet());
    component->Inputs[0].Source = &source;
    const struct {
        Extended volts;
        bool inverted;
        TColor colour;
    } steps[] = {{5, false, 0x0000FF},
                 {2.5L, false, 0x000080},
                 {2.5L, false, 0x000080},
                 {5, true, 0x0000FF},
                 {0, false, 0x00004C}};
    for (const auto& s : steps) {
        source.Value = s.volts;
        component->Inputs[0].Inverted = s.inverted;
        component->Calculate();
        EXPECT_TRUE(lamp->Eingeschaltet());
        EXPECT_EQ(lamp->Lamp.LedPlasticColor, s.colour) << double(s.volts);
    }
    // Neither stop nor start resets the lamp.
    source.Value = 4;
    component->Calculate();
    component->SimStop();
    component->SimStart();
    EXPECT_EQ(lamp->Lamp.LedPlasticColor, 0x0000CCu);

    // The symbol's square shows the lamp's colour while states are displayed, grey otherwise.
    auto squareCentre = [&](bool states) {
        component->StateDisplay = states;
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.translate(-component->X + 100, -component->Y + 100);
            component->Paint(p);
        }
        const QRect& body = component->BodyRect;
        return image.pixel((body.left() + body.right()) / 2 - component->X + 100,
                           (body.top() + body.bottom()) / 2 - 12 - component->Y + 100) &
               0xFFFFFF;
    };
    EXPECT_EQ(squareCentre(false), 0x808080u);
    EXPECT_EQ(squareCentre(true), qRgb(204, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(component->ShownState, 0x0000CCu);
    component->SetFrontElement(nullptr);
}

TEST_F(LampTest, RecordIsWrittenByteForByteAndReadBack) {
    TPLampe a;
    a.resize(40, 24);
    a.BaseColor = 0x00804020;
    a.Lamp.LedClass = ialcTrapezium;
    a.Lamp.Angle = 2700;
    a.Lamp.OuterBorderDepth = 3;
    a.Lamp.OuterBorderStyle = iablsDown;
    a.SetNennSpannung(12);
    ValueWriter base(StreamKind::File);
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    ASSERT_EQ(w.Data(), base.Data() + kOwnFields + kTwelveVolts);

    TPLampe b;
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(b.size(), QSize(40, 24));
    EXPECT_EQ(b.BaseColor, 0x00804020u);
    EXPECT_EQ(b.Lamp.LedClass, ialcTrapezium);
    EXPECT_EQ(b.Lamp.Angle, 2700);
    EXPECT_EQ(b.Lamp.OuterBorderDepth, 3);
    EXPECT_EQ(b.Lamp.OuterBorderStyle, iablsDown);
    EXPECT_EQ(b.NennSpannung(), 12.0L);
    // The voltage is read through its writer: the lamp shows its colour at full brightness.
    EXPECT_TRUE(b.Eingeschaltet());
    EXPECT_EQ(b.Lamp.LedPlasticColor, 0x00804020u);
}

TEST_F(LampTest, OlderRecordsAndDamagedOnes) {
    // Base records of older files: version 2 holds only the stacking number and the transparent
    // flag; versions 3 to 39 add page, size, hint and the run-time flag.
    const QByteArray v2Base = Bytes({0x02, 0x05, 0x08});
    const QByteArray v3Base = v2Base + Bytes({0x03, 0xF0, 0xD8, 40, 0, 24, 0, 0x06, 0x00, 0x08});
    const struct {
        int version;
        QByteArray record;
        Extended nominal;
        bool lit;
    } cases[] = {{2, v2Base + kOwnFields, 5, false},
                 {3, v3Base + kOwnFields + kTwelveVolts, 12, true},
                 {39, v3Base + kOwnFields + kTwelveVolts, 12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        TPLampe lamp;
        ValueReader r(c.record + char(kSentinel), StreamKind::File, uint8_t(c.version));
        lamp.LoadFromStream(r, c.version);
        EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
        EXPECT_EQ(lamp.size(), QSize(40, 24));
        EXPECT_EQ(lamp.Lamp.LedClass, ialcTrapezium);
        EXPECT_EQ(lamp.Lamp.OuterBorderStyle, iablsDown);
        EXPECT_EQ(lamp.NennSpannung(), c.nominal);
        EXPECT_EQ(lamp.Eingeschaltet(), c.lit);
    }

    // A shape or border style the lamp does not have is a read error, not a lamp that cannot be
    // drawn or saved again.
    const int shapeAt = 4 + 4, styleAt = shapeAt + 1 + 5;
    for (const auto& [at, value] : {std::pair{shapeAt, 6}, std::pair{styleAt, 3}}) {
        QByteArray bad = v2Base + kOwnFields;
        bad[v2Base.size() + at] = char(value);
        TPLampe lamp;
        ValueReader r(bad, StreamKind::File, 2);
        EXPECT_THROW(lamp.LoadFromStream(r, 2), StreamError) << at;
    }
}

TEST_F(LampTest, PropertyPageEditsTheLampAndAlwaysRecomputesItsColour) {
    TPLampe lamp;
    lamp.Lamp.Angle = -900;
    lamp.SetIstSpannung(2.5L);
    ASSERT_EQ(lamp.Lamp.LedPlasticColor, 0x000080u);

    host.Script = [](PropertyPage& page, ScriptedHost&) {
        auto& volts = page.Get<TEditProp>(QStringLiteral("Spannung [V]"));
        EXPECT_EQ(volts.Text, QStringLiteral("5"));
        auto& form = page.Get<TComboProp>(QStringLiteral("Form"));
        EXPECT_EQ(form.Items, QStringList({"Rechteck", "Kreis", "Raute", "Halbkreis", "Dreieck", "Trapez"}));
        EXPECT_EQ(form.ItemIndex, int(ialcRound));
        auto& turn = page.Get<TComboProp>(QStringLiteral("Drehung"));
        EXPECT_EQ(turn.Items, QStringList({"0°", "90°", "180°", "270°"}));
        EXPECT_EQ(turn.ItemIndex, 3);  // -90° is 270°
        auto& style = page.Get<TComboProp>(QStringLiteral("Stil"));
        EXPECT_EQ(style.Items, QStringList({"Erhöhung", "Vertiefung", "Kein"}));
        EXPECT_NE(page.Find(QStringLiteral("Rand")), nullptr);
        EXPECT_EQ(page.Find(QStringLiteral("Zur Laufzeit einstellbar")), nullptr);  // not in edit mode
        // Edits a Cancel must drop.
        volts.SetText(QStringLiteral("7,5"));
        form.SetItemIndex(2);
        turn.SetItemIndex(1);
        style.SetItemIndex(2);
        page.Get<TSpinProp>(QStringLiteral("Breite")).SetValue(4);
        page.Get<TColorProp>(QStringLiteral("Farbe")).SetColour(0x00FF00);
        return mrCancel;
    };
    EXPECT_EQ(lamp.ShowProperties(), mrCancel);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Plastiklampe"));
    EXPECT_EQ(lamp.NennSpannung(), 5.0L);
    EXPECT_EQ(lamp.Lamp.LedClass, ialcRound);
    EXPECT_EQ(lamp.Lamp.Angle, 2700);  // taken back from the list
    EXPECT_EQ(lamp.Lamp.OuterBorderStyle, iablsUp);
    EXPECT_EQ(lamp.Lamp.OuterBorderDepth, 2);
    EXPECT_EQ(lamp.BaseColor, 0x0000FFu);
    // Even a cancelled page shows the lamp at full brightness again.
    EXPECT_EQ(lamp.Lamp.LedPlasticColor, 0x0000FFu);
    EXPECT_EQ(lamp.IstSpannung(), 5.0L);

    lamp.SetUserEdit(true);
    lamp.Lamp.Angle = 3600;  // no entry of the list
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Drehung")).ItemIndex, -1);
        page.Get<TEditProp>(QStringLiteral("Spannung [V]")).SetText(QStringLiteral("7,5"));
        page.Get<TComboProp>(QStringLiteral("Form")).SetItemIndex(2);
        page.Get<TComboProp>(QStringLiteral("Stil")).SetItemIndex(2);
        page.Get<TSpinProp>(QStringLiteral("Breite")).SetValue(4);
        page.Get<TColorProp>(QStringLiteral("Farbe")).SetColour(0x00FF00);
        page.Get<TEditProp>(QStringLiteral("Hinweistext")).SetText(QStringLiteral("Alarm"));
        page.Get<TCheckProp>(QStringLiteral("Zur Laufzeit einstellbar")).SetChecked(true);
        return mrOk;
    };
    EXPECT_EQ(lamp.ShowProperties(), mrOk);
    EXPECT_EQ(lamp.NennSpannung(), 7.5L);
    EXPECT_EQ(lamp.Lamp.LedClass, ialcRomb);
    EXPECT_EQ(lamp.Lamp.Angle, 3600);
    EXPECT_EQ(lamp.Lamp.OuterBorderStyle, iablsNone);
    EXPECT_EQ(lamp.Lamp.OuterBorderDepth, 4);
    EXPECT_EQ(lamp.BaseColor, 0x00FF00u);
    EXPECT_EQ(lamp.Lamp.LedPlasticColor, 0x00FF00u);
    EXPECT_EQ(lamp.Hint, QStringLiteral("Alarm"));
    EXPECT_TRUE(lamp.RuntimeAdjustable);

    // A quarter turn from the list.
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TComboProp>(QStringLiteral("Drehung")).SetItemIndex(1);
        return mrOk;
    };
    lamp.ShowProperties();
    EXPECT_EQ(lamp.Lamp.Angle, 900);
}
