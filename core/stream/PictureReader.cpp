#include "core/stream/PictureReader.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixelFormat>
#include <algorithm>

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
    if (size.isValid()) {
        // Some formats take more than four bytes a pixel (a PNG of 16 bits a channel takes
        // eight): the bound holds for the memory too.
        const int bits = reader.imageFormat() == QImage::Format_Invalid
                             ? 32
                             : std::max(32, int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel()));
        const qint64 pixels = qint64(size.width()) * size.height();
        if (!PictureSizeAllowed(size.width(), size.height()) || pixels > kMaxPictureBytes * 8 / bits)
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
