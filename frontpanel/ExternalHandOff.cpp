#include "frontpanel/ExternalHandOff.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QTemporaryFile>
#include <QUrl>

#include "platform/FileIO.h"

namespace {

class SystemHandOff final : public ExternalHandOff {
public:
    bool StartProgram(const QString& program, const QStringList& arguments) override {
        return QProcess::startDetached(program, arguments);
    }
    bool OpenWithDesktop(const QString& file) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    }
};

ExternalHandOff* installed = nullptr;

}  // namespace

ExternalHandOff& CurrentHandOff() {
    static SystemHandOff system;
    return installed ? *installed : system;
}

void SetHandOff(ExternalHandOff* handOff) {
    installed = handOff;
}

QString WriteHandOffFile(const QString& suffix, const QByteArray& bytes) {
    // The temporary file only reserves a name no other file has; the one writer fills it.
    QTemporaryFile reserve(QDir::temp().filePath(QStringLiteral("zenvarit-table-XXXXXX.") + suffix));
    reserve.setAutoRemove(false);
    if (!reserve.open()) return {};
    const QString path = reserve.fileName();
    reserve.close();
    if (!SaveFileBytes(path, bytes)) {
        QFile::remove(path);
        return {};
    }
    return path;
}
