#pragma once
// JPEG pictures, decoded with libjpeg.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>

#include "core/stream/PictureReader.h"

// The most scans a JPEG may have. An encoder writes one for a baseline picture and about ten
// for a progressive one; each scan of a progressive file passes over the whole picture, so a
// file of a few hundred kilobytes that repeats one scan thousands of times would take minutes.
inline constexpr int kMaxJpegScans = 200;

// The picture in `data` (the bytes of a JPEG file) as an RGB image. Grey, colour and CMYK files
// are read; anything else, a damaged or truncated file or one too large to hold gives a null
// image and, when `error` is given, the decoder's reason. A picture of more pixels than
// PictureSizeAllowed lets through is refused before anything is allocated for it, and so is
// one whose picture and the decoder's own memory (a progressive file keeps the coefficients of
// all its components) take more than the bound of a picture's bytes; one of more than
// kMaxJpegScans scans is refused before a scan is decoded. `size` (when given) gets the width
// and height the file declares (an empty size when its header does not read), `refusal` why
// nothing was decoded. Once `cancel` (when given) is set, the decoding ends within a pass over
// a part of the picture, refused as Cancelled. `admit` (when given) is asked, with the picture's
// and the decoder's bytes, before anything is allocated for them.
QImage DecodeJpeg(const QByteArray& data, QString* error = nullptr, QSize* size = nullptr,
                  PictureRefusal* refusal = nullptr, const std::atomic<bool>* cancel = nullptr,
                  const PictureAdmission& admit = {});
