#pragma once
// Section headings of a property page: a heading longer than a row wraps into lines of its own
// instead of making the dialog wider than the screen.
#include <QString>
#include <QStringList>

class QFont;
class TextMeasurer;

// The height a line of `font` needs, centred in a widget, to show the accents above capitals
// ("Ü", "É") whole: some fonts draw them above their own ascent.
int AccentedLineHeight(const QFont& font);

namespace headings {
// A heading wider than this wraps.
constexpr int kWrapWidth = 400;
// Room left free at either end of a heading's lines.
constexpr int kMargin = 4;
// The height of each line of a heading that wraps; one line keeps the row's own height.
constexpr int kLineHeight = 18;

// The heading's own lines, broken at CR, LF or both.
QStringList HardLines(const QString& heading);
// The lines shown for `heading` (bold) in a row `width` pixels wide: broken at its own line
// breaks, at blanks where a line would be wider, and inside a word that is wider on its own.
QStringList Wrap(const QString& heading, const TextMeasurer& measure, int width);
// The row's height for that many lines of a font whose lines need `fontLineHeight` pixels (0
// when unknown): the fixed heights, or more where the font needs more.
int RowHeight(qsizetype lines, int fontLineHeight = 0);
}  // namespace headings
