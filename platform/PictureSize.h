#pragma once
// The largest picture the program decodes: a file of a few bytes may declare any width and
// height, and a decoder allocates for them before it reads a pixel. Every decoder checks the
// declared size against this bound first. It is the bound of Qt's own image reader: 256 MiB of
// pixels at four bytes each (8192 x 8192).
#include <QtGlobal>

inline constexpr qint64 kMaxPicturePixels = (qint64(256) << 20) / 4;

// Whether a picture of `width` x `height` pixels may be decoded.
constexpr bool PictureSizeAllowed(qint64 width, qint64 height) {
    return width >= 0 && height >= 0 && (width == 0 || height <= kMaxPicturePixels / width);
}
