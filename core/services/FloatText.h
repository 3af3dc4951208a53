#pragma once
// The general number text of axes, read-outs, annotations and unformatted values: the
// shortest text with a given number of significant digits, in fixed or scientific notation.
#include <QString>

#include "platform/Extended.h"

// `value` rounded to `precision` significant digits (1..18; decimal ties away from zero),
// trailing zeros and a trailing separator removed. Scientific when the rounded value has more
// integer digits than `precision` or is below 10^smallestFixedExponent in magnitude (0.0001
// unless a caller asks for another), with at least `digits` (0..4) exponent digits and a sign
// only when negative ("1,5E-07"). The separator is the system's. NaN and infinities read
// "NAN", "INF" and "-INF".
QString FloatToStrF(Extended value, int precision, int digits, int smallestFixedExponent = -4);
// The text of a value with 15 significant digits and the shortest exponent.
QString FloatToStr(Extended value);

// The decimal exponent of x in scientific notation before any rounding (0 for 0).
int DecimalExponent(Extended x);
// printf rounds exact decimal ties to even; the number texts round them away from zero. Moves
// x by one unit in the last place away from zero when it lies exactly halfway between two
// multiples of 10^-q, which makes printf round it that way and cannot reach the next boundary.
Extended TiesAway(Extended x, int q);

// The number text of text files: 23 characters in scientific notation with 15 significant
// digits and a four-digit exponent, a blank in front, "-" for a negative number
// (" 1.00000000000000E-0001").
// Values that are not finite read "Nan", "+Inf" and "-Inf", right-aligned in 23 characters.
QString FloatToFileText(Extended value);
