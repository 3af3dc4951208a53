#pragma once
// Progressive JPEG files made with libjpeg, and files of many scans made from them: a few
// hundred kilobytes that a decoder without a bound on the scans spends minutes on.
#include <QByteArray>
#include <QImage>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

// `picture` as a progressive JPEG, in the scans libjpeg's own progression writes (ten for a
// colour picture).
inline QByteArray ProgressiveJpeg(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < rgb.height(); ++y) {
        auto* row = const_cast<JSAMPLE*>(rgb.constScanLine(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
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
