/*
 * Paints the knob pictures with QPainter on first request and hands out references to the kept
 * images. A look number indexes one table that settles the drawing routine, the tint and the
 * listed name, so picture and name stay in step. The drawing routines work from back to front on a
 * transparent image, each layer covering the middle of the one below. The rotary looks are drawn
 * one by one as they are asked for, the two fader caps together.
 */
#include "frontpanel/Knobs.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <array>
#include <cmath>

#include "core/services/Language.h"

namespace {

struct Look {
    bool Metallic;
    // The base colour; the shades of the knob's body are made lighter or darker from it.
    QColor Tint;
    const char* Colour;  // the second word of the name
};

// The row is the look number, so the order must stay and kPotiKnobLooks must match the rows. The
// words are keys for Translate.
const Look kLooks[kPotiKnobLooks] = {
    {true, QColor(200, 200, 204), "Silber"}, {false, QColor(120, 120, 124), "Grau"},
    {false, QColor(30, 70, 190), "Blau"},    {false, QColor(30, 150, 60), "Grün"},
    {false, QColor(200, 30, 30), "Rot"},     {false, QColor(230, 190, 20), "Gelb"},
    {true, QColor(90, 120, 200), "Blau"},    {true, QColor(90, 170, 110), "Grün"},
    {true, QColor(200, 90, 90), "Rot"},      {true, QColor(220, 200, 90), "Gelb"},
};

// Metal: a grip ring of fine ridges around a brushed cap whose light turns with the angle.
QImage DrawMetallic(const QColor& tint) {
    const int size = 155;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size / 2.0, size / 2.0);
    // One pixel is left free around the circle for its smoothed edge: 155 / 2 - 1 = 76.5.
    const double outer = size / 2.0 - 1;

    // The grip ring: 48 ridges, light and dark in turn.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 48; ++i) {
        // Each ridge takes 7.5 degrees, the first half dark and the second light: ridge 1 is dark
        // from 7.5 to 11.25 and light up to 15. The triangles reach the centre, but the cap later
        // covers all but the outer 22 % of the radius.
        const double a0 = i * 2 * M_PI / 48, a1 = (i + 0.5) * 2 * M_PI / 48;
        QPolygonF wedge;
        wedge << c << c + QPointF(std::cos(a0), std::sin(a0)) * outer
              << c + QPointF(std::cos(a1), std::sin(a1)) * outer;
        p.setBrush(tint.darker(i % 2 ? 170 : 130));
        p.drawPolygon(wedge);
        QPolygonF gap;
        const double a2 = (i + 1) * 2 * M_PI / 48;
        gap << c << c + QPointF(std::cos(a1), std::sin(a1)) * outer
            << c + QPointF(std::cos(a2), std::sin(a2)) * outer;
        p.setBrush(tint.lighter(i % 2 ? 105 : 115));
        p.drawPolygon(gap);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(tint.darker(250), 2));
    p.drawEllipse(c, outer - 1, outer - 1);

    // The cap: brushed metal, lighter towards the upper left and lower right.
    const double cap = outer * 0.78;
    QConicalGradient brushed(c, 45);
    // The first and the last stop carry the same colour, so no seam shows where the circle closes.
    brushed.setColorAt(0.0, tint.lighter(150));
    brushed.setColorAt(0.25, tint.darker(130));
    brushed.setColorAt(0.5, tint.lighter(150));
    brushed.setColorAt(0.75, tint.darker(130));
    brushed.setColorAt(1.0, tint.lighter(150));
    p.setPen(QPen(tint.darker(200), 2));
    p.setBrush(brushed);
    p.drawEllipse(c, cap, cap);
    // A soft sheen over the cap.
    QRadialGradient sheen(c - QPointF(cap / 3, cap / 3), cap);
    sheen.setColorAt(0, QColor(255, 255, 255, 90));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawEllipse(c, cap, cap);
    return image;
}

// Plastic: a glossy dome with a darker skirt.
QImage DrawPlastic(const QColor& tint) {
    const int size = 100;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size / 2.0, size / 2.0);
    const double outer = size / 2.0 - 1;
    QRadialGradient skirt(c, outer);
    // The gradient starts at 0.7 because the dome hides everything inside 0.8 of the radius.
    skirt.setColorAt(0.7, tint.darker(140));
    skirt.setColorAt(1.0, tint.darker(260));
    p.setPen(Qt::NoPen);
    p.setBrush(skirt);
    p.drawEllipse(c, outer, outer);
    const double dome = outer * 0.8;
    // The highlight sits up and to the left. The far rim is about 1.57 dome radii away from it,
    // past the gradient's end at 1.3, and so keeps the darkest shade.
    QRadialGradient gloss(c - QPointF(dome / 2.5, dome / 2.5), dome * 1.3);
    gloss.setColorAt(0.0, tint.lighter(175));
    gloss.setColorAt(0.45, tint);
    gloss.setColorAt(1.0, tint.darker(170));
    p.setPen(QPen(tint.darker(220), 1.5));
    p.setBrush(gloss);
    p.drawEllipse(c, dome, dome);
    return image;
}

QImage DrawFaderCap(bool vertical) {
    const QSize size = vertical ? QSize(22, 11) : QSize(11, 22);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the one-pixel outline on pixel centres, which keeps it sharp and inside
    // the image.
    const QRectF body(0.5, 0.5, size.width() - 1, size.height() - 1);
    QLinearGradient shade(body.topLeft(), vertical ? body.bottomLeft() : body.topRight());
    shade.setColorAt(0, QColor(235, 235, 235));
    shade.setColorAt(0.5, QColor(150, 150, 150));
    shade.setColorAt(1, QColor(90, 90, 90));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(shade);
    p.drawRoundedRect(body, 2, 2);
    // The grip line across the cap marks its centre.
    p.setPen(QPen(QColor(20, 20, 20), 1));
    // The short side is 11, so its middle 5.5 is the centre of the sixth pixel row or column and
    // the line fills just that one.
    if (vertical)
        p.drawLine(QPointF(2, size.height() / 2.0), QPointF(size.width() - 2, size.height() / 2.0));
    else
        p.drawLine(QPointF(size.width() / 2.0, 2), QPointF(size.width() / 2.0, size.height() - 2));
    return image;
}

}  // namespace

const QImage& PotiKnobPicture(int look) {
    static std::array<QImage, kPotiKnobLooks> pictures;
    // Must come before the table and the array are indexed.
    if (look < 0 || look >= kPotiKnobLooks) look = 0;
    QImage& picture = pictures[size_t(look)];
    // A null image marks a look that has not been drawn yet.
    if (picture.isNull())
        picture = kLooks[look].Metallic ? DrawMetallic(kLooks[look].Tint) : DrawPlastic(kLooks[look].Tint);
    return picture;
}

QString PotiKnobLookName(int look) {
    if (look < 0 || look >= kPotiKnobLooks) look = 0;
    // Both words are translated on their own; look 2 is made from "Plastik" and "Blau".
    return Translate(QString::fromUtf8(kLooks[look].Metallic ? "Metallisch" : "Plastik")) + QLatin1Char(' ') +
           Translate(QString::fromUtf8(kLooks[look].Colour));
}

const QImage& SliderKnobPicture(bool vertical) {
    static const QImage v = DrawFaderCap(true), h = DrawFaderCap(false);
    return vertical ? v : h;
}
