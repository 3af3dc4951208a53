#pragma once
// Marks of the timing symbols: drawn in the component's own colour, red while it is selected.
#include <QFontMetricsF>
#include <QPainter>

#include "core/model/IOBauteil.h"
#include "core/model/SymbolFonts.h"
#include "core/services/Colors.h"

inline QColor OwnMarkColour(const TIOBauteil& c) {
    return c.Selected ? symbol::kRed : ToQColor(TColor(c.Colour));
}

// Text with the top-left corner of its cell at (x, y) in Arial of the cell height `height`,
// on a clear background.
inline void DrawOwnMarkText(QPainter& canvas, const TIOBauteil& c, int x, int y, int height, const QString& text,
                            bool italic = false) {
    canvas.save();
    canvas.setFont(ArialOfCellHeight(height, italic));
    canvas.setPen(OwnMarkColour(c));
    canvas.setBrush(Qt::NoBrush);
    symbol::DrawTextAtTop(canvas, x, y, text);
    canvas.restore();
}
