#include "frontpanel/SwitchPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>

namespace {

constexpr QSize kSizes[kSwitchTypes] = {{20, 20},   {20, 20},   {25, 34},  {40, 40}, {27, 40}, {100, 144},
                                        {102, 143}, {102, 143}, {66, 104}, {50, 50}, {33, 33}};

// What the half-covered edge pixels of a keyed picture are blended with: a usual panel grey, so
// that the edge looks right on the common panel colours.
constexpr QRgb kEdgeBackground = 0xFFD4D0C8;

// The colour of each set: black (with white marks), green, yellow, red, blue.
QColor Accent(int set) {
    static const QColor kAccents[kSwitchColourSets] = {QColor(0x26, 0x26, 0x26), QColor(0x1F, 0x9A, 0x3A),
                                                       QColor(0xE6, 0xC6, 0x19), QColor(0xC8, 0x24, 0x1E),
                                                       QColor(0x24, 0x56, 0xC8)};
    return kAccents[set];
}

QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The glow of an illuminated part: white for the black set, the set's colour brightened else.
QColor Lit(int set) {
    return set == 0 ? QColor(0xFF, 0xF8, 0xE0) : Mix(Accent(set), Qt::white, 0.45);
}
QColor Unlit(int set) {
    return set == 0 ? QColor(0x55, 0x55, 0x55) : Mix(Accent(set), Qt::black, 0.55);
}
// Marks printed on a part of the set's colour.
QColor MarkOn(int set) {
    return set == 2 ? QColor(0x20, 0x20, 0x20) : QColor(0xF4, 0xF4, 0xF4);
}

const QColor kMetalLight(0xF2, 0xF2, 0xF2), kMetal(0xB0, 0xB0, 0xB4), kMetalDark(0x5A, 0x5A, 0x60);
const QColor kPlate(0xC4, 0xC4, 0xC4), kHousing(0x3A, 0x3A, 0x3C), kOpening(0x10, 0x10, 0x10);

QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

QRadialGradient Dome(const QPointF& centre, qreal radius, const QColor& colour) {
    QRadialGradient g(centre, radius, centre - QPointF(radius * 0.35, radius * 0.4));
    g.setColorAt(0, Mix(colour, Qt::white, 0.55));
    g.setColorAt(0.5, colour);
    g.setColorAt(1, Mix(colour, Qt::black, 0.45));
    return g;
}

void Disc(QPainter& p, const QPointF& c, qreal r, const QBrush& fill,
          const QColor& outline = Qt::transparent) {
    p.setPen(outline.alpha() ? QPen(outline, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
}

// A flat rectangle with a one-pixel bevel: light up and left, dark down and right (raised), or
// the other way round (sunk).
void BevelBox(QPainter& p, const QRectF& r, const QBrush& fill, bool raised) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRect(r);
    const QColor light(255, 255, 255, 170), dark(0, 0, 0, 150);
    p.setPen(QPen(raised ? light : dark, 1));
    p.drawLine(QPointF(r.left() + 0.5, r.bottom() - 0.5), QPointF(r.left() + 0.5, r.top() + 0.5));
    p.drawLine(QPointF(r.left() + 0.5, r.top() + 0.5), QPointF(r.right() - 0.5, r.top() + 0.5));
    p.setPen(QPen(raised ? dark : light, 1));
    p.drawLine(QPointF(r.right() - 0.5, r.top() + 0.5), QPointF(r.right() - 0.5, r.bottom() - 0.5));
    p.drawLine(QPointF(r.right() - 0.5, r.bottom() - 0.5), QPointF(r.left() + 0.5, r.bottom() - 0.5));
}

// The grey front plate the mounted switches sit in.
void Plate(QPainter& p, const QSize& size) {
    BevelBox(p, QRectF(QPointF(0, 0), QSizeF(size)),
             Vertical(QRectF(0, 0, 1, size.height()), kPlate.lighter(110), kPlate.darker(112)), true);
}

// A tick on a dial from radius r1 to r2 at `degrees` clockwise from straight up.
void Tick(QPainter& p, const QPointF& c, qreal r1, qreal r2, qreal degrees, const QColor& colour,
          qreal width) {
    const qreal a = degrees * M_PI / 180.0;
    const QPointF d(std::sin(a), -std::cos(a));
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + d * r1, c + d * r2);
}

// ---- the eleven types ----

// Lever switch seen from the front: a round nut, the lever up (on) or down (off) with a knob of
// the set's colour.
void FlipSwitch(QPainter& p, int set, bool on) {
    const QPointF c(10, 10);
    Disc(p, c, 7.5, Dome(c, 7.5, kMetal), kMetalDark);
    Disc(p, c, 3, QColor(0x30, 0x30, 0x30));
    const QPointF tip(10, on ? 3.5 : 16.5);
    p.setPen(QPen(kMetalLight, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, tip);
    Disc(p, tip, 3, Dome(tip, 3, Accent(set)), Mix(Accent(set), Qt::black, 0.5));
}

// Square push switch in its plate: raised when off, pushed in and lit when on.
void SquareButton(QPainter& p, int set, bool on) {
    Plate(p, {20, 20});
    p.setPen(Qt::NoPen);
    p.setBrush(kOpening);
    p.drawRect(QRectF(2, 2, 16, 16));
    const QColor cap = on ? Mix(Accent(set), Lit(set), 0.6) : Accent(set);
    const QRectF r = on ? QRectF(4, 4, 12, 12) : QRectF(3, 3, 14, 14);
    BevelBox(p, r, Vertical(r, cap.lighter(120), cap.darker(115)), !on);
    if (on) {
        p.setPen(QPen(Lit(set), 1));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
    }
}

// A rocker of `colour` in `r`: the half that is pushed in is dark and shadowed, the other half
// stands out with a highlight. `topIn`: the upper half is pushed in.
void Rocker(QPainter& p, const QRectF& r, const QColor& colour, bool topIn) {
    const QRectF top(r.left(), r.top(), r.width(), r.height() / 2);
    const QRectF bottom(r.left(), r.center().y(), r.width(), r.height() / 2);
    const QRectF& in = topIn ? top : bottom;
    const QRectF& out = topIn ? bottom : top;
    p.setPen(Qt::NoPen);
    // The raised half catches the light at its outer end.
    p.setBrush(topIn ? Vertical(out, colour.darker(110), colour.lighter(135))
                     : Vertical(out, colour.lighter(135), colour.darker(110)));
    p.drawRect(out);
    p.setBrush(topIn ? Vertical(in, colour.darker(200), colour.darker(135))
                     : Vertical(in, colour.darker(135), colour.darker(200)));
    p.drawRect(in);
    // The ridge in the middle.
    p.setPen(QPen(QColor(0, 0, 0, 120), std::max(1.0, r.height() / 60)));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawLine(QPointF(r.left() + 1, topIn ? bottom.bottom() - 1.5 : top.top() + 1.5),
               QPointF(r.right() - 1, topIn ? bottom.bottom() - 1.5 : top.top() + 1.5));
}

// A rocker housing filling `size`: a dark moulded frame around a black opening; answers the
// opening.
QRectF Housing(QPainter& p, const QSize& size, qreal frame) {
    const QRectF all(QPointF(0, 0), QSizeF(size));
    BevelBox(p, all, Vertical(all, kHousing.lighter(140), kHousing), true);
    const QRectF opening = all.adjusted(frame, frame, -frame, -frame);
    BevelBox(p, opening, kOpening, false);
    return opening;
}

// The on mark "I" and the off mark "O" on the two halves of a rocker.
void OnOffMarks(QPainter& p, const QRectF& r, const QColor& colour) {
    const qreal w = r.width(), h = r.height();
    const qreal stroke = std::max(1.5, w / 14);
    p.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(r.center().x(), r.top() + h * 0.12), QPointF(r.center().x(), r.top() + h * 0.36));
    p.setBrush(Qt::NoBrush);
    const qreal o = h * 0.11;
    p.drawEllipse(QPointF(r.center().x(), r.top() + h * 0.75), std::min(o, w * 0.3), o);
}

// Small rocker switch: on pushes the upper half in.
void SmallRocker(QPainter& p, int set, bool on) {
    const QRectF opening = Housing(p, {25, 34}, 2);
    const QRectF r = opening.adjusted(2, 2, -2, -2);
    Rocker(p, r, Accent(set), on);
    OnOffMarks(p, r, MarkOn(set));
}

// Rotary switch: a knob with a pointer on a plate with two positions, the chosen one lit.
void Rotary(QPainter& p, int set, bool on) {
    Plate(p, {40, 40});
    const QPointF c(20, 21);
    Tick(p, c, 15.5, 18.5, -45, on ? kMetalDark : QColor(0xF0, 0xF0, 0xF0), 2);
    Tick(p, c, 15.5, 18.5, 45, on ? QColor(0xF0, 0xF0, 0xF0) : kMetalDark, 2);
    Disc(p, c + QPointF(1, 1), 13.5, QColor(0, 0, 0, 90));
    Disc(p, c, 13.5, Dome(c, 13.5, Accent(set)), Mix(Accent(set), Qt::black, 0.6));
    Tick(p, c, 2, 12, on ? 45 : -45, MarkOn(set), 3);
}

// Lever switch from the side: hexagon nut, the lever pointing up (on) or down (off).
void FlipSwitch2(QPainter& p, int set, bool on) {
    const QPointF c(13.5, 20);
    QPolygonF hexagon;
    for (int i = 0; i < 6; ++i) {
        const qreal a = (60.0 * i + 30) * M_PI / 180.0;
        hexagon << c + QPointF(9.5 * std::cos(a), 9.5 * std::sin(a));
    }
    p.setPen(QPen(kMetalDark, 1));
    p.setBrush(Dome(c, 10, kMetal));
    p.drawPolygon(hexagon);
    Disc(p, c, 5.5, Dome(c, 5.5, kMetalLight), kMetalDark);
    const qreal dir = on ? -1 : 1;
    QPolygonF lever;
    lever << c + QPointF(-2.5, 0) << c + QPointF(2.5, 0) << c + QPointF(1.5, dir * 14)
          << c + QPointF(-1.5, dir * 14);
    p.setPen(QPen(kMetalDark, 0.8));
    QLinearGradient shaft(c.x() - 2.5, 0, c.x() + 2.5, 0);
    shaft.setColorAt(0, kMetalLight);
    shaft.setColorAt(1, kMetalDark);
    p.setBrush(shaft);
    p.drawPolygon(lever);
    const QPointF tip = c + QPointF(0, dir * 14.5);
    Disc(p, tip, 4, Dome(tip, 4, Accent(set)), Mix(Accent(set), Qt::black, 0.5));
}

// Large rocker with "I" and "O".
void RockerOnOff(QPainter& p, int set, bool on) {
    const QRectF opening = Housing(p, {100, 144}, 9);
    const QRectF r = opening.adjusted(5, 5, -5, -5);
    Rocker(p, r, Accent(set), on);
    OnOffMarks(p, r.adjusted(r.width() * 0.2, 0, -r.width() * 0.2, 0), MarkOn(set));
}

// Large plain rocker: grip grooves on the end that stands out.
void RockerPlain(QPainter& p, int set, bool on) {
    const QRectF opening = Housing(p, {102, 143}, 9);
    const QRectF r = opening.adjusted(5, 5, -5, -5);
    Rocker(p, r, Accent(set), on);
    p.setPen(QPen(QColor(0, 0, 0, 90), 2));
    for (int i = 0; i < 3; ++i) {
        const qreal y = on ? r.bottom() - 14 - 8 * i : r.top() + 14 + 8 * i;
        p.drawLine(QPointF(r.left() + 16, y), QPointF(r.right() - 16, y));
    }
}

// Large rocker of translucent plastic in the set's colour, lit from inside while on.
void RockerLit(QPainter& p, int set, bool on) {
    const QRectF opening = Housing(p, {102, 143}, 9);
    const QRectF r = opening.adjusted(5, 5, -5, -5);
    Rocker(p, r, on ? Lit(set) : Unlit(set), on);
    if (on) {
        QRadialGradient glow(r.center(), r.height() * 0.6);
        glow.setColorAt(0, QColor(255, 255, 255, 110));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawRect(r);
    }
    OnOffMarks(p, r.adjusted(r.width() * 0.2, 0, -r.width() * 0.2, 0), QColor(0x20, 0x20, 0x20, 150));
}

// Narrow black rocker with a lamp window in the set's colour on its upper half.
void RockerWindow(QPainter& p, int set, bool on) {
    const QRectF opening = Housing(p, {66, 104}, 6);
    const QRectF r = opening.adjusted(4, 4, -4, -4);
    Rocker(p, r, QColor(0x2A, 0x2A, 0x2A), on);
    const QRectF window(r.left() + r.width() * 0.25, r.top() + r.height() * 0.1, r.width() * 0.5,
                        r.height() * 0.22);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(on ? QBrush(Dome(window.center(), window.width() * 0.7, Lit(set))) : QBrush(Unlit(set)));
    p.drawRoundedRect(window, 3, 3);
}

// Rotary switch with a skirt, a bar knob and the positions "0" and "1" at the sides.
void Rotary2(QPainter& p, int set, bool on) {
    Plate(p, {50, 50});
    const QPointF c(25, 26);
    Tick(p, c, 20, 23.5, -60, on ? kMetalDark : QColor(0xF8, 0xF8, 0xF8), 2.5);
    Tick(p, c, 20, 23.5, 60, on ? QColor(0xF8, 0xF8, 0xF8) : kMetalDark, 2.5);
    Disc(p, c, 18.5, Dome(c, 18.5, QColor(0x48, 0x48, 0x4C)), QColor(0x18, 0x18, 0x18));
    Disc(p, c, 12.5, Dome(c, 12.5, Accent(set)), Mix(Accent(set), Qt::black, 0.6));
    p.save();
    p.translate(c);
    p.rotate(on ? 60 : -60);
    p.setPen(QPen(Mix(Accent(set), Qt::black, 0.6), 1));
    p.setBrush(Vertical(QRectF(-4, -17, 8, 34), Accent(set).lighter(130), Accent(set).darker(130)));
    p.drawRoundedRect(QRectF(-3.5, -17, 7, 34), 3, 3);
    Tick(p, QPointF(0, 0), 9, 15.5, 0, MarkOn(set), 2);
    p.restore();
}

// Round push button in a metal ring: pushed in and ringed with light while on.
void RoundButton(QPainter& p, int set, bool on) {
    const QPointF c(16.5, 16.5);
    Disc(p, c, 15.5, Dome(c, 15.5, kMetal), kMetalDark);
    Disc(p, c, 12.5, QColor(0x20, 0x20, 0x20));
    if (on) {
        Disc(p, c, 12, Lit(set));
        Disc(p, c, 10.5, Dome(c, 10.5, Mix(Accent(set), Qt::black, 0.25)));
    } else {
        Disc(p, c, 12, Dome(c, 12, Accent(set)), Mix(Accent(set), Qt::black, 0.5));
    }
}

using Painter = void (*)(QPainter&, int, bool);
constexpr Painter kPainters[kSwitchTypes] = {FlipSwitch,   SquareButton, SmallRocker, Rotary,
                                             FlipSwitch2,  RockerOnOff,  RockerPlain, RockerLit,
                                             RockerWindow, Rotary2,      RoundButton};

QImage Draw(int set, int type, bool on) {
    const QSize size = kSizes[type];
    QImage art(size, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    {
        QPainter p(&art);
        p.setRenderHint(QPainter::Antialiasing, true);
        kPainters[type](p, set, on);
    }
    // Whatever half covers a pixel belongs to the switch; the rest is key (or, for the mounted
    // types, was covered by their plate anyway).
    const bool keyed = SwitchPictureKeyed(type);
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(art.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const QRgb s = in[x];
            const int a = qAlpha(s);
            if (keyed && a < 128) {
                out[x] = kSwitchPictureKey;
                continue;
            }
            auto blend = [a](int fg, int bg) { return (fg * a + bg * (255 - a)) / 255; };
            out[x] = qRgb(blend(qRed(s), qRed(kEdgeBackground)), blend(qGreen(s), qGreen(kEdgeBackground)),
                          blend(qBlue(s), qBlue(kEdgeBackground)));
        }
    }
    return picture;
}

}  // namespace

QSize SwitchPictureSize(int type) {
    return kSizes[type];
}

bool SwitchPictureKeyed(int type) {
    return type == 0 || type == 4 || type == 10;
}

QImage switchPicture(int colourSet, int type, bool on) {
    static std::array<QImage, kSwitchColourSets * kSwitchTypes * 2> cache;
    QImage& slot = cache[size_t((colourSet * kSwitchTypes + type) * 2 + (on ? 1 : 0))];
    if (slot.isNull()) slot = Draw(colourSet, type, on);
    return slot;
}
