#pragma once
// Pictures saved as JPEG files, encoded with libjpeg.
#include <QByteArray>
#include <QImage>
#include <QString>

// The bytes of a JPEG file holding `image` (alpha dropped) with libjpeg's default settings
// (quality 75). Empty for a null image or when the library fails; `error` then tells why.
QByteArray EncodeJpeg(const QImage& image, QString* error = nullptr);
