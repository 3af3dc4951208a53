// The shared drawing of the front-panel elements: shape corners, fonts and their record, the LED
// shapes and the plastic lamp, checked at pixels of offscreen pictures.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <limits>

#include "core/model/SymbolFonts.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"

namespace {

constexpr QRgb kBack = 0xFF808080;  // grey background of the test pictures
// The three colours differ from one another, so an exact match at a pixel tells whether the pen,
// the brush or nothing painted there.
constexpr QRgb kBrush = 0xFF00FF00;
constexpr QRgb kPen = 0xFFC0C0C0;

QImage Canvas(int w, int h, QRgb fill = kBack) {
    // A new QImage holds undefined pixels, so the fill must come before anything is drawn or
    // compared.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(fill);
    return img;
}

QRgb Px(const QImage& img, int x, int y) {
    return img.pixel(x, y);
}

// Pixels of `img` in colour `c`.
int Count(const QImage& img, QRgb c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == c;
    return n;
}

// The sum runs from 0 to 765 and ignores alpha. kBack gives 3 * 128 = 384 and kPen gives 3 * 192 =
// 576.
int Brightness(QRgb c) {
    return qRed(c) + qGreen(c) + qBlue(c);
}

}  // namespace

TEST(WinShapes, RectangleLineAndEllipseKeepTheirRightAndBottomEdgesOutside) {
    QImage img = Canvas(20, 20);
    QPainter p(&img);
    p.setPen(QPen(QColor(kPen), 0));
    p.setBrush(QColor(kBrush));
    // The right and bottom values are the first column and row outside: {2, 2, 10, 8} inks columns
    // 2 to 9 and rows 2 to 7, so (9, 7) is pen and (10, 7) is still background.
    WinRectangle(p, WinRect{2, 2, 10, 8});
    WinEllipse(p, WinRect{12, 0, 20, 8});
    // A line leaves out its end point, whichever way it runs. This one inks x = 0 to 9, the
    // upright one starts at y = 19 and stops at 15, and the diagonal stops at (17, 17).
    WinLine(p, QPoint(0, 12), QPoint(10, 12));   // level
    WinLine(p, QPoint(5, 19), QPoint(5, 14));    // upright, drawn upwards
    WinLine(p, QPoint(12, 12), QPoint(18, 18));  // diagonal
    p.end();

    struct Probe {
        int x, y;
        QRgb c;
    } const probes[] = {
        {2, 2, kPen},    {9, 7, kPen},   {10, 7, kBack},  {9, 8, kBack}, {5, 5, kBrush},  // rectangle
        {16, 4, kBrush}, {12, 0, kBack}, {19, 0, kBack},                                  // ellipse
        {0, 12, kPen},   {9, 12, kPen},  {10, 12, kBack},                                 // level line
        {5, 19, kPen},   {5, 15, kPen},  {5, 14, kBack},                                  // upright line
        {12, 12, kPen},  {17, 17, kPen}, {18, 18, kBack},                                 // diagonal
    };
    for (const Probe& pr : probes) EXPECT_EQ(Px(img, pr.x, pr.y), pr.c) << pr.x << "," << pr.y;

    // The ellipse's outline is smoothed: between pen and background there are mixed shades,
    // darkest at the outline itself; the rectangle keeps hard edges.
    const auto mixed = [&img](const QRect& area) {
        // Counts the pixels that match none of the three pure colours, which is what smoothing
        // leaves behind. QRect::right() and bottom() are the last pixels inside, hence the <= in
        // both loops.
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb c = Px(img, x, y);
                n += c != kPen && c != kBrush && c != kBack ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(mixed(QRect(12, 0, 8, 8)), 4);
    // QRect takes width and height, so (2, 2, 8, 6) is the same area as the WinRect {2, 2, 10, 8}
    // drawn above.
    EXPECT_EQ(mixed(QRect(2, 2, 8, 6)), 0);
    // (19, 4) lies in the last column of the ellipse at half its height. It must exceed 384 + 150
    // = 534, close to the pen's 576, so smoothing may not thin or shift the outline there.
    EXPECT_GT(Brightness(Px(img, 19, 4)), Brightness(kBack) + 150) << "the outline stays where it was";
}

TEST(ElementFontTest, HeightsAndPointSizesConvertAsAt96Dpi) {
    struct Case {
        int height, size;
    } const cases[] = {{-12, 9}, {-11, 8}, {-13, 10}, {-16, 12}, {-10, 8}, {-6, 5}, {0, 0}};
    // Points are the height's amount * 72 / 96, rounded: -11 gives 8.25 and so 8, -13 gives 9.75
    // and so 10. Halves go up, as -6 shows: 4.5 becomes 5, where rounding to even would give 4.
    for (const Case& c : cases) {
        ElementFont f;
        f.Height = c.height;
        EXPECT_EQ(f.Size(), c.size) << c.height;
    }
    struct Back {
        int size, height;
    } const backs[] = {{9, -12}, {8, -11}, {10, -13}, {12, -16}, {7, -9}};
    // The way back is -(size * 96 / 72), rounded: 8 points are 10.67 and give -11, 7 points are
    // 9.33 and give -9. Both ways round, so a trip through points can change a height.
    for (const Back& b : backs) {
        ElementFont f;
        f.SetSize(b.size);
        EXPECT_EQ(f.Height, b.height) << b.size;
    }
}

TEST(ElementFontTest, HeightsFromADamagedRecordAreHeldToWhatAPanelCanShow) {
    for (const int32_t height :
         {std::numeric_limits<int32_t>::min(), -100000, 100000, std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(height);
        ElementFont f;
        f.Height = height;
        // The smallest int32_t has no positive counterpart in 32 bits, so the limit has to hold
        // without simply negating the height. Positive heights measure the cell, whose em is
        // smaller, so the result is checked as a range.
        const int px = f.ToQFont().pixelSize();
        EXPECT_GE(px, 1000);
        EXPECT_LE(px, 4096);
        EXPECT_GT(f.Size(), 0);
        // 3072 points are the 4096 pixel limit at 96 dpi: 4096 * 72 / 96.
        EXPECT_LE(f.Size(), 3072);
    }
}

TEST(ElementFontTest, PageRoundTripKeepsAnUnchangedHeight) {
    // -10 shows as 8 points, and 8 points would be -11: a page closed unchanged must keep -10.
    ElementFont f;
    f.Height = -10;
    f.Style = fsItalic;
    f.TakePageFont(f.PageFont());
    EXPECT_EQ(f.Height, -10);
    EXPECT_EQ(f.Style, fsItalic);

    QFont page = f.PageFont();
    // 14 points are 18.67 pixels, hence the -19 below. The page font already carries the italic
    // from f, so adding bold must leave both styles set.
    page.setPointSize(14);
    page.setBold(true);
    page.setFamily(QStringLiteral("Courier New"));
    f.TakePageFont(page);
    EXPECT_EQ(f.Height, -19);
    EXPECT_EQ(f.Style, fsBold | fsItalic);
    EXPECT_EQ(f.Name, QStringLiteral("Courier New"));
}

TEST(ElementFontTest, WindowsFacesDrawWithTheirMetricTwins) {
    // The lower-case name shows that the lookup ignores case here. A face without a twin, like the
    // last one below, comes back unchanged.
    EXPECT_EQ(DrawingFamily(QStringLiteral("arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(DrawingFamily(QStringLiteral("Courier New")), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(DrawingFamily(QStringLiteral("Times New Roman")), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(DrawingFamily(QStringLiteral("Some Face")), QStringLiteral("Some Face"));

    ElementFont f;
    f.Style = fsBold | fsUnderline;
    const QFont q = f.ToQFont();
    // QFontInfo reports the font Qt really found, not the one asked for, so this needs Liberation
    // Sans installed. Name and height were not set on f: the expected family and the 12 pixels
    // come from its defaults.
    EXPECT_EQ(QFontInfo(q).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(q.pixelSize(), 12);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.underline());
    EXPECT_FALSE(q.italic());

    // A positive height is the cell: the same em as the sheet's symbol fonts.
    for (int cell : {8, 13, 20, 33}) {
        f.Height = cell;
        EXPECT_EQ(f.ToQFont().pixelSize(), PixelSizeOfCellHeight(cell)) << cell;
    }
}

TEST(ElementFontTest, RawRecordIsByteExact) {
    ElementFont f;
    f.Name = QStringLiteral("Arial");
    f.Height = -12;
    f.Style = fsBold | fsStrikeOut;
    f.Color = 0x00112233;
    ValueWriter w(StreamKind::Memory);
    WriteRawFont(w, f);
    // The name field takes 32 bytes: one length byte, the 5 letters and 26 zeros of padding.
    QByteArray expected = QByteArray("\x05") + "Arial" + QByteArray(26, '\0');
    // Height -12 as a little-endian 16-bit number (F4 FF), one style byte with bold and strike-out
    // (09), then the colour in four bytes, lowest first. The length 7 is given because the literal
    // contains a zero byte, where a plain C string would end.
    expected += QByteArray("\xF4\xFF\x09\x33\x22\x11\x00", 7);
    EXPECT_EQ(w.Data().toHex(), expected.toHex());

    // The extra byte must still be unread after the 39 bytes of the record. The name is preset to
    // another value, so a reader that skipped it would fail the comparison.
    ValueReader r(w.Data() + "\xAB", StreamKind::Memory, kFormatVersion);
    ElementFont back;
    back.Name = QStringLiteral("x");
    ReadRawFont(r, back);
    EXPECT_EQ(back, f);
    EXPECT_EQ(r.ReadRawUInt8(), 0xAB);
}

TEST(LedShapeTest, EachShapeCoversItsOwnPixels) {
    // Probes inside (brush) and clearly outside (background) each shape in a 16 x 16 box.
    struct Case {
        int shape;
        QPoint in;
        QPoint out1, out2;
    } const cases[] = {
        {0, {8, 8}, {0, 0}, {15, 15}},  {1, {8, 8}, {16, 16}, {17, 3}}, {2, {8, 11}, {2, 2}, {13, 2}},
        {3, {8, 4}, {2, 13}, {13, 13}}, {4, {10, 8}, {2, 2}, {2, 13}},  {5, {5, 8}, {13, 2}, {13, 13}},
    };
    for (const Case& c : cases) {
        // Two pixels larger than the shape's box, because shape 1 fills the box completely and its
        // background probes, (16, 16) and (17, 3), must lie outside it.
        QImage img = Canvas(18, 18);
        QPainter p(&img);
        p.setPen(QPen(QColor(kPen), 0));
        p.setBrush(QColor(kBrush));
        DrawLedShape(p, WinRect{0, 0, 16, 16}, c.shape, ElementFont(), QString());
        p.end();
        EXPECT_EQ(Px(img, c.in.x(), c.in.y()), kBrush) << c.shape;
        EXPECT_EQ(Px(img, c.out1.x(), c.out1.y()), kBack) << c.shape;
        EXPECT_EQ(Px(img, c.out2.x(), c.out2.y()), kBack) << c.shape;
    }
    // The square's outline is the pen's.
    QImage img = Canvas(16, 16);
    QPainter p(&img);
    p.setPen(QPen(QColor(kPen), 0));
    p.setBrush(QColor(kBrush));
    DrawLedShape(p, WinRect{0, 0, 16, 16}, 1, ElementFont(), QString());
    p.end();
    EXPECT_EQ(Px(img, 0, 0), kPen);
    EXPECT_EQ(Px(img, 15, 15), kPen);
}

TEST(LedShapeTest, TextLightsInTheLedColourOnlyForTheTextShape) {
    ElementFont font;
    font.Height = -14;
    font.Style = fsBold;
    // Element colours keep red in the lowest byte, while QRgb has it above green and blue, so this
    // is the 0xFFFF0000 counted below.
    font.Color = 0x0000FF;  // red
    auto draw = [&](int shape, const QString& text) {
        QImage img = Canvas(40, 20);
        QPainter p(&img);
        p.setPen(QPen(QColor(kPen), 0));
        p.setBrush(QColor(kBrush));
        DrawLedShape(p, WinRect{0, 0, 40, 20}, shape, font, text);
        p.end();
        return img;
    };
    const QImage textOnly = draw(6, QStringLiteral("ON"));
    // Smoothed letter edges mix with the background, so the count covers fully inked pixels and
    // asks for a minimum instead of an exact number.
    EXPECT_GT(Count(textOnly, kBrush), 10);
    EXPECT_EQ(Count(textOnly, 0xFFFF0000), 0);
    // The text is centred: no ink in the outer columns.
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(Px(textOnly, 1, y), kBack);
        EXPECT_EQ(Px(textOnly, 38, y), kBack);
    }

    const QImage overSquare = draw(1, QStringLiteral("ON"));
    EXPECT_GT(Count(overSquare, 0xFFFF0000), 10);

    // With no text the text shape paints nothing, neither outline nor fill: all 800 pixels stay
    // background.
    EXPECT_EQ(Count(draw(6, QString()), kBack), 40 * 20);
}

TEST(PlasticLampTest, LitLampIsBrightAndStaysInsideItsShape) {
    auto draw = [](PlasticLampLook look, int w = 32, int h = 32) {
        QImage img(w, h, QImage::Format_ARGB32);
        // Starting from full transparency makes alpha the record of what the lamp painted: 0 means
        // untouched.
        img.fill(Qt::transparent);
        QPainter p(&img);
        DrawPlasticLamp(p, QRect(0, 0, w, h), look);
        p.end();
        return img;
    };
    PlasticLampLook look;
    look.LedPlasticColor = 0x0000FF;
    look.OuterBorderStyle = iablsNone;
    look.LedOn = true;
    const QImage on = draw(look);
    look.LedOn = false;
    const QImage off = draw(look);
    const QRgb lit = Px(on, 16, 16), dark = Px(off, 16, 16);
    EXPECT_GT(Brightness(lit), Brightness(dark) + 100);
    EXPECT_GT(qRed(lit), qGreen(lit) + 50);
    EXPECT_GT(qRed(dark), qGreen(dark));
    EXPECT_EQ(qAlpha(Px(on, 0, 0)), 0);  // the round lamp leaves its corners alone

    // A raised border is light up left and dark down right; a sunk one the other way round.
    look.LedClass = ialcRect;
    // look still has LedOn false from the picture before, so the border is compared on an unlit
    // lamp.
    look.OuterBorderStyle = iablsUp;
    look.OuterBorderDepth = 3;
    const QImage up = draw(look);
    EXPECT_GT(Brightness(Px(up, 1, 1)), Brightness(Px(up, 30, 30)) + 100);
    look.OuterBorderStyle = iablsDown;
    const QImage down = draw(look);
    EXPECT_LT(Brightness(Px(down, 1, 1)), Brightness(Px(down, 30, 30)) - 100);
}

TEST(PlasticLampTest, RotationTurnsTheShapeCounterClockwise) {
    // A triangle: its wide side is at the bottom upright, at the top after a half turn, and at
    // the right after a quarter turn (its tip points left).
    struct Case {
        // In tenths of a degree: 900 is a quarter turn.
        int angle;
        QPoint in, out;
    } const cases[] = {
        {0, {4, 36}, {4, 4}},
        {1800, {4, 4}, {4, 36}},
        {900, {36, 4}, {4, 4}},
        {2700, {4, 4}, {36, 4}},
    };
    for (const Case& c : cases) {
        PlasticLampLook look;
        look.LedClass = ialcTriangle;
        look.Angle = c.angle;
        look.OuterBorderStyle = iablsNone;
        look.LedOn = true;
        // With 41 pixels a side the centre is pixel 20, so the probes at 4 and 36 mirror each
        // other exactly. Any half or quarter turn maps one corner probe onto another.
        QImage img(41, 41, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        DrawPlasticLamp(p, QRect(0, 0, 41, 41), look);
        p.end();
        EXPECT_EQ(qAlpha(Px(img, c.in.x(), c.in.y())), 255) << c.angle;
        EXPECT_EQ(qAlpha(Px(img, c.out.x(), c.out.y())), 0) << c.angle;
    }
}
