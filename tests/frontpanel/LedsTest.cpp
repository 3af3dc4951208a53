// The LEDs: what the components write into their elements step by step, what the elements
// show, and their record.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>

#include "core/model/BauteilPin.h"
#include "core/services/Globals.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Leds.h"

namespace {

// Renders the widget off screen and returns the pixel in its middle. The mask drops the alpha
// byte, so the result compares as 0xRRGGBB, while the LED's own colours are 0x00BBGGRR with red in
// the low byte.
QRgb Centre(TPLED& led) {
    return led.grab().toImage().pixel(led.width() / 2, led.height() / 2) & 0xFFFFFF;
}

// A component with its element, its inputs driven by pins the test sets.
template <class C>
struct Rig {
    // The pin vector gets its full size before any address is taken. Each input keeps a pointer
    // into it, so growing the vector later could move the pins and leave the inputs pointing at
    // freed memory.
    Rig() : component(MakeObject<C>()) {
        component->SetFrontElement(&led);
        sources.resize(size_t(component->InputCount));
        for (int i = 0; i < component->InputCount; ++i) component->Inputs[size_t(i)].Source = &sources[size_t(i)];
        led.show();
    }
    // Values go to the inputs in order, followed by one Calculate. Inputs without a value keep the
    // one from the step before; the list must not be longer than InputCount, because the index is
    // not checked.
    void Step(std::initializer_list<Extended> volts) {
        size_t i = 0;
        for (Extended v : volts) sources[i++].Value = v;
        component->Calculate();
    }
    std::unique_ptr<C> component;
    TPLED led;
    std::vector<TBauteilPin> sources;
};

}  // namespace

TEST(LedsTest, CaptionsAreTheSameInGermanAndEnglish) {
    // The three captions belong to LanguageIndex 0, 1 and 2. The first two agree in every row and
    // only the third differs.
    const struct {
        std::unique_ptr<TIOBauteil> component;
        const char* captions[3];
    } cases[] = {
        {MakeObject<TBTLed>(), {"LED", "LED", "Led"}},
        {MakeObject<TBTDuoLED>(), {"Duo-LED", "Duo-LED", "Led double"}},
        {MakeObject<TBTRGB_LED>(), {"RGB-LED", "RGB-LED", "Led RGB"}},
    };
    for (const auto& c : cases)
        for (uint8_t language = 0; language < 3; ++language) {
            LanguageIndex = language;
            EXPECT_EQ(c.component->GetDefaultCaption(), QString::fromLatin1(c.captions[language]))
                << c.captions[0] << " in language " << int(language);
        }
    // LanguageIndex is global and the loop leaves it at 2, so it goes back to 0 for the tests that
    // run afterwards.
    LanguageIndex = 0;
}

TEST(LedsTest, SingleLedLightsFromTwoAndAHalfVoltsAndGoesDarkAtStop) {
    Rig<TBTLed> rig;
    rig.component->SimStart();
    EXPECT_EQ(Centre(rig.led), 0x808080u);
    // The threshold itself counts as lit: 2.49 V stays dark and 2.5 V lights. Green sits in the
    // middle byte, so 0x00FF00 reads the same in the LED's byte order and in Qt's.
    const struct {
        Extended volts;
        bool lit;
    } steps[] = {{2.49L, false}, {2.5L, true}, {5.0L, true}, {0.0L, false}, {3.0L, true}};
    for (const auto& s : steps) {
        rig.Step({s.volts});
        EXPECT_EQ(rig.led.Eingeschaltet(), s.lit) << double(s.volts);
        EXPECT_EQ(Centre(rig.led), s.lit ? 0x00FF00u : 0x808080u) << double(s.volts);
    }
    // The last step, 3.0 V, left the LED lit, so the dark state checked below can only come from
    // SimStop.
    rig.component->SimStop();
    EXPECT_FALSE(rig.led.Eingeschaltet());
    EXPECT_EQ(Centre(rig.led), 0x808080u);
}

TEST(LedsTest, OpenInputsLightTheSingleAndTwoColourLedsButLeaveTheRgbLedBlack) {
    // Rig is not used here because it would give every input a source. These inputs stay
    // unconnected, and since the elements are not shown, the colour is read from GetLedColor
    // instead of a pixel.
    auto led = MakeObject<TBTLed>();
    auto duo = MakeObject<TBTDuoLED>();
    auto rgb = MakeObject<TBTRGB_LED>();
    TPLED e1;
    TDuoLED e2;
    TRGBLED e3;
    led->SetFrontElement(&e1);
    duo->SetFrontElement(&e2);
    rgb->SetFrontElement(&e3);
    for (TIOBauteil* c : {static_cast<TIOBauteil*>(led.get()), static_cast<TIOBauteil*>(duo.get()),
                          static_cast<TIOBauteil*>(rgb.get())}) {
        c->SimStart();
        c->Calculate();
    }
    EXPECT_EQ(e1.GetLedColor(), 0x00FF00u);
    // 0x00FFFF is red plus green, that is yellow, the colour shown when both inputs are high.
    EXPECT_EQ(e2.GetLedColor(), 0x00FFFFu);
    EXPECT_EQ(e3.GetLedColor(), 0u);
}

TEST(LedsTest, TwoColourLedShowsTheColourOfEachInputCombination) {
    Rig<TBTDuoLED> rig;
    // Rig holds a TPLED, so the two-colour mode and the second colour have to be set on it by
    // hand.
    rig.led.IsDuo = true;
    rig.led.Color2 = 0x0000FF;
    rig.component->SimStart();
    // The first input counts 1 and the second 2, so 5 V on both gives status 3. Color2 is
    // 0x0000FF, red in the LED's byte order, and therefore appears as pixel 0xFF0000.
    const struct {
        Extended l1, l2;
        int status;
        QRgb pixel;  // Qt's RGB of the $00BBGGRR colour
    } steps[] = {{5, 0, 1, 0x00FF00}, {0, 5, 2, 0xFF0000}, {5, 5, 3, 0xFFFF00}, {0, 0, 0, 0x808080}};
    for (const auto& s : steps) {
        rig.Step({s.l1, s.l2});
        EXPECT_EQ(rig.led.DuoLEDStatus(), s.status);
        EXPECT_EQ(Centre(rig.led), s.pixel) << s.status;
    }
    // At stop the LED goes dark but keeps its status, so the next lit step shows its colour.
    rig.Step({0, 5});
    rig.component->SimStop();
    EXPECT_FALSE(rig.led.Eingeschaltet());
    EXPECT_EQ(rig.led.DuoLEDStatus(), 2);
    EXPECT_EQ(Centre(rig.led), 0x808080u);
}

TEST(LedsTest, DuoStatusAboveThreeIsStoredAsDark) {
    TDuoLED led;
    // 7 tells the possible treatments apart: clamping to the top value or keeping the two low bits
    // would both give 3, but 0 is expected.
    led.SetDuoLEDStatus(7);
    EXPECT_EQ(led.DuoLEDStatus(), 0);
    EXPECT_FALSE(led.Eingeschaltet());
    EXPECT_EQ(led.GetLedColor(), kLedDark);
}

TEST(LedsTest, RgbChannelsScaleClampAndRoundHalfToEven) {
    // The scale is volts / 5 * 255. 2.5 V gives 127.5 and rounds to 128, 1.5 V gives 76.5 and
    // rounds to 76, each time to the even neighbour; rounding halves up would give 77. 10 V would
    // be 510 and is held at 255, and NaN becomes 0.
    const struct {
        Extended volts;
        int channel;
    } cases[] = {{5.0L, 255},  {2.5L, 128}, {0.0L, 0},   {-1.0L, 0}, {10.0L, 255},
                 {1.5L, 76},   {3.75L, 191}, {std::numeric_limits<Extended>::quiet_NaN(), 0}};
    for (const auto& c : cases) EXPECT_EQ(RgbChannel(c.volts), c.channel) << double(c.volts);

    Rig<TBTRGB_LED> rig;
    rig.led.IsRGB = true;
    rig.Step({5.0L, 2.5L, 0.0L});
    // Red is the low byte: 5 V gives FF, 2.5 V gives 80 in the middle byte, and 0 V leaves the
    // blue byte at 0.
    EXPECT_EQ(rig.led.RGBFarbe(), 0x0080FFu);
    EXPECT_EQ(Centre(rig.led), qRgb(255, 128, 0) & 0xFFFFFF);
    // An inverted input negates the value, which clamps to 0.
    rig.component->Inputs[0].Inverted = true;
    // The first input's 5 V turns into -5 and so into 0. Only blue remains at 255, which is the
    // high byte.
    rig.Step({5.0L, 0.0L, 5.0L});
    EXPECT_EQ(rig.led.RGBFarbe(), 0xFF0000u);
    // The RGB LED keeps its colour at stop.
    rig.component->SimStop();
    EXPECT_EQ(rig.led.RGBFarbe(), 0xFF0000u);
}

TEST(LedsTest, SensorOutputsFollowTheMouseEveryStep) {
    Rig<TBTLed> rig;
    // In the steps below output 0 goes with MouseOver, output 1 with RightDown and output 2 with
    // LeftDown, with 5.0 as high.
    rig.component->SetOutputCount(3);
    ASSERT_EQ(rig.component->Outputs[0].Name(), QStringLiteral("S"));
    EXPECT_EQ(rig.component->Outputs[2].Name(), QStringLiteral("L"));
    rig.component->SimStart();
    // Held left button dragged outside: "L" stays high, "S" goes low.
    rig.led.LeftDown = true;
    rig.led.MouseOver = false;
    rig.Step({0.0L});
    EXPECT_EQ(rig.component->Outputs[0].Value, 0.0L);
    EXPECT_EQ(rig.component->Outputs[1].Value, 0.0L);
    EXPECT_EQ(rig.component->Outputs[2].Value, 5.0L);
    rig.led.LeftDown = false;
    rig.led.RightDown = true;
    rig.led.MouseOver = true;
    // The input voltage is the same as in the first step, so the changed outputs come from the
    // mouse flags alone.
    rig.Step({0.0L});
    EXPECT_EQ(rig.component->Outputs[0].Value, 5.0L);
    EXPECT_EQ(rig.component->Outputs[1].Value, 5.0L);
    EXPECT_EQ(rig.component->Outputs[2].Value, 0.0L);
}

TEST(LedsTest, ShapesAndTheirAspectRatio) {
    TPLED led;
    // The probe points below are pixel positions in a 20 by 20 widget and hold only for that size.
    led.resize(20, 20);
    led.show();
    led.Eingeschaltet();
    led.SetEingeschaltet(true);
    // Each shape is probed at one point it must cover and one it must leave free. Point (2,2) is
    // background for shape 0 but lit for shape 1, and shapes 2 to 5 are lit towards the bottom,
    // top, right and left. Only shape 0 reports a fixed ratio of 1; the others give 0.
    const struct {
        int shape;
        QPoint lit, background;
        Extended ratio;
    } cases[] = {{0, {10, 10}, {2, 2}, 1.0L},  {1, {2, 2}, {0, 0}, 0.0L},   {2, {10, 16}, {3, 3}, 0.0L},
                 {3, {10, 3}, {3, 16}, 0.0L},  {4, {16, 10}, {3, 3}, 0.0L}, {5, {3, 10}, {16, 3}, 0.0L}};
    for (const auto& c : cases) {
        led.Shape = uint8_t(c.shape);
        const QImage image = led.grab().toImage();
        EXPECT_EQ(image.pixel(c.lit) & 0xFFFFFF, 0x00FF00u) << c.shape;
        EXPECT_NE(image.pixel(c.background) & 0xFFFFFF, 0x00FF00u) << c.shape;
        EXPECT_EQ(led.GetAspectRatio(), c.ratio) << c.shape;
    }
    // Shape 6 with no text draws nothing but the background.
    led.Shape = 6;
    const QImage image = led.grab().toImage();
    // ASSERT ends the test at the first green pixel instead of reporting up to 400 of them.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_NE(image.pixel(x, y) & 0xFFFFFF, 0x00FF00u) << x << "," << y;
}

TEST(LedsTest, RecordRoundTripsAndOldRecordsTakeTheirSizeFromTheShape) {
    TDuoLED a;
    // Every colour has its own value, so two fields swapped between saving and loading would show
    // up.
    a.Color1 = 0x112233;
    a.Color2 = 0x445566;
    a.Color3 = 0x778899;
    a.Color = 0x010203;
    a.Shape = 5;
    a.LightText = QStringLiteral("ON");
    a.Font.Name = QStringLiteral("Courier New");
    a.Font.Height = -15;
    a.Font.Style = fsBold | fsStrikeOut;
    a.Font.Color = 0x0000FF;
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // Written right behind the record, it reads back correctly only if the loader consumed exactly
    // as many bytes as were saved.
    w.WriteRawInt32(0x5EB71E1);  // sentinel

    TDuoLED b;
    ValueReader r(w.Data(), StreamKind::File, 42);
    b.LoadFromStream(r, 42);
    EXPECT_EQ(r.ReadRawInt32(), 0x5EB71E1);
    EXPECT_EQ(b.Color1, a.Color1);
    EXPECT_EQ(b.Color2, a.Color2);
    EXPECT_EQ(b.Color3, a.Color3);
    EXPECT_EQ(b.Color, a.Color);
    EXPECT_EQ(b.Shape, 5);
    EXPECT_EQ(b.LightText, a.LightText);
    EXPECT_EQ(b.Font, a.Font);

    // Old layouts: the legacy size sets the geometry; a negative own colour is not taken.
    const struct {
        // Shape 2 with size 20 turns into an upright 10 by 20 element of shape 1, while shape 1
        // with size 30 stays shape 1 and becomes 30 by 15. Only the version 2 record lacks the two
        // extra colours.
        int version, shape, size;
        QSize expected;
        int shapeAfter;
        bool duoColours;
    } cases[] = {{39, 2, 20, {10, 20}, 1, true}, {39, 0, 24, {24, 24}, 0, true},
                 {2, 1, 30, {30, 15}, 1, false}, {39, 4, 40, {16, 16}, 4, true}};
    for (const auto& c : cases) {
        // The base record of those versions: z-order, transparency, from version 3 the page,
        // the hint and the run-time flag.
        ValueWriter old(StreamKind::File);
        old.WriteInteger(0);
        old.WriteBoolean(true);
        if (c.version >= 3) {
            old.WriteInteger(0);
            old.WriteString(QStringLiteral("LED"));
            old.WriteBoolean(false);
        }
        old.WriteRawInt32(0x0000FF);
        // As a signed 32-bit number clBtnFace is negative, so the loader must leave the element's
        // Color at the 0x123456 set before loading.
        old.WriteRawInt32(int32_t(clBtnFace));
        old.WriteRawUInt8(uint8_t(c.shape));
        old.WriteRawInt16(int16_t(c.size));
        if (c.duoColours) {
            old.WriteRawInt32(1);
            old.WriteRawInt32(2);
        }
        old.WriteRawInt32(0x5EB71E1);
        TPLED led;
        led.Color = 0x123456;
        ValueReader rr(old.Data(), StreamKind::File, uint8_t(c.version));
        led.LoadFromStream(rr, c.version);
        EXPECT_EQ(rr.ReadRawInt32(), 0x5EB71E1) << c.version;
        EXPECT_EQ(led.size(), c.expected) << c.version << " " << c.shape;
        EXPECT_EQ(led.Shape, c.shapeAfter);
        EXPECT_EQ(led.Color1, 0x0000FFu);
        EXPECT_EQ(led.Color, 0x123456u);
        EXPECT_EQ(led.Color2, c.duoColours ? 1u : 0x0000FFu);
    }
}
