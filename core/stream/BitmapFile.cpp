// Pictures embedded in a stream as complete BMP files.
#include <QImage>
#include <algorithm>

#include "core/stream/PictureBudget.h"
#include "core/stream/PictureReader.h"
#include "core/stream/ValueStream.h"
#include "platform/PictureSize.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kCoreHeaderSize = 12;
// Widths and heights beyond this are damage, not pictures.
constexpr int64_t kMaxSide = 32767;

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, 16 bytes.
int64_t RowBytes(int64_t width, int bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// Little-endian whatever the machine. The cast to uint8_t stops bytes from 0x80 up being
// sign-extended where char is signed. The caller must make sure that four bytes exist from `at`.
uint32_t U32(const QByteArray& b, int at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t U16(const QByteArray& b, int at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

}  // namespace

// Keeps two-colour and indexed pictures with their palette at 1 or 8 bits and turns the others
// into 24 bits, dropping alpha. A null picture becomes 54 bytes of headers with zero sides, which
// ReadBitmapFile gives back as an empty image.
void ValueWriter::WriteBitmapFile(const QImage& picture) {
    QImage image = picture;
    int bits = 24;
    QList<QRgb> table;
    // BMP keeps the leftmost pixel in the highest bit, as Format_Mono does, so the lines can then
    // be copied unchanged.
    if (image.format() == QImage::Format_MonoLSB) image = image.convertToFormat(QImage::Format_Mono);
    if (image.format() == QImage::Format_Mono && image.colorCount() == 2) {
        bits = 1;
        table = image.colorTable();
    } else if (image.format() == QImage::Format_Indexed8 && image.colorCount() > 0) {
        bits = 8;
        table = image.colorTable();
    } else if (!image.isNull()) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    const int width = image.width(), height = image.height();
    const auto stride = int32_t(RowBytes(width, bits));
    // The pixels follow the palette directly, at four bytes an entry: two colours give 14 + 40 + 8
    // = 62.
    const auto offBits = int32_t(kFileHeaderSize + kInfoHeaderSize + 4 * table.size());
    const int32_t pixelBytes = stride * height;

    WriteRaw("BM", 2);
    WriteRawInt32(offBits + pixelBytes);
    WriteRawInt32(0);  // two reserved words
    WriteRawInt32(offBits);
    WriteRawInt32(kInfoHeaderSize);
    WriteRawInt32(width);
    WriteRawInt32(height);  // positive: the bottom row comes first
    WriteRawInt16(1);       // planes
    WriteRawInt16(int16_t(bits));
    WriteRawInt32(kRgb);
    WriteRawInt32(pixelBytes);
    WriteRawInt32(0);  // no resolution
    WriteRawInt32(0);
    WriteRawInt32(int32_t(table.size()));
    WriteRawInt32(0);
    for (QRgb c : table) {
        const char entry[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
        WriteRaw(entry, 4);
    }
    // One buffer serves all rows. Each pass overwrites the same pixel bytes, so the padding at the
    // end stays zero.
    QByteArray row(stride, '\0');
    for (int y = height - 1; y >= 0; --y) {
        const uchar* line = image.constScanLine(y);
        if (bits == 24) {
            const auto* px = reinterpret_cast<const QRgb*>(line);
            for (int x = 0; x < width; ++x) {
                row[3 * x] = char(qBlue(px[x]));
                row[3 * x + 1] = char(qGreen(px[x]));
                row[3 * x + 2] = char(qRed(px[x]));
            }
        } else {
            std::copy_n(line, (width * bits + 7) / 8, row.begin());
        }
        WriteRaw(row);
    }
}

// Reads the headers first to check them, then goes back and reads the whole file for the decoder.
// The size in the file header decides how far the stream advances.
QImage ValueReader::ReadBitmapFile() {
    const qint64 start = Position();
    // The four extra bytes are the info header's own size, which tells how much more to read. They
    // are missing from `info`, so offsets there are four less than in the header itself.
    const QByteArray head = ReadRaw(kFileHeaderSize + 4);
    if (head[0] != 'B' || head[1] != 'M') Fail(QStringLiteral("Embedded picture is no BMP file"));
    const uint32_t fileSize = U32(head, 2), offBits = U32(head, 10), infoSize = U32(head, 14);
    if (infoSize != kCoreHeaderSize && (infoSize < kInfoHeaderSize || infoSize > 124))
        Fail(QStringLiteral("Embedded BMP has an unknown header size %1").arg(infoSize));
    const QByteArray info = ReadRaw(qsizetype(infoSize) - 4);

    int64_t width, height;
    int bits;
    uint32_t compression = kRgb, imageSize = 0;
    if (infoSize == kCoreHeaderSize) {
        width = U16(info, 0);
        height = U16(info, 2);
        bits = U16(info, 6);
    } else {
        // Signed, because a negative height marks a picture stored top row first. The sign is
        // dropped below for the checks alone; the decoder gets the original bytes.
        width = int32_t(U32(info, 0));
        height = int32_t(U32(info, 4));
        bits = U16(info, 10);
        compression = U32(info, 12);
        imageSize = U32(info, 16);
    }
    height = height < 0 ? -height : height;
    const bool bitsKnown = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool compressionKnown = compression == kRgb || (compression == kRle8 && bits == 8) ||
                                  (compression == kRle4 && bits == 4) ||
                                  (compression == kBitFields && (bits == 16 || bits == 32));
    if (width < 0 || width > kMaxSide || height > kMaxSide || !bitsKnown || !compressionKnown)
        Fail(QStringLiteral("Embedded BMP of %1 x %2 pixels with %3 bits is not readable")
                 .arg(width)
                 .arg(height)
                 .arg(bits));
    // Run-length coded data has no size that follows from the sides, so the declared one is used.
    // Otherwise it is computed: 100 x 50 at 24 bits is 300 * 50 = 15000. The largest sides at 32
    // bits pass the range of int32, hence 64 bits.
    const int64_t pixelBytes =
        compression == kRle8 || compression == kRle4 ? int64_t(imageSize) : RowBytes(width, bits) * height;
    // Pixels must start behind both headers and end within the file size, so the size read below
    // covers at least the headers.
    if (offBits < kFileHeaderSize + infoSize || int64_t(offBits) + pixelBytes > int64_t(fileSize))
        Fail(QStringLiteral("Embedded BMP headers do not agree: file size %1, pixels from %2, %3 pixel bytes")
                 .arg(fileSize)
                 .arg(offBits)
                 .arg(pixelBytes));

    // Headers that agree with each other but promise more than the stream holds: the file
    // ends inside the picture, reported as any other early end.
    Seek(start);
    const QByteArray file = ReadRaw(qsizetype(fileSize));
    // Tested after the read, so that an empty picture too leaves the stream behind its last byte.
    if (width == 0 || height == 0) return {};
    // A run-length coded picture of a few bytes may declare any size: refused before the
    // decoder allocates for it.
    if (!PictureSizeAllowed(width, height))
        Fail(QStringLiteral("Embedded BMP of %1 x %2 pixels is too large").arg(width).arg(height));
    // A run-length coded picture of a few bytes may declare many pixels, and a project may hold
    // any number of them: each takes its pixels from the budget of all pictures.
    PictureReservation reservation;
    PictureRefusal refusal = PictureRefusal::None;
    QImage image = ReadBoundedPicture(file, "bmp", nullptr, &refusal, nullptr,
                                      [&reservation](qint64 bytes) { return reservation.Take(bytes); });
    // Asked before the null check, so that a picture refused for lack of budget is not reported as
    // one that does not decode.
    if (refusal == PictureRefusal::OverBudget)
        Fail(QStringLiteral("Embedded BMP of %1 x %2 pixels does not fit beside the other pictures: all "
                            "pictures together may take %3 MiB, %4 MiB are still free")
                 .arg(width)
                 .arg(height)
                 .arg(PictureBudget() >> 20)
                 .arg(reservation.Free() >> 20));
    if (image.isNull()) Fail(QStringLiteral("Embedded BMP does not decode"));
    return reservation.Keep(std::move(image));
}
