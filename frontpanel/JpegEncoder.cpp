#include "frontpanel/JpegEncoder.h"

#include <cstdlib>
#include <cstring>

#include "frontpanel/JpegErrors.h"

namespace {

// Encodes the RGB rows of `rgb` into `out`; false with `message` filled on a libjpeg error.
// Kept apart from the caller so that the only objects alive across setjmp are plain data.
bool Encode(const QImage& rgb, QByteArray& out, char* message) {
    jpeg_compress_struct info;
    JpegErrorManager err;
    info.err = JpegErrors(err);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        std::strncpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    out = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

}  // namespace

QByteArray EncodeJpeg(const QImage& image, QString* error) {
    if (image.isNull()) {
        if (error) *error = QStringLiteral("empty picture");
        return {};
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray out;
    char message[JMSG_LENGTH_MAX] = {};
    if (!Encode(rgb, out, message)) {
        if (error) *error = QString::fromLocal8Bit(message);
        return {};
    }
    return out;
}
