#pragma once
// The largest picture the program decodes: a file of a few bytes may declare any width and
// height, and a decoder allocates for them before it reads a pixel. Every decoder checks the
// declared size against this bound first: 256 MiB of pixels at four bytes each (8192 x 8192).
#include <QtGlobal>

inline constexpr qint64 kMaxPictureBytes = qint64(256) << 20;
inline constexpr qint64 kMaxPicturePixels = kMaxPictureBytes / 4;

// Whether a picture of `width` x `height` pixels may be decoded.
constexpr bool PictureSizeAllowed(qint64 width, qint64 height) {
    return width >= 0 && height >= 0 && (width == 0 || height <= kMaxPicturePixels / width);
}
