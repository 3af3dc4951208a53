// Pictures decoded by the image readers within the bound of memory.
#include <gtest/gtest.h>

#include <QtEndian>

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
