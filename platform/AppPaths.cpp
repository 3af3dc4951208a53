/*
 * Turns stored file names, which may use backslashes and differ in letter case, into paths that
 * fit a case-sensitive file system. ResolvePath walks a name part by part from a base folder, and
 * ProgramPath applies it to AppFolder.
 */
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/OpenedName.h"

QString AppFolder;
QString ProjectFolder;

// An empty folder stays empty; adding the slash would turn it into the root.
QString WithTrailingSeparator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
    return folder + u'/';
}

QString FilePart(const QString& storedName) {
    const qsizetype cut = std::max(storedName.lastIndexOf(u'\\'), storedName.lastIndexOf(u'/'));
    return cut < 0 ? storedName : storedName.mid(cut + 1);
}

// The base is ignored when the name starts with a slash or backslash. A missing part does not fail
// the call: it and the rest are appended as written, so names of new files work too.
QString ResolvePath(const QString& base, const QString& relative) {
    QString rel = relative;
    rel.replace(u'\\', u'/');
    const bool absolute = rel.startsWith(u'/');
    QString path = absolute ? QStringLiteral("/") : WithTrailingSeparator(base);
    const QStringList parts = rel.split(u'/', Qt::SkipEmptyParts);
    bool exists = true;  // once a component is missing, nothing below it can exist
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        if (exists && part != u"." && part != u"..") {
            QDir dir(path.isEmpty() ? QStringLiteral(".") : path);
            // An exact match wins; the folder is listed only without one, and "DATA" then finds
            // "Data".
            if (!QFileInfo::exists(path + part)) {
                const QStringList entries =
                    dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                QString match;
                for (const QString& e : entries)
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        match = e;
                        break;
                    }
                if (match.isEmpty())
                    exists = false;
                else
                    part = match;
            }
        }
        path += part;
        if (i + 1 < parts.size() || rel.endsWith(u'/')) path += u'/';
    }
    return path;
}

QString ProgramPath(const QString& relative) { return ResolvePath(AppFolder, relative); }

QString RealPath(const QString& path) {
    if (path.isEmpty()) return path;
    return OpenedName(path).Path();
}
