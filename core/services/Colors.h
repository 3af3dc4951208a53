#pragma once
// Colour values as projects, settings files and colour constants store them: 0x00BBGGRR
// integers; a set top byte 0x80 names a system colour by its index (button face, window...).
// Every conversion to and from Qt goes through these helpers.
#include <QColor>
#include <cstdint>

using TColor = uint32_t;

constexpr TColor RgbColor(uint8_t r, uint8_t g, uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr uint8_t RedOf(TColor c) {
    return uint8_t(c & 0xFF);
}
constexpr uint8_t GreenOf(TColor c) {
    return uint8_t((c >> 8) & 0xFF);
}
constexpr uint8_t BlueOf(TColor c) {
    return uint8_t((c >> 16) & 0xFF);
}

constexpr TColor clNone = 0x1FFFFFFF;     // nothing painted
constexpr TColor clDefault = 0x20000000;  // the owner's default colour
// System colours carry the desktop colour index in the low byte and $FF in the high byte.
constexpr TColor kSystemColorFlag = 0xFF000000;
constexpr TColor clWindow = kSystemColorFlag | 5;
constexpr TColor clWindowText = kSystemColorFlag | 8;
constexpr TColor clHighlight = kSystemColorFlag | 13;
constexpr TColor clHighlightText = kSystemColorFlag | 14;
constexpr TColor clBtnFace = kSystemColorFlag | 15;
constexpr TColor clBtnShadow = kSystemColorFlag | 16;
constexpr TColor clGrayText = kSystemColorFlag | 17;
constexpr TColor clBtnText = kSystemColorFlag | 18;
constexpr TColor clBtnHighlight = kSystemColorFlag | 20;
constexpr TColor cl3DLight = kSystemColorFlag | 22;
constexpr TColor clInfoText = kSystemColorFlag | 23;
constexpr TColor clInfoBk = kSystemColorFlag | 24;

// Older files mark system colours with $80 in the high byte; both forms are understood.
constexpr bool IsSystemColor(TColor c) {
    return (c & 0xFF000000) == kSystemColorFlag || (c & 0xFF000000) == 0x80000000;
}

// A system colour becomes the RGB value it has in the standard desktop scheme; any other
// value keeps its low three bytes. The value stays symbolic in files: only drawing resolves it.
TColor ResolveColor(TColor c);

// clNone gives a transparent colour; everything else an opaque one.
QColor ToQColor(TColor c);
// The RGB of `c`; alpha is dropped.
TColor FromQColor(const QColor& c);
