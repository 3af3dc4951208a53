/*
 * Writes bytes to a new temporary file and passes a file on to a named program or to the desktop's
 * own choice. Starting, opening and telling go through one exchangeable object, so a test can step
 * in. HandOffFile takes charge of the file it is given: it is deleted when nothing took it and
 * stays on disk otherwise.
 */
#include "frontpanel/ExternalHandOff.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QUrl>

#include "core/services/Language.h"
#include "core/widgets/PlainText.h"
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
    void Tell(const QString& message) override {
        ShowMessageBox(nullptr, QMessageBox::Warning, QStringLiteral("Zenvarit"), message);
    }
};

ExternalHandOff* installed = nullptr;

}  // namespace

ExternalHandOff& CurrentHandOff() {
    static SystemHandOff system;
    return installed ? *installed : system;
}

// The object has to outlive its use here, until another call replaces it.
void SetHandOff(ExternalHandOff* handOff) {
    installed = handOff;
}

QString WriteHandOffFile(const QString& suffix, const QByteArray& bytes) {
    // The temporary file only reserves a name no other file has; the one writer fills it.
    QTemporaryFile reserve(QDir::temp().filePath(QStringLiteral("zenvarit-table-XXXXXX.") + suffix));
    // Without this the destructor would delete the file on return, just after it was filled.
    reserve.setAutoRemove(false);
    if (!reserve.open()) return {};
    const QString path = reserve.fileName();
    reserve.close();
    if (!SaveFileBytes(path, bytes)) {
        // With automatic removal off, a failed write has to clear the reserved file itself.
        QFile::remove(path);
        return {};
    }
    return path;
}

void HandOffFile(const QString& program, const QStringList& arguments, const QString& file) {
    ExternalHandOff& handOff = CurrentHandOff();
    // True means only that the launch succeeded; the program may still be about to read the file,
    // so it is not deleted then.
    const bool taken = program.isEmpty() ? handOff.OpenWithDesktop(file)
                                         : handOff.StartProgram(program, arguments + QStringList{file});
    if (taken) return;
    QFile::remove(file);
    if (program.isEmpty())
        handOff.Tell(tr3("Für Dateien der Art \"*.%1\" ist auf diesem Desktop kein Programm eingerichtet.",
                         "No program of this desktop is set up for files of the type \"*.%1\".",
                         "Aucun programme de ce bureau n'est configuré pour les fichiers du type \"*.%1\".")
                         .arg(QFileInfo(file).suffix()));
    else
        handOff.Tell(tr3("Das Programm \"%1\" kann nicht gestartet werden.",
                         "The program \"%1\" cannot be started.",
                         "Le programme \"%1\" ne peut pas être démarré.")
                         .arg(program));
}
