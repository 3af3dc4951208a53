#pragma once
// Pictures decoded by Qt's own readers within the program's bound (platform/PictureSize.h).
// The readers' own allocation limit is set to that bound, so that a picture inside it is not
// refused by a smaller limit of theirs.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Why a picture was not decoded.
enum class PictureRefusal { None, Damaged, TooLarge, TooManyScans, Cancelled };

// The picture in `bytes`, decoded as `format` ("bmp", "gif", "png" or "ico"; the content is not
// sniffed). A picture whose declared size is beyond the bound, in pixels or, for a format of
// more than four bytes a pixel, in bytes, is refused before anything is allocated for it.
// `declared` (when given) gets the size the file declares (an empty size when its header does
// not read), `refusal` why nothing was decoded, `why` the reader's own words.
QImage ReadBoundedPicture(const QByteArray& bytes, const char* format, QSize* declared = nullptr,
                          PictureRefusal* refusal = nullptr, QString* why = nullptr);
