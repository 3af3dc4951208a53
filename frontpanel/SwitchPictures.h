#pragma once
// The built-in pictures of the switch element: eleven switch types in five colour sets, each
// off and on, drawn by our own code at fixed sizes. The types that stand free on the panel (the
// two lever switches and the round push button) are drawn on a key colour in pixel (0, 0) that
// the element leaves out when it paints them.
#include <QImage>
#include <QSize>

// The colour key of the free-standing pictures.
constexpr QRgb kSwitchPictureKey = 0xFFFF00FF;

constexpr int kSwitchColourSets = 5;
constexpr int kSwitchTypes = 11;

// The size every picture of `type` (0 to 10) has.
QSize SwitchPictureSize(int type);
// The picture of type `type` (0 to 10) in colour set `colourSet` (0 to 4), on or off; RGB32.
// Drawn at the first request and kept.
QImage switchPicture(int colourSet, int type, bool on);
// Whether the type's pictures are drawn on the key colour.
bool SwitchPictureKeyed(int type);
