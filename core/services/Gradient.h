#pragma once
// Two-colour gradient fills of symbol bodies and panel elements, and colour scaling for
// lighter and darker shades.
#include <QRect>

#include "core/services/Colors.h"

class QPainter;

// Fills `rect` from the start colour to the end colour, left to right when `horizontal`,
// else top to bottom; with `gradientOn` false the rectangle is filled solid with the start
// colour. The start colour sits on the first pixel row or column, the end colour just past
// the last. Always true.
bool FillGradient(QPainter& painter, const QRect& rect, TColor startColor, TColor endColor, bool horizontal,
                  bool gradientOn);

// Red, green and blue each multiplied by `factor`, rounded and limited to 0..255; the top
// byte of the result is 0. A system colour is scaled from its RGB value.
TColor ScaleColor(TColor color, double factor);

// The gradient painter is always available here; kept so start-up and shut-down read as
// everywhere else.
bool LoadGradientFill();
void FreeGradientFill();
