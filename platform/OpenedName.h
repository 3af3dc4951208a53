#pragma once
// A file name opened the way the system resolves it, so that the file judged is the file
// written, emptied, removed or loaded.
//
// The name's folder is opened (O_PATH | O_DIRECTORY): the system follows every link and ".."
// on the way in its own order, so "lnk/../x" lies beside the folder `lnk` leads to, not beside
// `lnk`. The folder's real path is read from its descriptor. A last part that is a link is
// followed the same way to the file it names (a dangling one to the file it would create), at
// most 40 links deep. Every act then goes through the folder's descriptor with the last part
// alone and never follows a link there (O_NOFOLLOW): a link put in the file's place since the
// name was opened is refused, never written through.
//
// The writes keep the guarantees of the program's one writer (platform/FileIO.h): every write,
// the flush and the close are checked, only regular files are written, nothing waits for a
// FIFO, a replaced file keeps its permissions and a record that does not fit is cut off again.
#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <functional>

class FilePieces;

class OpenedName {
public:
    // How a last part that is a link is taken.
    enum class LastLink {
        // The file it names is the file.
        Followed,
        // The file it names only while that lies in the link's own folder and is one a project
        // may write unasked there: neither hidden (a name beginning with ".") nor one code is
        // loaded from (HoldsCode). Otherwise the link itself is what a write replaces (a file
        // the program names beside a project).
        KeptInFolder,
        // The link itself is what a write replaces, never the file it names (a folder the
        // program fills with files of its own).
        Replaced,
    };

    explicit OpenedName(const QString& path, LastLink lastLink = LastLink::Followed);
    // The name `relative` ("/" between its parts, none of them "." or "..") below the folder
    // open as `folder`, for a folder the program fills with files of its own: reached a part at
    // a time from that descriptor, never through a link. A link standing at one of its folders
    // is refused with ELOOP (LinkOnTheWay names it); with `makeFolders` a missing folder on the
    // way is made. A link at the last part is what a write replaces, as with LastLink::Replaced.
    OpenedName(int folder, const QString& relative, bool makeFolders);
    ~OpenedName();
    OpenedName(const OpenedName&) = delete;
    OpenedName& operator=(const OpenedName&) = delete;

    // 0 when the name's folder was reached; else why not (ENOENT, ENOTDIR, ELOOP, EACCES).
    int Error() const { return error_; }
    // Where the name leads: an absolute path without links, "." or "..". When the folder was
    // not reached: the real path of the part that was, then the rest as written.
    const QString& Path() const { return path_; }
    // The type and permissions (st_mode) of what lies there; 0 when nothing does.
    mode_t Mode() const { return mode_; }
    // Whether the last part is a link that a write replaces itself (LastLink::Replaced, or
    // KeptInFolder for a link whose file may not be written through it): what it names is
    // not the file.
    bool ReplacesLink() const { return replacesLink_; }
    // Whether the last part is a link that is followed: the file is the one it names.
    bool FollowsLink() const { return followsLink_; }
    // The link a name below a folder met on the way (where it stands, a real path); empty when
    // it met none.
    const QString& LinkOnTheWay() const { return linkOnTheWay_; }

    // Makes the last part a folder: a link standing there is removed first, never followed,
    // and a folder there stays. Returns 0 or the errno of the step that failed (ENOTDIR where a
    // file stands).
    int MakeFolder() const;
    // Opens the last part as a folder (O_PATH), not following a link there: the descriptor, or
    // -1 with errno set (ELOOP or ENOTDIR for a link, ENOTDIR for a file).
    int OpenFolder() const;

    // Appends `bytes` at the end of the file, creating it when it is missing. Returns 0 or the
    // errno of the step that failed.
    int Append(const QByteArray& bytes) const;
    // Opens the file for writing with `flags` (O_CREAT with O_APPEND or O_TRUNC) when it is a
    // regular file or missing. Returns 0 and the open file in `fd`, or the errno of the step
    // that failed (and -1 in `fd`).
    int OpenForWriting(int flags, int& fd) const;
    // Writes `bytes` as the file's new content: into a new file beside it, put in its place
    // only once all of it is on the disk. Returns 0 or the errno of the step that failed.
    int Replace(const QByteArray& bytes) const;
    // As Replace, for a name the program keeps in a folder of its own (a kept copy of unsaved
    // edits): whatever stands at the last part and is no folder (a FIFO, a device, a socket, a
    // link taken as LastLink::Replaced) is replaced by the new regular file, never read, written
    // through or waited on. The new file keeps the old one's permissions only where a regular
    // file stood. A folder there stays (EISDIR).
    int ReplaceAnyFile(const QByteArray& bytes) const;
    // As Replace, with all the bytes of `source` from its first, copied a piece at a time: a
    // file of any length takes no more memory than one piece.
    int ReplaceWithCopy(FilePieces& source) const;
    // As Replace, but the new file takes the mode of a new file (no execute bits) or, with
    // `executable`, 0755, whatever the old one had. `written` (when given) gets the new file's
    // status, its device and inode among it.
    int ReplaceAsNew(const QByteArray& bytes, bool executable, struct stat* written = nullptr) const;
    // As ReplaceAsNew, the content read in pieces from the open file `source` (from where it
    // stands) and never held whole: a file longer than `limit` bytes is refused with EFBIG, and
    // nothing is put in place. `piece` (when given) is told the bytes copied so far after each
    // piece; its false ends the copy with ECANCELED, and nothing is put in place either.
    int CopyAsNew(int source, qint64 limit, bool executable, struct stat* written = nullptr,
                  const std::function<bool(qint64 copied)>& piece = {}) const;
    // Removes the file when it is a regular one (anything else stays; a link only where the
    // link itself is what a write replaces). Returns 0 when nothing is there any more.
    int Remove() const;
    // Opens the file for reading, without waiting; -1 with errno set when it cannot be or is
    // no regular file (kNotARegularFile, EISDIR).
    int OpenForReading() const;
    // Loads the file as a shared library (RTLD_NOW | RTLD_LOCAL) from its descriptor: the
    // loader never looks the name up again, so what is loaded is the file opened here. Null
    // when it cannot be; `failure` then holds the loader's reason.
    void* LoadLibrary(QString* failure = nullptr) const;

private:
    // 0 when a file may be written here, else why not; with `anyType` whatever is no folder
    // may be replaced.
    int WriteTargetError(bool anyType = false) const;
    // Replace and ReplaceAsNew: `mode` "keep" takes the old file's permissions.
    enum class NewMode { Keep, Plain, Executable };
    // `fill` writes the new content into the open new file: 0 or the errno.
    int ReplaceFile(const std::function<int(int fd)>& fill, NewMode mode, struct stat* written,
                    bool anyType = false) const;

    int error_ = 0;
    int folder_ = -1;  // descriptor of the folder the last part lies in
    QByteArray last_;  // empty when the name is a folder by its form ("x/", ".", "..")
    QString path_;
    mode_t mode_ = 0;
    // The last part is a link that leads out of its folder and is replaced itself.
    bool replacesLink_ = false;
    bool followsLink_ = false;
    QString linkOnTheWay_;
};

// Whether a file named `name` (its last part decides), of the type and permissions `mode`
// (0: none there yet), is one that code is loaded from: a library lookup would find it by its
// name ("*.so", "*.so.*", in any case), or it may be executed.
bool HoldsCode(const QString& name, mode_t mode);

// Appends `bytes` at the end of the open file `fd` as one record: one that does not fit is cut
// off again, so the file keeps ending with its last whole record. Returns 0 or the errno.
int AppendWhole(int fd, const QByteArray& bytes);
