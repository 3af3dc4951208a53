#include "core/services/Gradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "platform/Rounding.h"

bool FillGradient(QPainter& painter, const QRect& rect, TColor startColor, TColor endColor, bool horizontal,
                  bool gradientOn) {
    if (rect.isEmpty()) return true;
    if (!gradientOn || !LoadGradientFill()) {
        painter.fillRect(rect, ToQColor(startColor));
        return true;
    }
    // Pixel i of n gets start + (end - start) * i / n: the first row or column is the start
    // colour and the end colour belongs to the edge just past the rectangle. Qt samples at
    // pixel centres, hence the half-pixel shift.
    const QPointF from(rect.left() + 0.5, rect.top() + 0.5);
    const QPointF to = horizontal ? from + QPointF(rect.width(), 0) : from + QPointF(0, rect.height());
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0.0, ToQColor(startColor));
    gradient.setColorAt(1.0, ToQColor(endColor));
    painter.fillRect(rect, gradient);
    return true;
}

TColor ScaleColor(TColor color, double factor) {
    const TColor rgb = ResolveColor(color);
    auto scale = [factor](uint8_t channel) {
        return uint8_t(std::clamp<int64_t>(RoundToInt64(Extended(channel) * factor), 0, 255));
    };
    return RgbColor(scale(RedOf(rgb)), scale(GreenOf(rgb)), scale(BlueOf(rgb)));
}

bool LoadGradientFill() {
    return true;
}

void FreeGradientFill() {}
