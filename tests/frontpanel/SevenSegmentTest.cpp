// The seven-segment digit: the digit pictures the LCD painter builds, what the element shows for
// the component's inputs step by step, how often a step rebuilds and repaints, the record byte
// for byte and the property page.
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <memory>
#include <vector>

#include "core/model/BauteilPin.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/PageFixture.h"
#include "frontpanel/SevenSegment.h"

namespace {

// Written behind a record before it is read back: if the next raw byte read is this one, the
// reader took neither more nor less than the record.
constexpr uint8_t kSentinel = 0xAB;
// Pixel values with the alpha masked off. Lime is a lit segment, green a dark one and black the
// background, so a dark segment can be told from no segment.
constexpr QRgb kLime = 0x00FF00, kGreen = 0x008000, kBlack = 0x000000;

// Lowest byte first, whatever the byte order of the machine: 0x0000FF becomes FF 00 00 00.
QByteArray Raw32(uint32_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
    return b;
}

// A point well inside each segment a..g of a 28 × 60 digit with line width 8.
const QPoint kSegmentCentre[7] = {{14, 3}, {24, 15}, {24, 44}, {14, 56}, {3, 44}, {3, 15}, {14, 30}};

// Counts the paint events a widget gets.
struct PaintSpy : QObject {
    int paints = 0;
    // Returning false passes the event on, so the widget still paints while it is counted.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A component with its element shown, its inputs driven by pins the test sets.
struct Rig {
    // The order matters: the pins are made before their addresses are taken, since a later resize
    // could move them, and the spy goes in last, so paints up to the window's exposure are not
    // counted.
    Rig() : component(MakeObject<TBT7Segment>()) {
        component->SetFrontElement(&digit);
        sources.resize(7);
        for (int i = 0; i < 7; ++i) component->Inputs[size_t(i)].Source = &sources[size_t(i)];
        digit.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&digit, 20000));
        digit.Display()->installEventFilter(&spy);
    }
    // Segments a..g from a string of seven '0'/'1'.
    void Step(const char* bits) {
        // 5.0 stands for a high input and 0.0 for a low one; the Calculate after the loop then
        // sees the whole pattern at once, as one step.
        for (int i = 0; i < 7; ++i) sources[size_t(i)].Value = bits[i] == '1' ? 5.0L : 0.0L;
        component->Calculate();
    }
    // The colours of the segments a..g as painted.
    std::vector<QRgb> Shown() {
        // Grabbing renders the element and its display, which sends the display a paint event too.
        // A caller that counts repaints has to read the counter before it calls this.
        const QImage image = digit.grab().toImage();
        std::vector<QRgb> seen;
        // The centres are given within the digit, which starts 2 pixels inside the 32 × 64
        // element: (32 − 28) / 2 = 2. Segment a at (14, 3) is therefore read at (16, 5).
        for (const QPoint& c : kSegmentCentre) seen.push_back(image.pixel(c + QPoint(2, 2)) & 0xFFFFFF);
        return seen;
    }
    // Members are destroyed in reverse order, so the digit, declared first, is still there while
    // the component that refers to it goes.
    T7Segment digit;
    std::unique_ptr<TBT7Segment> component;
    std::vector<TBauteilPin> sources;
    PaintSpy spy;
};

// Expected counterpart of Shown(), taking the same string as Step(), so one pattern serves as
// input and as expectation.
std::vector<QRgb> Lit(const char* bits) {
    std::vector<QRgb> colours;
    for (int i = 0; i < 7; ++i) colours.push_back(bits[i] == '1' ? kLime : kGreen);
    return colours;
}

class SevenSegmentTest : public PageFixture {};

}  // namespace

// The digit loses the border and 2 more pixels on each side: with border 2, 32 − 2 · 2 − 4 = 24
// wide and 64 − 2 · 2 − 4 = 56 high. The expected line widths match a quarter of the element's
// width, rounded down: 50 / 4 gives 12.
TEST_F(SevenSegmentTest, DigitSizeFollowsTheElementInsideItsFrame) {
    T7Segment digit;
    EXPECT_EQ(digit.size(), QSize(32, 64));
    digit.show();
    EXPECT_EQ(digit.Hint, QStringLiteral("7-Segment-Anzeige"));
    const struct {
        int border;
        QSize size;
        int w, h, line;
    } cases[] = {{0, {32, 64}, 28, 60, 8}, {2, {32, 64}, 24, 56, 8}, {0, {50, 100}, 46, 96, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.border);
        digit.BorderWidth = c.border;
        // A resize to the size a widget already has brings no resize event. The detour over one
        // pixel more makes the layout run with the new border even where the size stays 32 × 64.
        digit.resize(c.size + QSize(1, 1));
        digit.resize(c.size);
        const TLcdDisplay& d = *digit.Display();
        EXPECT_EQ(d.DigitWidth(), c.w);
        EXPECT_EQ(d.DigitHeight(), c.h);
        EXPECT_EQ(d.DigitLineWidth(), c.line);
        EXPECT_EQ(d.DigitPicture(0).size(), QSize(c.w, c.h));
        EXPECT_EQ(d.geometry(),
                  QRect(c.border, c.border, c.size.width() - 2 * c.border, c.size.height() - 2 * c.border));
    }
}

TEST_F(SevenSegmentTest, InputsSwitchTheSegmentsWithOneRebuildAndOneRepaintPerChange) {
    Rig rig;
    rig.component->SimStart();
    EXPECT_EQ(rig.Shown(), Lit("0000000"));
    const struct {
        const char* inputs;  // a..g
        int rebuilds, repaints;
    } steps[] = {
        {"1110000", 1, 1},  // "7": a, b, c
        {"1110000", 0, 0},  // unchanged: nothing touched
        {"1111111", 1, 1},  // four segments at once
        {"0110000", 1, 1},  // "1"
        {"0000000", 1, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.inputs);
        // Both counters are read afresh in each pass because the Shown() at the end of the pass
        // before has painted as well.
        const int builds = rig.digit.Display()->BuildCount, paints = rig.spy.paints;
        rig.Step(s.inputs);
        EXPECT_EQ(rig.digit.Display()->BuildCount - builds, s.rebuilds);
        // Nothing runs the event loop between the step and this check, so the repaint must have
        // happened by the time Step() returns.
        EXPECT_EQ(rig.spy.paints - paints, s.repaints);
        EXPECT_EQ(rig.Shown(), Lit(s.inputs));
    }
    // Stop darkens the digit like start.
    rig.Step("1011011");
    // The step before left five segments lit, so there is something for the stop to clear.
    rig.component->SimStop();
    EXPECT_EQ(rig.component->LastState, 0);
    EXPECT_EQ(rig.Shown(), Lit("0000000"));
}

TEST_F(SevenSegmentTest, OpenInputsShowAnEightFromTheFirstStep) {
    Rig rig;
    // An input without a source counts as high. All seven then set their bits, which makes
    // LastState 0x7F.
    for (TBauteilPin& p : rig.component->Inputs) p.Source = nullptr;
    rig.component->SimStart();
    rig.component->Calculate();
    EXPECT_EQ(rig.component->LastState, 0x7F);
    EXPECT_EQ(rig.Shown(), Lit("1111111"));
    // The digit's margin and the holes inside the eight keep the background.
    const QImage image = rig.digit.grab().toImage();
    // In the digit's own coordinates the last two points are (14, 15) and (14, 44), the middles of
    // the upper and the lower hole.
    for (const QPoint& p : {QPoint(1, 1), QPoint(16, 17), QPoint(16, 46)})
        EXPECT_EQ(image.pixel(p) & 0xFFFFFF, kBlack) << p.x() << "," << p.y();
}

TEST_F(SevenSegmentTest, NumberModeDigitsLightTheirDecimalPatterns) {
    TLcdDisplay display;
    // Switches DigitPicture(d) from segment patterns to the decimal digit d. The size set next
    // must be 28 × 60 with line width 8, because kSegmentCentre holds for that size.
    display.BisteSeg7 = false;
    display.SetDigitWidth(28);
    display.SetDigitHeight(60);
    display.SetDigitLineWidth(8);
    const char* patterns[10] = {"1111110", "0110000", "1101101", "1111001", "0110011",
                                "1011011", "1011111", "1110000", "1111111", "1111011"};
    for (int d = 0; d < 10; ++d) {
        SCOPED_TRACE(d);
        std::vector<QRgb> seen;
        // The picture is read directly, without an element around it, so the offset of 2 used in
        // Shown() does not apply.
        for (const QPoint& c : kSegmentCentre) seen.push_back(display.DigitPicture(d).pixel(c) & 0xFFFFFF);
        EXPECT_EQ(seen, Lit(patterns[d]));
    }
    // Two digits of 20 × 30 in 168 × 36: "07" places digit 0's picture at x = 32, 7's at 116.
    display.SetDigitWidth(20);
    display.SetDigitHeight(30);
    // Each digit is centred in half the width, 84: (84 − 20) / 2 = 32 and 84 + 32 = 116; the top
    // lies at (36 − 30) / 2 = 3.
    display.SetDigitLineWidth(5);
    display.SetNumDigits(2);
    display.SetValue(7);
    const QImage image = display.grab().toImage();
    EXPECT_EQ(image.pixel(32 + 10, 3 + 28) & 0xFFFFFF, kLime);    // d of "0"
    EXPECT_EQ(image.pixel(116 + 10, 3 + 28) & 0xFFFFFF, kGreen);  // d of "7"
    EXPECT_EQ(image.pixel(116 + 17, 3 + 6) & 0xFFFFFF, kLime);    // b of "7"
}

TEST_F(SevenSegmentTest, RecordIsWrittenByteForByteAndReadBack) {
    T7Segment a;
    a.resize(40, 80);
    a.Display()->SetLightOnColor(0x0000FF);
    a.Display()->SetLightOffColor(0x000040);
    ValueWriter base(StreamKind::File);
    // The base class's part is taken as it comes, so the comparison below pins down just what the
    // digit adds after it.
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // Width comes before height, each as a 2 followed by one byte: 0x28 is 40 and 0x50 is 80. The
    // colours follow as four plain bytes each, lit before dark.
    ASSERT_EQ(w.Data(), base.Data() + QByteArray("\x02\x28\x02\x50", 4) + Raw32(0x0000FF) + Raw32(0x000040));

    T7Segment b;
    // Shown with its default size and colours first, so the load has to bring an element already
    // on screen up to date.
    b.show();
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(b.size(), QSize(40, 80));
    EXPECT_EQ(b.Display()->LightOnColor(), 0x0000FFu);
    EXPECT_EQ(b.Display()->LightOffColor(), 0x000040u);
    // The digit is now 36 × 76, and (18, 36) lies in its middle segment g, dark here. A TColor
    // keeps red in the lowest byte and a QRgb in the third, so 0x000040 is painted as 0x400000.
    EXPECT_EQ(b.Display()->DigitPicture(0).pixel(kSegmentCentre[6] + QPoint(4, 6)) & 0xFFFFFF, 0x400000u);
}

TEST_F(SevenSegmentTest, PropertyPageSetsTheSegmentColours) {
    T7Segment digit;
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Get<TColorProp>(QStringLiteral("Segment [H]")).Colour, TColor(0x00FF00));
        page.Get<TColorProp>(QStringLiteral("Segment [H]")).SetColour(0x00FFFF);
        // Cancel must throw away the colour set on the page; the lit colour is still lime
        // afterwards.
        return mrCancel;
    };
    EXPECT_EQ(digit.ShowProperties(), mrCancel);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("7-Segment-Anzeige"));
    EXPECT_EQ(digit.Display()->LightOnColor(), 0x00FF00u);
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TColorProp>(QStringLiteral("Segment [H]")).SetColour(0x00FFFF);
        page.Get<TColorProp>(QStringLiteral("Segment [L]")).SetColour(0x202020);
        return mrOk;
    };
    EXPECT_EQ(digit.ShowProperties(), mrOk);
    EXPECT_EQ(digit.Display()->LightOnColor(), 0x00FFFFu);
    // Segment a of this picture is dark, so the new colour here shows that the pictures were
    // rebuilt and not just the property stored.
    EXPECT_EQ(digit.Display()->DigitPicture(0).pixel(kSegmentCentre[0]) & 0xFFFFFF, 0x202020u);
}

TEST_F(SevenSegmentTest, ComponentHasItsPinsAndSymbol) {
    auto c = MakeObject<TBT7Segment>();
    ASSERT_EQ(c->InputCount, 7);
    EXPECT_EQ(c->OutputCount, 0);
    QStringList names;
    for (const TBauteilPin& p : c->Inputs) names << p.Name();
    EXPECT_EQ(names, QStringList({"a", "b", "c", "d", "e", "f", "g"}));
    EXPECT_EQ(c->DesignatorPrefix.str(), QStringLiteral("7Seg"));
    EXPECT_EQ(c->FrontClassName.str(), QStringLiteral("T7Segment"));
    EXPECT_EQ(c->GetDefaultCaption(), QStringLiteral("7-Segment-\rAnzeige"));

    // The symbol's segment a is lime while states show and a is set, grey otherwise.
    T7Segment digit;
    c->SetFrontElement(&digit);
    c->Calculate();  // open inputs: all set
    auto segmentA = [&](bool states) {
        c->StateDisplay = states;
        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read.
            QPainter p(&image);
            // Moves the component's position to (300, 300) in the image. The body's centre below
            // is shifted by the same amount, and segment a is sampled 78 pixels above it.
            p.translate(-c->X + 300, -c->Y + 300);
            c->Paint(p);
        }
        const int cx = (c->BodyRect.left() + c->BodyRect.right()) / 2 - c->X + 300;
        const int cy = (c->BodyRect.top() + c->BodyRect.bottom()) / 2 - c->Y + 300;
        return image.pixel(cx, cy - 78) & 0xFFFFFF;
    };
    EXPECT_EQ(segmentA(false), 0x808080u);
    EXPECT_EQ(segmentA(true), 0x00FF00u);
    EXPECT_EQ(c->ShownState, 0x7F);
    // The digit is declared after the component and is destroyed first, so it is detached here
    // before the component could be left pointing to it.
    c->SetFrontElement(nullptr);
}
