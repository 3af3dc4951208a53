#include "core/services/Colors.h"

#include <array>

namespace {
// The standard desktop scheme, by system colour index.
constexpr std::array<TColor, 31> kSystemColors = {
    RgbColor(200, 200, 200),  // scroll bar
    RgbColor(0, 0, 0),        // desktop
    RgbColor(153, 180, 209),  // active caption
    RgbColor(191, 205, 219),  // inactive caption
    RgbColor(240, 240, 240),  // menu
    RgbColor(255, 255, 255),  // window
    RgbColor(100, 100, 100),  // window frame
    RgbColor(0, 0, 0),        // menu text
    RgbColor(0, 0, 0),        // window text
    RgbColor(0, 0, 0),        // caption text
    RgbColor(180, 180, 180),  // active border
    RgbColor(244, 247, 252),  // inactive border
    RgbColor(171, 171, 171),  // application workspace
    RgbColor(0, 120, 215),    // highlight
    RgbColor(255, 255, 255),  // highlight text
    RgbColor(240, 240, 240),  // button face
    RgbColor(160, 160, 160),  // button shadow
    RgbColor(109, 109, 109),  // grey text
    RgbColor(0, 0, 0),        // button text
    RgbColor(0, 0, 0),        // inactive caption text
    RgbColor(255, 255, 255),  // button highlight
    RgbColor(105, 105, 105),  // 3D dark shadow
    RgbColor(227, 227, 227),  // 3D light
    RgbColor(0, 0, 0),        // info text
    RgbColor(255, 255, 225),  // info background
    RgbColor(0, 0, 0),        // (unused index)
    RgbColor(0, 102, 204),    // hot-track
    RgbColor(185, 209, 234),  // gradient active caption
    RgbColor(215, 228, 242),  // gradient inactive caption
    RgbColor(51, 153, 255),   // menu highlight
    RgbColor(240, 240, 240),  // menu bar
};
}  // namespace

TColor ResolveColor(TColor c) {
    if (IsSystemColor(c)) {
        const TColor index = c & 0xFF;
        return index < kSystemColors.size() ? kSystemColors[index] : RgbColor(0, 0, 0);
    }
    return c & 0x00FFFFFF;
}

QColor ToQColor(TColor c) {
    if (c == clNone) return QColor(Qt::transparent);
    const TColor rgb = ResolveColor(c);
    return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

TColor FromQColor(const QColor& c) {
    const QColor rgb = c.toRgb();
    return RgbColor(uint8_t(rgb.red()), uint8_t(rgb.green()), uint8_t(rgb.blue()));
}
