/*
 * Keeps a record of the project files that may start without a question, and decides whether the
 * open project needs one. ProjectTrust compares a path and hash with the built-in example hashes
 * and then with the entries of the INI file, which it opens anew for a lookup. TrustSession holds
 * the open project's path, hash, file content and confirmed items. Opened or Saved must set the
 * first three before a confirmation can be stored for the file.
 */
#include "app/ProjectTrust.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

namespace {

const QString kTrustSection = QStringLiteral("Projects");

// The hashes of the example projects in the program's source, made by the build.
const char* const kShippedExampleHashes[] = {
#include "ShippedExampleHashes.inc"
    nullptr};

// An entry: the hash, a blank, the path.
QString TrustEntry(const QString& path, const QString& sha) {
    return sha + QLatin1Char(' ') + path;
}

}  // namespace

QString ProjectTrust::Sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool ProjectTrust::IsShippedExample(const QString& sha) {
    // The closing nullptr ends the loop and keeps the array valid even when the build supplies no
    // hashes.
    for (const char* const* h = kShippedExampleHashes; *h; ++h)
        if (sha == QLatin1String(*h)) return true;
    return false;
}

bool ProjectTrust::IsShippedExampleAt(const QString& path, const QString& sha) {
    if (path.isEmpty() || AppFolder.isEmpty() || !IsShippedExample(sha)) return false;
    // A copy elsewhere may have a library or a program of someone else's beside it, which the
    // example would reach by its relative name: only the program's own folder is known.
    const QString examples = QFileInfo(ProgramPath(QStringLiteral("Beispiele"))).canonicalFilePath();
    // A missing folder has an empty canonical path, and so has a missing file; without the first
    // test the two would compare equal. Subfolders do not count, since the file's own folder is
    // compared.
    return !examples.isEmpty() && QFileInfo(path).canonicalPath() == examples;
}

bool ProjectTrust::IsTrusted(const QString& path, const QString& sha) const {
    if (path.isEmpty()) return false;
    if (IsShippedExampleAt(path, sha)) return true;
    const IniFile ini(iniPath_, IniFile::Links::Followed);
    const QString wanted = TrustEntry(path, sha);
    for (const QString& key : ini.ReadSection(kTrustSection))
        if (ini.ReadString(kTrustSection, key, QString()) == wanted) return true;
    return false;
}

// Keeps one entry per path: the key that already holds the path is overwritten, otherwise the
// lowest free number is used. Keys 1, 2 and 4 lead to 3.
bool ProjectTrust::Remember(const QString& path, const QString& sha) {
    if (path.isEmpty()) return false;
    QDir().mkpath(QFileInfo(iniPath_).absolutePath());
    IniFile ini(iniPath_, IniFile::Links::Followed);
    const QStringList keys = ini.ReadSection(kTrustSection);
    QString key;
    for (const QString& k : keys) {
        const QString value = ini.ReadString(kTrustSection, k, QString());
        // The hash holds no blank, so the first one ends it and the path may contain more. Without
        // a blank indexOf gives -1, and the whole value is compared.
        if (value.mid(value.indexOf(QLatin1Char(' ')) + 1) == path) {
            key = k;
            break;
        }
    }
    for (int n = 1; key.isEmpty(); ++n)
        if (!keys.contains(QString::number(n), Qt::CaseInsensitive)) key = QString::number(n);
    ini.WriteString(kTrustSection, key, TrustEntry(path, sha));
    return ini.UpdateFile();
}

// ---------------------------------------------------------------- TrustSession

void TrustSession::Opened(const QString& path, const QByteArray& bytes,
                          const std::vector<ActiveItem>& content) {
    OpenedWithHash(path, ProjectTrust::Sha256(bytes), content);
}

void TrustSession::OpenedWithHash(const QString& path, const QString& sha,
                                  const std::vector<ActiveItem>& content) {
    // Kept by where the file really lies, the folder its relative names resolve in.
    path_ = RealPath(path);
    sha_ = sha;
    inFile_ = content;
    // An unknown file starts with nothing confirmed, which also drops what was confirmed for the
    // project before it.
    confirmed_ = store_.IsTrusted(path_, sha_) ? content : std::vector<ActiveItem>();
}

void TrustSession::Saved(const QString& path, const QByteArray& bytes,
                         const std::vector<ActiveItem>& content) {
    path_ = RealPath(path);
    sha_ = ProjectTrust::Sha256(bytes);
    inFile_ = content;
    // The confirmations made so far are left as they are and decide here. Content that is empty
    // needs no entry, because MustAsk is false for it anyway.
    if (!content.empty() && !MustAsk(content)) store_.Remember(path_, sha_);
}

void TrustSession::Reset() {
    confirmed_.clear();
    inFile_.clear();
    path_.clear();
    sha_.clear();
}

// Removing, reordering or repeating confirmed items raises no question; one item that equals none
// of them does.
bool TrustSession::MustAsk(const std::vector<ActiveItem>& content) const {
    return std::any_of(content.begin(), content.end(), [this](const ActiveItem& item) {
        return std::find(confirmed_.begin(), confirmed_.end(), item) == confirmed_.end();
    });
}

void TrustSession::Confirmed(const std::vector<ActiveItem>& content) {
    confirmed_ = content;
    // The path and hash describe the file as last read or written, so an entry is made only while
    // the confirmed content is still that of the file.
    if (!path_.isEmpty() && content == inFile_) store_.Remember(path_, sha_);
}
