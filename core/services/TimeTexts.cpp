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
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        out += c;
    }
    return out.simplified();
}

SystemFormats& Formats() {
    static SystemFormats formats = SystemFormats::FromLocale(QLocale::system());
    return formats;
}

const QDate kDateBase(1899, 12, 30);

// Whole seconds as a bounded integer: NaN and negative values give 0.
int64_t WholeSeconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return int64_t(std::min(std::trunc(seconds), 1e15));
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

QString FormatTimeOfDay(bool trimZeros, int day, double seconds) {
    const int64_t s = WholeSeconds(seconds);
    int ms = s > 0 || seconds > 0 ? RoundToInt((seconds - double(s)) * 1000) : 0;
    int hour = int((s / 3600) % 24), minute = int((s % 3600) / 60), second = int(s % 60);
    if (ms >= 1000) {
        ms = 0;
        if (++second == 60) {
            second = 0;
            if (++minute == 60) {
                minute = 0;
                if (++hour == 24) hour = 0;
            }
        }
    }
    QString msText = QStringLiteral("%1").arg(ms, 3, 10, QChar(u'0'));
    if (trimZeros)
        while (msText.endsWith(u'0')) msText.chop(1);

    const SystemFormats& f = CurrentSystemFormats();
    const QDateTime moment(kDateBase.addDays(day + s / 86400), QTime(hour, minute, second), Qt::UTC);
    QString text = f.locale.toString(moment, f.longTimeFormat);
    if (!msText.isEmpty()) text += u',' + msText;
    return text;
}

QString FormatDateAndTime(int day, double seconds) {
    const double days = std::isfinite(seconds) ? std::clamp(std::floor(seconds / 86400), -1e7, 1e7) : 0;
    const SystemFormats& f = CurrentSystemFormats();
    return f.locale.toString(kDateBase.addDays(day + int64_t(days)), f.shortDateFormat);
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
        if (!text.isEmpty() && n / 60 < 10) text += u'0';
        text += QString::number(n / 60) + u':';
        n %= 60;
    }
    if (!text.isEmpty() && n < 10) text += u'0';
    text += QString::number(n);
    if (seconds < 0) text.prepend(u'-');
    if (ms != 0) text += QStringLiteral(".%1").arg(ms, 3, 10, QChar(u'0'));
    return text;
}
