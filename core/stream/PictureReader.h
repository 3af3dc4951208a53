#pragma once
// Pictures decoded by Qt's own readers within the program's bound (platform/PictureSize.h).
// The readers' own allocation limit is set to that bound, so that a picture inside it is not
// refused by a smaller limit of theirs.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

// Why a picture was not decoded.
enum class PictureRefusal { None, Damaged, TooLarge, TooManyScans, Cancelled, OverBudget };

// Asked once a picture's header is read and before a decoder allocates for it, with the bytes
// the decoding will take (the picture and the decoder's own working memory): false refuses the
// picture as OverBudget (see PictureBudget.h).
using PictureAdmission = std::function<bool(qint64 bytes)>;

// The frame of the GIF in `bytes` that has the most pixels (an empty size for none): the
// blocks are walked as a decoder walks them, and no frame is decoded. The screen a GIF
// declares says nothing of its frames' sizes, and a decoder works through every pixel a frame
// declares.
QSize LargestGifFrame(const QByteArray& bytes);

// The largest picture an icon file in `bytes` holds (an empty size for none), as its pictures
// declare themselves: a PNG by its header, a bitmap by its own header. The sizes of the icon's
// directory say nothing of them (a directory entry of 256 x 256 may hold a PNG of any size).
// `bitsPerPixel` (when given) gets what a decoder makes of the largest a pixel: 64 for a PNG of
// 16 bits a channel, else 32.
QSize LargestIconPicture(const QByteArray& bytes, int* bitsPerPixel = nullptr);

// The picture in `bytes`, decoded as `format` ("bmp", "gif", "png" or "ico"; the content is not
// sniffed). A picture whose declared size is beyond the bound, in pixels or, for a format of
// more than four bytes a pixel, in bytes, is refused before anything is allocated for it; so is
// a GIF with a frame beyond it, and an icon holding a picture beyond it. What `admit` is asked
// for is the size the picture decodes to: for a GIF and an icon the largest they hold. `declared` (when given) gets the size the file declares (that
// of the frame beyond the bound; an empty size when its header does not read), `refusal` why
// nothing was decoded, `why` the reader's own words. `admit` (when given) is asked before the
// decoding (see PictureAdmission).
QImage ReadBoundedPicture(const QByteArray& bytes, const char* format, QSize* declared = nullptr,
                          PictureRefusal* refusal = nullptr, QString* why = nullptr,
                          const PictureAdmission& admit = {});
