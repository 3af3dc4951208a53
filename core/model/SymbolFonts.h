#pragma once
// The look shared by the symbols on a sheet: their colours, pens and fonts. Symbols size their
// texts by the cell height (ascent plus descent) in sheet units, while Qt sizes a font by its
// em; Arial and its metric twin have a cell of 2288 units per 2048-unit em.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "platform/Rounding.h"

inline int PixelSizeOfCellHeight(int height) {
    return std::max(1, RoundToInt(height * 2048.0L / 2288.0L));
}

inline QFont ArialOfCellHeight(int height, bool italic = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(PixelSizeOfCellHeight(height));
    font.setWeight(QFont::Normal);
    font.setItalic(italic);
    return font;
}

namespace symbol {
inline const QColor kBlack(0, 0, 0);
inline const QColor kRed(255, 0, 0);
inline const QColor kGray(128, 128, 128);
inline const QColor kSilver(192, 192, 192);
inline const QColor kMaroon(128, 0, 0);
inline const QColor kLime(0, 255, 0);
inline const QColor kWhite(255, 255, 255);

// Height of pin labels and designators.
constexpr int kLabelHeight = 26;

// Symbol lines end where they are drawn to and meet in sharp corners.
inline QPen SymbolPen(const QColor& colour, int width) {
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// Text with the top of its cell at y, on a transparent background.
inline void DrawTextAtTop(QPainter& canvas, int x, int y, const QString& text) {
    canvas.drawText(QPointF(x, y + QFontMetricsF(canvas.font()).ascent()), text);
}
}  // namespace symbol
