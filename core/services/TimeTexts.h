#pragma once
// Time-of-day, date and duration texts of the recorders' axes and read-outs, and the system's
// formats they use.
#include <QChar>
#include <QLocale>
#include <QString>

// The system's time and date formats; taken from the system locale unless a test pins them.
struct SystemFormats {
    QLocale locale;
    QString longTimeFormat;   // QLocale pattern, without a time-zone name ("HH:mm:ss")
    QString shortDateFormat;  // QLocale pattern ("dd.MM.yy")
    QChar decimalSeparator;

    static SystemFormats FromLocale(const QLocale& locale);
};

const SystemFormats& CurrentSystemFormats();
// Replaces the formats; FromLocale(QLocale::system()) restores them.
void SetSystemFormats(const SystemFormats& formats);

// The clock time `seconds` (negative counts as 0) after the moment `start` in the long time
// format, followed by "," and the milliseconds as three digits (trailing zeros removed with
// `trimZeros`; nothing appended when none remain). `start` is a date-time serial: days since
// 30 December 1899, the fraction the time of day.
QString FormatTimeOfDay(bool trimZeros, double start, double seconds);

// The date of the moment `seconds` after `start` in the short date format.
QString FormatDateAndTime(double start, double seconds);

// "1d 2h 03:04.500": days, hours, minutes and seconds as far as needed, milliseconds when
// not zero, "-" in front of a negative duration.
QString FormatDuration(double seconds);
