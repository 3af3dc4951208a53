// The gradient button rendered offscreen in each style and state and checked at pixels, its own
// mouse and key input, and the bitmap turns at 90, 180 and 270 degrees.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "frontpanel/BitmapRotation.h"
#include "frontpanel/GradientButton.h"

namespace {
// TColor holds blue in its high byte and red in its low one, so the run goes from dark blue (blue
// 128) to cyan (blue 255, green 255). Red stays 0, and blue and green both rise.
constexpr TColor kBegin = 0x800000, kEnd = 0xFFFF00;  // as created

QImage Render(TGradBtn& b) {
    QImage image;
    b.Render(image);
    return image;
}

QRgb Rgb(TColor c) {
    return ToQColor(c).rgb();
}

// Channels of `a` and `b` differ by at most `tolerance`.
bool Near(QRgb a, QRgb b, int tolerance) {
    // Each channel is compared on its own, not the sum of the differences, so with a tolerance of
    // 3 all three channels may be off by 3 at once.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

void SavePng(const QImage& image, const QString& name) {
    // Pictures are written only when ZEN_PNG_DIR names a directory. Without it nothing is saved,
    // and the checks do not depend on the files.
    const QString dir = qEnvironmentVariable("ZEN_PNG_DIR");
    if (!dir.isEmpty()) image.save(QDir(dir).filePath(name));
}

// The bounding box of the pixels near one colour (text edges are smoothed).
QRect PixelsOf(const QImage& image, QRgb colour) {
    // The box starts as a null rectangle, and uniting it with a pixel gives that pixel. If nothing
    // matches it stays empty, which the callers test with isEmpty(). The tolerance of 100 takes in
    // dark grey edge pixels but keeps black, red and white apart, as these differ by 255 in some
    // channel.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Near(image.pixel(x, y), colour, 100)) box |= QRect(x, y, 1, 1);
    return box;
}

// `buttons` is what is still held after the event, so a press passes the left button and a release
// passes none. sendEvent returns after the widget has handled the event, so counters and look can
// be checked at once.
void SendMouse(QWidget& w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, p, w.mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// A button whose look and events are counted.
struct Counted {
    Counted() {
        // The handlers capture `this`, so a Counted has to stay where it was built; the counters
        // they raise are members of the same object.
        button.OnClick = [this] { ++clicks; };
        button.OnDblClick = [this] { ++doubleClicks; };
        button.OnMouseDown = [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { ++downs; };
        button.OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { ++ups; };
    }
    void Press() { SendMouse(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton); }
    // The default point lies inside the 75 x 25 button. A test passes a point such as (200, 10) to
    // let go outside it.
    void Release(QPoint at = {10, 10}) { SendMouse(button, QEvent::MouseButtonRelease, at, Qt::NoButton); }
    // Colours as created and the frame lowered: the button at rest.
    bool AtRest() const {
        // Rest means lowered here: a new button is drawn lowered, and holding it with the mouse
        // raises the frame and exchanges the colours. Both have to be back for this to hold.
        return button.BeginColor() == kBegin && button.EndColor() == kEnd && button.Lowered();
    }

    TGradBtn button;
    int clicks = 0, doubleClicks = 0, downs = 0, ups = 0;
};
}  // namespace

TEST(GradientButton, EachStyleRunsFromTheBeginToTheEndColour) {
    TGradBtn b;
    // With a frame the outermost pixels would show the frame colours; at size 0 the probes at the
    // corners and edges read the gradient itself.
    b.SetBtnFrameSize(0);
    struct Probe {
        QPoint at;
        TColor colour;
        int tolerance;
    };
    struct Case {
        TGradientStyle style;
        const char* name;
        std::vector<Probe> probes;
    };
    // 75 x 25. The leftmost column of the horizontal gradient is band 3 of 255, the first that
    // is not empty there.
    const Case cases[] = {
        {gsHorizontal, "horizontal", {{{0, 12}, kBegin, 3}, {{74, 12}, kEnd, 0}}},
        {gsVertical, "vertical", {{{37, 0}, kBegin, 10}, {{37, 24}, kEnd, 0}}},
        {gsVertCenter, "vertcenter", {{{5, 0}, kBegin, 0}, {{5, 24}, kBegin, 0}, {{5, 12}, kEnd, 0}}},
        {gsHorizCenter, "horizcenter", {{{0, 5}, kBegin, 0}, {{74, 5}, kBegin, 0}, {{37, 5}, kEnd, 0}}},
        {gsElliptic, "elliptic", {{{0, 0}, kBegin, 64}, {{37, 12}, kEnd, 16}}},
        {gsRectangle, "rectangle", {{{0, 0}, kBegin, 6}, {{74, 24}, kBegin, 6}, {{37, 12}, kEnd, 4}}},
    };
    // One button goes through all the styles, so each rendering also shows that nothing of the
    // style before it is left in the picture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.SetGradientStyle(c.style);
        const QImage image = Render(b);
        SavePng(image, QStringLiteral("gradbtn-%1.png").arg(QLatin1String(c.name)));
        for (const Probe& p : c.probes)
            EXPECT_TRUE(Near(image.pixel(p.at), Rgb(p.colour), p.tolerance))
                << p.at.x() << "," << p.at.y() << " " << std::hex << image.pixel(p.at);
    }

    // Later bands never go back towards the begin colour.
    b.SetGradientStyle(gsHorizontal);
    const QImage image = Render(b);
    // Blue is the channel to watch, as it rises from 128 to 255 along the row. Equal neighbours
    // are allowed because bands can be wider than a pixel.
    for (int x = 1; x < 75; ++x) EXPECT_GE(qBlue(image.pixel(x, 12)), qBlue(image.pixel(x - 1, 12))) << x;

    // For looking at: every style with a caption, at rest, held and raised, three times enlarged.
    if (qEnvironmentVariableIsSet("ZEN_PNG_DIR")) {
        // The sheet is 720 x 540: three states side by side, 240 pixels each, and six styles below
        // each other, 90 pixels each. A 75 x 25 button drawn at 225 x 75 with an offset of 6 fits
        // into such a cell. The rows fit only while the styles run from 0 to 5.
        QImage sheet(3 * 80 * 3, 6 * 30 * 3, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        for (int style = gsHorizontal; style <= gsHorizCenter; ++style) {
            for (int state = 0; state < 3; ++state) {
                TGradBtn shown;
                shown.SetGradientStyle(TGradientStyle(style));
                shown.SetCaption(QStringLiteral("&Start"));
                shown.SetBtnFrameSize(2);
                // The press is not followed by a release, so the button is rendered while held.
                if (state == 1) SendMouse(shown, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
                if (state == 2) {
                    shown.SwapColors = false;
                    shown.SetPressed(false);
                }
                p.drawImage(QRect(state * 240 + 6, style * 90 + 6, 225, 75), Render(shown));
            }
        }
        // The painter is ended before the sheet is saved, so that painting on the image is
        // complete when it is read.
        p.end();
        SavePng(sheet, QStringLiteral("gradbtn-sheet.png"));
    }

    // Too small for a centre gradient: a plain fill, no division by zero.
    b.resize(1, 1);
    b.SetGradientStyle(gsVertCenter);
    EXPECT_EQ(Render(b).pixel(0, 0), Rgb(kBegin));
    b.SetGradientStyle(gsHorizCenter);
    EXPECT_EQ(Render(b).pixel(0, 0), Rgb(kBegin));
}

TEST(GradientButton, FrameIsLoweredOrRaisedAndKeepsItsSizeWithinBounds) {
    TGradBtn b;  // 75 x 25, frame 1
    const QRgb shadow = Rgb(clBtnShadow), light = Rgb(clBtnHighlight);
    QImage image = Render(b);
    // Lowered means shadow at the top and left and highlight at the bottom and right; the raised
    // look further down is the reverse. With a frame of 1, column 1 already belongs to the face.
    EXPECT_TRUE(b.Lowered()) << "a new button is drawn lowered";
    EXPECT_EQ(image.pixel(0, 10), shadow);
    EXPECT_EQ(image.pixel(10, 0), shadow);
    EXPECT_EQ(image.pixel(74, 10), light);
    EXPECT_EQ(image.pixel(10, 24), light);
    EXPECT_NE(image.pixel(1, 10), shadow);
    b.SwapColors = false;
    b.SetPressed(false);
    image = Render(b);
    EXPECT_EQ(image.pixel(0, 10), light);
    EXPECT_EQ(image.pixel(74, 10), shadow);

    struct Case {
        int size;
        int kept;
    };
    // At most W div 2 - 5 = 32 and H div 2 - 5 = 7.
    for (const Case c : {Case{7, 7}, Case{8, 7}, Case{3, 3}, Case{0, 0}}) {
        // The smaller of the two limits counts. For 75 x 25 that is 7 from the height, so 8 is cut
        // to 7, while 3 and 0 are kept as given.
        b.SetBtnFrameSize(c.size);
        EXPECT_EQ(b.BtnFrameSize(), c.kept) << c.size;
    }
    // The button is still raised from the check above, so its left edge is light. A frame of 3
    // covers columns 0 to 2, and column 3 is the first of the face.
    b.SetBtnFrameSize(3);
    image = Render(b);
    EXPECT_EQ(image.pixel(2, 10), light);
    EXPECT_NE(image.pixel(3, 10), light);
}

TEST(GradientButton, CaptionDropsAcceleratorMarksAndMovesWithTheFrame) {
    struct Case {
        const char* caption;
        const char* shown;
    };
    // At most one ampersand goes in each of these captions: "&&&x" keeps two of its three, and one
    // at the very end, with no letter to mark, stays.
    for (const Case c : {Case{"&Start", "Start"}, Case{"a&&b", "a&b"}, Case{"Ende&", "Ende&"},
                         Case{"&&&x", "&&x"}, Case{"", ""}})
        EXPECT_EQ(TGradBtn::ShownText(QString::fromLatin1(c.caption)), QString::fromLatin1(c.shown))
            << c.caption;

    // On a plain white face: the caption in black, the light copy in red where the style puts it.
    TGradBtn b;
    // No frame and the same white at both ends of the gradient leave the text as the only thing
    // that is not white, so the bounding boxes measure the caption alone.
    b.SetBtnFrameSize(0);
    b.SetBeginColor(0xFFFFFF);
    b.SetEndColor(0xFFFFFF);
    b.SetTxtHiliteClr(0x0000FF);
    QFont font(QStringLiteral("Liberation Sans"));
    // The size is given in pixels, so the caption does not grow with the screen resolution and
    // still fits into the 25 pixel high button.
    font.setPixelSize(14);
    b.setFont(font);
    b.SetCaption(QStringLiteral("HH"));
    const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0);

    b.SetTextStyle(tsNormal);
    // This box, taken from a new and therefore lowered button, is the reference for all the
    // positions that follow.
    const QRect lowered = PixelsOf(Render(b), black);
    ASSERT_FALSE(lowered.isEmpty());
    EXPECT_TRUE(PixelsOf(Render(b), red).isEmpty());
    b.SetTextStyle(tsRaised);
    // Only the corner towards which the copy is moved is compared, since the rest of it may be
    // covered by the black caption. Raised puts the copy one pixel up and left, inset one pixel
    // down and right.
    EXPECT_EQ(PixelsOf(Render(b), red).topLeft(), lowered.topLeft() - QPoint(1, 1));
    b.SetTextStyle(tsInset);
    EXPECT_EQ(PixelsOf(Render(b), red).bottomRight(), lowered.bottomRight() + QPoint(1, 1));

    b.SetTextStyle(tsNormal);
    b.SwapColors = false;
    b.SetPressed(false);  // raised: the caption one pixel up and left
    EXPECT_EQ(PixelsOf(Render(b), black), lowered.translated(-1, -1));

    // The accelerator letter is underlined, centred as the shown text is.
    b.SetPressed(true);
    b.SetCaption(QStringLiteral("&HH"));
    const QRect underlined = PixelsOf(Render(b), black);
    // The underline lies below the feet of the letters, so the box grows downwards. Centring the
    // text with its "&" counted in would shift it sideways by about half the width of that
    // character, hence the narrow bounds left and right.
    EXPECT_GT(underlined.bottom(), lowered.bottom());
    EXPECT_NEAR(underlined.left(), lowered.left(), 3);
    EXPECT_NEAR(underlined.right(), lowered.right(), 3);
}

TEST(GradientButton, OwnerShowsItsStateThroughSetPressed) {
    TGradBtn b;
    b.SwapColors = false;
    b.SetPressed(true);
    // The repeated call has to leave the colours alone. A second exchange would undo the first,
    // and BeginColor() would be kBegin again.
    b.SetPressed(true);
    EXPECT_EQ(b.BeginColor(), kEnd) << "exchanged once";
    EXPECT_EQ(b.EndColor(), kBegin);
    EXPECT_TRUE(b.Lowered());
    b.SetPressed(false);
    EXPECT_EQ(b.BeginColor(), kBegin);
    EXPECT_EQ(b.EndColor(), kEnd);
    EXPECT_FALSE(b.Lowered());
    // The same holds for a repeated release: exchanging here would leave the button at rest with
    // its colours the wrong way round.
    b.SetPressed(false);
    EXPECT_EQ(b.BeginColor(), kBegin);

    for (bool on : {true, false}) {
        b.SetPressed(on);
        SavePng(Render(b), QStringLiteral("gradbtn-pressed-%1.png").arg(on ? "on" : "off"));
    }
}

TEST(GradientButton, OwnPressesClickAndRestoreTheLook) {
    {
        SCOPED_TRACE("press and release over the button");
        Counted c;
        c.Press();
        // The mouse raises the frame while it holds the button, whereas SetPressed(true) lowers
        // it. The colours are exchanged in both cases.
        EXPECT_FALSE(c.button.Lowered());
        EXPECT_EQ(c.button.BeginColor(), kEnd) << "colours exchanged while held";
        SavePng(Render(c.button), QStringLiteral("gradbtn-held.png"));
        c.Release();
        EXPECT_EQ(c.clicks, 1);
        EXPECT_TRUE(c.AtRest());
    }
    {
        SCOPED_TRACE("released outside");
        Counted c;
        c.Press();
        // x = 200 is well beyond the width of 75. Letting go there must not click, yet the look
        // has to come back just as after a click.
        c.Release({200, 10});
        EXPECT_EQ(c.clicks, 0);
        EXPECT_TRUE(c.AtRest());
    }
    {
        SCOPED_TRACE("double-click");
        Counted c;
        c.Press();
        c.Release();
        // Qt delivers the second press of a double-click as MouseButtonDblClick in place of a
        // press. The release after it must not count as another click, so clicks stays at 1.
        SendMouse(c.button, QEvent::MouseButtonDblClick, {10, 10}, Qt::LeftButton);
        c.Release();
        EXPECT_EQ(c.clicks, 1);
        EXPECT_EQ(c.doubleClicks, 1);
        EXPECT_TRUE(c.AtRest());
    }
    {
        SCOPED_TRACE("owner-driven: own presses change nothing but still reach the handlers");
        Counted c;
        // With this flag set the look belongs to the owner. A press raises no frame and exchanges
        // no colours, and neither mouse nor Enter calls OnClick, but OnMouseDown and OnMouseUp
        // still arrive.
        c.button.BisteKnopf = true;
        c.Press();
        EXPECT_TRUE(c.AtRest());
        c.Release();
        EXPECT_EQ(c.clicks, 0);
        EXPECT_EQ(c.downs, 1);
        EXPECT_EQ(c.ups, 1);
        EXPECT_TRUE(c.AtRest());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&c.button, &enter);
        EXPECT_EQ(c.clicks, 0);
    }
    {
        SCOPED_TRACE("Enter clicks; a later press released outside still restores the look");
        Counted c;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&c.button, &enter);
        EXPECT_EQ(c.clicks, 1);
        EXPECT_TRUE(c.AtRest());
        // Enter has clicked without a mouse press. Whatever it set must not disturb the next real
        // press, which has to restore the look and leave the count at 1.
        c.Press();
        c.Release({200, 10});
        EXPECT_EQ(c.clicks, 1);
        EXPECT_TRUE(c.AtRest());
    }
}

// ---- bitmap rotation ----

namespace {
// Every pixel different: red from x, green from y.
QImage Numbered(int w, int h) {
    // The factor 5 keeps red and green within a byte up to coordinate 51; a 27 x 40 picture
    // reaches red 130 and green 195. Blue switches between 0 and 255 from each pixel to the next.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 5, y * 5, (x + y) & 1 ? 255 : 0));
    return image;
}

// A 4-bit BMP file of `indices` (one row a string of hex digits) with a grey-and-colour palette.
QByteArray FourBitBmp(const QStringList& rows, const QList<QRgb>& palette) {
    // The first row sets the width, so there has to be at least one row and all must be equally
    // long. Rows are padded to whole 32-bit units: 5 pixels take 20 bits and so 4 bytes. The
    // pixels start at 14 + 40 + 64 = 118, behind both headers and the palette.
    const int w = int(rows[0].size()), h = int(rows.size());
    const int rowBytes = ((w * 4 + 31) / 32) * 4;
    const int offset = 14 + 40 + 16 * 4;
    QByteArray b;
    // BMP numbers are little-endian, so the low byte goes first, and in u32 the low half.
    auto u16 = [&](int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](int v) { u16(v & 0xFFFF), u16((v >> 16) & 0xFFFF); };
    b.append("BM");
    u32(offset + rowBytes * h);
    u32(0);
    u32(offset);
    u32(40);
    u32(w);
    // A positive height tells the reader that the bottom row comes first, which is the order in
    // which the rows are written below.
    u32(h);
    u16(1);
    u16(4);
    u32(0);
    u32(rowBytes * h);
    u32(2835);
    u32(2835);
    u32(16);
    u32(0);
    // All 16 entries are written, because the pixel offset counts on them; those beyond the given
    // palette become black. An entry is blue, green, red and a zero byte.
    for (int i = 0; i < 16; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(0));
    }
    for (int y = h - 1; y >= 0; --y) {  // bottom-up
        QByteArray row(rowBytes, 0);
        for (int x = 0; x < w; ++x) {
            const int v = QString(rows[y][x]).toInt(nullptr, 16);
            // The even pixel takes the high half of the byte and the odd one the low half: "01234"
            // becomes 01 23 40, followed by one zero byte of padding.
            row[x / 2] = char(uchar(row[x / 2]) | (x % 2 ? v : v << 4));
        }
        b.append(row);
    }
    return b;
}
}  // namespace

TEST(BitmapRotation, TurnsMapEveryPixelToItsPlace) {
    // Width and height differ, so a turn that mixes them up already fails on the size. The target
    // functions below repeat 27 and 40 as literals and have to be changed along with these.
    const int w = 27, h = 40;
    const QImage source = Numbered(w, h);
    struct Case {
        const char* name;
        void (*turn)(QImage&);
        QSize size;
        QPoint (*target)(int x, int y);  // where source pixel (x, y) lands
    };
    // Source pixel (0, 0) goes to (0, 26) in the left turn, to (39, 0) in the right turn and to
    // (26, 39) at 180 degrees.
    const Case cases[] = {
        {"left", RotateBitmapLeft, {h, w}, [](int x, int y) { return QPoint(y, 27 - 1 - x); }},
        {"right", RotateBitmapRight, {h, w}, [](int x, int y) { return QPoint(40 - 1 - y, x); }},
        {"180", RotateBitmap180, {w, h}, [](int x, int y) { return QPoint(27 - 1 - x, 40 - 1 - y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage turned = source;
        c.turn(turned);
        ASSERT_EQ(turned.size(), c.size);
        // Mismatches are counted and reported once; a wrong turn would otherwise print up to 1080
        // failures.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) wrong += turned.pixel(c.target(x, y)) != source.pixel(x, y);
        EXPECT_EQ(wrong, 0);
    }

    // The left column after a left turn is the former top row, read from bottom to top.
    QImage left = source;
    RotateBitmapLeft(left);
    for (int x = 0; x < w; ++x) EXPECT_EQ(left.pixel(0, w - 1 - x), source.pixel(x, 0));
    RotateBitmapRight(left);
    EXPECT_EQ(left, source) << "left then right gives the picture back";
}

TEST(BitmapRotation, PalettePicturesTurnLikeTrueColourOnes) {
    const QList<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                 qRgb(255, 255, 255)};
    const QStringList rows = {"01234", "12340", "40000"};
    QImage fourBit = QImage::fromData(FourBitBmp(rows, palette), "BMP");
    ASSERT_FALSE(fourBit.isNull());
    ASSERT_EQ(fourBit.size(), QSize(5, 3));

    // The picture is saved and read again, so the true colour side of the comparison is also one
    // that came through the BMP reader, but without a palette.
    QImage trueColour = fourBit.convertToFormat(QImage::Format_RGB32);
    QByteArray bmp24;
    QBuffer buffer(&bmp24);
    buffer.open(QIODevice::WriteOnly);
    trueColour.save(&buffer, "BMP");
    trueColour = QImage::fromData(bmp24, "BMP");
    ASSERT_EQ(trueColour.depth() >= 24, true);

    QImage mono = QImage(5, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Index 1 marks the three '4' digits, at (4, 0), (3, 1) and (0, 2). Neither 5 nor 3 pixels
    // fill a byte, so the turn has to pick out single bits.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) mono.setPixel(x, y, rows[y][x] == QLatin1Char('4') ? 1 : 0);

    // The turn works in place, so format and colour table are kept here for the comparison.
    const QImage indexedBefore = fourBit;
    RotateBitmapLeft(fourBit);
    RotateBitmapLeft(trueColour);
    EXPECT_EQ(fourBit.format(), indexedBefore.format()) << "the palette form is kept";
    EXPECT_EQ(fourBit.colorTable(), indexedBefore.colorTable());
    EXPECT_EQ(fourBit.convertToFormat(QImage::Format_RGB32),
              trueColour.convertToFormat(QImage::Format_RGB32));
    // The top row "01234" is now the left column read upwards.
    EXPECT_EQ(fourBit.pixel(0, 4), palette[0]);
    EXPECT_EQ(fourBit.pixel(0, 0), palette[4]);

    const QImage monoBefore = mono;
    for (int turns = 1; turns <= 4; ++turns) {
        RotateBitmapLeft(mono);
        // A left turn takes (x, y) to (y, 4 - x). The marks thus go to (0, 0), (1, 1) and (2, 4),
        // while (0, 1) receives the '3' of the top row, which is index 0.
        if (turns == 1) {
            ASSERT_EQ(mono.size(), QSize(3, 5));
            EXPECT_EQ(mono.pixelIndex(0, 0), 1) << "the '4' at the end of the top row";
            EXPECT_EQ(mono.pixelIndex(2, 4), 1) << "the '4' starting the bottom row";
            EXPECT_EQ(mono.pixelIndex(1, 1), 1);
            EXPECT_EQ(mono.pixelIndex(0, 1), 0);
        }
    }
    EXPECT_EQ(mono, monoBefore) << "four left turns";
}
