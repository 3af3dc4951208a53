#pragma once
// The formula evaluator of the formula component. It does not parse: it rewrites the text.
// Thirteen levels run in a fixed order (SIN, COS, ABS, LOG, LN, INT, "^", "/", "*", brackets,
// differences, sums, the final number); each repeats while its token occurs, replacing the first
// piece it finds by the piece's value written back as a 23-character number text, and no level
// is visited again. Every intermediate value therefore passes through 15 significant digits, and
// files rely on the results this gives: "1/3*3" is 0.999999999999999, "2(3)" is 23, "2^3^2" is
// 512, "-2^2" is -4, an unknown name such as "PI" reads 0. An error anywhere gives "#".
// Each replacement looks only at its piece and the piece's neighbours and each level works from
// the left to the right, so one evaluation takes time in proportion to the formula's length;
// where the text holds what only rewriting the whole of it reads correctly (blanks or signs side
// by side before the first normalising, an exponent sign next to an operand), that replacement
// rewrites the whole text.
#include <QString>

#include "platform/Extended.h"

// The result of a normalised formula: a number text, or "#" on an error (unbalanced brackets,
// a division by 0, LOG or LN of a value of 0 or less, a negative base with an exponent that is
// not whole, a value beyond the range of a double).
QString FormelBerechnen(const QString& formula);

// Removes every blank, then turns "++" into "+", "+-" into "-", "-+" into "-" and "--" into "+",
// each pass repeated until its pattern is gone, the passes in this order and once each.
void FormelNormieren(QString& text);

// Exponent signs hidden while the evaluator works, so that they are not taken for operators:
// "E+" is written "EP" and "E-" is written "EM".
void ExponentSchuetzen(QString& text);
void ExponentFreigeben(QString& text);

// Replaces the first occurrence of `old` by `replacement`; nothing when `old` does not occur.
void ErstesErsetzen(QString& text, const QString& old, const QString& replacement);

// The text between the first occurrence of `token` (which ends in "(") and its matching ")",
// or "#" when the brackets do not close.
QString KlammerInhalt(const QString& token, const QString& formula);

// The operands left and right of the first occurrence of the one-character operator `op`, or
// "#" when their brackets do not balance. "^" ends neither, so powers group from the right.
QString LinkerOperand(QChar op, const QString& formula);
QString RechterOperand(QChar op, const QString& formula);

// The number text of a value: a blank or "-", one digit, ".", fourteen digits, "E", the
// exponent's sign and four digits, rounded to 15 significant digits; "#" for a value that a
// double cannot hold.
QString FormelZahlText(Extended value);

// The number at the start of a text: leading blanks, a sign, digits with an optional "." and
// digits, an optional exponent. A text that does not begin with a number reads 0.
double FormelZahl(const QString& text);
Extended FormelZahlExtended(const QString& text);
