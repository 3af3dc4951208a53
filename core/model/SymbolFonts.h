#pragma once
// Fonts of the symbols on a sheet. Symbols size their texts by the cell height (ascent plus
// descent) in sheet units, while Qt sizes a font by its em; Arial and its metric twin have a
// cell of 2288 units per 2048-unit em.
#include <QFont>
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
