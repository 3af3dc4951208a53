#include "frontpanel/JpegDecoder.h"

#include <cstring>
#include <vector>

#include "frontpanel/JpegErrors.h"
#include "platform/PictureSize.h"

namespace {

// Decodes into `image`; false with `message` filled on a libjpeg error. Kept apart from the
// caller so that the only objects alive across setjmp are plain data.
bool Decode(const QByteArray& data, QImage& image, char* message, QSize& declared) {
    jpeg_decompress_struct info;
    JpegErrorManager err;
    info.err = JpegErrors(err);
    if (setjmp(err.jump)) {
        std::strncpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // The header may declare any size in a few bytes: checked before the decoder allocates for
    // it (a progressive file holds all its coefficients) and before the picture is.
    declared = QSize(int(info.image_width), int(info.image_height));
    if (!PictureSizeAllowed(info.image_width, info.image_height)) {
        std::strncpy(message, "picture too large", JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);

    const int width = int(info.output_width);
    const int height = int(info.output_height);
    const int channels = info.output_components;
    // QImage answers a picture it cannot allocate with a null image.
    image = QImage(width, height, QImage::Format_RGB32);
    if (image.isNull() || (channels != 3 && channels != 4)) {
        std::strncpy(message, image.isNull() ? "not enough memory for the picture" : "unsupported colour layout",
                     JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        image = QImage();
        return false;
    }
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * JDIMENSION(channels), 1);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        jpeg_read_scanlines(&info, row, 1);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const JSAMPLE* in = row[0];
        for (int x = 0; x < width; ++x, in += channels) {
            if (channels == 3) {
                out[x] = qRgb(in[0], in[1], in[2]);
            } else {
                // CMYK JPEG files store their inks inverted.
                const int k = in[3];
                out[x] = qRgb(in[0] * k / 255, in[1] * k / 255, in[2] * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

QImage DecodeJpeg(const QByteArray& data, QString* error, QSize* size) {
    QImage image;
    char message[JMSG_LENGTH_MAX] = {};
    QSize declared;
    if (size) *size = QSize();
    if (data.isEmpty()) {
        if (error) *error = QStringLiteral("empty file");
        return image;
    }
    const bool decoded = Decode(data, image, message, declared);
    if (size) *size = declared;
    if (!decoded) {
        if (error) *error = QString::fromLocal8Bit(message);
        return QImage();
    }
    return image;
}
