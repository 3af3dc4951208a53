#include "core/stream/PictureReader.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixelFormat>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>

#include "platform/PictureSize.h"

QSize LargestGifFrame(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    const auto u16 = [p](qsizetype at) { return int(p[at]) | int(p[at + 1]) << 8; };
    // The colour table a packed field announces.
    const auto tableBytes = [](unsigned char packed) {
        return packed & 0x80 ? qsizetype(3) << ((packed & 7) + 1) : 0;
    };
    // Past the data sub-blocks from `at`: each a length byte and its bytes, up to a zero length.
    const auto pastSubBlocks = [&](qsizetype at) {
        while (at < n && p[at] != 0) at += 1 + p[at];
        return at + 1;
    };
    QSize largest;
    // The header (6 bytes) and the screen's descriptor (7).
    if (n < 13) return largest;
    qsizetype at = 13 + tableBytes(p[10]);
    // Every step passes at least one byte: the walk ends within the file's length.
    while (at < n) {
        const unsigned char block = p[at++];
        if (block == 0x2C) {
            // left, top, width, height, packed field; then the code size and the data.
            if (at + 9 > n) break;
            const QSize frame(u16(at + 4), u16(at + 6));
            if (qint64(frame.width()) * frame.height() > qint64(largest.width()) * largest.height() ||
                largest.isEmpty())
                largest = frame;
            at = pastSubBlocks(at + 9 + tableBytes(p[at + 8]) + 1);
        } else if (block == 0x21) {
            // The extension's label, then its sub-blocks.
            at = pastSubBlocks(at + 1);
        } else {
            // The trailer, or a byte that begins no block: the decoder reads no further frame.
            break;
        }
    }
    return largest;
}

namespace {

// The bits of a picture of `w` x `h` pixels of `bits` each, sizes beyond what a size holds
// taken as the largest and the product held at the largest number: a directory or a header
// may declare 0xFFFFFFFF each way.
qint64 PictureBits(qint64 w, qint64 h, int bits) {
    const qint64 pixels = std::clamp<qint64>(w, 0, INT_MAX) * std::clamp<qint64>(h, 0, INT_MAX);
    return pixels > std::numeric_limits<qint64>::max() / bits ? std::numeric_limits<qint64>::max()
                                                              : pixels * bits;
}

}  // namespace

QSize LargestIconPicture(const QByteArray& bytes, int* bitsPerPixel) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    const auto u16 = [p](qsizetype at) { return quint32(p[at]) | quint32(p[at + 1]) << 8; };
    const auto u32 = [p](qsizetype at) {
        return quint32(p[at]) | quint32(p[at + 1]) << 8 | quint32(p[at + 2]) << 16 | quint32(p[at + 3]) << 24;
    };
    const auto be32 = [p](qsizetype at) {
        return quint32(p[at]) << 24 | quint32(p[at + 1]) << 16 | quint32(p[at + 2]) << 8 | quint32(p[at + 3]);
    };
    QSize largest;
    int bits = 32;
    // The directory: reserved, type, count; then 16 bytes for each picture.
    if (n < 6) return largest;
    const qsizetype count = qsizetype(u16(4));
    for (qsizetype i = 0; i < count && 6 + 16 * (i + 1) <= n; ++i) {
        const qsizetype entry = 6 + 16 * i;
        // The directory's own size, 0 standing for 256.
        qint64 w = p[entry] ? p[entry] : 256, h = p[entry + 1] ? p[entry + 1] : 256;
        int entryBits = 32;
        const qsizetype at = qsizetype(u32(entry + 12));
        if (at >= 0 && at + 26 <= n && bytes.mid(at, 8) == QByteArray("\x89PNG\r\n\x1A\n", 8)) {
            // The PNG's header: width and height, then the bits of a channel.
            w = be32(at + 16);
            h = be32(at + 20);
            if (p[at + 24] > 8) entryBits = 64;
        } else if (at >= 0 && at + 12 <= n && u32(at) >= 12) {
            // A bitmap's header; its height counts the mask below the picture too.
            w = qint32(u32(at + 4));
            h = std::abs(qint64(qint32(u32(at + 8)))) / 2;
        }
        if (w < 0 || h < 0) continue;
        if (largest.isEmpty() ||
            PictureBits(w, h, entryBits) > PictureBits(largest.width(), largest.height(), bits)) {
            // Beyond what a size holds: the largest size, which the bound refuses.
            largest = QSize(int(std::min<qint64>(w, INT_MAX)), int(std::min<qint64>(h, INT_MAX)));
            bits = entryBits;
        }
    }
    if (bitsPerPixel) *bitsPerPixel = bits;
    return largest;
}

QImage ReadBoundedPicture(const QByteArray& bytes, const char* format, QSize* declared,
                          PictureRefusal* refusal, QString* why, const PictureAdmission& admit) {
    // The readers' own limit is one for the whole program, 128 MB unless set: below the bound,
    // it would refuse a picture of 7000 x 7000 pixels the bound lets through.
    static const bool limitSet = [] {
        QImageReader::setAllocationLimit(int(kMaxPictureBytes >> 20));
        return true;
    }();
    Q_UNUSED(limitSet);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (declared) *declared = size;
    auto refuse = [&](PictureRefusal reason, const QString& words) {
        if (refusal) *refusal = reason;
        if (why) *why = words;
        return QImage();
    };
    // Every frame a GIF declares counts, before the first is decoded.
    if (qstrcmp(format, "gif") == 0) {
        const QSize frame = LargestGifFrame(bytes);
        if (frame.isValid() && !PictureSizeAllowed(frame.width(), frame.height())) {
            if (declared) *declared = frame;
            return refuse(PictureRefusal::TooLarge, QStringLiteral("frame too large"));
        }
    }
    // An icon decodes what it holds, whatever its directory says.
    QSize decoded = size;
    int iconBits = 32;
    if (qstrcmp(format, "ico") == 0) {
        const QSize held = LargestIconPicture(bytes, &iconBits);
        if (held.isValid() && (!decoded.isValid() || PictureBits(held.width(), held.height(), iconBits) >
                                                         PictureBits(decoded.width(), decoded.height(), 32)))
            decoded = held;
        if (declared) *declared = decoded;
    }
    if (decoded.isValid()) {
        // Some formats take more than four bytes a pixel (a PNG of 16 bits a channel takes
        // eight): the bound holds for the memory too.
        const int bits = std::max(iconBits, reader.imageFormat() == QImage::Format_Invalid
                                                ? 32
                                                : int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel()));
        const qint64 pixels = qint64(decoded.width()) * decoded.height();
        if (!PictureSizeAllowed(decoded.width(), decoded.height()) || pixels > kMaxPictureBytes * 8 / bits)
            return refuse(PictureRefusal::TooLarge, QStringLiteral("picture too large"));
        if (admit && !admit(pixels * bits / 8))
            return refuse(PictureRefusal::OverBudget, QStringLiteral("beyond the budget of pictures"));
    }
    const QImage image = reader.read();
    if (image.isNull()) return refuse(PictureRefusal::Damaged, reader.errorString());
    if (refusal) *refusal = PictureRefusal::None;
    if (why) why->clear();
    return image;
}
