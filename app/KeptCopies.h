#pragma once
// Where the editor windows of one program folder keep the edits made since the project was
// opened or saved, and the note of them in the editor's settings that the next start of the
// editor tells.
//
// Each window keeps its edits in a copy of its own: copy 1 is "Backup.prj" in the program
// folder, copy n "Backup-n.prj" beside it. A window takes its copy when it first writes one (an
// edit, a run's start, a close by signal): the lowest copy that no living window holds and whose
// kept edits are not waiting in the note to be told, and it holds that copy until it ends. So a
// single window keeps using "Backup.prj", and no window writes over the edits another one kept.
// A window also holds the copy it shows (one opened to take kept edits back) and the copies
// whose edits it is telling, so that no other window writes there meanwhile. The locks are
// bytes of "Backup.lock" beside the copies: byte n for copy n, byte 0 for the note, which one
// window at a time reads, changes and writes. Where no lock can be had ("Backup.lock" is no
// regular file, or its file system takes no locks), no window can tell which copies another
// one writes: a window keeps its edits only in a copy it created itself.
//
// A copy that holds edits is always named in the note: a window names its copy there before
// it first writes edits into it, and takes the entry out only once the edits were saved or
// dropped. So a copy that no entry names holds no one's unsaved edits, and a kill at any moment
// leaves every copy with edits told at the next start.
#include <QString>
#include <functional>
#include <set>
#include <vector>

#include "platform/ByteLocks.h"

class IniFile;

class KeptCopies {
public:
    static constexpr int kMaxCopies = 99;
    // One kept copy waiting in the note to be told, and the project whose edits it holds
    // (empty: an unnamed circuit). `NewestLost`: the project's newest edits could not be
    // written there, the copy holds older ones. `ProjectUnknown`: a damaged note lost the
    // project's name, or never named the copy.
    struct Entry {
        int Copy = 0;
        QString Project;
        bool NewestLost = false;
        bool ProjectUnknown = false;
        bool operator==(const Entry&) const = default;
    };

    // `folder` is the program folder (with a trailing separator); `settingsFile` holds the note.
    KeptCopies(QString folder, QString settingsFile);

    QString CopyFile(int copy) const;
    // Writes `bytes` as copy `copy`, in the program folder and nowhere else: whatever stands at
    // its name (a link, a FIFO, a device) is replaced by the new file, never written through.
    // Returns 0 or the errno of the write.
    int WriteCopy(int copy, const QByteArray& bytes) const;
    // Whether copy `copy` holds anything to tell: a regular file with content at its name. A
    // link there is no copy (the next write replaces it), nor is a file a window created empty
    // to take the name.
    bool Holds(int copy) const;
    // Before this window first names copy `copy` (its own) in the note: what an earlier use left
    // there is no one's unsaved edits, since the note names every copy that holds such, and it
    // goes, so that a kill before the window's edits are written leaves an entry whose copy is
    // gone (not told), never one naming what another project left. Returns 0 or the errno.
    int ClearForNote(int copy) const;
    // The copy that `file` is (a link counts as the file it names), else 0.
    int CopyOf(const QString& file) const;
    // This window's copy, taken at the first call; 0 when every copy is taken (a folder at a
    // copy's name takes it too). Without locks, a
    // copy this window creates ("Backup-2.prj" on: "Backup.prj" is every window's run copy
    // there), 0 when none can be created.
    int OwnCopy();
    // The copy a run's start writes: the window's own; without locks "Backup.prj", as a single
    // window has it, unless its kept edits wait in the note to be told (0 then).
    int RunCopy();
    bool IsOwn(int copy) const { return copy && copy == own_; }
    // Holds `copy` for this window (one it shows), unless another window holds it; the
    // window's own copy it holds already. Without locks no copy can be held.
    bool Hold(int copy);
    // Holds `copy` while its kept edits are told: false when another window holds it (it is
    // that window's copy, or being told there). Without locks there is no knowing: true.
    bool HoldToTell(int copy);
    // Gives back a copy that Hold or HoldToTell took, unless it is the window's own.
    void Release(int copy);
    // A copy this window created itself and whose edits were saved or dropped is removed, so
    // that a folder without locks does not fill with copies.
    void RemoveCreatedCopy();

    // Keeps every other window of the program folder from the note while it lives, so that a
    // window reads, changes and writes it as one step. It waits for a window that has the note
    // as long as that one keeps it; guards nest. Only where no lock can be had (or a close by
    // signal gave up waiting, see NoteWait) is the note changed without it.
    class NoteGuard {
    public:
        explicit NoteGuard(KeptCopies& copies);
        ~NoteGuard();
        NoteGuard(const NoteGuard&) = delete;
        NoteGuard& operator=(const NoteGuard&) = delete;

    private:
        KeptCopies& copies_;
        // The outermost guard, and whether it took the lock.
        bool outer_ = false;
        bool holds_ = false;
    };
    // How long a write of the note takes at most on a sound disk: a window that holds the note
    // longer is told to the user while this one waits.
    static constexpr int kNoteQuietWaitMs = 3000;
    // How the window waits once the note was held longer than kNoteQuietWaitMs: `taken` tries
    // the lock once and tells whether the wait is over (the lock taken, or none to be had). It
    // returns when the wait is over, or when the window gives up waiting. Without one, the wait
    // blocks until it is over.
    using NoteWait = std::function<void(const std::function<bool()>& taken)>;
    void SetNoteWait(NoteWait wait) { noteWait_ = std::move(wait); }
    // A guard waits for the note: what would change the note meanwhile waits its turn.
    bool NoteWaiting() const { return noteWaiting_ > 0; }

    // The note in `ini`, by copy: [Backup] "KeptEdits" for copy 1, "KeptEdits<n>" for copy n,
    // each with the project's name, and "KeptEditsLost" ("KeptEdits<n>Lost") = 1 beside it
    // when the newest edits could not be written into that copy, or "KeptEditsUnknown"
    // ("KeptEdits<n>Unknown") = 1 when its project cannot be known.
    static std::vector<Entry> ReadNote(const IniFile& ini);
    static void WriteEntry(IniFile& ini, const Entry& entry);
    // Takes `entry` out of the note, when the note still holds it as it stands.
    static void EraseEntry(IniFile& ini, const Entry& entry);
    // Takes the entry of `copy` out of the note.
    static void EraseEntryOf(IniFile& ini, int copy);
    static void EraseNote(IniFile& ini);
    // Whether every key of the note's section is one the note writes: a copy's key (each copy
    // once) or a mark beside it, set.
    static bool NoteReadsWhole(const IniFile& ini);
    // What the bytes of a settings file say of the note in them. The reader of the file skips
    // what it cannot parse (a header without its bracket, a line without "=") and stops at a
    // zero byte, so a damaged note would read as whole, or as none: it is judged from the
    // bytes themselves.
    struct NoteJudgement {
        // The note cannot be read whole: its section, or a line of it, is damaged; a key of it
        // stands outside it; the file was cut short (it does not end with a line end), holds a
        // zero byte, or is empty; the reader drops an entry the bytes hold.
        bool Damaged = false;
        // Copies whose entry can be read only in part (its line cut short, or not text): their
        // project cannot be known.
        std::set<int> Unknown;
    };
    static NoteJudgement JudgeNote(const QByteArray& bytes);
    // The settings file's note as its bytes are; a missing file holds a whole, empty note.
    NoteJudgement JudgeNoteOnDisk() const;
    // The note written whole again after a damaged one: entries of copies in `unknown` lose
    // their project, `found` are added, and keys of the note outside its section go.
    static void MendNote(IniFile& ini, const std::vector<Entry>& found, const std::set<int>& unknown);
    // `settings` takes the note as `disk` holds it: what other windows wrote into it since
    // `settings` was read stays. Only the keys of copies are the note's, at most two for each
    // copy (kMaxCopies copies); any other key of its section is dropped.
    static void TakeNote(const IniFile& disk, IniFile& settings);
    // The note as the settings file holds it now.
    std::vector<Entry> NoteOnDisk() const;

private:
    QString folder_;
    QString settingsFile_;
    ByteLocks locks_;
    int own_ = 0;
    // The window created its own copy (no locks to be had).
    bool created_ = false;
    // Locks cannot be had in this program folder.
    bool unlocked_ = false;
    std::set<int> held_;
    // Guards living while the note is held (or changed without its lock), and waits under way.
    int noteDepth_ = 0;
    int noteWaiting_ = 0;
    // A wait for the note was given up (NoteWait returned before the wait was over).
    bool noteGivenUp_ = false;
    NoteWait noteWait_;
};
