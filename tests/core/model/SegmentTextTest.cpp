// Wire segments and text labels: geometry, hits, drawing and their records.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include "core/model/Segment.h"
#include "core/model/TestComponents.h"
#include "core/model/Text.h"

namespace {

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Saves through SaveToStream alone, so the bytes hold the object's own record with no class name
// or file header.
QByteArray Written(const TBauteil& object) {
    ValueWriter w(StreamKind::File);
    object.SaveToStream(w);
    return w.Data();
}

template <class T>
std::unique_ptr<T> ReadBack(const QByteArray& bytes) {
    auto object = MakeObject<T>();
    ValueReader r(bytes, StreamKind::File, kFormatVersion);
    object->ReadRecord(r);
    // A reader that takes fewer bytes than were written fails here. EXPECT rather than ASSERT,
    // because ASSERT needs a function returning void.
    EXPECT_TRUE(r.AtEnd());
    return object;
}

// Takes the points as given and does not normalise them, so tests can build segments that run
// backwards.
std::unique_ptr<TSegment> Seg(QPoint a, QPoint b) {
    auto s = MakeObject<TSegment>();
    s->StartPoint = a;
    s->EndPoint = b;
    return s;
}

// One sheet unit is one pixel; white background.
QImage Render(TBauteil& object, QSize size = {400, 200}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    object.Paint(painter);
    return image;
}

class FakeMacro : public TIOBauteil {
public:
    const char* ClassName() const override { return "TMakro"; }
};

// A stub as the sheet makes it for pin `index` of `c`.
std::unique_ptr<TSegment> StubOf(TIOBauteil& c, bool input, int index) {
    // The index is not range-checked here, so the component must have been given its pin counts
    // first.
    const TBauteilPin& pin =
        input ? c.Inputs[static_cast<size_t>(index)] : c.Outputs[static_cast<size_t>(index)];
    // Both ends lie on the pin, which makes a stub of zero length. The position is copied, so
    // mirroring the component afterwards leaves this stub where it was and a test has to build a
    // new one.
    auto s = Seg({pin.X, pin.Y}, {pin.X, pin.Y});
    // A plain pointer to the caller's component, which has to outlive the stub.
    s->OwnerComponent = &c;
    s->StubIsInput = input;
    s->StubPinIndex = index;
    return s;
}

}  // namespace

// ---------------------------------------------------------------- segments

TEST(Segment, NewSegment) {
    auto s = MakeObject<TSegment>();
    EXPECT_STREQ(s->ClassName(), "TSegment");
    EXPECT_EQ(s->StartPoint, QPoint(0, 0));
    EXPECT_EQ(s->EndPoint, QPoint(10, 10));
    EXPECT_FALSE(s->StartDot || s->EndDot || s->IsStub());
    EXPECT_EQ(s->DotRadius, 6);
    EXPECT_EQ(s->DatenVersion, 0);
}

// Normalize puts the end with the smaller coordinate first: (100,0)-(0,0) becomes (0,0)-(100,0),
// and a segment already in order is unchanged.
TEST(Segment, Geometry) {
    struct Case {
        QPoint a, b;
        QPoint normalStart, normalEnd;
        bool vertical;
    } const cases[] = {
        {{100, 0}, {0, 0}, {0, 0}, {100, 0}, false},
        {{0, 0}, {100, 0}, {0, 0}, {100, 0}, false},
        {{0, 100}, {0, 0}, {0, 0}, {0, 100}, true},
        {{5, 5}, {5, 5}, {5, 5}, {5, 5}, true},  // a zero-length stub counts as vertical
    };
    for (const auto& c : cases) {
        auto s = Seg(c.a, c.b);
        s->Normalize();
        EXPECT_EQ(s->StartPoint, c.normalStart);
        EXPECT_EQ(s->EndPoint, c.normalEnd);
        EXPECT_EQ(s->IsVertical(), c.vertical);
    }

    const auto hs = Seg({0, 0}, {100, 0}), vs = Seg({0, 0}, {0, 100});
    const TSegment &h = *hs, &v = *vs;
    // ContainsInside accepts only points exactly on the line and strictly between the ends: x = 50
    // is in, x = 0 and x = 100 are not, and one unit beside the line is already a miss.
    struct Inside {
        const TSegment& s;
        QPoint p;
        bool inside;
    } const inside[] = {
        {h, {50, 0}, true}, {h, {0, 0}, false},   {h, {100, 0}, false}, {h, {50, 1}, false},
        {v, {0, 50}, true}, {v, {0, 100}, false}, {v, {1, 50}, false},
    };
    for (const auto& c : inside) EXPECT_EQ(c.s.ContainsInside(c.p), c.inside) << c.p.x() << "," << c.p.y();

    const auto m = Seg({0, 0}, {100, 0});
    // The bounds reach 8 units past the segment, along the line as well as across it, so 0..100
    // becomes -8..108.
    EXPECT_EQ(m->GetBounds(), QRect(QPoint(-8, -8), QPoint(108, 8)));
    m->MoveBy({20, 40});
    EXPECT_EQ(m->StartPoint, QPoint(20, 40));
    EXPECT_EQ(m->EndPoint, QPoint(120, 40));
}

TEST(Segment, StubHitsItsPinEndAndInversionSpot) {
    TestGate gate;
    gate.SetInputCount(1);
    gate.SetOutputCount(1);  // body 300..400, input at 260,340, output at 440,340
    const auto inStub = StubOf(gate, true, 0), outStub = StubOf(gate, false, 0),
               wireSeg = Seg({0, 0}, {100, 0});
    const TSegment &in = *inStub, &out = *outStub, &wire = *wireSeg;
    const QTransform none;

    // The catch area is 20 units square and half open, from 10 before the pin to 9 after it: for
    // the pin at x = 260, 250 and 269 hit while 270 misses. The result is the pin's own position,
    // not the point tested, and a wire without an owner gives nothing even at its start.
    struct EndCase {
        const TSegment& s;
        QPoint p;
        std::optional<QPoint> hit;
    } const ends[] = {
        {in, {260, 340}, QPoint(260, 340)}, {in, {250, 330}, QPoint(260, 340)},
        {in, {269, 349}, QPoint(260, 340)}, {in, {270, 340}, std::nullopt},
        {in, {260, 350}, std::nullopt},     {out, {445, 335}, QPoint(440, 340)},
        {wire, {0, 0}, std::nullopt},
    };
    for (const auto& c : ends) EXPECT_EQ(c.s.HitEndPoint(c.p, none), c.hit) << c.p.x() << "," << c.p.y();

    // This area has the same size but is centred where the pin's line meets the body, 40 units
    // from the pin: 290..309 around x = 300 for the input, and around x = 400 for the output. The
    // pin end itself lies outside it.
    struct RegionCase {
        const TSegment& s;
        QPoint p;
        bool hit;
    } const regions[] = {
        {in, {300, 340}, true},  {in, {290, 330}, true},  {in, {309, 349}, true},   {in, {310, 340}, false},
        {in, {260, 340}, false}, {out, {400, 340}, true}, {out, {300, 340}, false}, {wire, {0, 0}, false},
    };
    for (const auto& c : regions) EXPECT_EQ(c.s.HitPinRegion(c.p, none), c.hit) << c.p.x() << "," << c.p.y();

    // Mirrored, the input meets the body on the right.
    gate.SetMirrored(true);
    const auto mirroredIn = StubOf(gate, true, 0);
    EXPECT_TRUE(mirroredIn->HitPinRegion({400, 340}, none));
    EXPECT_FALSE(mirroredIn->HitPinRegion({300, 340}, none));

    // A macro block's pins have no inversion spot.
    FakeMacro macro;
    macro.SetInputCount(1);
    EXPECT_FALSE(StubOf(macro, true, 0)->HitPinRegion({300, 340}, none));
}

// The segment's bounds are 92..208 by 92..108; at half scale that is 46..104 by 46..54. The point
// is given in pixels, the left and top edges belong to the area, and x = 104 on the right edge
// does not.
TEST(Segment, HitTestUsesTheBoundsInPixels) {
    const auto s = Seg({100, 100}, {200, 100});
    const QTransform half = QTransform::fromScale(0.5, 0.5);
    EXPECT_TRUE(s->HitTest({46, 46}, half));
    EXPECT_TRUE(s->HitTest({103, 53}, half));
    EXPECT_FALSE(s->HitTest({104, 50}, half));
    EXPECT_FALSE(s->HitTest({50, 55}, half));
}

TEST(Segment, Paint) {
    struct Case {
        const char* name;
        // The level needs both flags to colour the line: LineHigh alone leaves it black.
        bool selected, levelDisplay, high, stub;
        QRgb line;
    } const cases[] = {
        {"plain", false, false, false, false, qRgb(0, 0, 0)},
        {"selected", true, false, false, false, qRgb(255, 0, 0)},
        {"high level shown", false, true, true, false, qRgb(255, 0, 0)},
        {"high level not shown", false, false, true, false, qRgb(0, 0, 0)},
        {"stub", false, false, false, true, qRgb(255, 255, 255)},
    };
    // Having an owner is enough to make the segment a stub, which draws neither its line nor its
    // dot although it is 200 units long.
    TestGate owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = Seg({50, 100}, {250, 100});
        s->Selected = c.selected;
        s->LevelDisplay = c.levelDisplay;
        s->LineHigh = c.high;
        s->StartDot = true;
        if (c.stub) s->OwnerComponent = &owner;
        const QImage image = Render(*s);
        EXPECT_EQ(image.pixel(150, 100), c.line);
        // Five pixels below the start is off the line but inside the dot radius of 6.
        EXPECT_EQ(image.pixel(50, 105), c.line);                // the dot at the start
        EXPECT_EQ(image.pixel(250, 105), qRgb(255, 255, 255));  // no dot at the end
    }
}

TEST(Segment, RecordBytes) {
    const auto s = Seg({20, 40}, {300, 40});
    s->StartDot = true;
    const QByteArray bytes = Written(*s);
    // A 02 is followed by a one-byte number and a 03 by a two-byte one, low byte first: 14 is 20,
    // 28 is 40 and 2C 01 is 300. The closing 09 and 08 are the true StartDot and the false EndDot.
    EXPECT_EQ(bytes.toHex(' '), Hex("02 00 02 14 02 28 03 2C 01 02 28 09 08").toHex(' '));

    auto back = ReadBack<TSegment>(bytes);
    EXPECT_EQ(back->StartPoint, QPoint(20, 40));
    EXPECT_EQ(back->EndPoint, QPoint(300, 40));
    EXPECT_TRUE(back->StartDot);
    EXPECT_FALSE(back->EndDot);
    EXPECT_EQ(Written(*back), bytes);

    // A record that ends early is a read error.
    auto cut = MakeObject<TSegment>();
    // Six bytes hold the leading number and the start point, so the reader runs out at the end
    // point's x.
    ValueReader r(bytes.left(6), StreamKind::File, kFormatVersion);
    EXPECT_THROW(cut->ReadRecord(r), StreamError);

    // An end far off any sheet is a read error naming the coordinate.
    for (const auto& [end, field] : {std::pair{QPoint(INT32_MAX, 40), "end x"}, std::pair{QPoint(300, -20001), "end y"}}) {
        auto far = MakeObject<TSegment>();
        // Writing accepts these coordinates and the range check happens on reading, so the
        // ordinary writer can produce the damaged record.
        ValueReader damaged(Written(*Seg({20, 40}, end)), StreamKind::File, kFormatVersion);
        try {
            far->ReadRecord(damaged);
            ADD_FAILURE() << field;
        } catch (const StreamError& e) {
            EXPECT_TRUE(e.message().contains(field)) << e.message().toStdString();
        }
    }
}

// ---------------------------------------------------------------- labels

TEST(Label, NewLabel) {
    auto t = MakeObject<TText>();
    EXPECT_STREQ(t->ClassName(), "TText");
    EXPECT_EQ(t->LabelText.str(), "Text");
    EXPECT_EQ(t->LabelWidth, 200);
    EXPECT_EQ(t->LabelHeight, 200);
    EXPECT_EQ(t->LabelFont.Name, "Arial");
    EXPECT_EQ(t->LabelFont.Size(), 20);
    EXPECT_EQ(t->LabelFont.Height, -27);  // size 20 at 96 dots per inch
    EXPECT_EQ(t->LabelFont.Style, 0);
    EXPECT_EQ(t->LabelFont.Color, 0u);
    EXPECT_TRUE(t->HasProperties);
    EXPECT_EQ(t->HelpContext, 9000);
    EXPECT_EQ(t->DatenVersion, 0);
    EXPECT_EQ(t->GetBounds(), QRect(QPoint(0, 0), QPoint(200, 200)));
}

TEST(Label, RecordBytes) {
    auto t = MakeObject<TText>();
    t->X = t->Y = 19980;
    t->LabelFont.Height = 20;
    const QByteArray bytes = Written(*t);
    // After the leading 02 00 comes a raw block of 94 bytes: a length byte and 31 for the font
    // name, 2 for the height, 1 for the style, 4 for the colour, 2 each for X and Y, then a length
    // byte and 50 for the text. Unused characters are zero. 0C 4E is 0x4E0C, or 19980.
    const QByteArray expected = Hex("02 00") + Hex("05") + "Arial" + QByteArray(26, '\0') + Hex("14 00") +
                                Hex("00") + Hex("00 00 00 00") + Hex("0C 4E") + Hex("0C 4E") + Hex("04") +
                                "Text" + QByteArray(46, '\0');
    ASSERT_EQ(bytes.size(), 2 + 94);
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));

    auto back = ReadBack<TText>(bytes);
    EXPECT_EQ(back->X, 19980);
    EXPECT_EQ(back->Y, 19980);
    EXPECT_EQ(back->LabelText.str(), "Text");
    EXPECT_EQ(back->LabelFont.Name, "Arial");
    EXPECT_EQ(back->LabelFont.Height, 20);
    EXPECT_EQ(Written(*back), bytes);
}

TEST(Label, RecordFieldsReadBack) {
    auto t = MakeObject<TText>();
    t->X = 40;
    t->Y = 15000;
    t->LabelText = QString(60, QLatin1Char('x'));
    t->LabelFont.Name = QString(40, QLatin1Char('F'));
    t->LabelFont.Style = TLabelFont::Bold | TLabelFont::Underline;
    t->LabelFont.Color = 0x00FF8040;
    EXPECT_EQ(t->LabelText.str().size(), 50);

    const QByteArray bytes = Written(*t);
    ASSERT_EQ(bytes.size(), 2 + 94);
    EXPECT_EQ(uint8_t(bytes[2]), 31);           // the font name cut to 31
    // Offset 34 is 2 + 32, just past the leading number and the name field; E5 FF is 0xFFE5, which
    // is -27 as a signed 16-bit number.
    EXPECT_EQ(bytes.mid(34, 2), Hex("E5 FF"));  // height -27
    EXPECT_EQ(bytes.mid(36, 5), Hex("05 40 80 FF 00"));
    EXPECT_EQ(uint8_t(bytes[45]), 50);  // the text cut to 50

    auto back = ReadBack<TText>(bytes);
    EXPECT_EQ(back->LabelText.str(), QString(50, QLatin1Char('x')));
    EXPECT_EQ(back->LabelFont.Name, QString(31, QLatin1Char('F')));
    EXPECT_EQ(back->LabelFont.Height, -27);
    EXPECT_EQ(back->LabelFont.Style, TLabelFont::Bold | TLabelFont::Underline);
    EXPECT_EQ(back->LabelFont.Color, 0x00FF8040u);
    EXPECT_EQ(QPoint(back->X, back->Y), QPoint(40, 15000));

    // A record that ends inside its raw block is a read error.
    auto cut = MakeObject<TText>();
    // The text field starts at byte 45, so 60 bytes break off inside it.
    ValueReader r(bytes.left(60), StreamKind::File, kFormatVersion);
    EXPECT_THROW(cut->ReadRecord(r), StreamError);
}

// The first line stays the same whatever the label says; the quoted second line appears only when
// there is a text.
TEST(Label, Hint) {
    TText t;
    EXPECT_EQ(t.GetHint(), "Text\r\"Text\"");
    t.LabelText = QStringLiteral("Netzteil");
    EXPECT_EQ(t.GetHint(), "Text\r\"Netzteil\"");
    t.LabelText = QString();
    EXPECT_EQ(t.GetHint(), "Text");
}

TEST(Label, PaintMeasuresAndDraws) {
    // A positive height is the cell height; a negative one the em height (Arial's cell is
    // 2288/2048 of its em).
    struct Case {
        int16_t height;
        int cellLo, cellHi;
    } const cases[] = {{20, 19, 21}, {40, 39, 41}, {-27, 29, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        TText t;
        t.X = 20;
        t.Y = 30;
        t.LabelFont.Height = c.height;
        // The image is not needed: painting is what measures the text and stores LabelWidth and
        // LabelHeight.
        Render(t);
        EXPECT_GE(t.LabelHeight, c.cellLo);
        EXPECT_LE(t.LabelHeight, c.cellHi);
        const int textWidth = QFontMetrics(t.LabelFont.ToQFont()).horizontalAdvance(QStringLiteral("Text"));
        EXPECT_EQ(t.LabelWidth, textWidth + 30);
        EXPECT_EQ(t.GetBounds(), QRect(QPoint(20, 30), QPoint(20 + t.LabelWidth, 30 + t.LabelHeight)));
    }

    TText t;
    t.X = 20;
    t.Y = 30;
    t.LabelFont.Height = 40;
    t.LabelFont.Color = RgbColor(0, 0, 255);
    auto colours = [](const QImage& image) {
        bool blue = false, red = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                blue |= qBlue(p) > 200 && qRed(p) < 60;
                red |= qRed(p) > 200 && qBlue(p) < 60;
            }
        return std::pair{blue, red};
    };
    EXPECT_EQ(colours(Render(t)), std::pair(true, false));
    t.Selected = true;
    const QImage selected = Render(t);
    EXPECT_EQ(colours(selected), std::pair(false, true));
    // The frame runs 2 units inside the bounds; the text starts 10 units in.
    EXPECT_EQ(qRed(selected.pixel(22, 30 + t.LabelHeight / 2)), 255);
    // x = 27 is 7 units in, between the frame at 22 and the text at 30, so it must stay white.
    EXPECT_EQ(selected.pixel(27, 30 + t.LabelHeight / 2), qRgb(255, 255, 255));
}

TEST(Label, MoveAndHit) {
    TText t;
    t.MoveBy({100, 60});
    EXPECT_EQ(QPoint(t.X, t.Y), QPoint(100, 60));
    EXPECT_EQ(t.HitEndPoint({100, 60}, QTransform()), std::nullopt);
    const QTransform half = QTransform::fromScale(0.5, 0.5);
    // Never painted, the label still measures 200 by 200, so at half scale it covers 50..150 by
    // 30..130; x = 149 hits and x = 150 misses.
    EXPECT_TRUE(t.HitTest({50, 30}, half));
    EXPECT_TRUE(t.HitTest({149, 129}, half));
    EXPECT_FALSE(t.HitTest({150, 100}, half));
}

// GetBounds must sort the coordinates itself and not count on Normalize: from 100 back to 0 still
// gives -8..108.
TEST(SegmentBounds, AWireStoredBackwardsHasItsTrueBounds) {
    TSegment s;
    s.StartPoint = QPoint(100, 40);
    s.EndPoint = QPoint(0, 40);  // as a file may hold it: not normalised
    EXPECT_EQ(s.GetBounds(), QRect(QPoint(-8, 32), QPoint(108, 48)));
}
