#include "platform/AppPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

QString AppFolder;

QString WithTrailingSeparator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
    return folder + u'/';
}

QString FilePart(const QString& storedName) {
    const qsizetype cut = std::max(storedName.lastIndexOf(u'\\'), storedName.lastIndexOf(u'/'));
    return cut < 0 ? storedName : storedName.mid(cut + 1);
}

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

namespace {

// The text of the link `path`; null when it is none.
QString LinkText(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return QString();
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size()) return QString();
    return QFile::decodeName(target.left(n));
}

}  // namespace

QString RealPath(const QString& path) {
    if (path.isEmpty()) return path;
    constexpr int kMaxLinks = 40;
    QStringList pending = QFileInfo(path).absoluteFilePath().split(u'/', Qt::SkipEmptyParts);
    QString done;  // the real path so far, without a trailing "/"; empty for the root
    bool missing = false;
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == u".") continue;
        if (part == u"..") {
            done.truncate(std::max<qsizetype>(done.lastIndexOf(u'/'), 0));
            continue;
        }
        const QString next = done + u'/' + part;
        if (!missing) {
            const QString link = LinkText(next);
            if (!link.isNull() && links < kMaxLinks) {
                ++links;
                if (link.startsWith(u'/')) done.clear();
                pending = link.split(u'/', Qt::SkipEmptyParts) + pending;
                continue;
            }
            missing = link.isNull() && !QFileInfo::exists(next);
        }
        done = next;
    }
    return done.isEmpty() ? QStringLiteral("/") : done;
}
