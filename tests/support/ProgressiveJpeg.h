#pragma once
// Progressive JPEG files, and files of many scans made from them: a few hundred kilobytes that a
// decoder without a bound on the scans spends minutes on.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

// `picture` as a progressive JPEG, in the scans of libjpeg's own progression (ten for a colour
// picture).
inline QByteArray ProgressiveJpeg(const QImage& picture) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    return writer.write(picture.convertToFormat(QImage::Format_RGB32)) ? jpeg : QByteArray();
}

// The progressive `jpeg` declaring `w` x `h` pixels, its last scan repeated `repeats` times more:
// every scan passes over the whole picture declared, whatever few bytes it holds.
inline QByteArray WithScansRepeated(QByteArray jpeg, int w, int h, int repeats) {
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
    const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    if (sof < 0 || lastScan < 0 || !jpeg.endsWith("\xFF\xD9")) return {};
    jpeg[sof + 5] = char(h >> 8);
    jpeg[sof + 6] = char(h & 0xFF);
    jpeg[sof + 7] = char(w >> 8);
    jpeg[sof + 8] = char(w & 0xFF);
    const QByteArray scan = jpeg.mid(lastScan, jpeg.size() - 2 - lastScan);
    return jpeg.insert(jpeg.size() - 2, scan.repeated(repeats));
}
