#pragma once
// The recorder file (".GRF"): a recording with its view, labels, comments, channels and
// annotations as Windows-1252 text lines ending in CR LF. The file knows only this plain
// recording; the y(t) recorder hands one over to be saved and takes back one that was read.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "core/services/Colors.h"
#include "platform/Extended.h"

// Every part is set once it was read: a read that fails keeps what it read before, and the
// parts it did not reach stay unset. The writer takes every part as set (unset ones as 0 or
// empty).
struct GrfRecording {
    struct Sample {
        double Time = 0;
        double Value = 0;
    };
    struct Channel {
        std::optional<QString> Unit, Name;
        std::optional<TColor> Colour;
        // A deque: taken in, its samples are given up one by one as they are taken.
        std::deque<Sample> Samples;
    };
    struct Annotation {
        std::optional<QString> Text;
        std::optional<Extended> LabelX, LabelY, PointX, PointY;
    };

    // A file of the older layout has no time-base line: it reads as index 6.
    std::optional<int16_t> TimebaseIndex;
    std::optional<QString> XLabel, YLabel;
    std::optional<double> XLimitLow, XLimitHigh, YLimitLow, YLimitHigh;
    std::optional<QString> Headline;
    // Only from format 40 on.
    std::optional<uint8_t> TimeMode;
    std::optional<double> StartZeit;
    // x low, x high, y low, y high; read before the limits but applied after the time mode.
    std::optional<std::array<double, 4>> View;
    std::optional<QStringList> CommentLines;
    std::vector<Channel> Channels;
    std::vector<Annotation> Annotations;
};

// What a file may hold, so that what it becomes in memory stays bounded for any content: a
// count beyond these is an error at that count, before anything is read for it.
struct GrfLimits {
    // Samples of all channels together, 16 bytes each in memory: over a hundred times what the
    // four channels of a recording keep.
    qint64 Samples = qint64(1) << 23;
    // Comment lines and annotations become an object each (an annotation a label on the chart).
    qint64 CommentLines = 10000;
    qint64 Annotations = 1000;
    // Bytes of a line without its line end: a label or comment as long as the whole file would
    // be laid out as one line of millions of characters.
    qsizetype LineBytes = 4096;
};

// The file's bytes.
QByteArray GrfFileBytes(const GrfRecording& recording);
// Reads `bytes` into `recording`, at most `maxChannels` channels (a file with more is an error
// at the first channel too many). The empty text when the whole file was read; otherwise why
// not, with what was read before in `recording`. Once `cancel` is set (from any thread) the
// read ends soon with an error.
QString ReadGrfRecording(const QByteArray& bytes, int maxChannels, GrfRecording& recording,
                         const GrfLimits& limits = {}, const std::atomic<bool>* cancel = nullptr);
// The same from the file `path`, read a piece at a time: beside what the recording becomes, a
// piece of the file is held, never the whole. `fileError` is 0, or the errno of a file that
// cannot be read or is larger than `maxBytes` (EFBIG), or ECANCELED after a cancel; the text
// is then empty.
QString ReadGrfFile(const QString& path, qint64 maxBytes, int maxChannels, GrfRecording& recording,
                    int& fileError, const GrfLimits& limits = {}, const std::atomic<bool>* cancel = nullptr);
