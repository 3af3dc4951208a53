#pragma once
// The print settings that every printing object keeps for the print preview and its printouts:
// the chart, the instruments, the front-panel window and the schematic sheet.
#include <QString>
#include <QStringList>
#include <cstdint>

struct PrintSettings {
    int32_t PrinterIndex = -1;  // index into the system's printer list; -1 the default printer
    int32_t Orientation = 0;    // 0 portrait, 1 landscape
    bool CenterOnPage = true;
    bool BlackWhite = false;
    bool PrintBackground = true;
    int32_t SizePosition = 100;  // the preview's size scroller, 0 (largest) to 200 (smallest)
    double ZoomFactor = 1.0;     // follows SizePosition
    int32_t PreviewOffsetX = 0, PreviewOffsetY = 0;  // preview pixels
    int32_t DrawOffsetX = 0, DrawOffsetY = 0;        // the caller's drawing units
    QString Headline;                                // at most 40 characters
    QStringList CommentLines;

    bool operator==(const PrintSettings&) const = default;
};

// The size factor of a scroller position: 10^(1 - position / 100), so 0 gives 10, 100 gives 1
// and 200 gives 0.1.
double ZoomFactorOf(int32_t sizePosition);
