#pragma once
// The colour a component's symbol shows at an offset from its body's centre.
#include <QImage>
#include <QPainter>

#include "core/model/IOBauteil.h"

inline QRgb SymbolPixel(TIOBauteil& component, QPoint fromCentre) {
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QPoint shift(300 - component.X, 300 - component.Y);
    {
        QPainter p(&image);
        p.translate(shift);
        component.Paint(p);
    }
    const QRect& body = component.BodyRect;
    const QPoint centre((body.left() + body.right()) / 2, (body.top() + body.bottom()) / 2);
    return image.pixel(centre + fromCentre + shift) & 0xFFFFFF;
}
