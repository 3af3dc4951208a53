/*
 * Builds the folder and the name ending of an unprompted export. The clock is read once, so date
 * and time belong to one moment even at midnight; exports with equal formatted times share a
 * suffix.
 */
#include "instruments/ExportNames.h"

#include <QDateTime>
#include <QDir>

#include "core/services/Files.h"
#include "core/services/TimeTexts.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"

QString DateTimeNameSuffix() {
    const SystemFormats& f = CurrentSystemFormats();
    const QDateTime now = CurrentClock().Now();
    return QLatin1Char(' ') + MakeValidFileName(f.locale.toString(now.date(), f.shortDateFormat)) +
           QLatin1Char(' ') + MakeValidFileName(f.locale.toString(now.time(), f.longTimeFormat));
}

QString ExportFolder() {
    const QString folder = ProgramPath(QStringLiteral("Data"));
    QDir().mkpath(folder);
    return WithTrailingSeparator(folder);
}
