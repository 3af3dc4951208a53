// Painting a sheet: background, grid and objects. The canvas arrives mapped to sheet units.
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "core/services/Colors.h"
#include "core/sheet/Platine.h"

namespace {

// The background of a running circuit.
constexpr TColor kRunningBackground = 0xEFEAEA;

// Grid lines are at least this many pixels apart.
constexpr double kMinGridPixels = 10.0;

// Corner-valued rectangles meet when they share some area; touching edges do not count.
bool Meet(const QRect& a, const QRect& b) {
    return std::max(a.left(), b.left()) < std::min(a.right(), b.right()) &&
           std::max(a.top(), b.top()) < std::min(a.bottom(), b.bottom());
}

// The first multiple of `step` at or after `v` (v may be negative).
int FirstMultipleFrom(int v, int step) {
    const int q = v / step;
    const int m = q * step;
    return m < v ? m + step : m;
}

}  // namespace

void TPlatine::Paint(QPainter& canvas, const QRect& clip) {
    if (UpdateLocked) return;
    const TPlatine& top = TopSheet ? *TopSheet : *this;

    canvas.fillRect(QRect(0, 0, SheetWidth, SheetHeight),
                    ToQColor(top.SheetRunning ? kRunningBackground : BackgroundColour));

    if (top.SheetGridVisible && !SheetRunning && SheetGrid > 0) {
        int spacing = SheetGrid;
        const double scale = Scale();
        while (spacing * scale < kMinGridPixels && spacing <= std::max(SheetWidth, SheetHeight)) spacing *= 2;

        QPen pen(ToQColor(GridColour));
        pen.setCosmetic(true);
        pen.setWidth(1);
        canvas.setPen(pen);
        // Only lines near the clip can show (one spacing more on each side, as a line just
        // outside may round onto its edge pixels); the others are left out for speed.
        const int yTo = std::min(SheetHeight, clip.bottom() + spacing);
        for (int y = FirstMultipleFrom(std::max(0, clip.top() - spacing), spacing); y <= yTo; y += spacing)
            canvas.drawLine(0, y, SheetWidth, y);
        const int xTo = std::min(SheetWidth, clip.right() + spacing);
        for (int x = FirstMultipleFrom(std::max(0, clip.left() - spacing), spacing); x <= xTo; x += spacing)
            canvas.drawLine(x, 0, x, SheetHeight);
    }

    PaintObjects(canvas, clip);
}

void TPlatine::PaintObjects(QPainter& canvas, const QRect& clip) {
    const QRect grown(QPoint(clip.left() - 1, clip.top() - 1), QPoint(clip.right() + 1, clip.bottom() + 1));
    for (const std::unique_ptr<TBauteil>& object : objects_) {
        object->PrintMode = PrintMode;
        if (Meet(object->GetBounds(), grown)) {
            canvas.save();
            object->Paint(canvas);
            canvas.restore();
        }
        object->PrintMode = false;
    }
}
