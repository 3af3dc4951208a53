// The decor elements: each rendered offscreen and checked at pixels, their records byte for byte
// (old versions included), their property pages, and pictures that load, are missing or are
// unreadable.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <cstdio>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/PictureBudget.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/JpegDecoder.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Picture.h"
#include "frontpanel/Projektor.h"
#include "frontpanel/SwitchDialog.h"
#include "platform/CloseBySignal.h"
#include "support/AddressSpace.h"
#include "support/ProgressiveJpeg.h"

namespace {

// These are Qt pixels with red in the third byte, while the elements' own colours hold red in the
// lowest byte. A LineColor of 0x0000FF is therefore compared with kRed, and a PenColor of 0xFF0000
// with kBlue.
constexpr QRgb kFace = 0xFFF0F0F0;  // the panel colour (button face)
constexpr QRgb kShadow = 0xFFA0A0A0;
constexpr QRgb kLight = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr uint8_t kSentinel = 0xAB;

// Grabbing paints the widget without showing it on a screen. The fixed 32-bit format makes every
// pixel an opaque value that can be compared directly with the constants above.
QImage Render(TFP_Element& e) {
    return e.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The base record as the element writes it, for the expected bytes of the class records.
QByteArray BaseRecord(TFP_Element& e) {
    // The qualified call goes past the virtual SaveToStream of the class, so only the fields of
    // the base come out. Record below calls the virtual one and gets the base followed by the
    // class's own fields.
    ValueWriter w(StreamKind::Memory);
    e.TFP_Element::SaveToStream(w);
    return w.Data();
}

QByteArray Record(TFP_Element& e) {
    ValueWriter w(StreamKind::Memory);
    e.SaveToStream(w);
    return w.Data();
}

// Reads `bytes` followed by a sentinel into `e` and checks that exactly the record was taken.
void ReadRecord(TFP_Element& e, const QByteArray& bytes, int version) {
    // One byte must be left, and it must be the sentinel, so a reader that takes a field too many
    // or too few is caught even when the values look right. The ASSERT leaves only this helper;
    // the calling test goes on to its own checks.
    ValueReader r(bytes + char(kSentinel), StreamKind::Memory, uint8_t(version));
    e.LoadFromStream(r, version);
    ASSERT_EQ(r.BytesLeft(), 1) << "version " << version;
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b += char(v);
    return b;
}

// Low byte first, negative values in two's complement: 200 becomes C8 00 and -12 becomes F4 FF.
QByteArray Raw16(int v) {
    const auto u = uint16_t(int16_t(v));
    return Bytes({u & 0xFF, u >> 8});
}

// Low byte first, so the colour 0x00112233 becomes 33 22 11 00.
QByteArray Raw32(uint32_t v) {
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

// A length byte, the text, then zeros up to the capacity, which makes the field capacity + 1 bytes
// long whatever the text. "Arial" with 31 gives 05, five letters and 26 zeros. The text must not
// be longer than the capacity, or the number of zeros would be negative.
QByteArray ShortStr(const QByteArray& s, int capacity) {
    return char(s.size()) + s + QByteArray(capacity - s.size(), '\0');
}

// Base records of files older than the frame fields: version 2 holds only the stacking number
// and the transparent flag; versions 3 to 39 add page, size, hint and the run-time flag.
QByteArray OldBase(int version, int w, int h) {
    // The lengths are passed explicitly because a literal with a zero byte in it would otherwise
    // end there. The result is 3 bytes for version 2 and 13 from version 3 on; for version 2 the
    // width and height are ignored.
    QByteArray b("\x02\x05\x08", 3);  // ZOrderNr 5, not transparent
    if (version >= 3)
        b += QByteArray("\x03\xF0\xD8", 3) + Raw16(w) + Raw16(h) + QByteArray("\x06\x00\x08", 3);
    return b;
}

// A GIF of at most four colours. A clear code before every second pixel keeps the code table
// from growing, so every code is 3 bits wide.
QByteArray MakeGif(const QImage& img) {
    // Colours get their index in the order they first appear, row by row. The palette is then
    // filled up to four entries, since the header announces four: with fewer, a reader would take
    // the bytes that follow for colours. More than four colours would yield indices that collide
    // with the control codes.
    QList<QRgb> palette;
    std::vector<int> indices;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y) | 0xFF000000;
            if (!palette.contains(c)) palette.append(c);
            indices.push_back(int(palette.indexOf(c)));
        }
    while (palette.size() < 4) palette.append(0xFF000000);
    QByteArray g("GIF89a");
    g += Raw16(img.width()) + Raw16(img.height()) + QByteArray("\x91\x00\x00", 3);
    for (QRgb c : palette) g += Bytes({qRed(c), qGreen(c), qBlue(c)});
    // The image block starts at 0,0 and covers the whole screen. Its last byte gives 2 bits per
    // pixel, which fixes the codes: 0 to 3 are colours, 4 clears the table, 5 ends the picture,
    // and codes start 3 bits wide.
    g += QByteArray("\x2C\x00\x00\x00\x00", 5) + Raw16(img.width()) + Raw16(img.height()) +
         QByteArray("\x00\x02", 2);
    QByteArray data;
    uint32_t acc = 0;
    int bits = 0;
    // Codes are packed from the lowest bit up, and full bytes move out as soon as they exist. For
    // the codes 4, 0, 0 the buffer holds 9 bits: the byte 04 goes out and one bit waits for the
    // next code.
    auto put = [&](int code) {
        acc |= uint32_t(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data += char(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    };
    // After a clear the first free entry is 6, and two pixels fill at most that one. A third pixel
    // would fill entry 7, and from then on a reader would expect codes of 4 bits.
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0) put(4);
        put(indices[i]);
    }
    put(5);
    // The end code rarely finishes a byte, so the bits still waiting are written as one last byte,
    // its upper bits zero. Without it the end of the picture could be lost.
    if (bits > 0) data += char(acc & 0xFF);
    // GIF data go in blocks with one length byte, hence at most 255 bytes each. The zero length
    // after the loop ends the data, and 3B ends the file.
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        g += char(block.size()) + block;
    }
    g += QByteArray("\x00\x3B", 2);
    return g;
}

// Left half red, right half blue.
QImage TwoColourPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kRed);
    QPainter p(&img);
    // For an odd width the right part gets the extra column: with w = 5, blue starts at 2 and is 3
    // wide, so no column stays red by mistake.
    p.fillRect(QRect(w / 2, 0, w - w / 2, h), QColor(kBlue));
    return img;
}

// `jpeg` (a baseline file, or a progressive one) declaring `w` x `h` pixels in its frame header;
// its data stay those of the small picture, so the file keeps its few bytes.
QByteArray JpegDeclaring(QByteArray jpeg, int w, int h, bool progressive = false) {
    // The frame header is found by its marker, FF C0 for baseline and FF C2 for progressive. After
    // the marker come two bytes of length and one of precision, so the height lies at offset 5 and
    // the width at 7, high byte first. 40000 is written as 9C 40. Without the marker the result is
    // empty.
    const qsizetype sof = jpeg.indexOf(QByteArray(progressive ? "\xFF\xC2" : "\xFF\xC0", 2));
    if (sof < 0) return {};
    jpeg[sof + 5] = char(h >> 8);
    jpeg[sof + 6] = char(h & 0xFF);
    jpeg[sof + 7] = char(w >> 8);
    jpeg[sof + 8] = char(w & 0xFF);
    return jpeg;
}

// A run-length coded BMP of 8 bits declaring `w` x `h` pixels, its pixels one end-of-picture code.
QByteArray BmpDeclaring(int w, int h) {
    // The pixel data start after the two headers and a palette of two colours: 14 + 40 + 8 = 62.
    // The whole file is thus 64 bytes long, whatever size it declares, and the sizes in its
    // headers agree with its real length.
    const QByteArray pixels("\x00\x01", 2);
    const int offBits = 14 + 40 + 4 * 2;
    QByteArray b("BM");
    b += Raw32(uint32_t(offBits + pixels.size())) + Raw32(0) + Raw32(offBits);
    b += Raw32(40) + Raw32(uint32_t(w)) + Raw32(uint32_t(h)) + Raw16(1) + Raw16(8) + Raw32(1) +
         Raw32(uint32_t(pixels.size())) + Raw32(0) + Raw32(0) + Raw32(2) + Raw32(0);
    b += Raw32(0) + Raw32(0xFFFFFF);
    return b + pixels;
}

// A GIF declaring a screen of `screenW` x `screenH` pixels and one frame of `w` x `h`, with no
// pixel data.
QByteArray GifWithFrame(int screenW, int screenH, int w, int h) {
    QByteArray g("GIF89a");
    // The flag byte announces a palette of two colours, which are the six zero bytes. The screen
    // size and the frame size are separate fields, so a caller can declare a tiny screen with a
    // huge frame.
    g += Raw16(screenW) + Raw16(screenH) + QByteArray("\x80\x00\x00", 3) + QByteArray(6, '\0');
    g += QByteArray("\x2C\x00\x00\x00\x00", 5) + Raw16(w) + Raw16(h) + QByteArray("\x00\x02\x00\x3B", 4);
    return g;
}

// A GIF declaring `w` x `h` pixels as its screen and its one picture.
QByteArray GifDeclaring(int w, int h) {
    return GifWithFrame(w, h, w, h);
}

// How a JPEG's scans hold its components: all in one scan (baseline), in the passes of a
// progressive file, or one scan of each component in turn (sequential, not interleaved).
enum class JpegScans { Baseline, Progressive, OnePerComponent };

// A CMYK JPEG of 16 x 16 pixels as libjpeg writes one with `scans`, declaring `w` x `h` pixels
// in its frame header: its data stay those of the small picture.
QByteArray CmykJpegDeclaring(int w, int h, JpegScans scans) {
    const bool progressive = scans == JpegScans::Progressive;
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // The error handler must be in place before the compressor is created, because libjpeg reports
    // through it from its first call on.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output itself and hands it over through these two variables. The
    // buffer belongs to the caller, so the bytes are copied into the QByteArray before it is freed
    // at the end.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_scan_info perComponent[4];
    if (scans == JpegScans::OnePerComponent) {
        // Each scan holds one component with all its coefficients, 0 to 63, in a single pass. The
        // compressor keeps only a pointer to this array, which is why it is declared outside the
        // if and lives until the compression is finished.
        for (int c = 0; c < 4; ++c) perComponent[c] = {1, {c, 0, 0, 0}, 0, 63, 0, 0};
        info.scan_info = perComponent;
        info.num_scans = 4;
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(16 * 4, 0x80);
    // Every row is the same 64 samples, four for each of 16 pixels. libjpeg moves next_scanline on
    // as it takes a row, and that ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(out);
    // The frame marker depends on the kind of file: only the progressive one is searched for with
    // FF C2. The scans of one component each still belong to a sequential file with FF C0.
    return JpegDeclaring(jpeg, w, h, progressive);
}

// A GIF whose screen is one pixel and whose one frame declares `w` x `h` pixels.
QByteArray GifFrameOnOnePixel(int w, int h) {
    return GifWithFrame(1, 1, w, h);
}

// Each colour channel is compared on its own and alpha is ignored. JPEG changes colours slightly,
// so its pixels need a tolerance, while 0 asks for equal channels.
bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Shared state of the decor tests: a temporary folder stands in for the program's folder, a
// scripted host answers the property pages, and picture messages are collected. Folders, dialog
// host and message handler are global, so SetUp redirects them and TearDown puts the folders back
// and removes the two that point into this object, before its members are destroyed.
class DecorTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageIndex = 0;
        BuildTranslationTable();
        SetSharedPropertyDialog(&host);
        PanelColor = clBtnFace;
        savedApp = AppFolder;
        savedProject = ProjectFolder;
        AppFolder = dir.path() + QStringLiteral("/");
        ProjectFolder = dir.path() + QStringLiteral("/project/");
        QDir().mkpath(dir.path() + QStringLiteral("/Data"));
        QDir().mkpath(ProjectFolder);
        SetPictureMessageHandler([this](const QString& m) { messages << m; });
    }
    void TearDown() override {
        SetSharedPropertyDialog(nullptr);
        SetPictureMessageHandler({});
        AppFolder = savedApp;
        ProjectFolder = savedProject;
    }

    QString DataFile(const QString& name) const { return dir.path() + QStringLiteral("/Data/") + name; }
    // Replaces an existing file. A failed open is recorded as a fatal failure but leaves only this
    // helper, so the calling test still runs on.
    void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    ScriptedHost host;
    QStringList messages;
    QString savedApp, savedProject;
};

// ---------------------------------------------------------------- scale

TEST_F(DecorTest, ScaleDrawsLongTicksAcrossAndShortTicksFromItsSide) {
    // 20 divisions, long ticks from the 1st every 5th: 21 ticks, the 1st, 6th, 11th, 16th and 21st
    // across the whole element. Per orientation: a point on every tick, a point on long ticks only.
    struct Case {
        TOrientierung o;
        bool upright;
        int shortAt, longOnlyAt;  // the coordinate across the ticks
    } const cases[] = {
        {TOrientierung::oben, false, 25, 5},
        {TOrientierung::unten, false, 5, 25},
        {TOrientierung::rechts, true, 5, 25},
        {TOrientierung::links, true, 25, 5},
    };
    for (const Case& c : cases) {
        TSkale s;
        s.LineColor = 0x0000FF;
        s.SetSKOrientierung(c.o);
        if (c.upright) s.resize(30, 200);
        const QImage img = Render(s);
        // Turns the position along the scale and across it into x and y, so that one set of checks
        // serves all four orientations.
        auto at = [&](int along, int across) {
            return c.upright ? img.pixel(across, along) : img.pixel(along, across);
        };
        int ticks = 0;
        // Counting along the whole length finds ticks that should not be there. The loop below
        // checks the expected positions: tick 2 at 199 * 1 / 20 = 9, tick 6 at 49, tick 21 at 199,
        // the last pixel.
        for (int along = 0; along < 200; ++along) ticks += at(along, c.shortAt) == kRed;
        EXPECT_EQ(ticks, 21) << int(c.o);
        for (int i = 1; i <= 21; ++i) {
            const int pos = 199 * (i - 1) / 20;
            const bool isLong = (i - 1) % 5 == 0;
            EXPECT_EQ(at(pos, c.shortAt), kRed) << int(c.o) << " tick " << i;
            EXPECT_EQ(at(pos, c.longOnlyAt) == kRed, isLong) << int(c.o) << " tick " << i;
        }
        // Tick 11 is a long one and lies at 199 * 10 / 20 = 99. The pixel beside it must be free,
        // which shows that a tick is one pixel wide.
        EXPECT_EQ(at(100, c.longOnlyAt), kFace);
    }
}

TEST_F(DecorTest, ScaleNumbersAreKeptWithinOneToHundred) {
    TSkale s;
    struct Case {
        int in, out;
    } const cases[] = {{0, 1}, {-7, 1}, {1, 1}, {100, 100}, {101, 100}, {37, 37}};
    for (const Case& c : cases) {
        s.SetSKTeile(c.in);
        s.SetSKGrossSchritt(c.in);
        s.SetSKGrossStart(c.in);
        EXPECT_EQ(s.SKTeile(), c.out);
        EXPECT_EQ(s.SKGrossSchritt(), c.out);
        EXPECT_EQ(s.SKGrossStart(), c.out);
    }
    // No divisions written as 0: one division, a tick at each end.
    s.SetSKTeile(0);
    // The loop above left start and step at 37, so both are set again. With one division the ticks
    // fall at 199 * 0 / 1 = 0 and 199 * 1 / 1 = 199, and row 25 is reached by short and long ticks
    // alike.
    s.SetSKGrossStart(1);
    s.SetSKGrossSchritt(5);
    s.LineColor = 0x0000FF;
    const QImage img = Render(s);
    QList<int> at;
    for (int x = 0; x < 200; ++x)
        if (img.pixel(x, 25) == kRed) at << x;
    EXPECT_EQ(at, QList<int>({0, 199}));
}

TEST_F(DecorTest, ScalePageSwapsTheSizeWhenTheOrientationTurns) {
    TSkale s;
    s.SetSKOrientierung(TOrientierung::rechts);
    s.resize(30, 200);
    int orientationItem = 2;  // "Auf"
    // The script runs inside each ShowProperties and holds orientationItem by reference, so
    // changing the variable before the next call changes the choice. The list order is that of the
    // page: item 2 gives oben and item 3 unten.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Orientierung")).Items,
                  QStringList({"Rechts", "Links", "Auf", "Ab"}));
        EXPECT_EQ(page.Find(QStringLiteral("Zur Laufzeit einstellbar")), nullptr);  // not in edit mode
        page.Get<TComboProp>(QStringLiteral("Orientierung")).SetItemIndex(orientationItem);
        page.Get<TSpinProp>(QStringLiteral("Teilungen")).SetValue(10);
        return mrOk;
    };
    EXPECT_EQ(s.ShowProperties(), mrOk);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Skale"));
    EXPECT_EQ(s.SKOrientierung(), TOrientierung::oben);
    // Going from upright to level turns 30 x 200 into 200 x 30, so the scale keeps its length. A
    // change between the two level orientations must not swap again, or every visit to the page
    // could turn the element.
    EXPECT_EQ(s.size(), QSize(200, 30));
    EXPECT_EQ(s.SKTeile(), 10);

    orientationItem = 3;  // "Ab": level as before, no swap
    EXPECT_EQ(s.ShowProperties(), mrOk);
    EXPECT_EQ(s.SKOrientierung(), TOrientierung::unten);
    EXPECT_EQ(s.size(), QSize(200, 30));

    // The script changes the field and then cancels. Neither the orientation nor the size may
    // follow, although item 0 would have turned the scale upright.
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TComboProp>(QStringLiteral("Orientierung")).SetItemIndex(0);
        return mrCancel;
    };
    EXPECT_EQ(s.ShowProperties(), mrCancel);
    EXPECT_EQ(s.SKOrientierung(), TOrientierung::unten);
    EXPECT_EQ(s.size(), QSize(200, 30));
}

// ---------------------------------------------------------------- label

TEST_F(DecorTest, LabelPlacesItsTextByAlignmentInsideTheFrame) {
    // The expected left edge as a function of element width W, frame F and text width tw. Left and
    // right keep clear of the frame, while the centre is taken over the whole width, where an
    // equal frame on both sides cancels out.
    struct Case {
        TAlignment a;
        std::function<int(int W, int F, int tw)> x;
    } const cases[] = {
        {TAlignment::taLeftJustify, [](int, int F, int) { return F; }},
        {TAlignment::taCenter, [](int W, int, int tw) { return (W - tw) / 2; }},
        {TAlignment::taRightJustify, [](int W, int F, int tw) { return W - F - tw; }},
    };
    for (const Case& c : cases) {
        TBeschriftung l;
        l.resize(100, 24);
        l.BorderWidth = 3;
        // White behind the text leaves only the glyphs below the red value 200 used in the scan;
        // the panel colour of the frame has 240 there and is not counted.
        l.BackgroundFollowsPanel = false;
        l.HintergrundFarbe = 0xFFFFFF;
        l.LabelString = QStringLiteral("Mm");
        l.Alignment = c.a;
        const QImage img = Render(l);
        const QFontMetrics m(l.Font.ToQFont());
        const int tw = m.horizontalAdvance(QStringLiteral("Mm"));
        const int x0 = c.x(100, 3, tw), y0 = (24 - m.height()) / 2;
        int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
        // Finds the smallest rectangle around all dark pixels. Its left edge may lie up to two
        // pixels inside the expected position, because a letter need not begin at the very start
        // of its advance width.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 100; ++x)
                if (qRed(img.pixel(x, y)) < 200) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        EXPECT_GE(minX, x0) << int(c.a);
        EXPECT_LE(minX, x0 + 2) << int(c.a);
        EXPECT_LT(maxX, x0 + tw) << int(c.a);
        EXPECT_GE(minY, y0);
        EXPECT_LT(maxY, y0 + m.height());
    }
}

TEST_F(DecorTest, LabelTextIsClippedToTheInnerArea) {
    TBeschriftung l;
    l.BorderWidth = 4;
    l.BackgroundFollowsPanel = false;
    l.HintergrundFarbe = 0xFFFFFF;
    l.LabelString = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
    // A new label is 60 x 20, so with a border of 4 the inner area ends before x = 56. The text is
    // far wider than that, and the last four columns must still show the plain frame colour in
    // every row.
    const QImage img = Render(l);
    for (int y = 0; y < 20; ++y)
        for (int x = 56; x < 60; ++x) EXPECT_EQ(img.pixel(x, y), kFace) << x << "," << y;
}

TEST_F(DecorTest, LabelPageTakesTextFontAndAlignment) {
    TBeschriftung l;
    l.SetUserEdit(true);
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Ausrichtung")).Items,
                  QStringList({"Links", "Mitte", "Rechts"}));
        // Follows the panel: no background row; in edit mode the run-time check is last.
        EXPECT_EQ(page.Find(QStringLiteral("Hintergrund")), nullptr);
        EXPECT_EQ(page.Rows().back()->Caption(), QStringLiteral("Zur Laufzeit einstellbar"));
        page.Get<TEditProp>(QStringLiteral("Text")).SetText(QStringLiteral("Pumpe 1"));
        page.Get<TComboProp>(QStringLiteral("Ausrichtung")).SetItemIndex(1);
        // The page takes points and the font stores pixels: 12 points at 96 dots per inch are 12 *
        // 96 / 72 = 16, kept as -16, the sign meaning the height of the characters without the
        // leading above them.
        page.Get<TFontNameProp>(QStringLiteral("Schriftart")).SetFont(QStringLiteral("Courier New"), 12);
        page.Get<TFontStyleProp>(QStringLiteral("Stil")).SetStyle(TFontStyleProp::Italic, true);
        return mrOk;
    };
    EXPECT_EQ(l.ShowProperties(), mrOk);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Text"));
    EXPECT_EQ(l.LabelString.str(), QStringLiteral("Pumpe 1"));
    EXPECT_EQ(l.Alignment, TAlignment::taCenter);
    EXPECT_EQ(l.Font.Name, QStringLiteral("Courier New"));
    EXPECT_EQ(l.Font.Height, -16);
    EXPECT_EQ(l.Font.Style, fsItalic);

    // The text is held to 60 characters, the same capacity its field has in the record, so
    // whatever the element shows can also be saved.
    l.LabelString = QString(70, QLatin1Char('x'));
    EXPECT_EQ(l.LabelString.str().size(), 60);
}

// ---------------------------------------------------------------- frame or line

TEST_F(DecorTest, FrameDrawsEachBevelShapeAndStyle) {
    struct Probe {
        int x, y;
        QRgb c;
    };
    // The probes are given for the lowered style on an element of 50 x 30, so 49 and 29 are the
    // last column and row. A frame is two rectangles one pixel apart, which is why shadow at 48 is
    // followed by light at 49.
    struct Case {
        TBevelShape shape;
        std::vector<Probe> lowered;  // raised swaps shadow and light
    } const cases[] = {
        {TBevelShape::bsBox,
         {{10, 0, kShadow}, {0, 10, kShadow}, {10, 29, kLight}, {49, 10, kLight}, {25, 15, kFace}}},
        {TBevelShape::bsFrame,
         {{10, 0, kShadow},
          {10, 1, kLight},
          {0, 10, kShadow},
          {48, 10, kShadow},
          {49, 10, kLight},
          {25, 15, kFace}}},
        {TBevelShape::bsTopLine, {{10, 0, kShadow}, {10, 1, kLight}, {10, 29, kFace}, {0, 15, kFace}}},
        {TBevelShape::bsBottomLine, {{10, 28, kShadow}, {10, 29, kLight}, {10, 0, kFace}}},
        {TBevelShape::bsLeftLine, {{0, 10, kShadow}, {1, 10, kLight}, {49, 10, kFace}}},
        {TBevelShape::bsRightLine, {{48, 10, kShadow}, {49, 10, kLight}, {0, 10, kFace}}},
    };
    for (const Case& c : cases)
        for (TBevelStyle style : {TBevelStyle::bsLowered, TBevelStyle::bsRaised}) {
            TRahmen r;
            r.resize(50, 30);
            r.Shape = c.shape;
            r.Style = style;
            const QImage img = Render(r);
            for (const Probe& p : c.lowered) {
                QRgb want = p.c;
                // Raised is the same drawing with shadow and light exchanged. Pixels of the panel
                // colour are left out of the exchange: they must stay untouched in both styles.
                if (style == TBevelStyle::bsRaised && want != kFace)
                    want = want == kShadow ? kLight : kShadow;
                EXPECT_EQ(img.pixel(p.x, p.y), want)
                    << "shape " << int(c.shape) << " style " << int(style) << " at " << p.x << "," << p.y;
            }
        }
}

TEST_F(DecorTest, FramePageAppliesOnlyOnOk) {
    TRahmen r;
    int shapeItem = 5, styleItem = 0;  // "Linie Unten", "Erhöhung"
    int result = mrCancel;
    // The same script runs twice, first cancelled and then accepted. Its checks of the opening
    // values hold both times, so the second run also proves that the cancelled choice left nothing
    // behind in the element.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(
            page.Get<TComboProp>(QStringLiteral("Stil")).Items,
            QStringList({"Rahmen", "Panel", "Linie Links", "Linie Rechts", "Linie Oben", "Linie Unten"}));
        // The positions in these lists are not the codes in the record. The bottom line is item 5
        // here but is stored as 3, and raised is item 0 but is stored as 1.
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Stil")).ItemIndex, 1);   // box is "Panel"
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Linie")).ItemIndex, 1);  // lowered
        page.Get<TComboProp>(QStringLiteral("Stil")).SetItemIndex(shapeItem);
        page.Get<TComboProp>(QStringLiteral("Linie")).SetItemIndex(styleItem);
        return result;
    };
    r.ShowProperties();
    EXPECT_EQ(r.Shape, TBevelShape::bsBox);
    EXPECT_EQ(r.Style, TBevelStyle::bsLowered);
    result = mrOk;
    r.ShowProperties();
    EXPECT_EQ(r.Shape, TBevelShape::bsBottomLine);
    EXPECT_EQ(r.Style, TBevelStyle::bsRaised);
}

// ---------------------------------------------------------------- shape

TEST_F(DecorTest, ShapeDrawsOutlineAndFillInsideTheElement) {
    // Round outlines are smoothed: where they only touch a pixel's edge, its colour is near the
    // pen's (`tolerance` per channel) rather than equal to it.
    struct Probe {
        int x, y;
        QRgb c;
        int tolerance = 0;
    };
    // On 60 x 40 a square or circle has the side 40 and is centred, so it covers x from 10 to 49.
    // A pen of 3 lies wholly inside the element: columns 0 to 2 are pen and column 3 is fill. A
    // pen of 0 still draws one pixel.
    struct Case {
        TShapeType shape;
        int pen;
        std::vector<Probe> probes;  // on a 60 x 40 element; pen blue, brush red
    } const cases[] = {
        {TShapeType::stRectangle, 1, {{0, 0, kBlue}, {59, 39, kBlue}, {1, 1, kRed}, {30, 20, kRed}}},
        {TShapeType::stRectangle, 3, {{2, 20, kBlue}, {3, 20, kRed}, {57, 20, kBlue}, {56, 20, kRed}}},
        {TShapeType::stRectangle, 0, {{0, 0, kBlue}, {1, 1, kRed}}},
        {TShapeType::stSquare,
         1,
         {{9, 20, kFace}, {10, 20, kBlue}, {11, 20, kRed}, {49, 20, kBlue}, {50, 20, kFace}}},
        {TShapeType::stCircle,
         1,
         {{10, 0, kFace}, {30, 0, kBlue, 40}, {30, 20, kRed}, {12, 20, kRed}, {9, 20, kFace}}},
        {TShapeType::stEllipse,
         2,
         {{0, 0, kFace}, {59, 39, kFace}, {30, 1, kBlue}, {30, 0, kBlue, 40}, {30, 20, kRed}}},
        {TShapeType::stRoundRect, 1, {{0, 0, kFace}, {30, 0, kBlue}, {0, 20, kBlue}, {30, 20, kRed}}},
        {TShapeType::stRoundSquare, 1, {{10, 0, kFace}, {30, 0, kBlue}, {5, 20, kFace}, {30, 20, kRed}}},
    };
    for (const Case& c : cases) {
        TFlaeche f;
        f.resize(60, 40);
        f.theShape.Shape = c.shape;
        f.theShape.PenWidth = c.pen;
        f.theShape.PenColor = 0xFF0000;  // blue
        f.theShape.BrushColor = 0x0000FF;
        const QImage img = Render(f);
        for (const Probe& p : c.probes) {
            const QRgb px = img.pixel(p.x, p.y);
            // The largest difference of the three channels decides, so a smoothed pixel passes
            // only if each channel is near. With the default tolerance 0 the colour has to match
            // exactly.
            const int off = std::max({std::abs(qRed(px) - qRed(p.c)), std::abs(qGreen(px) - qGreen(p.c)),
                                      std::abs(qBlue(px) - qBlue(p.c))});
            EXPECT_LE(off, p.tolerance) << "shape " << int(c.shape) << " pen " << c.pen << " at " << p.x
                                        << "," << p.y << ": " << std::hex << px;
        }
    }
}

TEST_F(DecorTest, ShapePageMapsItsListToTheShapes) {
    TFlaeche f;
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        // The list has its own order, in which a new shape, a rectangle, stands at 2 and the
        // rounded square at 5. The pen colour is not touched by the script and must come back as
        // it was, black.
        auto& style = page.Get<TComboProp>(QStringLiteral("Stil"));
        EXPECT_EQ(style.Items, QStringList({"Kreis", "Ellipse", "Rechteck", "Rechteck, abgerundet", "Quadrat",
                                            "Quadrat, abgerundet"}));
        EXPECT_EQ(style.ItemIndex, 2);  // rectangle
        style.SetItemIndex(5);
        page.Get<TSpinProp>(QStringLiteral("Stiftbreite")).SetValue(7);
        page.Get<TColorProp>(QStringLiteral("Füllfarbe")).SetColour(0x00FF00);
        return mrOk;
    };
    EXPECT_EQ(f.ShowProperties(), mrOk);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Fläche"));
    EXPECT_EQ(f.theShape.Shape, TShapeType::stRoundSquare);
    EXPECT_EQ(f.theShape.PenWidth, 7);
    EXPECT_EQ(f.theShape.BrushColor, 0x00FF00u);
    EXPECT_EQ(f.theShape.PenColor, 0u);
}

// ---------------------------------------------------------------- picture

TEST_F(DecorTest, NewPictureShowsTheCrossedPlaceholder) {
    TLogo logo;
    EXPECT_EQ(logo.Hint, QStringLiteral("Bitmap"));
    EXPECT_EQ(logo.size(), QSize(40, 40));
    const QImage img = Render(logo);
    // The placeholder is 40 x 40 with a black edge and both diagonals: 5,5 lies on the falling
    // one, and 34,5 and 5,34 on the rising one, since 39 - 5 = 34. The two white probes lie
    // between the lines.
    struct Probe {
        int x, y;
        QRgb c;
    } const probes[] = {{0, 0, kBlack},  {39, 39, kBlack}, {20, 0, kBlack}, {0, 20, kBlack}, {5, 5, kBlack},
                        {34, 5, kBlack}, {5, 34, kBlack},  {5, 10, kWhite}, {20, 10, kWhite}};
    for (const Probe& p : probes) EXPECT_EQ(img.pixel(p.x, p.y), p.c) << p.x << "," << p.y;
}

TEST_F(DecorTest, PicturesLoadByExtensionFromStoredWindowsPaths) {
    const QImage two = TwoColourPicture(32, 16);
    QImage grey(32, 16, QImage::Format_Grayscale8);
    grey.fill(100);
    ASSERT_TRUE(two.save(DataFile(QStringLiteral("zwei.bmp")), "BMP"));
    WriteFile(DataFile(QStringLiteral("zwei.gif")), MakeGif(two));
    ASSERT_TRUE(two.save(DataFile(QStringLiteral("zwei.jpg")), "JPG", 100));
    ASSERT_TRUE(grey.save(DataFile(QStringLiteral("grau.jpeg")), "JPG", 100));

    // Only the file name at the end of the stored path counts, with backslashes or slashes and in
    // any case: ZWEI.BMP is found as zwei.bmp in the data folder. Bitmap and GIF must match
    // exactly; the JPEGs get a small tolerance. Grey 100 is 0x64 in each channel.
    struct Case {
        const char* stored;  // as a project made elsewhere stores it
        QRgb left, right;
        int tolerance;
    } const cases[] = {
        {"C:\\Bilder\\ZWEI.BMP", kRed, kBlue, 0},
        {"D:\\x\\zwei.gif", kRed, kBlue, 0},
        {"/home/jemand/zwei.jpg", kRed, kBlue, 8},
        {"grau.jpeg", 0xFF646464, 0xFF646464, 2},
    };
    for (const Case& c : cases) {
        TLogo logo;
        logo.BorderWidth = 2;
        logo.resize(50, 50);
        logo.PictureFile = QString::fromUtf8(c.stored);
        logo.LoadPicture();
        ASSERT_FALSE(logo.Picture.isNull()) << c.stored;
        EXPECT_EQ(logo.Picture.size(), QSize(32, 16)) << c.stored;
        EXPECT_TRUE(QFile::exists(logo.PictureFile)) << c.stored;
        EXPECT_TRUE(logo.PictureFile.str().startsWith(AppFolder)) << c.stored;
        // Loading keeps the element's size; 1:1 takes the picture plus the frame.
        EXPECT_EQ(logo.size(), QSize(50, 50));
        // The size becomes the picture plus the border of 2 on each side: 32 + 4 = 36 and 16 + 4 =
        // 20. The probes at x = 6 and x = 30 then fall at columns 4 and 28 of the picture, well
        // inside the left and the right half.
        logo.FitToPicture();
        EXPECT_EQ(logo.size(), QSize(36, 20));
        const QImage img = Render(logo);
        EXPECT_TRUE(Near(img.pixel(6, 10), c.left, c.tolerance)) << c.stored << std::hex << img.pixel(6, 10);
        EXPECT_TRUE(Near(img.pixel(30, 10), c.right, c.tolerance))
            << c.stored << std::hex << img.pixel(30, 10);
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DecorTest, PicturePageLoadsTheChosenFileAndSizesOneToOne) {
    ASSERT_TRUE(TwoColourPicture(30, 20).save(DataFile(QStringLiteral("bild.bmp")), "BMP"));
    TLogo logo;
    logo.BorderWidth = 2;
    logo.resize(100, 100);
    bool oneToOne = false;
    // The flag is held by reference, so the second showing of the page differs only in the 1:1
    // box. Without it the element keeps 100 x 100; with it the size is 30 + 4 by 20 + 4.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        auto& file = page.Get<TFileProp>(QStringLiteral("Bitmap"));
        EXPECT_EQ(file.Filter,
                  QStringLiteral("Bitmap (*.bmp)|*.bmp|Bitmap (*.gif)|*.gif|Bitmap (*.jpg)|*.jpg"));
        EXPECT_EQ(file.DefaultExt, QStringLiteral("BMP"));
        // The chosen path does not exist here. The element ends up with the file of that name in
        // the data folder, in the spelling it has on disk.
        file.SetFileName(QStringLiteral("C:\\Fremd\\Bild.bmp"));
        page.Get<TCheckProp>(QStringLiteral("Grösse 1:1")).SetChecked(oneToOne);
        return mrOk;
    };
    EXPECT_EQ(logo.ShowProperties(), mrOk);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Bitmap"));
    EXPECT_EQ(logo.PictureFile.str(), DataFile(QStringLiteral("bild.bmp")));
    EXPECT_EQ(logo.size(), QSize(100, 100));
    oneToOne = true;
    logo.ShowProperties();
    EXPECT_EQ(logo.size(), QSize(34, 24));
}

TEST_F(DecorTest, UnreadablePictureShowsAnEmptyFrameAndOneMessage) {
    QByteArray jpeg;
    {
        const QString good = DataFile(QStringLiteral("gut.jpg"));
        ASSERT_TRUE(TwoColourPicture(16, 16).save(good, "JPG"));
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        jpeg = f.readAll();
    }
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(kRed);
    ASSERT_TRUE(png.save(DataFile(QStringLiteral("bild.png")), "PNG"));
    // A few bytes may declare a picture of gigabytes: refused by its size before it is decoded.
    struct Case {
        const char* name;
        QByteArray bytes;  // null: already written
        const char* reason = "die Bilddaten sind beschädigt";
    } const cases[] = {
        {"muell.jpg", QByteArray("this is no picture at all")},
        {"leer.gif", QByteArray("")},
        {"kurz.jpg", jpeg.left(30)},
        {"falsch.bmp", jpeg},
        {"muell.gif", QByteArray("GIF89a\x10\x00\x10\x00\x91", 11)},
        {"bild.png", QByteArray(), "unbekanntes Bildformat"},
        {"riesig.jpg", JpegDeclaring(jpeg, 40000, 40000), "das Bild ist zu groß: 40000 × 40000 Bildpunkte"},
        {"riesig.bmp", BmpDeclaring(10000, 10000), "das Bild ist zu groß: 10000 × 10000 Bildpunkte"},
        {"riesig.gif", GifDeclaring(10000, 10000), "das Bild ist zu groß: 10000 × 10000 Bildpunkte"},
    };
    for (const Case& c : cases) {
        const QString path = DataFile(QString::fromUtf8(c.name));
        // The empty GIF is an empty array but not a null one, so it is written as a file of no
        // bytes. Only the PNG entry is null, because that file was saved above.
        if (!c.bytes.isNull()) WriteFile(path, c.bytes);
        messages.clear();
        TLogo logo;
        logo.resize(70, 50);
        logo.PictureFile = QString::fromUtf8(c.name);
        {
            // With 512 MiB of address space an attempt to allocate one of the huge pictures would
            // fail. The limit lasts only for this block, so the checks after it run with the full
            // space again.
            const AddressSpaceLimit limit(rlim_t(512) << 20);
            logo.LoadPicture();
        }
        EXPECT_TRUE(logo.Picture.isNull()) << c.name;
        EXPECT_EQ(logo.size(), QSize(70, 50)) << c.name;
        // The second load of the same bad file must not add a message, hence exactly one after
        // both. The element keeps its 70 x 50 and paints only its background, unlike a missing
        // file, which gets the crossed placeholder.
        logo.LoadPicture();
        ASSERT_EQ(messages.size(), 1) << c.name;
        EXPECT_TRUE(messages[0].contains(path)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.reason))) << messages[0].toStdString();
        const QImage img = Render(logo);
        EXPECT_EQ(img.pixel(35, 25), kFace) << c.name;
        EXPECT_EQ(img.pixel(0, 0), kFace) << c.name;
    }
}

TEST_F(DecorTest, JpegDecoderRefusesDamagedData) {
    QString error;
    // The data begin like a JPEG and then break off in nonsense, so the decoder gets past the
    // first marker and must fail later. The second call covers data with nothing in them.
    EXPECT_TRUE(DecodeJpeg(QByteArray("\xFF\xD8\xFF\xE0 broken", 11), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(DecodeJpeg(QByteArray(), &error).isNull());
}

TEST_F(DecorTest, JpegDecoderRefusesAPictureBeyondTheBoundBeforeItAllocates) {
    // Within the address space left, a decoder that allocated first would find no memory; the
    // bound says so before: "too large", with the size the file declares.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(TwoColourPicture(16, 16).save(&buffer, "JPG"));
    }
    // The bound concerns the product of the sides, 8192 * 8192 = 67,108,864 pixels. One more
    // column breaks it, and so does 65500 x 1025 with 67,137,500, in either direction, although
    // one of its sides is short.
    const struct {
        int w, h;
        bool decoded;
    } cases[] = {{8192, 8192, true},
                 {8193, 8192, false},
                 {40000, 40000, false},
                 {65500, 1025, false},
                 {1025, 65500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        QString error;
        QSize declared;
        QImage image;
        {
            // A picture that is allowed needs 256 MiB at four bytes a pixel and gets 1 GiB. A
            // refused one gets 64 MiB, too little for its pixels, so running out of memory would
            // show as a different error text.
            const AddressSpaceLimit limit(c.decoded ? rlim_t(1) << 30 : rlim_t(64) << 20);
            image = DecodeJpeg(JpegDeclaring(jpeg, c.w, c.h), &error, &declared);
        }
        // The declared size is reported for refused pictures too, so that a message can name it. A
        // null image has the size 0 x 0.
        EXPECT_EQ(declared, QSize(c.w, c.h));
        EXPECT_EQ(image.size(), c.decoded ? QSize(c.w, c.h) : QSize(0, 0));
        EXPECT_EQ(error, c.decoded ? QString() : QStringLiteral("picture too large"));
    }
}

TEST_F(DecorTest, EveryPlaceThatShowsAPictureFileHoldsTheBoundsOfSizeAndScans) {
    // A picture of 8192 x 8192 pixels declared in 600 kB: its last scan repeated 3,000 times held
    // the window for more than a minute. A GIF of 7000 x 7000 pixels lies within the bound of
    // pixels and was refused by a smaller limit of the image reader.
    const QString manyScans = DataFile(QStringLiteral("viele.jpg"));
    const QString large = DataFile(QStringLiteral("gross.gif"));
    const QString lawful = DataFile(QStringLiteral("echt.jpg"));
    // A GIF of a one-pixel screen whose frame declares 65535 x 65535 pixels; a progressive CMYK
    // JPEG of 8192 x 8192 pixels, whose decoder holds 512 MiB of coefficients beside the
    // picture's 256 MiB.
    const QString frameBomb = DataFile(QStringLiteral("rahmen.gif"));
    const QString cmyk = DataFile(QStringLiteral("cmyk.jpg"));
    const QByteArray progressive = ProgressiveJpeg(TwoColourPicture(64, 48));
    WriteFile(manyScans, WithScansRepeated(progressive, 8192, 8192, 3000));
    WriteFile(large, GifDeclaring(7000, 7000));
    WriteFile(lawful, progressive);
    WriteFile(frameBomb, GifFrameOnOnePixel(65535, 65535));
    WriteFile(cmyk, CmykJpegDeclaring(8192, 8192, JpegScans::Progressive));
    // Each place shows the picture of a file; the size of the picture it shows, or none.
    const struct {
        const char* place;
        std::function<QSize(const QString& file)> show;
    } places[] = {
        {"panel picture",
         [](const QString& file) {
             TLogo logo;
             logo.PictureFile = file;
             logo.LoadPicture();
             return logo.Picture.size();
         }},
        {"slide projector",
         [](const QString& file) {
             TProjektor projector;
             projector.PictureFiles = {file};
             projector.resize(50, 96);
             projector.SetPictureIndex(1);
             // The projector is never shown on a screen, so the test asks whether the image would
             // be visible once its parent is. A refused slide hides the image, and an empty size
             // is returned.
             return projector.Image().isVisibleTo(&projector) ? projector.Image().Picture().size() : QSize();
         }},
        {"panel icon",
         [](const QString& file) {
             TFrontplatte panel;
             // A refused icon must also leave the option empty, so the panel does not go on naming
             // a file it does not show. Either sign counts as nothing shown.
             panel.SetIconFile(file);
             const QList<QSize> sizes = panel.windowIcon().availableSizes();
             return panel.Options.IconFile.isEmpty() || sizes.isEmpty() ? QSize() : sizes.first();
         }},
        {"switch picture",
         [this](const QString& file) {
             TSchalterDlg dialog;
             dialog.ShowError = [this](const QString& m) { messages << m; };
             // The file dialog is replaced by a function that returns the file at once, so nothing
             // waits for a user. The picture is emptied first, and its size afterwards tells
             // whether the load succeeded.
             dialog.ChooseFile = [&file](const QString&) { return file; };
             dialog.OnPicture = {};
             dialog.LoadUserPicture(true);
             return dialog.OnPicture.Image.size();
         }},
    };
    const struct {
        QString file;
        QSize shown;          // empty: refused
        const char* because;  // what the message says
    } pictures[] = {
        {manyScans, QSize(), "das Bild besteht aus mehr als 200 Durchgängen"},
        {large, QSize(7000, 7000), nullptr},
        {lawful, QSize(64, 48), nullptr},
        {frameBomb, QSize(), "das Bild ist zu groß: 65535 × 65535 Bildpunkte"},
        {cmyk, QSize(), "das Bild ist zu groß: 8192 × 8192 Bildpunkte"},
    };
    for (const auto& place : places)
        for (const auto& picture : pictures) {
            SCOPED_TRACE(testing::Message() << place.place << ": " << picture.file.toStdString());
            messages.clear();
            // The handler is installed anew for every pair of place and file. The same bad file
            // comes up in each place, and each of them is expected to report it with one message
            // of its own.
            SetPictureMessageHandler([this](const QString& m) { messages << m; });
            const auto began = std::chrono::steady_clock::now();
            QSize shown;
            {
                // Room for the largest lawful picture here, not for what a bomb would take.
                const AddressSpaceLimit limit(rlim_t(512) << 20);
                shown = place.show(picture.file);
            }
            // The places give different empty sizes: a default QSize is -1 x -1, that of a null
            // image 0 x 0. Both are brought to one form before the comparison.
            EXPECT_EQ(shown.isEmpty() ? QSize() : shown, picture.shown);
            // The bound on the time is the benchmark's; a cap far above it shows the refusal
            // came before the scans were decoded.
            EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
            if (!picture.because) {
                EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
                continue;
            }
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(picture.file)) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(QString::fromUtf8(picture.because)))
                << messages[0].toStdString();
        }
}

TEST_F(DecorTest, ALongDecodeOfALawfulPictureLeavesTheWindowItsEvents) {
    // 4096 x 4096 pixels in 150 scans: far within the bounds, and seconds of decoding on a slow
    // machine. Meanwhile the window's timers go on (and its painting with them).
    const QString file = DataFile(QStringLiteral("lang.jpg"));
    // The progression gives ten scans and 140 repeats make 150, below the limit of 200. The data
    // come from a small picture, so the file stays small while the decoding takes long.
    WriteFile(file, WithScansRepeated(ProgressiveJpeg(TwoColourPicture(64, 48)), 4096, 4096, 140));
    int ticks = 0;
    QTimer timer;
    // Nothing in the test runs an event loop itself. The counter can only grow if LoadPicture
    // handles events while it waits for the decoding, and that is what the last check asks for.
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    TLogo logo;
    logo.PictureFile = file;
    logo.LoadPicture();
    timer.stop();
    EXPECT_EQ(logo.Picture.size(), QSize(4096, 4096));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_GT(ticks, 0);
}

TEST_F(DecorTest, ACloseBySignalDuringALongDecodeCutsItShortAndTellsNothing) {
    const QString file = DataFile(QStringLiteral("lang.jpg"));
    WriteFile(file, WithScansRepeated(ProgressiveJpeg(TwoColourPicture(64, 48)), 4096, 4096, 140));
    // The zero timer cannot fire before events are handled, and the first chance for that is
    // inside LoadPicture. The close therefore arrives while the decoding is under way and not
    // before it.
    QTimer::singleShot(0, [] { BeginClosingBySignal(); });
    TLogo logo;
    logo.PictureFile = file;
    logo.LoadPicture();
    // The closing state is global. It must be ended here, or the second load below would be cut
    // short as well, and so would the loads of later tests.
    EndClosingBySignal();
    EXPECT_TRUE(logo.Picture.isNull());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Nothing of the cut decoding stays: the next load decodes the picture.
    logo.LoadPicture();
    EXPECT_EQ(logo.Picture.size(), QSize(4096, 4096));
}

TEST_F(DecorTest, AJpegDecodersOwnMemoryCountsTowardTheBound) {
    // A progressive file, and one whose first scan holds not every component, holds the
    // coefficients of all its components (128 bytes a block) until its last scan; a baseline
    // file holds one band of blocks.
    const struct {
        int w, h;
        JpegScans scans;
        bool decoded;
    } cases[] = {
        {8192, 8192, JpegScans::Progressive, false},       // 256 MiB of picture, 512 MiB of coefficients
        {5792, 5792, JpegScans::Progressive, false},       // 128 MiB and 262 MiB
        {4096, 4096, JpegScans::Progressive, true},        // 64 MiB and 128 MiB
        {8192, 8192, JpegScans::OnePerComponent, false},   // 256 MiB and 512 MiB
        {4096, 4096, JpegScans::OnePerComponent, true},    // 64 MiB and 128 MiB
        {8192, 8192, JpegScans::Baseline, true},           // 256 MiB and a band of rows
    };
    for (const auto& c : cases) {
        // Indexed by the value of JpegScans, so the texts must keep the order of that enumeration.
        static const char* const kScans[] = {" baseline", " progressive", " one scan per component"};
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << kScans[int(c.scans)]);
        QString error;
        QSize declared;
        PictureRefusal refusal = PictureRefusal::None;
        QImage image;
        {
            // 640 MiB is enough for the largest accepted row, with its 256 MiB picture. The
            // refused rows get 64 MiB, so the refusal must come from the declared numbers before
            // anything large is allocated.
            const AddressSpaceLimit limit(c.decoded ? rlim_t(640) << 20 : rlim_t(64) << 20);
            image = DecodeJpeg(CmykJpegDeclaring(c.w, c.h, c.scans), &error, &declared, &refusal);
        }
        EXPECT_EQ(declared, QSize(c.w, c.h));
        EXPECT_EQ(image.size(), c.decoded ? QSize(c.w, c.h) : QSize(0, 0));
        EXPECT_EQ(refusal, c.decoded ? PictureRefusal::None : PictureRefusal::TooLarge)
            << error.toStdString();
    }
}

TEST_F(DecorTest, AllPicturesHeldShareOneBudgetAndOneFileIsDecodedOnce) {
    QByteArray grey;
    {
        QImage small(16, 16, QImage::Format_Grayscale8);
        small.fill(128);
        QBuffer buffer(&grey);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(small.save(&buffer, "JPG"));
    }
    // Sixty panel pictures naming one grey JPEG of 8192 x 8192 pixels in a few hundred bytes
    // took 256 MiB each: the file is decoded once, and all sixty show that one picture.
    const QString one = DataFile(QStringLiteral("grau.jpg"));
    WriteFile(one, JpegDeclaring(grey, 8192, 8192));
    // All figures are taken against what is already in use, so pictures held elsewhere in the
    // process do not disturb the test.
    const qint64 before = PictureBytesInUse();
    {
        std::vector<std::unique_ptr<TLogo>> logos;
        {
            // Sixty separate copies would need 60 * 256 MiB = 15 GiB, far beyond the 640 MiB given
            // here. The loads can only succeed if the pixels are shared.
            const AddressSpaceLimit limit(rlim_t(640) << 20);
            for (int i = 0; i < 60; ++i) {
                logos.push_back(std::make_unique<TLogo>());
                logos.back()->PictureFile = one;
                logos.back()->LoadPicture();
            }
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        for (const auto& logo : logos) {
            ASSERT_EQ(logo->Picture.size(), QSize(8192, 8192));
            // Equal addresses prove that the elements hold the same pixels and not equal copies.
            // constBits is used because the non-const access would make a shared QImage copy its
            // data.
            EXPECT_EQ(logo->Picture.constBits(), logos.front()->Picture.constBits());
        }
        EXPECT_EQ(PictureBytesInUse() - before, qint64(8192) * 8192 * 4);
    }
    // Gone with the last element that showed it.
    EXPECT_EQ(PictureBytesInUse(), before);

    // Pictures of different files, in different places, against a budget of room for two.
    const qint64 savedBudget = SetPictureBudget(before + (qint64(10) << 20));
    QStringList files;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        files << DataFile(QString::fromLatin1(name));
        WriteFile(files.last(), JpegDeclaring(grey, 1024, 1024));
    }
    const auto logoOf = [](const QString& file) {
        auto logo = std::make_unique<TLogo>();
        logo->PictureFile = file;
        logo->LoadPicture();
        return logo;
    };
    // From here on the first element and the slide called same both hold the first file, and the
    // projector holds the second. These two pictures fill the budget for the rows below.
    auto first = logoOf(files[0]);
    TProjektor projector;
    projector.PictureFiles = {files[1]};
    projector.SetPictureIndex(1);
    // A slide of the file the first element shows takes nothing more.
    auto same = std::make_unique<TProjektor>();
    same->PictureFiles = {files[0]};
    same->SetPictureIndex(1);
    EXPECT_EQ(same->Image().Picture().constBits(), first->Picture.constBits());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // The rows depend on their order: the first three run against a full budget, and the last one
    // frees the first file. A picture loaded inside a row is gone when the row returns, since only
    // its size is passed back.
    const struct {
        const char* what;
        std::function<QSize()> show;
        bool shown;
    } rows[] = {
        {"a third picture beyond the budget", [&] { return logoOf(files[2])->Picture.size(); }, false},
        {"a slide beyond the budget",
         [&] {
             TProjektor p;
             p.PictureFiles = {files[2]};
             p.SetPictureIndex(1);
             return p.Image().isVisibleTo(&p) ? p.Image().Picture().size() : QSize();
         },
         false},
        {"the first picture again", [&] { return logoOf(files[0])->Picture.size(); }, true},
        {"the third once the first is dropped everywhere",
         [&] {
             // Both holders of the first file must go, because the picture is freed only with its
             // last user. Dropping the element alone would leave the slide holding it and the
             // third file would be refused again.
             first.reset();
             same.reset();
             return logoOf(files[2])->Picture.size();
         },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The third file is refused in two rows, and each of them expects its own message, so the
        // handler is installed afresh before every row.
        SetPictureMessageHandler([this](const QString& m) { messages << m; });
        messages.clear();
        const QSize shown = row.show();
        EXPECT_EQ(shown.isEmpty() ? QSize() : shown, row.shown ? QSize(1024, 1024) : QSize());
        if (row.shown) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
            continue;
        }
        EXPECT_EQ(messages.size(), 1);
        if (messages.isEmpty()) continue;
        EXPECT_TRUE(messages[0].contains(files[2])) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(
            QStringLiteral("alle Bilder zusammen dürfen höchstens %1 MiB belegen: dieses "
                           "Bild (1024 × 1024 Bildpunkte) braucht 5 MiB")
                .arg(PictureBudget() >> 20)))
            << messages[0].toStdString();
    }
    // The budget holds for the whole process, so the old value is put back for the tests that
    // follow.
    SetPictureBudget(savedBudget);
}

TEST_F(DecorTest, AJpegOfMoreScansThanAllowedIsRefusedBeforeItsScansAreDecoded) {
    const QByteArray progressive = ProgressiveJpeg(TwoColourPicture(16, 16));
    // libjpeg's progression writes ten scans; the bound lets 200 through.
    const struct {
        int repeats;
        bool decoded;
    } cases[] = {{0, true}, {190, true}, {191, false}, {3000, false}};
    // The ten scans of the file and the repeats add up: 10 + 190 = 200 is the last count accepted,
    // and 191 repeats make 201. The picture has only 16 x 16 pixels, so its size cannot be the
    // reason for a refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repeats);
        QString error;
        PictureRefusal refusal = PictureRefusal::None;
        const QImage image =
            DecodeJpeg(WithScansRepeated(progressive, 16, 16, c.repeats), &error, nullptr, &refusal);
        EXPECT_EQ(image.size(), c.decoded ? QSize(16, 16) : QSize(0, 0));
        EXPECT_EQ(refusal, c.decoded ? PictureRefusal::None : PictureRefusal::TooManyScans);
        EXPECT_EQ(error, c.decoded ? QString() : QStringLiteral("too many scans"));
    }
    // Asked to stop, the decoder stops.
    const std::atomic<bool> cancel{true};
    PictureRefusal refusal = PictureRefusal::None;
    EXPECT_TRUE(DecodeJpeg(progressive, nullptr, nullptr, &refusal, &cancel).isNull());
    EXPECT_EQ(refusal, PictureRefusal::Cancelled);
}

// ---------------------------------------------------------------- records

TEST_F(DecorTest, RecordsAreWrittenByteExactAndReadBack) {
    // The functions work on the base class so that one loop can serve all element classes. Each
    // set function first casts to the class its own make function has created, so the entries of a
    // row belong together.
    struct Case {
        std::function<std::unique_ptr<TFP_Element>()> make;  // a new element of the class
        std::function<void(TFP_Element&)> set;               // non-default values
        QByteArray own;                                      // the class's fields after the base record
        std::function<void(TFP_Element&)> check;             // the values after reading
    };
    const Case cases[] = {
        {[] { return std::make_unique<TSkale>(); },
         [](TFP_Element& e) {
             auto& s = static_cast<TSkale&>(e);
             // The bytes expected below follow this order: divisions, start and step of the long
             // ticks, orientation, width and height, then the colour. The colour 0xFF is stored as
             // 03 FF 00, while the smaller 0x21 in the next test takes only 02 21: the leading
             // byte changes with the width of the value.
             s.SetSKTeile(7);
             s.SetSKGrossStart(2);
             s.SetSKGrossSchritt(3);
             s.SetSKOrientierung(TOrientierung::links);
             s.resize(30, 200);
             s.LineColor = 0x0000FF;
         },
         QByteArray("\x07\x00\x02\x00\x03\x00\x01\x1E\x00\xC8\x00\x03\xFF\x00", 14),
         [](TFP_Element& e) {
             auto& s = static_cast<TSkale&>(e);
             EXPECT_EQ(s.SKTeile(), 7);
             EXPECT_EQ(s.SKGrossStart(), 2);
             EXPECT_EQ(s.SKGrossSchritt(), 3);
             EXPECT_EQ(s.SKOrientierung(), TOrientierung::links);
             EXPECT_EQ(s.LineColor, 0x0000FFu);
         }},
        {[] { return std::make_unique<TBeschriftung>(); },
         [](TFP_Element& e) {
             auto& l = static_cast<TBeschriftung&>(e);
             l.Font.Height = -16;
             l.Font.Style = fsBold;
             l.Font.Color = 0x00112233;
             // Centre is stored as 2 and right as 1, while the property page lists centre before
             // right. The order of the page must therefore not be used for the record.
             l.Alignment = TAlignment::taCenter;
             l.LabelString = QStringLiteral("Hallo");
         },
         ShortStr("Arial", 31) + QByteArray("\xF0\xFF\x01\x33\x22\x11\x00\x02\x00\x00\x00", 11) +
             ShortStr("Hallo", 60) + Raw16(60) + Raw16(20),
         [](TFP_Element& e) {
             auto& l = static_cast<TBeschriftung&>(e);
             EXPECT_EQ(l.Font.Height, -16);
             EXPECT_EQ(l.Font.Style, fsBold);
             EXPECT_EQ(l.Font.Color, 0x00112233u);
             EXPECT_EQ(l.Alignment, TAlignment::taCenter);
             EXPECT_EQ(l.LabelString.str(), QStringLiteral("Hallo"));
         }},
        {[] { return std::make_unique<TRahmen>(); },
         [](TFP_Element& e) {
             auto& r = static_cast<TRahmen&>(e);
             r.resize(50, 30);
             r.Shape = TBevelShape::bsBottomLine;
             r.Style = TBevelStyle::bsRaised;
         },
         Raw16(50) + Raw16(30) + QByteArray("\x03\x01", 2),
         [](TFP_Element& e) {
             auto& r = static_cast<TRahmen&>(e);
             EXPECT_EQ(r.Shape, TBevelShape::bsBottomLine);
             EXPECT_EQ(r.Style, TBevelStyle::bsRaised);
         }},
        {[] { return std::make_unique<TLogo>(); },
         [](TFP_Element& e) { static_cast<TLogo&>(e).PictureFile = QStringLiteral("logo.bmp"); },
         ShortStr("logo.bmp", 255) + Raw16(40) + Raw16(40),
         [this](TFP_Element& e) {
             // Missing: found nowhere, so the name becomes the data folder's and the placeholder shows.
             EXPECT_EQ(static_cast<TLogo&>(e).PictureFile.str(), DataFile(QStringLiteral("logo.bmp")));
         }},
        {[] { return std::make_unique<TFlaeche>(); },
         [](TFP_Element& e) {
             auto& f = static_cast<TFlaeche&>(e);
             // The record does not follow the order of this initialiser: after the shape comes the
             // fill colour, then the pen colour, and the pen width last. 0xFFFF00 appears as 00 FF
             // FF 00, lowest byte first.
             f.theShape = {TShapeType::stRoundSquare, 4, 0x0000FF, 0xFFFF00};
             f.resize(80, 60);
         },
         QByteArray("\x03\x00\xFF\xFF\x00\xFF\x00\x00\x00\x04\x00", 11) + Raw16(80) + Raw16(60),
         [](TFP_Element& e) {
             auto& f = static_cast<TFlaeche&>(e);
             EXPECT_EQ(f.theShape.Shape, TShapeType::stRoundSquare);
             EXPECT_EQ(f.theShape.PenWidth, 4);
             EXPECT_EQ(f.theShape.PenColor, 0x0000FFu);
             EXPECT_EQ(f.theShape.BrushColor, 0xFFFF00u);
         }},
    };
    for (const Case& c : cases) {
        auto e = c.make();
        c.set(*e);
        // The hint belongs to the base record. Giving it a value shows that the base fields come
        // back too, ahead of the class's own.
        e->Hint = QStringLiteral("H");
        const QByteArray bytes = Record(*e);
        // Compared as hex text so that a failure prints readable bytes. The class name in the
        // message tells which row of the table failed.
        EXPECT_EQ(bytes.toHex(), (BaseRecord(*e) + c.own).toHex()) << e->metaObject()->className();
        // The same bytes are read under both version numbers, and a new element is made for each,
        // so no value can be left over from the reading before.
        for (int version : {int(kFormatVersion), int(kCopyPropertiesVersion)}) {
            auto back = c.make();
            ReadRecord(*back, bytes, version);
            EXPECT_EQ(back->size(), e->size()) << e->metaObject()->className();
            EXPECT_EQ(back->Hint, QStringLiteral("H"));
            c.check(*back);
        }
    }
}

TEST_F(DecorTest, OlderRecordsReadWhatTheirVersionHolds) {
    const QByteArray scaleOwn = QByteArray("\x07\x00\x02\x00\x03\x00\x01", 7) + Raw16(30) + Raw16(200);
    const QByteArray font = ShortStr("Arial", 31) + QByteArray("\xF4\xFF\x00\x00\x00\x00\x00", 7);
    // The label's fields after the base, with only the alignment open. The alignment is present in
    // the bytes even for version 2, where its value is not taken; ReadRecord checks that it is
    // still read past.
    auto label = [&](int alignment) {
        return font + Raw32(uint32_t(alignment)) + ShortStr("Alt", 60) + Raw16(80) + Raw16(16);
    };

    {  // Before version 40 the scale stores no line colour.
        TSkale s;
        // The colour is set before reading, so a field that the old record lacks shows as
        // unchanged. The same scale then reads a newer record, and its colour changes to 0x21.
        s.LineColor = 0x123456;
        ReadRecord(s, OldBase(39, 10, 10) + scaleOwn, 39);
        EXPECT_EQ(s.LineColor, 0x123456u);
        EXPECT_EQ(s.SKTeile(), 7);
        EXPECT_EQ(s.SKOrientierung(), TOrientierung::links);
        EXPECT_EQ(s.size(), QSize(30, 200));
        // From version 40 on it does.
        TSkale fresh;
        ReadRecord(s, BaseRecord(fresh) + scaleOwn + QByteArray("\x02\x21", 2), 40);
        EXPECT_EQ(s.LineColor, 0x21u);
    }
    struct LabelCase {
        int version, stored;
        TAlignment before, after;
    } const labels[] = {
        {2, 1, TAlignment::taLeftJustify, TAlignment::taLeftJustify},   // not yet stored
        {3, 1, TAlignment::taLeftJustify, TAlignment::taRightJustify},  // right
        {3, 2, TAlignment::taLeftJustify, TAlignment::taCenter},        // centre
        {39, 7, TAlignment::taCenter, TAlignment::taCenter},            // out of range: ignored
        {39, -1, TAlignment::taRightJustify, TAlignment::taRightJustify},
    };
    for (const LabelCase& c : labels) {
        TBeschriftung l;
        // The alignment before reading is chosen per row. For the codes 7 and -1 it is the only
        // source of the result, which shows that an unknown code leaves the current value alone.
        l.Alignment = c.before;
        ReadRecord(l, OldBase(c.version, 80, 16) + label(c.stored), c.version);
        EXPECT_EQ(l.Alignment, c.after) << c.version << " " << c.stored;
        EXPECT_EQ(l.LabelString.str(), QStringLiteral("Alt"));
        EXPECT_EQ(l.Font.Height, -12);
        EXPECT_EQ(l.size(), QSize(80, 16));
    }
    {  // A picture record with no size loads nothing: the stored name stays as it was.
        TLogo logo;
        ReadRecord(logo, OldBase(3, 40, 40) + ShortStr("C:\\Bilder\\alt.bmp", 255) + Raw16(0) + Raw16(0), 3);
        EXPECT_EQ(logo.PictureFile.str(), QStringLiteral("C:\\Bilder\\alt.bmp"));
    }
    {  // A missing picture at load time: the placeholder and its size, whatever the record said.
        TLogo logo;
        logo.BorderWidth = 1;
        ReadRecord(logo,
                   OldBase(3, 120, 90) + ShortStr("C:\\Bilder\\fehlt.bmp", 255) + Raw16(120) + Raw16(90), 3);
        // The placeholder is 40 x 40, and the border of 1 on each side makes 42, against the 120 x
        // 90 in the record. A missing file gives no message, unlike one that is there but cannot
        // be read.
        EXPECT_EQ(logo.size(), QSize(42, 42));
        EXPECT_EQ(logo.Picture.size(), QSize(40, 40));
        EXPECT_TRUE(messages.isEmpty());
    }
    {  // Version 2 frame and shape records carry only the two base fields before their own.
        TRahmen r;
        // The sizes given to OldBase do not reach a version 2 record, so the 64 x 8 must come from
        // the frame's own fields. Code 2 is the top line, and 5 further down is the circle.
        ReadRecord(r, OldBase(2, 0, 0) + Raw16(64) + Raw16(8) + QByteArray("\x02\x00", 2), 2);
        EXPECT_EQ(r.size(), QSize(64, 8));
        EXPECT_EQ(r.Shape, TBevelShape::bsTopLine);
        TFlaeche f;
        ReadRecord(f,
                   OldBase(2, 0, 0) + QByteArray("\x05", 1) + Raw32(0xFF) + Raw32(0) + Raw16(2) + Raw16(30) +
                       Raw16(30),
                   2);
        EXPECT_EQ(f.theShape.Shape, TShapeType::stCircle);
        EXPECT_EQ(f.size(), QSize(30, 30));
    }
}

TEST_F(DecorTest, DamagedFieldsInRecordsAreKeptSafe) {
    {  // Zero divisions and a zero step would divide by zero when painting.
        TSkale s;
        // The three numbers are raised to 1 just as their setters do it, so a record cannot bring
        // in a value the program itself would refuse. Painting the scale afterwards shows that it
        // can be drawn.
        ReadRecord(s,
                   OldBase(39, 0, 0) + QByteArray("\x00\x00\x00\x00\x00\x00\x09", 7) + Raw16(200) + Raw16(30),
                   39);
        EXPECT_EQ(s.SKTeile(), 1);
        EXPECT_EQ(s.SKGrossStart(), 1);
        EXPECT_EQ(s.SKGrossSchritt(), 1);
        EXPECT_EQ(s.SKOrientierung(), TOrientierung::oben);  // 9 is no orientation: kept
        EXPECT_FALSE(Render(s).isNull());
    }
    {  // Unknown shape and style codes keep the current ones.
        TRahmen r;
        // The codes 6 and 2 are each one past the last known shape and style, since the shapes are
        // numbered 0 to 5 and the styles 0 and 1. An unknown code is read past, so the fields
        // around it stay in step.
        ReadRecord(r, OldBase(39, 0, 0) + Raw16(50) + Raw16(30) + QByteArray("\x06\x02", 2), 39);
        EXPECT_EQ(r.Shape, TBevelShape::bsBox);
        EXPECT_EQ(r.Style, TBevelStyle::bsLowered);
        TFlaeche f;
        ReadRecord(f,
                   OldBase(39, 0, 0) + QByteArray("\x09", 1) + Raw32(0) + Raw32(0) + Raw16(1) + Raw16(30) +
                       Raw16(30),
                   39);
        EXPECT_EQ(f.theShape.Shape, TShapeType::stRectangle);
    }
    {  // A truncated record is a read error, not a half-read element.
        TBeschriftung l;
        // This case builds its own reader, because the sentinel of ReadRecord would add a byte to
        // the cut record. The data end right after the font name, in the middle of the label's
        // fields.
        ValueReader r(OldBase(39, 0, 0) + ShortStr("Arial", 31), StreamKind::Memory, 39);
        EXPECT_THROW(l.LoadFromStream(r, 39), StreamError);
    }
    {  // An unreadable picture named in a record reads on, with one message.
        WriteFile(DataFile(QStringLiteral("kaputt.jpg")), QByteArray("no jpeg"));
        TLogo logo;
        // The size from the record is kept here, since the file exists and only its content is
        // bad. Reading still ends exactly at the sentinel, so the elements behind it in a project
        // are not lost.
        ReadRecord(logo, OldBase(39, 60, 60) + ShortStr("X:\\kaputt.jpg", 255) + Raw16(60) + Raw16(60), 39);
        EXPECT_TRUE(logo.Picture.isNull());
        EXPECT_EQ(logo.size(), QSize(60, 60));
        EXPECT_EQ(messages.size(), 1);
    }
}

// ---------------------------------------------------------------- all together

TEST_F(DecorTest, PanelWithEveryDecorElementRenders) {
    ASSERT_TRUE(TwoColourPicture(48, 32).save(DataFile(QStringLiteral("logo.bmp")), "BMP"));
    // The panel owns the elements created below and deletes them when it goes out of scope, which
    // is why they are made with new and never deleted here.
    QWidget panel;
    panel.resize(420, 200);
    panel.setAutoFillBackground(true);
    QPalette pal = panel.palette();
    pal.setColor(QPalette::Window, ToQColor(PanelColor));
    panel.setPalette(pal);

    auto* scale = new TSkale(&panel);
    scale->move(10, 10);
    scale->LineColor = 0x800000;
    auto* upright = new TSkale(&panel);
    upright->SetSKOrientierung(TOrientierung::rechts);
    upright->SetSKTeile(10);
    upright->SetSKGrossSchritt(2);
    // The geometry is set after the orientation, so the size that counts is the one given here, 30
    // x 120.
    upright->setGeometry(220, 10, 30, 120);
    auto* label = new TBeschriftung(&panel);
    label->LabelString = QStringLiteral("Drehzahl");
    label->Font.Style = fsBold;
    label->setGeometry(10, 50, 100, 20);
    auto* frame = new TRahmen(&panel);
    frame->setGeometry(10, 80, 200, 60);
    auto* line = new TRahmen(&panel);
    line->Shape = TBevelShape::bsTopLine;
    // A line needs only two rows, one of shadow and one of light, so the element is just two
    // pixels high.
    line->setGeometry(10, 150, 200, 2);
    auto* shape = new TFlaeche(&panel);
    shape->theShape = {TShapeType::stRoundRect, 3, 0x000080, 0x00C0FF};
    shape->setGeometry(20, 90, 80, 40);
    auto* circle = new TFlaeche(&panel);
    circle->theShape = {TShapeType::stCircle, 2, 0x008000, 0x00FF00};
    circle->setGeometry(120, 90, 80, 40);
    auto* logo = new TLogo(&panel);
    logo->move(270, 10);
    logo->BevelOuter = bvRaised;
    logo->BevelWidth = 2;
    logo->PictureFile = QStringLiteral("C:\\logo.bmp");
    logo->LoadPicture();
    logo->FitToPicture();
    auto* missing = new TLogo(&panel);
    missing->move(340, 10);
    missing->PictureFile = QStringLiteral("fehlt.bmp");
    missing->LoadPicture();

    const QImage img = panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The points are the element's position plus a point inside it. The sixth tick lies at 199 * 5
    // / 20 = 49, and row 2 is crossed by long ticks only. The circle stands in an element at
    // 120,90 of 80 x 40, so its centre is at 160,110.
    EXPECT_EQ(img.pixel(10 + 49, 10 + 2), 0xFF000080u);   // a long tick of the level scale
    EXPECT_EQ(img.pixel(270 + 4 + 5, 10 + 4 + 5), kRed);  // the picture inside its bevel
    EXPECT_EQ(img.pixel(340 + 5, 10 + 5), kBlack);        // the placeholder's diagonal
    EXPECT_EQ(img.pixel(160, 110), 0xFF00FF00u);          // the circle's fill
    // The picture is written to disk only when this variable names a folder. It is meant for
    // looking at; whether the saving worked is not checked, and the test does not depend on it.
    const QByteArray out = qgetenv("ZEN_RENDER_DIR");
    if (!out.isEmpty()) img.save(QString::fromLocal8Bit(out) + QStringLiteral("/decor-elements.png"));
}

}  // namespace
