#include "core/stream/PictureReader.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixelFormat>
#include <algorithm>

#include "platform/PictureSize.h"

QImage ReadBoundedPicture(const QByteArray& bytes, const char* format, QSize* declared,
                          PictureRefusal* refusal, QString* why) {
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
    if (size.isValid()) {
        // Some formats take more than four bytes a pixel (a PNG of 16 bits a channel takes
        // eight): the bound holds for the memory too.
        const int bits = reader.imageFormat() == QImage::Format_Invalid
                             ? 32
                             : std::max(32, int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel()));
        if (!PictureSizeAllowed(size.width(), size.height()) ||
            qint64(size.width()) * size.height() > kMaxPictureBytes * 8 / bits)
            return refuse(PictureRefusal::TooLarge, QStringLiteral("picture too large"));
    }
    const QImage image = reader.read();
    if (image.isNull()) return refuse(PictureRefusal::Damaged, reader.errorString());
    if (refusal) *refusal = PictureRefusal::None;
    if (why) why->clear();
    return image;
}
