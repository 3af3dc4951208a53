#pragma once
// The recorder file (".GRF"): a recording with its view, labels, comments, channels and
// annotations as Windows-1252 text lines ending in CR LF. The file knows only this plain
// recording; the y(t) recorder hands one over to be saved and takes back one that was read.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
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
        std::vector<Sample> Samples;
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

// The file's bytes.
QByteArray GrfFileBytes(const GrfRecording& recording);
// Reads `bytes` into `recording`, at most `maxChannels` channels (a file with more is an error
// at the first channel too many). The empty text when the whole file was read; otherwise why
// not, with what was read before in `recording`.
QString ReadGrfRecording(const QByteArray& bytes, int maxChannels, GrfRecording& recording);
