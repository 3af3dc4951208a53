// Pictures decoded by the image readers within the bound of memory.
#include <gtest/gtest.h>

#include <QtEndian>
#include <climits>

#include "core/stream/PictureReader.h"

namespace {

quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// `type` and `data` as a chunk of a PNG file.
QByteArray Chunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type) + data;
    char field[4];
    qToBigEndian(quint32(data.size()), field);
    QByteArray chunk(field, 4);
    chunk.append(body);
    qToBigEndian(Crc32(body), field);
    return chunk.append(field, 4);
}

// A PNG of `w` x `h` pixels, RGBA of `bits` bits a channel, whose pixel data ends after the
// first two bytes: a reader learns its size and format, and has no pixel to decode.
QByteArray PngDeclaring(quint32 w, quint32 h, quint8 bits) {
    char size[8];
    qToBigEndian(w, size);
    qToBigEndian(h, size + 4);
    const QByteArray header = QByteArray(size, 8).append(char(bits)).append(char(6)).append(3, '\0');
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", header) +
           Chunk("IDAT", QByteArray("\x78\x9C", 2)) + Chunk("IEND", {});
}

}  // namespace

TEST(PictureReader, APictureOfMoreBytesAPixelHoldsTheBoundOfMemory) {
    // 6000 x 6000 pixels lie within the bound of pixels; at eight bytes a pixel they would take
    // 288 MB.
    const struct {
        quint32 w, h;
        quint8 bits;
        PictureRefusal refusal;
    } cases[] = {
        {6000, 6000, 8, PictureRefusal::Damaged},
        {6000, 6000, 16, PictureRefusal::TooLarge},
        {5792, 5792, 16, PictureRefusal::Damaged},
        {8193, 8192, 8, PictureRefusal::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", " << int(c.bits) << " bits");
        QSize declared;
        PictureRefusal refusal = PictureRefusal::None;
        EXPECT_TRUE(ReadBoundedPicture(PngDeclaring(c.w, c.h, c.bits), "png", &declared, &refusal).isNull());
        EXPECT_EQ(declared, QSize(int(c.w), int(c.h)));
        EXPECT_EQ(refusal, c.refusal);
    }
}

namespace {

QByteArray Le16(int v) {
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

// A GIF whose screen is `screen`, with one frame of each size in `frames` (each of one coded
// pixel, the rest missing), an extension block before every frame.
QByteArray GifOfFrames(QSize screen, const QList<QSize>& frames) {
    QByteArray g("GIF89a");
    g += Le16(screen.width()) + Le16(screen.height()) + QByteArray("\x80\x00\x00", 3) + QByteArray(6, '\0');
    for (const QSize& frame : frames) {
        g += QByteArray("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
        g += QByteArray("\x2C\x00\x00\x00\x00", 5) + Le16(frame.width()) + Le16(frame.height()) +
             QByteArray("\x00\x02\x02\x4C\x01\x00", 6);
    }
    return g + char(0x3B);
}

}  // namespace

TEST(PictureReader, EveryFrameOfAGifCountsBeforeAnyIsDecoded) {
    // The screen a GIF declares may be one pixel while a frame declares four billion: a decoder
    // works through the frame's pixels.
    const struct {
        const char* what;
        QByteArray gif;
        QSize largest;
        PictureRefusal refusal;
    } cases[] = {
        {"one frame beyond the bound on a screen of one pixel",
         GifOfFrames({1, 1}, {{65535, 65535}}),
         {65535, 65535},
         PictureRefusal::TooLarge},
        {"the third frame beyond the bound",
         GifOfFrames({4, 4}, {{4, 4}, {2, 2}, {8193, 8192}}),
         {8193, 8192},
         PictureRefusal::TooLarge},
        {"frames within the bound",
         GifOfFrames({4, 4}, {{8192, 8192}, {4, 4}}),
         {8192, 8192},
         PictureRefusal::None},
        {"a frame whose descriptor is cut off",
         GifOfFrames({4, 4}, {{4, 4}}).left(30),
         {},
         PictureRefusal::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LargestGifFrame(c.gif), c.largest);
        QSize declared;
        PictureRefusal refusal = PictureRefusal::None;
        const QImage image = ReadBoundedPicture(c.gif, "gif", &declared, &refusal);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(image.isNull(), c.refusal != PictureRefusal::None);
        if (c.refusal == PictureRefusal::TooLarge) {
            EXPECT_EQ(declared, c.largest);
        }
    }
    // Blocks that end the walk early: a damaged file reads no further frame.
    EXPECT_EQ(LargestGifFrame(QByteArray("GIF89a")), QSize());
    EXPECT_EQ(LargestGifFrame(GifOfFrames({4, 4}, {{4, 4}}) + GifOfFrames({4, 4}, {{9000, 9000}})),
              QSize(4, 4));
}

TEST(PictureReader, TheBudgetIsAskedWithThePicturesBytesBeforeItIsDecoded) {
    const QByteArray gif = GifOfFrames({300, 200}, {{300, 200}});
    for (const bool admitted : {true, false}) {
        SCOPED_TRACE(admitted);
        qint64 asked = 0;
        PictureRefusal refusal = PictureRefusal::None;
        const QImage image = ReadBoundedPicture(gif, "gif", nullptr, &refusal, nullptr, [&](qint64 bytes) {
            asked = bytes;
            return admitted;
        });
        EXPECT_EQ(asked, 300 * 200 * 4);
        EXPECT_EQ(refusal, admitted ? PictureRefusal::None : PictureRefusal::OverBudget);
        EXPECT_EQ(image.size(), admitted ? QSize(300, 200) : QSize(0, 0));
    }
}

namespace {

QByteArray Le32(quint32 v) {
    return Le16(int(v & 0xFFFF)) + Le16(int(v >> 16));
}

// An icon holding `pictures` (each a PNG), its directory saying 16 x 16 for each.
QByteArray IconOf(const QList<QByteArray>& pictures) {
    QByteArray icon = Le16(0) + Le16(1) + Le16(int(pictures.size()));
    quint32 at = quint32(6 + 16 * pictures.size());
    for (const QByteArray& p : pictures) {
        icon += QByteArray("\x10\x10\x00\x00", 4) + Le16(1) + Le16(32) + Le32(quint32(p.size())) + Le32(at);
        at += quint32(p.size());
    }
    for (const QByteArray& p : pictures) icon += p;
    return icon;
}

}  // namespace

TEST(PictureReader, AnIconsLargestPictureIsFoundWhateverSizeItsHeaderDeclares) {
    // 0xFFFFFFFF each way: its pixels, and its bits, are beyond what a number holds.
    const QByteArray huge = PngDeclaring(0xFFFFFFFFu, 0xFFFFFFFFu, 8);
    const QByteArray small = PngDeclaring(16, 16, 8);
    const QSize largest(INT_MAX, INT_MAX);
    const struct {
        const char* what;
        QByteArray icon;
        QSize size;
        int bits;
    } cases[] = {
        {"the huge picture after a small one", IconOf({small, huge}), largest, 32},
        {"the huge picture before a small one", IconOf({huge, small}), largest, 32},
        {"a picture of 16 bits a channel after the huge one",
         IconOf({huge, PngDeclaring(0xFFFFFFFFu, 2, 16)}), largest, 32},
        {"small pictures of 8 and 16 bits a channel",
         IconOf({PngDeclaring(64, 64, 8), PngDeclaring(48, 48, 16)}), QSize(48, 48), 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int bits = 0;
        EXPECT_EQ(LargestIconPicture(c.icon, &bits), c.size);
        EXPECT_EQ(bits, c.bits);
        QSize declared;
        PictureRefusal refusal = PictureRefusal::None;
        EXPECT_TRUE(ReadBoundedPicture(c.icon, "ico", &declared, &refusal).isNull());
        if (c.size == largest) {
            EXPECT_EQ(refusal, PictureRefusal::TooLarge);
            EXPECT_EQ(declared, largest);
        }
    }
}
