#include "core/services/Files.h"

#include <QFileInfo>

#include "core/services/Globals.h"

namespace {
bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}
}  // namespace

QString FindDataFile(const QString& name) {
    const QString file = FilePart(name);
    QString result = name;
    const QString inProject = ResolvePath(ProjectFolder, file);
    if (!file.isEmpty() && !ProjectFolder.isEmpty() && FileExists(inProject)) result = inProject;
    const QString inData = ResolvePath(AppFolder, QStringLiteral("Data/") + file);
    if (!file.isEmpty() && FileExists(inData)) result = inData;
    if (!FileExists(result) && !name.isEmpty()) result = inData;
    return result;
}

QString MakeValidFileName(const QString& text) {
    QString s = text;
    for (QChar& c : s)
        if (QStringView(u"\"*/:<>?\\|").contains(c)) c = u'_';
    return s;
}
