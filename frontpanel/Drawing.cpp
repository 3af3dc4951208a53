#include "frontpanel/Drawing.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <algorithm>
#include <cstdlib>

#include "core/stream/ValueStream.h"
#include "platform/Rounding.h"

// ---- shapes ----

namespace {
// The rectangle whose 1-pixel outline covers Left..Right - 1 and Top..Bottom - 1: Qt strokes a
// rectangle one pixel beyond its size.
QRect OutlineRect(const WinRect& r) {
    return QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
}

// Round and slanted outlines are drawn antialiased. On an unscaled canvas the half-pixel shift
// puts a 1-pixel outline on the centres of the pixels the aliased outline covers, so the shape
// keeps its place and size and only its edges are smoothed.
class SmoothShape {
public:
    explicit SmoothShape(QPainter& p) : p_(p) {
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing, true);
        if (p_.worldTransform().type() <= QTransform::TxTranslate) p_.translate(0.5, 0.5);
    }
    ~SmoothShape() { p_.restore(); }
    SmoothShape(const SmoothShape&) = delete;
    SmoothShape& operator=(const SmoothShape&) = delete;

private:
    QPainter& p_;
};
}  // namespace

void WinRectangle(QPainter& p, const WinRect& r) {
    p.drawRect(OutlineRect(r));
}

void WinEllipse(QPainter& p, const WinRect& r) {
    const SmoothShape smooth(p);
    p.drawEllipse(OutlineRect(r));
}

void WinRoundRect(QPainter& p, const WinRect& r, int cornerWidth, int cornerHeight) {
    const SmoothShape smooth(p);
    p.drawRoundedRect(OutlineRect(r), cornerWidth / 2.0, cornerHeight / 2.0);
}

void WinPolygon(QPainter& p, const QPolygon& points) {
    const SmoothShape smooth(p);
    p.drawPolygon(points);
}

void WinLine(QPainter& p, QPoint from, QPoint to) {
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const int n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0) return;
    // The pixel before `to` along the major axis; exact for level, upright and diagonal lines.
    const Extended f = Extended(n - 1) / n;
    const QPoint last(from.x() + RoundToInt(dx * f), from.y() + RoundToInt(dy * f));
    p.drawLine(from, last);
}

// ---- fonts ----

namespace {
// a × b / c rounded with halves away from zero, the way Windows scales font heights; c > 0.
int MulDiv(int a, int b, int c) {
    const int64_t n = int64_t(a) * b;
    const int64_t q = (2 * std::abs(n) + c) / (2 * int64_t(c));
    return int(n < 0 ? -q : q);
}

// The pixel size of the default 9-point font, used for a height of 0.
constexpr int kDefaultPixelSize = 12;

// A font height read from a record is held to what a panel can show, and its magnitude is
// taken in 64 bits: the most negative height has no positive counterpart of its own size.
constexpr int kMaxFontPixels = 4096;
int HeightMagnitude(int32_t height) {
    return int(std::min<int64_t>(std::abs(int64_t(height)), kMaxFontPixels));
}
}  // namespace

QString DrawingFamily(const QString& faceName) {
    static const struct {
        const char* windows;
        const char* twin;
    } kTwins[] = {{"Arial", "Liberation Sans"},
                  {"Courier New", "Liberation Mono"},
                  {"Times New Roman", "Liberation Serif"}};
    for (const auto& t : kTwins)
        if (faceName.compare(QLatin1String(t.windows), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(t.twin);
    return faceName;
}

int PixelSizeOfCell(const QString& faceName, int cellHeight) {
    // The cell-to-em ratio of each face, measured once at a large size so that hinting does not
    // disturb it.
    static QHash<QString, double> cellPerEm;
    const QString family = DrawingFamily(faceName);
    auto it = cellPerEm.find(family);
    if (it == cellPerEm.end()) {
        QFont f(family);
        f.setPixelSize(2048);
        const QFontMetricsF m(f);
        const double cell = m.ascent() + m.descent();
        it = cellPerEm.insert(family, cell > 0 ? cell / 2048.0 : 1.0);
    }
    return std::max(1, RoundToInt(cellHeight / *it));
}

int ElementFont::Size() const {
    if (Height < 0) return MulDiv(HeightMagnitude(Height), 72, 96);
    if (Height > 0) return MulDiv(PixelSizeOfCell(Name, HeightMagnitude(Height)), 72, 96);
    return 0;
}

void ElementFont::SetSize(int points) {
    Height = -MulDiv(points, 96, 72);
}

QFont ElementFont::ToQFont() const {
    QFont f(DrawingFamily(Name));
    const int px = Height < 0   ? HeightMagnitude(Height)
                   : Height > 0 ? PixelSizeOfCell(Name, HeightMagnitude(Height))
                                : kDefaultPixelSize;
    f.setPixelSize(std::max(1, px));
    f.setBold(Style & fsBold);
    f.setItalic(Style & fsItalic);
    f.setUnderline(Style & fsUnderline);
    f.setStrikeOut(Style & fsStrikeOut);
    return f;
}

QFont ElementFont::PageFont() const {
    QFont f(Name);
    f.setPointSize(std::max(1, Size()));
    f.setBold(Style & fsBold);
    f.setItalic(Style & fsItalic);
    f.setUnderline(Style & fsUnderline);
    f.setStrikeOut(Style & fsStrikeOut);
    return f;
}

void ElementFont::TakePageFont(const QFont& font) {
    Name = font.family();
    if (font.pointSize() > 0 && font.pointSize() != Size()) SetSize(font.pointSize());
    Style = uint8_t((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                    (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0));
}

void WriteRawFont(ValueWriter& w, const ElementFont& font) {
    w.WriteRawShortString(font.Name, 31);
    w.WriteRawInt16(int16_t(std::clamp(font.Height, -32768, 32767)));
    w.WriteRawUInt8(font.Style);
    w.WriteRawInt32(int32_t(font.Color));
}

void ReadRawFont(ValueReader& r, ElementFont& font) {
    font.Name = r.ReadRawShortString(31);
    font.Height = r.ReadRawInt16();
    font.Style = r.ReadRawUInt8() & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    font.Color = TColor(r.ReadRawInt32());
}

void TextOutAt(QPainter& p, int x, int y, const QString& text) {
    p.drawText(x, y + QFontMetrics(p.font()).ascent(), text);
}

// ---- LED shapes ----

void DrawLedShape(QPainter& canvas, const WinRect& rect, int shape, const ElementFont& font,
                  const QString& text) {
    const int L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
    // Differences are halved toward zero, as the shape table counts.
    auto half = [](int d) { return d / 2; };
    switch (shape) {
        case 0:
            WinEllipse(canvas, rect);
            break;
        case 1:
            WinRectangle(canvas, rect);
            break;
        case 2:
            WinPolygon(canvas, QPolygon({QPoint(L, B - 1), QPoint(L + half(R - L), T), QPoint(R, B - 1)}));
            break;
        case 3:
            WinPolygon(canvas, QPolygon({QPoint(L, T), QPoint(L + half(R - L), B), QPoint(R, T)}));
            break;
        case 4:
            WinPolygon(canvas, QPolygon({QPoint(R - 1, T), QPoint(L, T + half(B - T)), QPoint(R - 1, B)}));
            break;
        case 5:
            WinPolygon(canvas, QPolygon({QPoint(L, T), QPoint(R, T + half(B - T)), QPoint(L, B)}));
            break;
        default:  // 6: the text alone
            break;
    }
    if (text.isEmpty()) return;
    canvas.save();
    const QFont f = font.ToQFont();
    canvas.setFont(f);
    canvas.setPen(shape == 6 ? canvas.brush().color() : ToQColor(font.Color));
    canvas.setBrush(Qt::NoBrush);
    const QFontMetrics m(f);
    TextOutAt(canvas, L + half(R - L - m.horizontalAdvance(text)), T + half(B - T - m.height()), text);
    canvas.restore();
}

// ---- plastic lamp ----

namespace {
// The shape upright (angle 0) in `box`: the half circle stands on its flat side, the triangle
// and the trapezium on their wide side.
QPainterPath UprightShape(const QRectF& box, TIALedClass shape) {
    QPainterPath path;
    const qreal x = box.left(), y = box.top(), w = box.width(), h = box.height();
    switch (shape) {
        case ialcRect:
            path.addRect(box);
            break;
        case ialcRound:
            path.addEllipse(box);
            break;
        case ialcRomb:
            path.addPolygon(QPolygonF({QPointF(x + w / 2, y), QPointF(x + w, y + h / 2),
                                       QPointF(x + w / 2, y + h), QPointF(x, y + h / 2)}));
            path.closeSubpath();
            break;
        case ialcHalfCircle:
            path.moveTo(x, y + h);
            path.arcTo(QRectF(x, y, w, 2 * h), 180, -180);
            path.closeSubpath();
            break;
        case ialcTriangle:
            path.addPolygon(QPolygonF({QPointF(x + w / 2, y), QPointF(x + w, y + h), QPointF(x, y + h)}));
            path.closeSubpath();
            break;
        case ialcTrapezium:
            path.addPolygon(QPolygonF({QPointF(x + w / 4, y), QPointF(x + 3 * w / 4, y),
                                       QPointF(x + w, y + h), QPointF(x, y + h)}));
            path.closeSubpath();
            break;
    }
    return path;
}

// The shape in `area`, turned counter-clockwise by `angle` tenths of a degree about the centre.
// A quarter turn builds the upright shape in the transposed box, so that it fills the area.
QPainterPath TurnedShape(const QRectF& area, TIALedClass shape, int angle) {
    const bool quarter = ((angle / 900) % 2 != 0) && angle % 900 == 0;
    const QPointF c = area.center();
    QRectF box = area;
    if (quarter)
        box = QRectF(c.x() - area.height() / 2, c.y() - area.width() / 2, area.height(), area.width());
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(-(angle / 10.0));  // the angle may be any 32-bit value: negated as a real
    t.translate(-c.x(), -c.y());
    return t.map(UprightShape(box, shape));
}

QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}
}  // namespace

QPainterPath PlasticLampOutline(const QRectF& area, TIALedClass shape, int angle) {
    return TurnedShape(area, shape, angle);
}

void DrawPlasticLamp(QPainter& p, const QRect& area, const PlasticLampLook& look) {
    if (area.width() <= 0 || area.height() <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const QRectF outer(area);
    const int depth = look.OuterBorderStyle == iablsNone
                          ? 0
                          : std::clamp(look.OuterBorderDepth, 0, std::min(area.width(), area.height()) / 3);
    if (depth > 0) {
        const QColor light = ToQColor(clBtnHighlight);
        const QColor dark = ToQColor(clBtnShadow).darker(130);
        QLinearGradient g(outer.topLeft(), outer.bottomRight());
        g.setColorAt(0, look.OuterBorderStyle == iablsUp ? light : dark);
        g.setColorAt(1, look.OuterBorderStyle == iablsUp ? dark : light);
        p.setBrush(g);
        p.drawPath(TurnedShape(outer, look.LedClass, look.Angle));
    }
    const QRectF inner = outer.adjusted(depth, depth, -depth, -depth);
    const QPainterPath plastic = TurnedShape(inner, look.LedClass, look.Angle);

    // Lit plastic shows its colour with a bright spot up left; unlit plastic is dark and dull.
    const QColor colour = ToQColor(look.LedPlasticColor);
    const QColor body = look.LedOn ? colour : Mix(colour, Qt::black, 0.6);
    const double gloss = std::clamp(look.LedPlasticDepth, 0, 3) * (look.LedOn ? 0.25 : 0.1);
    const qreal radius = std::max(inner.width(), inner.height()) * 0.75;
    QRadialGradient g(
        inner.center(), radius,
        QPointF(inner.center().x() - inner.width() * 0.2, inner.center().y() - inner.height() * 0.25));
    g.setColorAt(0, Mix(body, Qt::white, gloss * 2));
    g.setColorAt(0.45, body);
    g.setColorAt(1, Mix(body, Qt::black, 0.35));
    p.setBrush(g);
    p.drawPath(plastic);
    p.restore();
}
