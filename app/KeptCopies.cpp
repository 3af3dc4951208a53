#include "app/KeptCopies.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "platform/IniFile.h"
#include "platform/OpenedName.h"

namespace {

const QString kSection = QStringLiteral("Backup");
const QString kKey = QStringLiteral("KeptEdits");
// Beside a copy's key: the newest edits of its project could not be written into it.
const QString kLostSuffix = QStringLiteral("Lost");
constexpr qint64 kNoteByte = 0;
// A window that writes the settings holds the note for a moment; one that is stopped must not
// stop this one's close.
constexpr int kNoteWaitMs = 1000;

QString CopyName(int copy) {
    return copy == 1 ? QStringLiteral("Backup.prj") : QStringLiteral("Backup-%1.prj").arg(copy);
}

// The copy a note key stands for, else 0.
int CopyOfKey(const QString& key) {
    if (key.compare(kKey, Qt::CaseInsensitive) == 0) return 1;
    if (!key.startsWith(kKey, Qt::CaseInsensitive)) return 0;
    const QString number = key.mid(kKey.size());
    bool ok = false;
    const int copy = number.toInt(&ok);
    // Only the spelling the program writes: "KeptEdits02" is no copy's key.
    return ok && copy >= 2 && copy <= KeptCopies::kMaxCopies && number == QString::number(copy) ? copy : 0;
}

QString KeyOf(int copy) {
    return copy == 1 ? kKey : kKey + QString::number(copy);
}

// The copy whose mark of lost edits the key is, else 0.
int CopyOfLostKey(const QString& key) {
    if (!key.endsWith(kLostSuffix, Qt::CaseInsensitive)) return 0;
    return CopyOfKey(key.chopped(kLostSuffix.size()));
}

QString LostKeyOf(int copy) {
    return KeyOf(copy) + kLostSuffix;
}

}  // namespace

KeptCopies::KeptCopies(QString folder, QString settingsFile)
    : folder_(std::move(folder)),
      settingsFile_(std::move(settingsFile)),
      locks_(folder_ + QStringLiteral("Backup.lock")) {}

QString KeptCopies::CopyFile(int copy) const {
    return folder_ + CopyName(copy);
}

int KeptCopies::CopyOf(const QString& file) const {
    if (file.isEmpty()) return 0;
    const QString real = QFileInfo(file).canonicalFilePath();
    if (real.isEmpty()) return 0;
    const QFileInfo info(real);
    if (info.absolutePath() != QDir(folder_).canonicalPath()) return 0;
    for (int copy = 1; copy <= kMaxCopies; ++copy)
        if (info.fileName() == CopyName(copy)) return copy;
    return 0;
}

std::vector<KeptCopies::Entry> KeptCopies::NoteOnDisk() const {
    return ReadNote(IniFile(settingsFile_, IniFile::Links::Followed));
}

namespace {

bool Lists(const std::vector<KeptCopies::Entry>& note, int copy) {
    return std::any_of(note.begin(), note.end(),
                       [copy](const KeptCopies::Entry& e) { return e.Copy == copy; });
}

}  // namespace

int KeptCopies::OwnCopy() {
    if (own_) return own_;
    const NoteGuard guard(*this);
    const std::vector<Entry> note = NoteOnDisk();
    for (int copy = 1; copy <= kMaxCopies && !own_ && !unlocked_; ++copy) {
        // A copy held to be told or shown is this window's already, but only for a while.
        if (Lists(note, copy) || held_.count(copy)) continue;
        const ByteLocks::Result result = locks_.TryLock(copy);
        if (result == ByteLocks::Result::Taken) own_ = copy;
        if (result == ByteLocks::Result::Unavailable) unlocked_ = true;
    }
    // Without locks the only file no other window writes is one this window created: every
    // window's run writes "Backup.prj", and a copy that exists may be another window's.
    for (int copy = 2; copy <= kMaxCopies && !own_ && unlocked_; ++copy) {
        if (Lists(note, copy)) continue;
        int fd = -1;
        // A link at the name is a name taken, whatever it leads to.
        const int error =
            OpenedName(CopyFile(copy), OpenedName::LastLink::Replaced).OpenForWriting(O_CREAT | O_EXCL, fd);
        if (fd >= 0) ::close(fd);
        if (!error) {
            own_ = copy;
            created_ = true;
        } else if (error != EEXIST) {
            // A folder that cannot take a file takes none under the next name either.
            break;
        }
    }
    return own_;
}

int KeptCopies::RunCopy() {
    if (own_ && !created_) return own_;
    {
        // Finds out whether locks can be had here.
        const NoteGuard guard(*this);
    }
    if (!unlocked_) return OwnCopy();
    return Lists(NoteOnDisk(), 1) ? 0 : 1;
}

bool KeptCopies::Hold(int copy) {
    if (copy == own_ || held_.count(copy)) return true;
    if (locks_.TryLock(copy) != ByteLocks::Result::Taken) return false;
    held_.insert(copy);
    return true;
}

bool KeptCopies::HoldToTell(int copy) {
    if (copy == own_ || held_.count(copy)) return true;
    switch (locks_.TryLock(copy)) {
        case ByteLocks::Result::Taken:
            held_.insert(copy);
            return true;
        case ByteLocks::Result::HeldElsewhere:
            return false;
        case ByteLocks::Result::Unavailable:
            break;
    }
    return true;
}

void KeptCopies::Release(int copy) {
    if (copy == own_ || !held_.erase(copy)) return;
    locks_.Unlock(copy);
}

void KeptCopies::RemoveCreatedCopy() {
    if (!created_) return;
    OpenedName(CopyFile(own_)).Remove();
    own_ = 0;
    created_ = false;
}

KeptCopies::NoteGuard::NoteGuard(KeptCopies& copies) : copies_(copies) {
    // Without the lock (another window holds it too long, or none can be had) the note is
    // written all the same: a kept copy left out of it is worse than a rare race.
    if (copies_.noteDepth_++ == 0 &&
        copies_.locks_.Lock(kNoteByte, kNoteWaitMs) == ByteLocks::Result::Unavailable)
        copies_.unlocked_ = true;
}

KeptCopies::NoteGuard::~NoteGuard() {
    if (--copies_.noteDepth_ == 0) copies_.locks_.Unlock(kNoteByte);
}

std::vector<KeptCopies::Entry> KeptCopies::ReadNote(const IniFile& ini) {
    std::vector<Entry> entries;
    std::set<int> lost;
    for (const QString& key : ini.ReadSection(kSection)) {
        if (const int copy = CopyOfLostKey(key)) {
            if (ini.ReadString(kSection, key, QString()) == QStringLiteral("1")) lost.insert(copy);
            continue;
        }
        const int copy = CopyOfKey(key);
        const bool known =
            std::any_of(entries.begin(), entries.end(), [copy](const Entry& e) { return e.Copy == copy; });
        if (copy && !known) entries.push_back({copy, ini.ReadString(kSection, key, QString())});
    }
    for (Entry& entry : entries) entry.NewestLost = lost.count(entry.Copy) > 0;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Copy < b.Copy; });
    return entries;
}

void KeptCopies::WriteEntry(IniFile& ini, const Entry& entry) {
    ini.WriteString(kSection, KeyOf(entry.Copy), entry.Project);
    for (const QString& key : ini.ReadSection(kSection))
        if (CopyOfLostKey(key) == entry.Copy) ini.DeleteKey(kSection, key);
    if (entry.NewestLost) ini.WriteString(kSection, LostKeyOf(entry.Copy), QStringLiteral("1"));
}

void KeptCopies::EraseEntry(IniFile& ini, const Entry& entry) {
    for (const Entry& e : ReadNote(ini))
        if (e == entry) EraseEntryOf(ini, entry.Copy);
}

void KeptCopies::EraseEntryOf(IniFile& ini, int copy) {
    // Every spelling of the key: a file written by hand may differ in case.
    for (const QString& key : ini.ReadSection(kSection))
        if (CopyOfKey(key) == copy || CopyOfLostKey(key) == copy) ini.DeleteKey(kSection, key);
}

void KeptCopies::EraseNote(IniFile& ini) {
    if (ini.SectionExists(kSection)) ini.EraseSection(kSection);
}

bool KeptCopies::NoteReadsWhole(const IniFile& ini) {
    std::set<int> copies, lost;
    for (const QString& key : ini.ReadSection(kSection)) {
        if (const int copy = CopyOfKey(key)) {
            if (!copies.insert(copy).second) return false;
        } else if (const int copy = CopyOfLostKey(key)) {
            if (ini.ReadString(kSection, key, QString()) != QStringLiteral("1") || !lost.insert(copy).second)
                return false;
        } else {
            return false;
        }
    }
    return std::includes(copies.begin(), copies.end(), lost.begin(), lost.end());
}

void KeptCopies::RewriteNote(IniFile& ini, const std::vector<Entry>& added) {
    std::vector<Entry> entries = ReadNote(ini);
    entries.insert(entries.end(), added.begin(), added.end());
    EraseNote(ini);
    for (const Entry& entry : entries) WriteEntry(ini, entry);
}

void KeptCopies::TakeNote(const IniFile& disk, IniFile& settings) {
    // Only the keys of copies are carried over, the first of each copy and its mark of lost
    // edits: at most two keys a copy, however many the section holds. Any other key in the
    // section (a damaged or foreign file) is dropped with this write.
    const auto section = [](const IniFile& ini) {
        QStringList lines;
        for (const Entry& entry : ReadNote(ini)) {
            lines << KeyOf(entry.Copy) << entry.Project;
            if (entry.NewestLost) lines << LostKeyOf(entry.Copy) << QStringLiteral("1");
        }
        return lines;
    };
    const QStringList note = section(disk);
    if (section(settings) == note) return;
    EraseNote(settings);
    for (qsizetype i = 0; i + 1 < note.size(); i += 2) settings.WriteString(kSection, note[i], note[i + 1]);
}
