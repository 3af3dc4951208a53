#pragma once
// The axes of the chart panel: TXScale below the plot area (numbers, elapsed times or clock
// times) and TYScale left of it, each painting tick labels for the view the chart keeps equal
// in all its layers, on the screen and, through PrintScale, on another canvas at a scale.
// Also the grid-step search and the coordinate rules that the axes share with TRaster.
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/services/Colors.h"
#include "platform/Extended.h"
#include "platform/Rounding.h"

class QPainter;

enum TTimeMode : uint8_t { tmNone = 0, tmZeit = 1, tmUhrzeit = 2 };

namespace chart {
// A print mapping's result at or beyond ±2147483647: the point has no coordinate. The screen
// mappings give it too for results beyond ±2147482647, and the painters skip what touches it.
constexpr int kNoCoordinate = 2147483647;

// Round(a) (halves to even) when a lies strictly between -2147482647 and 2147482647, else
// kNoCoordinate; a is rounded to a Double first.
int ScreenPixel(Extended a);
// Trunc(a) unless a lies at or beyond ±2147483647 (kNoCoordinate).
int PrintPixel(Extended a);
// The pixels from `from` to `to`, held to ±2147483647: a mapping's kNoCoordinate lies far
// away, and the difference of two screen pixels must not wrap round to the other sign.
inline int PixelDistance(int from, int to) {
    return int(std::clamp<int64_t>(int64_t(to) - from, -kNoCoordinate, kNoCoordinate));
}
// A screen pixel as a place for a child widget: far off the view stays far off, but within a
// range where the widget's own size added to it cannot wrap round.
inline int WidgetPlace(int pixel) {
    constexpr int kFar = 1 << 24;
    return std::clamp(pixel, -kFar, kFar);
}

// The grid or label step in x for the view low..high. `pixels` gives the width of a step in
// pixels with the caller's own mapping; `minorGrid` halves the time ladder's step for the
// plot area's grid. Every loop is bounded.
Extended XStep(TTimeMode mode, Extended low, Extended high, const std::function<int(Extended)>& pixels,
               bool minorGrid);
// The grid or label step in y; `pixels` as for XStep (its magnitude counts).
Extended YStep(Extended low, Extended high, const std::function<int(Extended)>& pixels);

// The first multiple of `step` not below `low`: Round(low / step) × step, plus one step when
// that lies below `low`. The axes count in Double, the plot area in extended precision.
template <class T>
T FirstMultiple(T low, T step) {
    T v = T(RoundHalfEven(low / step)) * step;
    if (v < low) v += step;
    return v;
}
// The values from the first multiple of `step` not below `low` while <= `high` (< `high` with
// `open`), each the previous one plus `step`, as the painters walk them; bounded in number.
template <class T>
std::vector<T> StepValues(T low, T high, T step, bool open) {
    std::vector<T> values;
    if (!(step > 0)) return values;
    for (T v = FirstMultiple(low, step); (open ? v < high : v <= high) && values.size() < 5000; v += step)
        values.push_back(v);
    return values;
}
// Whether the view lies strictly between -60 and 60 s, where times read as plain numbers.
bool WithinAMinute(Extended low, Extended high);
// The x read-out and label number: FloatToStrF general with 4 digits.
QString AxisNumber(Extended value, int exponentDigits);
}  // namespace chart

class TXScale : public QWidget {
    Q_OBJECT
public:
    explicit TXScale(QWidget* parent = nullptr);

    double StartZeit = 0;
    double LabelStep = 10;
    double ViewXLow = -1.2, ViewXHigh = 11.2;
    uint8_t TimeMode = tmZeit;
    TColor TextColor = 0;

    void SetRange(double low, double high);
    void CalcStep();
    int XToPixel(double x) const;
    // The print mapping at scale s.
    int PrintX(double x, double s) const;
    // The label of a value in the current time mode.
    QString LabelText(double v) const;
    void PrintScale(QPainter& canvas, int xOffset, double scale, int yOffset, bool blackWhite,
                    bool background);

protected:
    void paintEvent(QPaintEvent*) override;
};

class TYScale : public QWidget {
    Q_OBJECT
public:
    explicit TYScale(QWidget* parent = nullptr);

    double LabelStep = 5;
    double ViewYHigh = 11.2, ViewYLow = -1.5;
    TColor PrintBackColor = 0xFFFFFF;
    TColor TextColor = 0;

    void SetRange(double low, double high);
    void CalcStep();
    int YToPixel(double y) const;
    int PrintY(double y, double s) const;
    // The label of a value: "0" for the residue of repeated additions near zero.
    QString LabelText(double v) const;
    void PrintScale(QPainter& canvas, int xOffset, double scale, int yOffset, bool blackWhite,
                    bool background);

protected:
    void paintEvent(QPaintEvent*) override;
};
