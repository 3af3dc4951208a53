#pragma once
// Tolerant conversions between numbers and texts: typed values, text pins, instrument replies.
#include <QString>
#include <cstdint>

#include "platform/Extended.h"

// "$1A" reads as hexadecimal; otherwise the number starts at the first digit (or at a point
// just before it), "," counts as ".", blanks are ignored, a "-" just before the number
// negates it; no digit gives 0.
Extended TextToFloat(const QString& text);
// General format, at most 8 significant digits, exponents with at least four digits, and
// always "," as the decimal separator.
QString FloatToText(Extended value);
// The decimal number the text starts with: a sign, digits with at most one point among or
// before them, then an exponent ("e" or "E", a sign, digits) when one follows; no other form
// (no hexadecimal, no words such as "nan" or "inf"). 0 when the text does not start with one.
// Read in any locale; a number beyond the range of the extended type gives an infinity.
Extended LeadingDecimal(const QString& text);
// A text containing "TRUE" (any case) is a logic high, 5; otherwise TextToFloat.
Extended TextToValue(const QString& text);
// The last four characters of a text read as a hexadecimal 16-bit word, the last one lowest;
// upper or lower case; a character that is no hexadecimal digit counts as 0 and anything
// before the last four is ignored: "03bc" is 956, "12G4" is $1204, "1FFFF" is $FFFF.
uint16_t hexToWord(const QString& text);

// A number as a dialog's edit row holds it. While the text is still the one shown, it reads back
// as the number it was made from, so opening a dialog and closing it never rounds a value to the
// 8 digits shown; an edited text reads through TextToValue.
class NumberText {
public:
    explicit NumberText(Extended value = 0.0L) : value_(value), shown_(FloatToText(value)), text(shown_) {}
    Extended Value() const { return text == shown_ ? value_ : TextToValue(text); }

private:
    Extended value_;
    QString shown_;

public:
    QString text;  // what the row shows and edits
};
