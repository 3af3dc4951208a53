#pragma once
// The one writer of every file the program writes (projects, macros, libraries, backups, INI
// and side files) and the matching reader. Errors are system error numbers (errno), so that
// the texts the user reads can be given in the user's language.
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <functional>
#include <limits>

class OpenedName;

// The writers below take the name the way the system resolves it and write through its
// folder's descriptor (platform/OpenedName.h): "lnk/.." is the folder above the one `lnk`
// leads to.
//
// Writes `bytes` as the new content of `path`: into a new file beside it, checking every
// write, the flush to the disk and the close, and only then putting it in the place of the
// old file (which keeps its permissions; a symbolic link keeps pointing at the file it named,
// and a dangling one gets that file). On any failure the old file is untouched and the new one
// removed. Returns 0 or the errno of the first step that failed (ENOSPC for a full disk, EFBIG
// past a file-size limit). Only a regular file is replaced (see FileTypeError).
int WriteFileReplacing(const QString& path, const QByteArray& bytes);
// As WriteFileReplacing, for a file the program names itself beside a project (its side file):
// a symbolic link there, as one in a folder someone sent may hold, is followed only to a file
// beside it that a project may write unasked (not hidden, not one code is loaded from); one
// that leads out of its own folder or to such a file is replaced by the file instead of the
// file it names being written over.
//
// `keeps` (when given) judges what the file a followed link names holds now (read within
// `limit` bytes): the link is followed only when that file is missing or `keeps` answers true
// for its content, else the link is replaced as well and the file it names stays as it is.
using KeptContentJudge = std::function<bool(const QByteArray& content)>;
int WriteFileKeptInFolder(const QString& path, const QByteArray& bytes, const KeptContentJudge& keeps = {},
                          qint64 limit = 0);
// Reads such a file as WriteFileKeptInFolder takes it: a link that a write replaces reads as an
// empty file. One longer than `limit` bytes is refused with EFBIG. Returns 0 or the errno of the
// step that failed (and then no bytes).
int ReadFileKeptInFolder(const QString& path, QByteArray& bytes, qint64 limit,
                         const KeptContentJudge& keeps = {});

// Writes `bytes` as a file the program keeps under a name of its own in a folder of its own (a
// kept copy of unsaved edits), checked as WriteFileReplacing checks: whatever stands at the name
// (a link, a FIFO, a device) is replaced by the new regular file, never written through or
// waited on, so that the file lies in that folder and nowhere else. A folder there stays
// (EISDIR). Returns 0 or the errno of the first step that failed.
int WriteOwnFile(const QString& path, const QByteArray& bytes);

// Where a file lies: its device and inode number; both 0 for none.
struct FileIdentity {
    quint64 Device = 0;
    quint64 Inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the regular file `path` names itself (a link is not followed); none for
// anything else.
FileIdentity RegularFileIdentity(const QString& path);

// Writes `bytes` as a new file in the place of `path`, checked as WriteFileReplacing checks,
// for files a folder of the program's own receives (a stand-alone build): the new file takes
// the mode of a new file (no execute bits) or, with `executable`, 0755, whatever the old one
// had; a link at `path` is replaced itself, never what it names. `written` (when given) gets
// the new file's identity. Returns 0 or the errno of the first step that failed.
int WriteFileAsNew(const QString& path, const QByteArray& bytes, bool executable = false,
                   FileIdentity* written = nullptr);

// Appends `bytes` to the end of `path`, creating the file when it is missing, checking every
// write and the close. Returns 0 or the errno of the first step that failed; a record that did
// not fit whole is cut off again, so the file keeps ending with its last whole record. For
// data files that grow a record at a time, each record on the disk at once. Only a regular
// file is appended to (see FileTypeError), and nothing waits for a FIFO's reader.
int AppendFileBytes(const QString& path, const QByteArray& bytes);

// A file written a record at a time while it stays open (a recording): each record is written
// whole and checked, and one that does not fit is cut off again, as AppendFileBytes does.
class RecordFileWriter {
public:
    RecordFileWriter() = default;
    ~RecordFileWriter();
    RecordFileWriter(const RecordFileWriter&) = delete;
    RecordFileWriter& operator=(const RecordFileWriter&) = delete;

    // Creates `path` empty (an existing file is emptied) and keeps it open. Returns 0 or the
    // errno of the step that failed; only a regular file is written (see FileTypeError).
    int Create(const QString& path);
    // Appends one record. Returns 0 or the errno of the write (EBADF when no file is open).
    int Append(const QByteArray& record);
    // Closes the file, when one is open. Returns 0 or the errno of the close.
    int Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Only regular files are read and written. A device or a FIFO (endless, or waiting for the
// other end) is refused with kNotARegularFile, a folder with EISDIR; nothing waits for a FIFO's
// other end.
inline constexpr int kNotARegularFile = ENODEV;

// What a file of the type in `mode` (st_mode) is to a reader or a writer of files: 0 for a
// regular file, EISDIR for a folder, kNotARegularFile for a device, a FIFO or a socket.
int FileTypeError(mode_t mode);

// No bound but the file's own size, for files the program wrote itself.
inline constexpr qint64 kAnyFileSize = std::numeric_limits<qint64>::max() - 1;

// ---------------------------------------------------------------- the gate
// Every name a project gives (a component's or an element's file, a picture, a medium and
// every file a medium's playlist names, a file copied by a build) becomes an open file through
// this gate, and only through it. The name is resolved as the system resolves it (OpenedName)
// and judged where it really leads:
// - a name written into the project's folder (ProjectFolder) that leads out of it through a
//   link is refused (kLinkOutOfFolder); a link that stays inside it is followed. A name the
//   project writes outside its folder is taken as written, and so is the program's own "Data"
//   folder, which the user fills.
// - a hidden name or folder (a part beginning with ".") below the project's folder is refused
//   (kHiddenName) unless the user was asked about it: the folder may be a home folder.
// - only a regular file is opened, judged on the open descriptor; the open never waits (a FIFO
//   is opened without blocking and refused).
// The safe rule is the default of every reader; a file the program names itself says so.
enum class NameRule {
    // A name a project gives.
    Project,
    // A name a project gives, where the user was asked about its hidden name and agreed.
    ProjectHiddenAsked,
    // A file the program names itself (its settings, its own temporary files): only a regular
    // file, never waiting.
    ProgramOwn,
};
// What the gate refuses, beside kNotARegularFile and EISDIR.
inline constexpr int kLinkOutOfFolder = EXDEV;
inline constexpr int kHiddenName = ENOTNAM;
// A regular file of further names (hard links): what sends a file out does not take it for the
// project's own, as it may be a file outside the folder under a name inside it.
inline constexpr int kFileOfSeveralNames = EMLINK;
// 0 when `path`, opened as `name`, may become an open file under `rule`, the project lying in
// `projectFolder`; else why not.
int NameGateError(const QString& path, const OpenedName& name, NameRule rule, const QString& projectFolder);
int NameGateError(const QString& path, const OpenedName& name, NameRule rule);
// Opens `path` for reading through the gate: the descriptor (reads wait as usual; closed on
// exec), or -1 with errno set to why not. The project lies in `projectFolder` (ProjectFolder
// when not given; a thread beside the window gives it, as it must not read ProjectFolder).
int OpenGatedForReading(const QString& path, NameRule rule = NameRule::Project);
int OpenGatedForReading(const QString& path, NameRule rule, const QString& projectFolder);

// Where the file `path` really lies once the gate let it pass (a path without links), for a
// program of the desktop that opens what it is given by name; empty with errno set when the
// gate refuses it. The name handed on is the very file the gate opened, wherever `path` leads
// later.
QString GatedFilePath(const QString& path, NameRule rule = NameRule::Project);

// Files that a project or the user names are read through these two, through the gate.
// Reads the whole file; one longer than `limit` bytes is refused with EFBIG. Returns 0 or the
// errno of the step that failed (and then no bytes).
int ReadFileBytes(const QString& path, QByteArray& bytes, qint64 limit, NameRule rule = NameRule::Project);
// Reads the first `limit` bytes of the file (all of a shorter one): what lies beyond is of no
// use to its format. Returns 0 or the errno of the step that failed (and then no bytes).
int ReadFileStart(const QString& path, QByteArray& bytes, qint64 limit, NameRule rule = NameRule::Project);
// Reads the open file `fd` from where it stands to its end; one with more than `limit` bytes
// left is refused with EFBIG. The descriptor stays open. Returns 0 or the errno (and then no
// bytes).
int ReadOpenFile(int fd, QByteArray& bytes, qint64 limit);
// A file read a piece at a time, for a reader that keeps no more of its bytes than it needs:
// opened as ReadFileBytes opens a file, through the gate.
class FilePieces {
public:
    explicit FilePieces(const QString& path, NameRule rule = NameRule::Project);
    ~FilePieces();
    FilePieces(const FilePieces&) = delete;
    FilePieces& operator=(const FilePieces&) = delete;

    // 0, or the errno of the open (kNotARegularFile, EISDIR for what is no regular file).
    int Error() const { return error_; }
    // The size the file system gave at the open: a hint only, the file may change.
    qint64 Size() const { return size_; }
    // Appends at most `most` bytes to `bytes`: how many, 0 at the end, or -errno.
    qint64 Append(QByteArray& bytes, qint64 most);
    // Back to the first byte: 0 or the errno.
    int Rewind();
    // Reads at most `most` bytes from `offset` into `into`, leaving where Append goes on as it
    // stands, so that readers in several threads may share the file: how many, 0 at the end,
    // or -errno.
    qint64 ReadAt(char* into, qint64 most, qint64 offset) const;

private:
    int fd_ = -1;
    int error_ = 0;
    qint64 size_ = 0;
};

// Whether `path` names a regular file (or a link to one). A hint for what to show only: a
// reader opens the name through the gate.
bool IsRegularFile(const QString& path);

// Where failed writes are told: the program sets a handler that tells the user; without one
// they go to the error output.
using WriteFailureHandler = std::function<void(const QString& path, int error)>;
void SetWriteFailureHandler(WriteFailureHandler handler);
void ReportWriteFailure(const QString& path, int error);

// The failed writes of one run of a component that writes a record at a time: the first is
// reported, the rest are not, so that lost records are not lost in silence and a full disk
// does not raise a box per record.
class FirstWriteFailure {
public:
    // A new run: its first failure is reported again.
    void Reset() { reported_ = false; }
    // Reports `error` (0: nothing failed) unless a failure was reported since the last Reset.
    void Check(const QString& path, int error) {
        if (!error || reported_) return;
        reported_ = true;
        ReportWriteFailure(path, error);
    }

private:
    bool reported_ = false;
};

// WriteFileReplacing, reporting a failure. Returns whether the file was written.
bool SaveFileBytes(const QString& path, const QByteArray& bytes);
