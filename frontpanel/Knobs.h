#pragma once
// Our own pictures of the operator elements' knobs, drawn in code: the ten looks of the rotary
// knob and the fader caps of the sliders. Each is drawn once and kept.
#include <QImage>
#include <QString>

// The number of rotary knob looks.
constexpr int kPotiKnobLooks = 10;

// The rotary knob of `look` (0 to 9): 0 metallic silver, 1 to 5 plastic grey, blue, green, red
// and yellow (100 × 100), 6 to 9 metallic blue, green, red and yellow (0 and 6 to 9:
// 155 × 155). Outside the round knob the picture is transparent. A look out of range gives
// look 0.
const QImage& PotiKnobPicture(int look);
// The name of a look as the property page lists it, in the current language.
QString PotiKnobLookName(int look);

// The slider's fader cap: 22 × 11 for a vertical slider, 11 × 22 for a horizontal one. Only its
// centre counts for the value.
const QImage& SliderKnobPicture(bool vertical);
