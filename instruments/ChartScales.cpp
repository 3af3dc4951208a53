/*
 * Turns a view, the range of values an axis shows, into tick labels on a widget or on a scaled
 * print canvas. SetRange stores the limits and then has CalcStep search for a label step,
 * measuring each candidate through the axis's own value-to-pixel mapping, so that the step suits
 * both the range and the widget's size. Painting walks the multiples of that step, maps them again
 * and skips those without a coordinate. A resize therefore has to be followed by SetRange or
 * CalcStep before the labels fit again. Printing keeps the step found for the screen and scales
 * the positions.
 */
#include "instruments/ChartScales.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "core/services/FloatText.h"
#include "core/services/TimeTexts.h"
#include "frontpanel/Drawing.h"
#include "platform/Rounding.h"

namespace chart {

namespace {
constexpr int kPasses = 21;
// A span of 0 or NaN would never end the decade search; real views stop after a few dozen.
constexpr int kDecadeLimit = 400;
constexpr Extended kLadder[] = {2,        5,        10,       30,       60,      120,     300,
                                600,      1800,     3600,     7200,     21600,   43200,   86400,
                                172800,   432000,   864000,   1728000,  2592000, 4320000, 8640000,
                                17280000, 43200000, 86400000, 172800000};

// Moves by tens from `step` until it passes `span`: from 1, a span of 12 gives 100 and a span of
// 0.5 gives 0.1. The result is a rough start that the pixel loops then refine.
Extended DecadeSearch(Extended step, Extended span) {
    int n = 0;
    if (span > step) {
        while (!(step > span) && n++ < kDecadeLimit) step *= 10;
    } else {
        while (!(step < span) && n++ < kDecadeLimit) step /= 10;
    }
    return step;
}

// The 50..500 pixel loop of plain numbers.
Extended FiftyToFiveHundred(Extended step, const std::function<int(Extended)>& px) {
    // One decade fits between 50 and 500 pixels, so an ordinary mapping settles within a few
    // passes; the limit ends the search where a missing coordinate keeps the width outside.
    for (int pass = 0; pass < kPasses; ++pass) {
        if (px(step) < 50) step *= 10;
        if (px(step) > 500) step /= 10;
        const int p = px(step);
        if (!(p < 50 || p > 500)) break;
    }
    return step;
}
}  // namespace

// The test is written as "not inside", so that NaN, which an empty view's division by zero can
// give, also ends as kNoCoordinate. The limits stop a thousand short of the int range, which
// leaves room for the one pixel that XToPixel takes off.
int ScreenPixel(Extended a) {
    const double d = double(a);
    if (!(d > -2147482647.0 && d < 2147482647.0)) return kNoCoordinate;
    return int(RoundToInt(d));
}

int PrintPixel(Extended a) {
    const double d = double(a);
    if (!(d > -2147483647.0 && d < 2147483647.0)) return kNoCoordinate;
    return int(std::trunc(d));
}

Extended XStep(TTimeMode mode, Extended low, Extended high, const std::function<int(Extended)>& px,
               bool minorGrid) {
    Extended step = 1;
    const Extended span = std::fabs(high - low);
    if (mode == tmNone) {
        // Plain numbers end on 1, 2 or 5 times a power of ten. For a view 0..12 at 50 pixels per
        // unit the decade search gives 100 and the loop brings it to 10 (500 pixels); a fifth of
        // that is 2 (100 pixels), and half of that is 1 (50 pixels).
        step = FiftyToFiveHundred(DecadeSearch(step, span), px);
        if (px(step) > 200) step /= 5;
        if (px(step) > 80) step /= 2;
    } else if (span > 1) {
        if (px(step) > 500) step /= 10;
        if (px(step) > 250) step /= 5;
        if (px(step) > 100) step /= 2;
        // Takes the first rung at least 50 pixels wide, or the last one if none is. At one pixel
        // per second 2, 5, 10 and 30 are too narrow and 60 stays, which the minor grid then halves
        // to 30.
        for (Extended rung : kLadder)
            if (px(step) < 50) step = rung;
        if (minorGrid && px(step) > 40) step /= 2;
    } else {
        int n = 0;
        while (!(step < span) && n++ < kDecadeLimit) step /= 10;
        step = FiftyToFiveHundred(step, px);
        if (px(step) > 250) step /= 5;
        if (px(step) > 100) step /= 2;
    }
    return step;
}

Extended YStep(Extended low, Extended high, const std::function<int(Extended)>& pixels) {
    // Pixels grow downwards while values grow upwards, so the distance is negative here and its
    // magnitude is compared.
    const auto py = [&](Extended step) { return std::abs(pixels(step)); };
    Extended step = DecadeSearch(1, std::fabs(high - low));
    int p = py(step);
    // For a view 0..10 at 15 pixels per unit, 100 is 1500 pixels high and 10 is 150; a fifth of
    // that gives 2 at 30 pixels, which is kept. A step of exactly 20 or 200 pixels is not changed
    // by the loop, which then runs out its passes.
    for (int pass = 0; pass < kPasses; ++pass) {
        if (p < 20)
            step *= 10;
        else if (p > 200)
            step /= 10;
        p = py(step);
        if (!(p <= 20 || p >= 200)) break;
    }
    if (p > 100) step /= 5;
    if (py(step) > 40) step /= 2;
    return step;
}

bool WithinAMinute(Extended low, Extended high) {
    return low > -60 && low < 60 && high > -60 && high < 60;
}

QString AxisNumber(Extended value, int exponentDigits) {
    return FloatToStrF(value, 4, exponentDigits);
}

}  // namespace chart

namespace {

using chart::kNoCoordinate;

QFont ArialPixels(int height) {
    ElementFont f;
    f.Name = QStringLiteral("Arial");
    f.Height = height;
    return f.ToQFont();
}

QColor BackgroundOf(const QWidget& w) {
    const QWidget* parent = w.parentWidget();
    return (parent ? parent : &w)->palette().color(QPalette::Window);
}

}  // namespace

// ---------------------------------------------------------------- TXScale

TXScale::TXScale(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeHorCursor);
    setFixedHeight(25);
}

void TXScale::SetRange(double low, double high) {
    ViewXLow = low;
    ViewXHigh = high;
    CalcStep();
}

void TXScale::CalcStep() {
    LabelStep = double(chart::XStep(
        TTimeMode(TimeMode), ViewXLow, ViewXHigh,
        [this](Extended step) {
            return chart::PixelDistance(XToPixel(ViewXLow), XToPixel(double(ViewXLow + step)));
        },
        false));
}

// Low maps to 0 and high to width - 1, then one pixel is taken off: with a width of 101 and a view
// 0..10, 5 gives 50 and then 49. TKurve maps x in the same way, which keeps the ticks under their
// curve points. The marker for "no coordinate" must pass unchanged, or it would be taken for a
// real place.
int TXScale::XToPixel(double x) const {
    const Extended a = (Extended(x) - ViewXLow) * (width() - 1) / (Extended(ViewXHigh) - ViewXLow);
    const int p = chart::ScreenPixel(a);
    return p == kNoCoordinate ? p : p - 1;
}

int TXScale::PrintX(double x, double s) const {
    return chart::PrintPixel((Extended(x) - ViewXLow) * width() * s / (Extended(ViewXHigh) - ViewXLow));
}

QString TXScale::LabelText(double v) const {
    switch (TimeMode) {
        case tmZeit:
            if (chart::WithinAMinute(ViewXLow, ViewXHigh)) return chart::AxisNumber(v, 2);
            return FormatDuration(v);
        case tmUhrzeit:
            return FormatTimeOfDay(true, StartZeit, v);
        default:
            return chart::AxisNumber(v, 2);
    }
}

void TXScale::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor text = ToQColor(TextColor);
    p.setPen(text);
    const QFont font = ArialPixels(12);
    p.setFont(font);
    const QFontMetrics m(font);
    for (const double v : chart::StepValues(ViewXLow, ViewXHigh, LabelStep, false)) {
        const int x = XToPixel(v);
        if (x == kNoCoordinate) continue;
        p.drawLine(x, 0, x, 2);
        const QString label = LabelText(v);
        const int left = x - m.horizontalAdvance(label) / 2;
        if (left < 0) continue;
        TextOutAt(p, left, 2, label);
        if (TimeMode == tmUhrzeit && v > 0) {
            const QString date = FormatDateAndTime(StartZeit, v);
            TextOutAt(p, x - m.horizontalAdvance(date) / 2, 12, date);
        }
    }
}

void TXScale::PrintScale(QPainter& canvas, int xOffset, double s, int yOffset, bool blackWhite,
                         bool background) {
    const int H = height();
    const auto px = [&](double x) { return PrintX(x, s); };
    canvas.save();
    canvas.translate(RoundToInt(xOffset * Extended(s)), RoundToInt(yOffset * Extended(s)));
    canvas.setRenderHint(QPainter::Antialiasing, false);
    if (background && !blackWhite) {
        const int l = px(ViewXLow), r = px(ViewXHigh);
        if (l != kNoCoordinate && r != kNoCoordinate)
            canvas.fillRect(QRect(QPoint(l, 0), QPoint(r, int(std::trunc(H * s))) - QPoint(1, 1)),
                            BackgroundOf(*this));
    }
    const QColor text = blackWhite ? QColor(Qt::black) : ToQColor(TextColor);
    canvas.setPen(QPen(text, 0));
    const QFont font = ArialPixels(RoundToInt(11 * Extended(s)));
    canvas.setFont(font);
    const QFontMetrics m(font);
    const double right = s * width();
    for (const double v : chart::StepValues(ViewXLow, ViewXHigh, LabelStep, false)) {
        const int x = px(v);
        if (x == kNoCoordinate) continue;
        canvas.drawLine(x, 0, x, int(std::trunc(2 * s)));
        // Each text is tested by itself against both edges, so a wide date may be left out where
        // its time label still fits.
        const auto fits = [&](const QString& t, int row) {
            const int w = m.horizontalAdvance(t), left = x - w / 2;
            if (left >= 0 && left + w <= right) TextOutAt(canvas, left, row, t);
        };
        fits(LabelText(v), int(std::trunc(2 * s)));
        if (TimeMode == tmUhrzeit) fits(FormatDateAndTime(StartZeit, v), int(std::trunc(15 * s)));
    }
    canvas.restore();
}

// ---------------------------------------------------------------- TYScale

TYScale::TYScale(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeVerCursor);
    setFixedWidth(30);
    setAutoFillBackground(true);
}

void TYScale::SetRange(double low, double high) {
    ViewYLow = low;
    ViewYHigh = high;
    CalcStep();
}

void TYScale::CalcStep() {
    LabelStep = double(chart::YStep(ViewYLow, ViewYHigh, [this](Extended step) {
        return chart::PixelDistance(YToPixel(ViewYLow), YToPixel(double(ViewYLow + step)));
    }));
}

// The widget reaches down beside the x axis strip, so the strip's 25 pixels are taken off to get
// the plot area's height. With a height of 225 and a view 0..10, 5 gives 200 - 100 + 5 = 105.
int TYScale::YToPixel(double y) const {
    const Extended h = height() - 25;
    return chart::ScreenPixel(h - (Extended(y) - ViewYLow) * h / (Extended(ViewYHigh) - ViewYLow) + 5);
}

int TYScale::PrintY(double y, double s) const {
    const Extended h = height() - 25;
    return chart::PrintPixel(h * s - (Extended(y) - ViewYLow) * h * s / (Extended(ViewYHigh) - ViewYLow));
}

QString TYScale::LabelText(double v) const {
    // Stepping by 0.1 can arrive at something like 1e-17 instead of 0. Values below a
    // hundred-thousandth of the view's span count as zero: for -1.5..11.2 that is 0.000127.
    if (std::fabs(v) < (ViewYHigh - ViewYLow) / 100000) return QStringLiteral("0");
    return chart::AxisNumber(v, 4);
}

void TYScale::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = ArialPixels(12);
    p.setFont(font);
    p.setPen(ToQColor(TextColor));
    const QFontMetrics m(font);
    for (const double v : chart::StepValues(ViewYLow, ViewYHigh, LabelStep, false)) {
        const int y = YToPixel(v);
        if (y == kNoCoordinate || y <= 8) continue;
        const QString label = LabelText(v);
        // y holds the 5 pixels that YToPixel adds, so the text's top lies 5 above the value's own
        // height and the 12-pixel text is about centred on it.
        TextOutAt(p, width() - m.horizontalAdvance(label) - 1, y - 10, label);
    }
}

void TYScale::PrintScale(QPainter& canvas, int xOffset, double s, int yOffset, bool blackWhite,
                         bool background) {
    const int W = width(), H = height();
    const auto py = [&](double y) { return PrintY(y, s); };
    canvas.save();
    canvas.translate(RoundToInt(xOffset * Extended(s)), RoundToInt(yOffset * Extended(s)));
    canvas.setRenderHint(QPainter::Antialiasing, false);
    if (background && !blackWhite) {
        const int top = py(ViewYHigh);
        if (top != kNoCoordinate)
            canvas.fillRect(QRect(QPoint(0, top),
                                  QPoint(int(std::trunc(W * s)), RoundToInt(H * Extended(s))) - QPoint(1, 1)),
                            ToQColor(PrintBackColor));
    }
    canvas.setPen(QPen(blackWhite ? QColor(Qt::black) : ToQColor(TextColor), 0));
    const QFont font = ArialPixels(RoundToInt(10 * Extended(s)));
    canvas.setFont(font);
    const QFontMetrics m(font);
    for (const double v : chart::StepValues(ViewYLow, ViewYHigh, LabelStep, false)) {
        const int y = py(v);
        if (y == kNoCoordinate || y <= 8) continue;
        const QString label = LabelText(v);
        TextOutAt(canvas, int(std::trunc(W * s)) - m.horizontalAdvance(label) - RoundToInt(Extended(s)),
                  y - RoundToInt(4 * Extended(s)), label);
    }
    canvas.restore();
}
