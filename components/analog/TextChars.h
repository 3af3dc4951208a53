#pragma once
// Texts on "$" pins are strings of 8-bit characters: each QChar stands for one Windows-1252
// character, so lengths, positions, character codes, case changes and orderings are those of
// the byte string the text would be in a file. A character without a byte of its own counts
// as the byte '?' stands for.
#include <QString>

namespace textchars {

// The byte of one character (0..255).
int Code(QChar ch);
// The one-character text of a byte (0..255; code 0 gives a text of one zero character).
QString FromCode(int code);

// a–z to A–Z (upper) or A–Z to a–z; every other character, accented letters included, stays.
QString AsciiCase(const QString& text, bool upper);
// The system's case-blind form: every character that has an upper-case partner within the
// character set becomes it ("ä" → "Ä", "ÿ" → "Ÿ"); "ß" and "µ" stay, so the length never changes.
QString UpperCase(const QString& text);
// <0, 0, >0 as the byte strings order; a proper prefix is smaller.
int Compare(const QString& a, const QString& b);

}  // namespace textchars
