#include "app/KeptCopies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>
#include <algorithm>
#include <cerrno>

#include "platform/FileIO.h"
#include "platform/IniFile.h"
#include "platform/OpenedName.h"

namespace {

const QString kSection = QStringLiteral("Backup");
const QString kKey = QStringLiteral("KeptEdits");
// Beside a copy's key: the newest edits of its project could not be written into it.
const QString kLostSuffix = QStringLiteral("Lost");
constexpr qint64 kNoteByte = 0;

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

// Beside a copy's key: its project cannot be known (a damaged note lost its name).
const QString kUnknownSuffix = QStringLiteral("Unknown");

// The copy whose mark `suffix` the key is, else 0.
int CopyOfMarkKey(const QString& key, const QString& suffix) {
    if (!key.endsWith(suffix, Qt::CaseInsensitive)) return 0;
    return CopyOfKey(key.chopped(suffix.size()));
}

int CopyOfLostKey(const QString& key) {
    return CopyOfMarkKey(key, kLostSuffix);
}

int CopyOfUnknownKey(const QString& key) {
    return CopyOfMarkKey(key, kUnknownSuffix);
}

QString LostKeyOf(int copy) {
    return KeyOf(copy) + kLostSuffix;
}

QString UnknownKeyOf(int copy) {
    return KeyOf(copy) + kUnknownSuffix;
}

// Any key the note writes: a copy's, or a mark beside it.
int CopyOfNoteKey(const QString& key) {
    if (const int copy = CopyOfKey(key)) return copy;
    if (const int copy = CopyOfLostKey(key)) return copy;
    return CopyOfUnknownKey(key);
}

}  // namespace

KeptCopies::KeptCopies(QString folder, QString settingsFile)
    : folder_(std::move(folder)),
      settingsFile_(std::move(settingsFile)),
      locks_(folder_ + QStringLiteral("Backup.lock")) {}

QString KeptCopies::CopyFile(int copy) const {
    return folder_ + CopyName(copy);
}

int KeptCopies::WriteCopy(int copy, const QByteArray& bytes) const {
    return WriteOwnFile(CopyFile(copy), bytes);
}

namespace {

// What stands at `path` itself (a link is not followed); false when nothing does.
bool StatAt(const QString& path, struct stat& st) {
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

bool KeptCopies::Holds(int copy) const {
    struct stat st {};
    return StatAt(CopyFile(copy), st) && S_ISREG(st.st_mode) && st.st_size > 0;
}

int KeptCopies::ClearForNote(int copy) const {
    // Only a file holds what a kill would leave named; anything else there the write replaces.
    if (!Holds(copy)) return 0;
    // A copy a window created without locks is its claim on the name: it stays, emptied.
    if (created_ && copy == own_) return WriteCopy(copy, QByteArray());
    return OpenedName(CopyFile(copy), OpenedName::LastLink::Replaced).Remove();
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
        // A copy held to be told or shown is this window's already, but only for a while. A
        // folder at a copy's name takes no copy: the next one does.
        struct stat st {};
        if (Lists(note, copy) || held_.count(copy) || (StatAt(CopyFile(copy), st) && S_ISDIR(st.st_mode)))
            continue;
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
    // Inside a guard that has the note, the note is this window's already. A guard made while
    // the outermost one still waits (by what runs while the window waits) waits for its own turn.
    if (copies_.noteDepth_ > 0) {
        ++copies_.noteDepth_;
        return;
    }
    outer_ = true;
    // Once a wait was given up (a close by signal that must end), the next change of the note
    // does not wait again.
    ByteLocks::Result result = copies_.noteGivenUp_ ? copies_.locks_.TryLock(kNoteByte)
                                                    : copies_.locks_.Lock(kNoteByte, kNoteQuietWaitMs);
    if (result == ByteLocks::Result::HeldElsewhere && !copies_.noteGivenUp_) {
        // Another window changes the note: what it writes is read once it has written it. A
        // note read before that and written after would drop what it wrote.
        const auto taken = [&] {
            result = copies_.locks_.TryLock(kNoteByte);
            return result != ByteLocks::Result::HeldElsewhere;
        };
        ++copies_.noteWaiting_;
        if (copies_.noteWait_) {
            copies_.noteWait_(taken);
        } else {
            constexpr int kPollMs = 10;
            while (!taken()) QThread::msleep(kPollMs);
        }
        --copies_.noteWaiting_;
        copies_.noteGivenUp_ = result == ByteLocks::Result::HeldElsewhere;
    }
    // Where no lock can be had, no window can keep another from the note: it is written all the
    // same, as a copy left out of it would be worse.
    if (result == ByteLocks::Result::Unavailable) copies_.unlocked_ = true;
    holds_ = result == ByteLocks::Result::Taken;
    ++copies_.noteDepth_;
}

KeptCopies::NoteGuard::~NoteGuard() {
    --copies_.noteDepth_;
    if (outer_ && holds_) copies_.locks_.Unlock(kNoteByte);
}

std::vector<KeptCopies::Entry> KeptCopies::ReadNote(const IniFile& ini) {
    std::vector<Entry> entries;
    std::set<int> lost, unknown;
    for (const QString& key : ini.ReadSection(kSection)) {
        const bool set = ini.ReadString(kSection, key, QString()) == QStringLiteral("1");
        if (const int copy = CopyOfLostKey(key)) {
            if (set) lost.insert(copy);
            continue;
        }
        if (const int copy = CopyOfUnknownKey(key)) {
            if (set) unknown.insert(copy);
            continue;
        }
        const int copy = CopyOfKey(key);
        const bool known =
            std::any_of(entries.begin(), entries.end(), [copy](const Entry& e) { return e.Copy == copy; });
        if (copy && !known) entries.push_back({copy, ini.ReadString(kSection, key, QString())});
    }
    for (Entry& entry : entries) {
        // Edits of a project not known were never written by a window that knew they lost some.
        entry.ProjectUnknown = unknown.count(entry.Copy) > 0;
        entry.NewestLost = lost.count(entry.Copy) > 0 && !entry.ProjectUnknown;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Copy < b.Copy; });
    return entries;
}

void KeptCopies::WriteEntry(IniFile& ini, const Entry& entry) {
    ini.WriteString(kSection, KeyOf(entry.Copy), entry.Project);
    for (const QString& key : ini.ReadSection(kSection))
        if (CopyOfLostKey(key) == entry.Copy || CopyOfUnknownKey(key) == entry.Copy)
            ini.DeleteKey(kSection, key);
    if (entry.NewestLost) ini.WriteString(kSection, LostKeyOf(entry.Copy), QStringLiteral("1"));
    if (entry.ProjectUnknown) ini.WriteString(kSection, UnknownKeyOf(entry.Copy), QStringLiteral("1"));
}

void KeptCopies::EraseEntry(IniFile& ini, const Entry& entry) {
    for (const Entry& e : ReadNote(ini))
        if (e == entry) EraseEntryOf(ini, entry.Copy);
}

void KeptCopies::EraseEntryOf(IniFile& ini, int copy) {
    // Every spelling of the key: a file written by hand may differ in case.
    for (const QString& key : ini.ReadSection(kSection))
        if (CopyOfNoteKey(key) == copy) ini.DeleteKey(kSection, key);
}

void KeptCopies::EraseNote(IniFile& ini) {
    if (ini.SectionExists(kSection)) ini.EraseSection(kSection);
}

bool KeptCopies::NoteReadsWhole(const IniFile& ini) {
    std::set<int> copies, marked;
    for (const QString& key : ini.ReadSection(kSection)) {
        if (const int copy = CopyOfKey(key)) {
            if (!copies.insert(copy).second) return false;
        } else if (const int copy = CopyOfNoteKey(key)) {
            // A mark is "1", once for its copy (a copy is marked lost or unknown, not both).
            if (ini.ReadString(kSection, key, QString()) != QStringLiteral("1") ||
                !marked.insert(copy).second)
                return false;
        } else {
            return false;
        }
    }
    return std::includes(copies.begin(), copies.end(), marked.begin(), marked.end());
}

namespace {

// Whether the bytes of a line are text as the settings file stores it: no control byte, and a
// name or value behind the UTF-8 mark (with the byte FF after it for an escaped one) valid
// UTF-8.
bool IsText(const QByteArray& line) {
    for (const char c : line)
        if ((uchar(c) < 0x20 && c != '\t') || uchar(c) == 0x7F) return false;
    const QByteArray mark("\xEF\xBB\xBF");
    const qsizetype equals = line.indexOf('=');
    for (QByteArray part : {line.left(equals < 0 ? line.size() : equals).trimmed(),
                            equals < 0 ? QByteArray() : line.mid(equals + 1).trimmed()}) {
        if (!part.startsWith(mark)) continue;
        part.remove(0, mark.size());
        if (part.startsWith('\xFF')) part.remove(0, 1);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(part);
        if (utf8.hasError()) return false;
    }
    return true;
}

}  // namespace

KeptCopies::NoteJudgement KeptCopies::JudgeNote(const QByteArray& bytes) {
    NoteJudgement judged;
    // The program never writes an empty settings file, and nothing after a zero byte is read.
    const qsizetype zero = bytes.indexOf('\0');
    const QByteArray read = zero < 0 ? bytes : bytes.left(zero);
    if (bytes.isEmpty() || zero >= 0) judged.Damaged = true;
    // Every line the program writes ends with a line end: a last line without one was cut.
    const bool cut = !read.isEmpty() && !read.endsWith('\n') && !read.endsWith('\r');
    if (cut) judged.Damaged = true;
    QList<QByteArray> lines = QByteArray(read).replace("\r\n", "\n").replace('\r', '\n').split('\n');
    bool inNote = false;
    std::set<int> named;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            // The reader skips a header without its bracket: what follows falls into the
            // section before, or the note's keys out of it.
            if (close < 0)
                judged.Damaged = true;
            else
                inNote = QString::fromLatin1(line.mid(1, close - 1).trimmed())
                             .compare(kSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        const QString key = QString::fromLatin1(equals < 0 ? line : line.left(equals).trimmed());
        const int copy = CopyOfNoteKey(key);
        if (!inNote) {
            // A key of the note in another section: its header was renamed or lost. A line
            // there without "=" is the section's own business, unless it is the note's.
            if (copy || key.startsWith(kKey, Qt::CaseInsensitive)) judged.Damaged = true;
            continue;
        }
        // In the note: a line the reader skips (no "="), a key the note never writes, bytes
        // that are no text, or the last line cut short.
        const bool lastCut = cut && i == lines.size() - 1;
        const bool whole = equals >= 0 && IsText(line) && !lastCut;
        if (!whole || !copy) judged.Damaged = true;
        const int entry = equals >= 0 ? CopyOfKey(key) : 0;
        if (entry) named.insert(entry);
        if (entry && !whole) judged.Unknown.insert(entry);
    }
    // What the reader takes must be what the bytes hold: every entry, each key once.
    const std::unique_ptr<IniFile> ini = IniFile::FromContents(read);
    if (!NoteReadsWhole(*ini)) judged.Damaged = true;
    const std::vector<Entry> note = ReadNote(*ini);
    for (const int copy : named)
        if (!Lists(note, copy)) judged.Damaged = true;
    return judged;
}

KeptCopies::NoteJudgement KeptCopies::JudgeNoteOnDisk() const {
    QByteArray bytes;
    const int error = ReadFileBytes(settingsFile_, bytes, IniFile::kMaxFileBytes, NameRule::ProgramOwn);
    if (error == ENOENT) return {};
    // A settings file that cannot be read is read as empty: whatever note it holds is lost.
    if (error) return {true, {}};
    return JudgeNote(bytes);
}

void KeptCopies::MendNote(IniFile& ini, const std::vector<Entry>& found, const std::set<int>& unknown) {
    std::vector<Entry> entries = ReadNote(ini);
    for (Entry& entry : entries)
        if (unknown.count(entry.Copy)) entry = {entry.Copy, QString(), false, true};
    for (const Entry& entry : found)
        if (!Lists(entries, entry.Copy)) entries.push_back(entry);
    EraseNote(ini);
    for (const Entry& entry : entries) WriteEntry(ini, entry);
    // Keys of the note that a damaged header left in another section are no settings there. A
    // header without its bracket takes the lines after it into a section's name, which no
    // header can hold again: what is under it is the damage.
    for (const QString& section : ini.ReadSections()) {
        if (section.contains(u'\n') || section.contains(u'\r')) {
            ini.EraseSection(section);
            continue;
        }
        if (section.compare(kSection, Qt::CaseInsensitive) == 0) continue;
        const QStringList keys = ini.ReadSection(section);
        for (const QString& key : keys)
            if (CopyOfNoteKey(key)) ini.DeleteKey(section, key);
        if (!keys.isEmpty() && ini.ReadSection(section).isEmpty()) ini.EraseSection(section);
    }
}

void KeptCopies::TakeNote(const IniFile& disk, IniFile& settings) {
    // Only the keys of copies are carried over, the first of each copy and its mark: at most
    // two keys a copy, however many the section holds. Any other key in the
    // section (a damaged or foreign file) is dropped with this write.
    const auto section = [](const IniFile& ini) {
        QStringList lines;
        for (const Entry& entry : ReadNote(ini)) {
            lines << KeyOf(entry.Copy) << entry.Project;
            if (entry.NewestLost) lines << LostKeyOf(entry.Copy) << QStringLiteral("1");
            if (entry.ProjectUnknown) lines << UnknownKeyOf(entry.Copy) << QStringLiteral("1");
        }
        return lines;
    };
    const QStringList note = section(disk);
    if (section(settings) == note) return;
    EraseNote(settings);
    for (qsizetype i = 0; i + 1 < note.size(); i += 2) settings.WriteString(kSection, note[i], note[i + 1]);
}
