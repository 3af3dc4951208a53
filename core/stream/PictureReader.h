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

// The picture in `bytes`, decoded as `format` ("bmp", "gif", "png" or "ico"; the content is not
// sniffed). A picture whose declared size is beyond the bound, in pixels or, for a format of
// more than four bytes a pixel, in bytes, is refused before anything is allocated for it; so is
// a GIF with a frame beyond it. `declared` (when given) gets the size the file declares (that
// of the frame beyond the bound; an empty size when its header does not read), `refusal` why
// nothing was decoded, `why` the reader's own words. `admit` (when given) is asked before the
// decoding (see PictureAdmission).
QImage ReadBoundedPicture(const QByteArray& bytes, const char* format, QSize* declared = nullptr,
                          PictureRefusal* refusal = nullptr, QString* why = nullptr,
                          const PictureAdmission& admit = {});
