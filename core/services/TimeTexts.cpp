/*
 * Formats moments and durations for display, using one process-wide set of system formats that
 * tests can replace. A moment is a start serial plus seconds; it is split into whole days and
 * milliseconds of the day, so the calculation runs in integers before the locale renders it.
 * FormatTimeOfDay keeps only the remainder within a day, and FormatDateAndTime only the days.
 * FormatDuration needs neither serial nor locale.
 */
#include "core/services/TimeTexts.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "platform/Rounding.h"

namespace {

// Drops time-zone fields ("t" outside quotes) and the blanks they leave.
QString WithoutTimeZone(const QString& pattern) {
    QString out;
    bool quoted = false;
    for (QChar c : pattern) {
        // A doubled quote toggles twice and so leaves the state as it was.
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        out += c;
    }
    return out.simplified();
}

// The system locale is read on first use, and the reference lets SetSystemFormats overwrite the
// same object that CurrentSystemFormats hands out.
SystemFormats& Formats() {
    static SystemFormats formats = SystemFormats::FromLocale(QLocale::system());
    return formats;
}

const QDate kDateBase(1899, 12, 30);

// Whole seconds as a bounded integer: NaN and negative values give 0.
int64_t WholeSeconds(double seconds) {
    // Written as a negation so that NaN, which fails any comparison, also ends here. The cap below
    // keeps the cast within int64_t.
    if (!(seconds > 0)) return 0;
    return int64_t(std::min(std::trunc(seconds), 1e15));
}

constexpr int64_t kMsPerDay = 86400000;

// The whole days of a date-time serial and its time of day in milliseconds.
int64_t StartDay(double start) {
    // Rounding down keeps the time of day positive: the serial -1.25 is day -2 at 18:00.
    return std::isfinite(start) ? int64_t(std::clamp(std::floor(start), -1e7, 1e7)) : 0;
}
int64_t StartMilliseconds(double start) {
    if (!std::isfinite(start)) return 0;
    // A fraction just below 1 could round to a full 86400000 ms, which would be midnight of a day
    // StartDay has not counted.
    return std::clamp<int64_t>(RoundToInt64((start - std::floor(start)) * kMsPerDay), 0, kMsPerDay - 1);
}

}  // namespace

SystemFormats SystemFormats::FromLocale(const QLocale& locale) {
    return {locale, WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)),
            locale.dateFormat(QLocale::ShortFormat), locale.decimalPoint().front()};
}

const SystemFormats& CurrentSystemFormats() {
    return Formats();
}

void SetSystemFormats(const SystemFormats& formats) {
    Formats() = formats;
}

QString FormatTimeOfDay(bool trimZeros, double start, double seconds) {
    const int64_t s = WholeSeconds(seconds);
    int ms = s > 0 || seconds > 0 ? RoundToInt((seconds - double(s)) * 1000) : 0;
    int64_t clock = s % 86400;
    // 59.9996 gives 59 s and 1000 ms, which carries to 60 s; the remainder takes 23:59:59 on to
    // midnight.
    if (ms >= 1000) {
        ms = 0;
        clock = (clock + 1) % 86400;
    }
    QString msText = QStringLiteral("%1").arg(ms, 3, 10, QChar(u'0'));
    if (trimZeros)
        while (msText.endsWith(u'0')) msText.chop(1);

    // Only the time of day shows: the days of `seconds` and of the start do not matter.
    const int64_t ofDay = (StartMilliseconds(start) + clock * 1000) % kMsPerDay;
    const SystemFormats& f = CurrentSystemFormats();
    // UTC has no clock changes, so no time of day is skipped or shifted.
    const QDateTime moment(kDateBase, QTime::fromMSecsSinceStartOfDay(int(ofDay)), Qt::UTC);
    QString text = f.locale.toString(moment, f.longTimeFormat);
    if (!msText.isEmpty()) text += u',' + msText;
    return text;
}

QString FormatDateAndTime(double start, double seconds) {
    // Whole hours, then the minutes and seconds of the rest cut to whole seconds.
    const double hours = std::isfinite(seconds) ? std::clamp(std::trunc(seconds / 3600), -1e9, 1e9) : 0;
    const double rest = std::isfinite(seconds) ? std::trunc(seconds - hours * 3600) : 0;
    const int64_t h = int64_t(hours);
    // Full days are split off the hours and added to `days` below. Start 0.5 plus 36 hours leaves
    // 12 h + 12 h here, one more day, so the date moves on by two.
    const int64_t restMs = int64_t(rest) * 1000 + (h % 24) * 3600000;
    const int64_t total = StartMilliseconds(start) + restMs;
    int64_t days = StartDay(start) + h / 24 + total / kMsPerDay;
    // Integer division cuts toward zero, so one hour before midnight of day 0 would stay on day 0
    // without this step.
    if (total < 0 && total % kMsPerDay != 0) --days;
    const SystemFormats& f = CurrentSystemFormats();
    return f.locale.toString(kDateBase.addDays(days), f.shortDateFormat);
}

QString FormatDuration(double seconds) {
    const double whole = std::isfinite(seconds) ? std::trunc(seconds) : 0;
    int64_t n = int64_t(std::min(std::fabs(whole), 1e15));
    // Milliseconds rounded to 1000 carry into the seconds, so 59.9996 reads 1:00.
    int64_t ms = std::isfinite(seconds) ? RoundToInt64(std::fabs(seconds - whole) * 1000) : 0;
    if (ms >= 1000) {
        ms = 0;
        ++n;
    }
    QString text;
    if (n >= 86400) {
        text += QString::number(n / 86400) + QStringLiteral("d ");
        n %= 86400;
    }
    if (n >= 3600) {
        text += QString::number(n / 3600) + QStringLiteral("h ");
        n %= 3600;
    }
    if (n >= 60) {
        // Padding applies only behind a larger unit: 300 s read "5:00", 3900 s "1h 05:00".
        if (!text.isEmpty() && n / 60 < 10) text += u'0';
        text += QString::number(n / 60) + u':';
        n %= 60;
    }
    if (!text.isEmpty() && n < 10) text += u'0';
    text += QString::number(n);
    // The digits come from magnitudes, so the sign is added last: -90.5 reads "-1:30.500".
    if (seconds < 0) text.prepend(u'-');
    if (ms != 0) text += QStringLiteral(".%1").arg(ms, 3, 10, QChar(u'0'));
    return text;
}
