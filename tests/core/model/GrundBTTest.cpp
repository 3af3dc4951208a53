/*
 * Checks how component symbols are painted by rendering them into an image and reading single
 * pixels or counting colours in small areas. AddGate builds a component at a fixed place and hands
 * it to a sheet; the fixture SymbolTest sets a zoom at which pixel and sheet coordinates agree, so
 * probe points follow directly from the layout. Its tests change pins, flags or globals, call
 * Render and compare the result. Switches such as GradientsOn and SimRunning are global, so the
 * fixture resets them around each test. Further tests cover the clock marker, drawn directly with
 * a painter, and front components with their hint text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <functional>
#include <vector>

#include "core/model/GrundBT.h"
#include "core/model/SymbolFonts.h"
#include "core/services/Globals.h"
#include "core/sheet/Platine.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kGray(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kMaroon(128, 0, 0);
const QColor kLime(0, 255, 0);

// The tolerance holds for each channel separately and includes its limit, so 0 demands the exact
// colour. Alpha is not compared.
bool Near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of `area` (inclusive) within `tolerance` of `colour`.
int CountNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Near(image.pixelColor(x, y), colour, tolerance)) ++n;
    return n;
}

// Pixels of `area` darker than light gray: anything drawn in black, gray or maroon.
int CountDark(const QImage& image, const QRect& area) {
    // The limit applies to HSL lightness, the mean of the largest and smallest channel: black
    // gives 0, maroon 64 and gray 128, while silver gives 192 and is not counted. Magenta gives
    // 127, so background left unpainted by the sheet would count as dark as well.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).lightness() < 150) ++n;
    return n;
}

std::string Describe(const QColor& c) {
    return c.name().toStdString();
}

class FrontGate : public TBTFront {
public:
    QString GetDefaultCaption() const override { return QStringLiteral("Schalter"); }
};

// The body spans (100,100)-(200,300). Inputs 0..3 at y 140, 180, 220, 260 with their pin lines
// from x 60 to 100; outputs 2, 1, 0 at y 140, 180, 220 from x 240 to 200.
template <class Symbol>
Symbol* AddGate(TPlatine& sheet) {
    auto part = MakeObject<Symbol>();
    part->SetInputCount(4);
    part->SetOutputCount(3);
    part->X = 100;
    part->Y = 100;
    // The pins are laid out after the counts and the position are set, so that they are placed for
    // four inputs and three outputs around (100,100).
    part->LayoutPins();
    part->DesignatorPrefix = "TG";
    part->SetNumber(3);
    // The sheet takes ownership here, so the returned pointer is valid only as long as the sheet
    // keeps the object. The cast is unchecked and relies on AppendObject returning the object it
    // was given.
    return static_cast<Symbol*>(sheet.AppendObject(std::move(part)));
}

// One component on a sheet drawn at one sheet unit per pixel.
class SymbolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        sheet.SetZoom(15.875);
        part = AddGate<TGrundBT>(sheet);
    }
    // Tests change globals such as GradientsOn and SimRunning; without this reset they would carry
    // over into tests that do not use the fixture.
    void TearDown() override { ResetGlobals(); }

    QImage Render() {
        QImage image(360, 340, QImage::Format_RGB32);
        // Magenta appears in no expected colour, so a spot the sheet fails to paint makes its
        // probe fail instead of passing by chance.
        image.fill(Qt::magenta);
        QPainter painter(&image);
        painter.setTransform(sheet.Mapping());
        // A QRect built from two corners includes both of them, so this area reaches one pixel
        // past the image on the right and at the bottom.
        sheet.Paint(painter, QRect(QPoint(0, 0), QPoint(image.width(), image.height())));
        return image;
    }

    TPlatine sheet;
    // Owned by the sheet above, so it is never deleted here.
    TGrundBT* part = nullptr;
};

struct Probe {
    int x, y;
    QColor colour;
    int tolerance = 0;
};

// Uses EXPECT rather than ASSERT, so one run reports every wrong pixel of the list with its actual
// colour.
void ExpectPixels(const QImage& image, const std::vector<Probe>& probes, const char* what) {
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(image.pixelColor(p.x, p.y), p.colour, p.tolerance))
            << what << " at " << p.x << "," << p.y << ": " << Describe(image.pixelColor(p.x, p.y))
            << " instead of " << Describe(p.colour);
}

// Every pixel coordinate in the tests that use this zoom depends on this relation; if it fails,
// their failures say nothing about the symbol itself.
TEST(SymbolScale, ZoomOfOneUnitPerPixel) {
    TPlatine sheet;
    sheet.SetZoom(15.875);
    EXPECT_DOUBLE_EQ(sheet.Scale(), 1.0);
}

TEST_F(SymbolTest, DrawsBodyPinsBubblesLabelsAndDesignator) {
    part->Inputs[1].Connected = true;
    part->Inputs[2].Inverted = true;
    part->Outputs[0].Inverted = true;
    const QImage image = Render();
    // Kept beside the test program for viewing by eye. A failed save does not fail the test.
    image.save(QCoreApplication::applicationDirPath() + "/symbol_4_inputs_3_outputs.png");

    ExpectPixels(image,
                 {
                     {103, 120, QColor(0xFA, 0xFA, 0xFA), 2},  // gradient: left end
                     {196, 120, QColor(0xE1, 0xE1, 0xE1), 2},  // gradient: right end
                     {100, 120, kGray},                        // body outline
                     {80, 140, kSilver},                       // unconnected input 0
                     {80, 180, kBlack},                        // connected input 1
                     {80, 260, kSilver},                       // unconnected input 3
                     {220, 140, kSilver},                      // output 2 at the top
                     {220, 220, kSilver},                      // output 0 at the bottom
                     {100, 220, kWhite},                       // bubble of input 2 on the body edge
                     {200, 220, kWhite},                       // bubble of output 0
                 },
                 "symbol");
    // The ring's left edge is searched for in a strip of five pixels, so its exact column may
    // vary. The same strip at input 3, which is not inverted, must hold no pure red.
    EXPECT_GT(CountNear(image, QRect(QPoint(88, 220), QPoint(92, 220)), kRed, 0), 0) << "bubble ring";
    EXPECT_EQ(CountNear(image, QRect(QPoint(88, 260), QPoint(92, 260)), kRed, 0), 0) << "no bubble";

    // Labels above the pin lines, right-aligned 6 units before the body on the left and
    // starting 6 units after it on the right.
    const QRect input0Label(QPoint(60, 114), QPoint(94, 136));
    // Input 0 is unconnected, so its label is silver like its pin line. The label of the connected
    // input 1, 40 units lower, is maroon.
    EXPECT_GT(CountNear(image, input0Label, kSilver, 8), 10);
    EXPECT_EQ(CountDark(image, input0Label), 0);
    EXPECT_GT(CountNear(image, QRect(QPoint(60, 154), QPoint(94, 176)), kMaroon, 30), 5);
    EXPECT_GT(CountNear(image, QRect(QPoint(206, 114), QPoint(240, 136)), kSilver, 8), 10);

    EXPECT_GT(CountNear(image, QRect(QPoint(105, 270), QPoint(195, 296)), kGray, 20), 5) << "designator TG3";
}

TEST_F(SymbolTest, ColourVariants) {
    struct Case {
        const char* what;
        std::function<void(TPlatine&, TGrundBT&)> setup;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"gradients off fill the body with colour 1",
         [](TPlatine&, TGrundBT&) { GradientsOn = false; },
         {{103, 120, QColor(0xFA, 0xFA, 0xFA)}, {196, 120, QColor(0xFA, 0xFA, 0xFA)}}},
        {"selected",
         [](TPlatine&, TGrundBT& p) {
             p.Inputs[1].Connected = true;
             p.SetSelected(true);
         },
         {{100, 120, kRed}, {80, 180, kRed}, {80, 140, kSilver}}},
        {"print mode",
         [](TPlatine& s, TGrundBT& p) {
             p.Inputs[1].Connected = true;
             s.PrintMode = true;
         },
         {{80, 140, kBlack}, {80, 180, kBlack}, {100, 120, kGray}}},
    };
    for (const Case& c : cases) {
        // The cases share one sheet and one component, so everything an earlier case may have
        // changed is put back first: the globals, the sheet's print mode, the selection and the
        // connected flags.
        ResetGlobals();
        sheet.PrintMode = false;
        part->SetSelected(false);
        for (TBauteilPin& p : part->Inputs) p.Connected = false;
        c.setup(sheet, *part);
        ExpectPixels(Render(), c.probes, c.what);
    }
    // This check has force because the last case above painted with the sheet's print mode on; the
    // component must have dropped its own flag again afterwards.
    EXPECT_FALSE(part->PrintMode) << "print mode is only set while painting";
}

TEST_F(SymbolTest, LabelAndDesignatorColours) {
    const QRect unconnectedLabel(QPoint(60, 114), QPoint(94, 136));
    const QRect designator(QPoint(105, 270), QPoint(195, 296));

    // Selection colours the label of an unconnected input red, although the pin line of such an
    // input stays silver, as the "selected" case of ColourVariants shows.
    part->SetSelected(true);
    QImage image = Render();
    EXPECT_GT(CountNear(image, unconnectedLabel, kRed, 30), 5) << "selected: labels red";
    EXPECT_GT(CountNear(image, designator, kGray, 20), 5) << "selected: designator stays gray";

    part->SetSelected(false);
    sheet.PrintMode = true;
    image = Render();
    EXPECT_GT(CountNear(image, unconnectedLabel, kBlack, 30), 5) << "print mode: labels black";
    EXPECT_GT(CountNear(image, designator, kBlack, 30), 5) << "print mode: designator black";
    sheet.PrintMode = false;

    // The number 3 is still set, so this shows that an empty prefix suppresses the number too. The
    // body's own gradient is too light to be counted as dark.
    part->DesignatorPrefix = "";
    EXPECT_EQ(CountDark(Render(), designator), 0) << "no prefix, no designator";
}

TEST_F(SymbolTest, MirroredSymbolSwapsSides) {
    // Mirroring swaps left and right and also reverses the order of the pins along each side, so
    // input 0 moves from the top left to the bottom right.
    part->SetMirrored(true);
    part->Inputs[0].Connected = true;
    part->Outputs[0].Inverted = true;
    const QImage image = Render();
    // Mirrored: input 0 at the bottom right (y 260), output 0 at the top left (y 140).
    ExpectPixels(image, {{220, 260, kBlack}, {220, 140, kSilver}, {80, 140, kSilver}, {100, 140, kWhite}},
                 "mirrored");
    EXPECT_GT(CountNear(image, QRect(QPoint(206, 234), QPoint(240, 256)), kMaroon, 30), 5) << "label right";
}

TEST_F(SymbolTest, PinLevelsAndStateMarkers) {
    TBauteilPin low, high;
    low.Value = 0.0L;
    high.Value = 5.0L;
    part->Inputs[1].Source = &low;
    // While the simulation runs, an input without a source shows as high, so input 0 is expected
    // red in the level display and lime in the state display.
    part->Inputs[2].Source = &high;  // input 0 has no source
    part->Outputs[0].Value = 5.0L;   // output 0 at y 220; output 1 (y 180) stays 0

    struct Case {
        bool running, levels, states;
        std::vector<Probe> probes;
    };
    // Pin lines at x 80 show levels; markers straddle the body edges (probed at 103 and 197).
    const std::vector<Case> cases = {
        {true,
         true,
         false,
         {{80, 140, kRed}, {80, 180, kBlack}, {80, 220, kRed}, {220, 220, kRed}, {220, 180, kBlack}}},
        {false, true, false, {{80, 140, kBlack}, {80, 220, kBlack}, {220, 220, kRed}}},
        {false,
         false,
         false,
         {{80, 140, kSilver}, {220, 220, kSilver}, {103, 140, QColor(0xFA, 0xFA, 0xFA), 2}}},
        {true,
         false,
         true,
         {{103, 140, kLime}, {103, 180, kSilver}, {103, 220, kLime}, {197, 220, kLime}, {197, 180, kSilver}}},
        {false, false, true, {{103, 140, kSilver}, {103, 220, kSilver}, {197, 220, kSilver}}},
    };
    for (const Case& c : cases) {
        SimRunning = c.running;
        part->LevelDisplay = c.levels;
        part->StateDisplay = c.states;
        const std::string what = "running " + std::to_string(c.running) + " levels " +
                                 std::to_string(c.levels) + " states " + std::to_string(c.states);
        ExpectPixels(Render(), c.probes, what.c_str());
    }
}

TEST_F(SymbolTest, LabelMarksBecomeOverlineAndClockMark) {
    // Output 2 sits on the right at y 140: its label starts at x 206 with its top at y 114.
    TBauteilPin& out = part->Outputs[2];
    // A connected pin has a maroon label, with lightness 64. An unconnected one would be silver,
    // and the dark-pixel checks below could not see it.
    out.Connected = true;
    out.SetName("Q");
    const QImage plain = Render();
    out.SetName("/Q");
    const QImage barred = Render();

    // Only the overline differs: the "/" is not drawn and the text stays where it was.
    const int width = QFontMetrics(ArialOfCellHeight(26, true)).horizontalAdvance("Q");
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != barred.pixel(x, y)) {
                ++changed;
                EXPECT_TRUE(y >= 111 && y <= 114 && x >= 206 + 2 && x <= 206 + width) << x << "," << y;
            }
    // Without this lower bound the loop would also pass if no overline were drawn at all.
    EXPECT_GE(changed, width - 6);
    EXPECT_TRUE(Near(barred.pixelColor(206 + width / 2, 113), kMaroon, 0));

    out.SetName("|CLK");
    const QImage clocked = Render();
    // The mark's stem is at x 213 below the label top, ending in an arrow above the pin line.
    EXPECT_TRUE(Near(clocked.pixelColor(213, 124), kMaroon, 0));
    // The row works out as 114 + 26 - 16 + 6 = 130, ten units above the pin line at y 140. Maroon
    // has lightness 64, so the limit of 80 leaves room for slight blending.
    EXPECT_LE(clocked.pixelColor(213, 114 + 26 - 16 + 6).lightness(), 80);
    EXPECT_EQ(CountDark(clocked, QRect(QPoint(206, 114), QPoint(211, 119))), 0) << "no '|' glyph";
}

// The marker is painted straight into the image without the sheet's mapping, so one sheet unit is
// one pixel here and no zoom has to be set. Each case probes a point 10 units inside the body and
// 5 above the pin, and another 10 units higher that must stay white.
TEST(SymbolClockMarker, PointsIntoTheBody) {
    struct Case {
        bool mirrored;
        QPoint onMark, beside;
    };
    // Input 0 is at y 140 on the left edge, or at y 260 on the right edge when mirrored.
    for (const Case& c : {Case{false, {110, 135}, {110, 125}}, Case{true, {190, 255}, {190, 245}}}) {
        TPlatine sheet;
        TGrundBT* part = AddGate<TGrundBT>(sheet);
        part->SetMirrored(c.mirrored);
        QImage image(300, 340, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        part->DrawClockMarker(painter, 0);
        painter.end();
        EXPECT_EQ(image.pixelColor(c.onMark), kBlack) << c.mirrored;
        EXPECT_EQ(image.pixelColor(c.beside), kWhite) << c.mirrored;
    }
}

// Stands in for a front panel element. The hook installed in the test casts the pointer back to
// this type, so only the address passes through the component.
struct FakeElement {
    QString hint;
};

TEST(FrontComponent, ColoursAndHintWithElementHint) {
    TPlatine sheet;
    FrontGate* part = AddGate<FrontGate>(sheet);
    part->DesignatorPrefix = "SW";
    part->SetNumber(1);
    EXPECT_EQ(part->GradientColour1, 0xEAEAEAu);
    // The colour constants hold blue in the high byte and red in the low one, so 0xCAA0A0 is blue
    // CA with green and red A0.
    EXPECT_EQ(part->GradientColour2, 0xCAA0A0u);
    EXPECT_EQ(part->HelpContext, 17900);

    ReadFrontElementHint = [](const TFP_Element* e) { return reinterpret_cast<const FakeElement*>(e)->hint; };
    FakeElement element;
    struct Case {
        bool withElement;
        QString elementHint, expected;
    };
    // An attached element with an empty hint gives the same text as no element; only a non-empty
    // hint adds a third line, in quotes.
    for (const Case& c : {Case{false, "", "SW 1\rSchalter"}, Case{true, "", "SW 1\rSchalter"},
                          Case{true, "Not-Aus", "SW 1\rSchalter\r\"Not-Aus\""}}) {
        element.hint = c.elementHint;
        part->SetFrontElement(c.withElement ? reinterpret_cast<TFP_Element*>(&element) : nullptr);
        EXPECT_EQ(part->GetHint(), c.expected) << c.elementHint.toStdString();
    }
    // The hook is global and must not stay set for later tests. The element still holds "Not-Aus",
    // so the shorter hint below shows that the text comes through the hook alone.
    ReadFrontElementHint = nullptr;
    part->SetFrontElement(reinterpret_cast<TFP_Element*>(&element));
    EXPECT_EQ(part->GetHint(), "SW 1\rSchalter") << "no front panel to ask";
    // The element was declared after the sheet and is destroyed before it, so the component must
    // let go of the pointer first.
    part->SetFrontElement(nullptr);
}

TEST(FrontComponent, BodyGradientInItsOwnColours) {
    ResetGlobals();
    TPlatine sheet;
    sheet.SetZoom(15.875);
    AddGate<FrontGate>(sheet);
    QImage image(300, 340, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setTransform(sheet.Mapping());
    sheet.Paint(painter, QRect(QPoint(0, 0), QPoint(300, 340)));
    painter.end();
    // $CAA0A0 is blue-gray: red and green A0, blue CA.
    EXPECT_TRUE(Near(image.pixelColor(103, 120), QColor(0xEA, 0xEA, 0xEA), 2));
    // The probe lies 96 of 100 units along the gradient. Red and green fall from 234 to 160 and
    // reach about 163 there, blue falls from 234 to 202 and reaches about 203, which the tolerance
    // of 3 covers.
    EXPECT_TRUE(Near(image.pixelColor(196, 120), QColor(0xA2, 0xA2, 0xCB), 3))
        << Describe(image.pixelColor(196, 120));
}

}  // namespace
