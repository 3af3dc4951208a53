#pragma once
// JPEG pictures, decoded with libjpeg.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The picture in `data` (the bytes of a JPEG file) as an RGB image. Grey, colour and CMYK files
// are read; anything else, a damaged or truncated file or one too large to hold gives a null
// image and, when `error` is given, the decoder's reason. A picture of more pixels than
// PictureSizeAllowed lets through is refused before anything is allocated for it. `size` (when
// given) gets the width and height the file declares (an empty size when its header does not
// read).
QImage DecodeJpeg(const QByteArray& data, QString* error = nullptr, QSize* size = nullptr);
