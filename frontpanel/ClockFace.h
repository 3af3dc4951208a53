#pragma once
// What the clock elements (stop watch, alarm clock, week and day timers) share: the inner area
// and its gradient, the face font, the system's time and date texts, the weekday numbering of
// their records, and the state keys that hold parts of a time of day.
#include <QDate>
#include <QFont>
#include <QRect>
#include <QString>
#include <QTime>

#include "core/services/Colors.h"

class IniFile;
class QPainter;
class TFP_Element;
class ValueReader;
class ValueWriter;

// The client area inset by the frame width.
QRect ClockInnerRect(const TFP_Element& element);
// The gradient from the background colour to a shade darker over `inner`, unless the element
// is transparent or its background follows the panel.
void PaintClockBackground(QPainter& p, const TFP_Element& element, const QRect& inner);
// "Arial" whose cell is `pixelHeight` pixels high (at least 1 pixel), otherwise like `base`.
QFont ClockFont(int pixelHeight, const QFont& base = QFont());
// The system's long time format and short date format.
QString LongTimeText(const QTime& time);
QString ShortDateText(const QDate& date);
// 1 Sunday ... 7 Saturday.
int WeekdayOf(const QDate& date);

// What every clock record holds after the base record: raw width and height, the raw text colour
// and the raw background colour (stored directly). The reader answers the size, which the
// caller applies after the rest of its record.
void WriteClockRecordHead(ValueWriter& w, const TFP_Element& element, TColor textColour);
QSize ReadClockRecordHead(ValueReader& r, TFP_Element& element, TColor& textColour);

// Reads integer keys that hold one part of a time of day.
struct TimeKeyReader {
    const IniFile& Ini;
    QString Section;
    // `value` := the key's value when it exists and lies within 0 ... max, else 0; answers
    // whether it did.
    bool Read(const QString& key, int max, int& value) const;
};
