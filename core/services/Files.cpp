/*
 * Maps the file names that projects store to paths on this machine, and words error numbers for
 * the user. Reading and writing share one lookup: FindDataFile probes the fixed folders by bare
 * file name, and DataFileToWrite falls back on it when the folder in the name does not exist. The
 * results depend on AppFolder and ProjectFolder at the moment of the call, so a path must be asked
 * for again once either changes.
 */
#include "core/services/Files.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "platform/FileIO.h"

namespace {
// A folder does not count, so a folder that happens to bear the sought name is not taken for the
// data file.
bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}
}  // namespace

QString StoredNameAsPath(const QString& name) {
    QString path = name;
    path.replace(u'\\', u'/');
    // Without a project folder a relative name stays relative, with only its separators changed.
    if (path.isEmpty() || path.startsWith(u'/') || ProjectFolder.isEmpty()) return path;
    return ResolvePath(ProjectFolder, path);
}

QString FindDataFile(const QString& name) {
    const QString file = FilePart(name);
    // The candidates run from weakest to strongest and each hit overwrites `result`, so a file in
    // "Data" wins over one of the same name in the project.
    QString result = StoredNameAsPath(name);
    const QString inProject = ResolvePath(ProjectFolder, file);
    if (!file.isEmpty() && !ProjectFolder.isEmpty() && FileExists(inProject)) result = inProject;
    const QString inData = ResolvePath(AppFolder, QStringLiteral("Data/") + file);
    if (!file.isEmpty() && FileExists(inData)) result = inData;
    // An empty name stays empty here; any other name that leads to no file ends up in "Data",
    // ready for a caller that creates it.
    if (!FileExists(result) && !name.isEmpty()) result = inData;
    return result;
}

QString DataFileToWrite(const QString& name) {
    // A bare file name has no folder of its own: it goes where data files go.
    if (!name.contains(u'/') && !name.contains(u'\\')) return FindDataFile(name);
    const QString path = StoredNameAsPath(name);
    const qsizetype cut = path.lastIndexOf(u'/');
    // For "/a.bin" the cut is 0 and left(0) would be empty, so the root is named outright;
    // "/tmp/a.bin" is cut at 4 and gives "/tmp".
    const QString folder = cut == 0 ? QStringLiteral("/") : path.left(cut);
    return QFileInfo(folder).isDir() ? path : FindDataFile(name);
}

// Replaces one character by one, so the length stays the same: "a/b:c" becomes "a_b_c". An empty
// text stays empty.
QString MakeValidFileName(const QString& text) {
    QString s = text;
    for (QChar& c : s)
        if (QStringView(u"\"*/:<>?\\|").contains(c)) c = u'_';
    return s;
}

// The k... codes share this switch with the errno values, so they must differ from those listed
// here. The language is picked at each call.
QString FileErrorText(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return tr3("Der Datenträger ist voll.", "The disk is full.", "Le disque est plein.");
        case EFBIG:
            return tr3("Die Datei überschreitet die erlaubte Grösse.", "The file exceeds the size allowed.",
                       "Le fichier dépasse la taille permise.");
        case ENOENT:
        case ENOTDIR:
            return tr3("Die Datei oder ihr Ordner existiert nicht.", "The file or its folder does not exist.",
                       "Le fichier ou son dossier n´existe pas.");
        case EACCES:
        case EPERM:
            return tr3("Zugriff verweigert.", "Access denied.", "Accès refusé.");
        case EROFS:
            return tr3("Der Datenträger ist schreibgeschützt.", "The disk is write-protected.",
                       "Le disque est protégé en écriture.");
        case EISDIR:
            return tr3("Der Name bezeichnet einen Ordner.", "The name is a folder.",
                       "Le nom désigne un dossier.");
        case kNotARegularFile:
            return tr3("Der Name bezeichnet keine gewöhnliche Datei.", "The name is not an ordinary file.",
                       "Le nom ne désigne pas un fichier ordinaire.");
        case kLinkOutOfFolder:
            return tr3("Der Name führt über einen Link aus dem Projektordner hinaus.",
                       "The name leads through a link out of the project's folder.",
                       "Le nom mène par un lien hors du dossier du projet.");
        case kHiddenName:
            return tr3("Der Name bezeichnet eine versteckte Datei oder einen versteckten Ordner.",
                       "The name is a hidden file or folder.",
                       "Le nom désigne un fichier ou un dossier caché.");
        case kFileOfSeveralNames:
            return tr3(
                "Die Datei hat weitere Namen (feste Links) und gehört so nicht sicher zum Projekt.",
                "The file has further names (hard links) and so may not be the project's own.",
                "Le fichier a d´autres noms (liens physiques) et n´appartient donc peut-être pas au projet.");
        case ENAMETOOLONG:
            return tr3("Der Name ist zu lang.", "The name is too long.", "Le nom est trop long.");
        case EIO:
            return tr3("Fehler beim Zugriff auf den Datenträger.", "The disk could not be accessed.",
                       "Erreur d´accès au disque.");
        default:
            return tr3("Systemfehler %1.", "System error %1.", "Erreur système %1.").arg(error);
    }
}
