#include "platform/OpenedName.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/FileIO.h"

namespace {

constexpr int kMaxLinks = 40;
// How far a copy's writing may run ahead of the disk.
constexpr qint64 kSyncLag = qint64(8) << 20;

// The real path of the folder open as `fd`, as the system keeps it; null with `error` set when
// it cannot be read.
QString RealFolder(int fd, int& error) {
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size()) {
        error = n < 0 ? errno : ENAMETOOLONG;
        return QString();
    }
    return QFile::decodeName(target.left(n));
}

QString Joined(const QString& folder, const QString& rest) {
    if (rest.isEmpty()) return folder;
    return folder.endsWith(u'/') ? folder + rest : folder + u'/' + rest;
}

// For a name whose folder the system does not reach: the real path of the longest leading part
// of `text` (taken from `base`) that it does reach, a link that stands next in it followed by
// its text (one to a folder not made yet), then the rest as written, without "." and empty
// parts. Nothing there can be written; the path only tells where the name points.
QString ReachedPart(int base, const QByteArray& text, int links = 0) {
    const bool absolute = text.startsWith('/');
    QList<QByteArray> parts;
    for (const QByteArray& part : text.split('/'))
        if (!part.isEmpty() && part != ".") parts << part;
    for (qsizetype k = parts.size(); k >= 0; --k) {
        QByteArray prefix = (absolute ? QByteArray("/") : QByteArray()) + parts.mid(0, k).join('/');
        if (prefix.isEmpty()) prefix = ".";
        const int fd = ::openat(base, prefix.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        const QByteArray rest = parts.mid(k).join('/');
        QByteArray link(4096, Qt::Uninitialized);
        const ssize_t n = k < parts.size() && links < kMaxLinks
                              ? ::readlinkat(fd, parts[k].constData(), link.data(), size_t(link.size()))
                              : -1;
        QString reached;
        if (n > 0 && n < link.size()) {
            reached = ReachedPart(fd, link.left(n) + '/' + parts.mid(k + 1).join('/'), links + 1);
        } else {
            int error = 0;
            reached = RealFolder(fd, error);
            reached = error ? QFile::decodeName(text) : Joined(reached, QFile::decodeName(rest));
        }
        ::close(fd);
        return reached;
    }
    return QFile::decodeName(text);
}

// Writes all of `bytes`; a write that takes fewer bytes than offered is retried for the rest,
// so a full disk shows as ENOSPC and a file-size limit as EFBIG.
int WriteAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

// The new file beside `target` in `folder`, created exclusively, so that nothing else is
// overwritten. A name ending in something else keeps folder scans for "*.mak" or "*.prj" from
// seeing it.
int CreateBeside(int folder, const QByteArray& target, QByteArray& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + '.' + QByteArray::number(qint64(::getpid())) + '-' +
               QByteArray::number(counter.fetch_add(1)) + ".tmp";
        const int fd =
            ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Past a file-size limit the system would end the process with SIGXFSZ, and the work with
// it; ignored, the write fails with EFBIG and is reported like a full disk.
void IgnoreFileSizeSignal() {
    static const bool sizeSignalIgnored = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)sizeSignalIgnored;
}

// An open of the last part that met a link: one was put there since the name was opened.
int OpenError(int error) {
    return error == ELOOP ? EACCES : error;
}

}  // namespace

OpenedName::OpenedName(const QString& path, LastLink lastLink) {
    if (path.isEmpty()) {
        error_ = ENOENT;
        return;
    }
    QByteArray text = QFile::encodeName(path);
    int base = AT_FDCWD;  // where a relative `text` starts: the working folder, then a link's folder
    int links = 0;
    bool reached = false;
    // The folder and the name of a last part that is a link, for LastLink::KeptInFolder.
    int linkFolder = -1;
    QByteArray linkName;
    for (;;) {
        const qsizetype cut = text.lastIndexOf('/');
        QByteArray folder = cut < 0 ? QByteArray(".") : text.left(cut + 1);
        QByteArray last = text.mid(cut + 1);
        if (last.isEmpty() || last == "." || last == "..") {
            folder = text;
            last.clear();
        }
        const int fd = ::openat(base, folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            error_ = errno;
            path_ = ReachedPart(base, text);
            break;
        }
        if (folder_ >= 0) ::close(folder_);
        folder_ = base = fd;
        last_ = last;
        reached = true;
        if (last.isEmpty()) {
            mode_ = S_IFDIR;
            break;
        }
        struct stat st {};
        if (::fstatat(fd, last.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) error_ = errno;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            mode_ = st.st_mode;
            break;
        }
        if (lastLink == LastLink::Replaced) {
            mode_ = S_IFLNK;
            replacesLink_ = true;
            break;
        }
        if (lastLink == LastLink::KeptInFolder && links == 0) {
            linkFolder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            linkName = last;
        }
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n = ::readlinkat(fd, last.constData(), target.data(), size_t(target.size()));
        if (++links > kMaxLinks || n <= 0 || n >= target.size()) {
            error_ = links > kMaxLinks ? ELOOP : n < 0 ? errno : ENAMETOOLONG;
            break;
        }
        text = target.left(n);
        reached = false;
    }
    if (reached) {
        int error = 0;
        path_ = Joined(RealFolder(folder_, error), QFile::decodeName(last_));
        if (error && !error_) error_ = error;
    }
    followsLink_ = links > 0;
    if (linkFolder < 0) return;
    // A link that leads out of its own folder (or nowhere that can be reached) is replaced, and
    // so is one to a file beside it that a project may not write unasked: a hidden one (the
    // folder may be a home folder) or one code is loaded from.
    int error = 0;
    const QString own = RealFolder(linkFolder, error);
    int finalError = 0;
    if (!error_ && !error && folder_ >= 0 && RealFolder(folder_, finalError) == own && !finalError &&
        !last_.startsWith('.') && !HoldsCode(QFile::decodeName(last_), mode_)) {
        ::close(linkFolder);
        return;
    }
    if (folder_ >= 0) ::close(folder_);
    folder_ = linkFolder;
    last_ = linkName;
    error_ = error;
    mode_ = S_IFLNK;
    replacesLink_ = true;
    followsLink_ = false;
    path_ = Joined(own, QFile::decodeName(linkName));
}

bool HoldsCode(const QString& name, mode_t mode) {
    static const QRegularExpression library(QStringLiteral("\\.so(\\..*)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (library.match(name.mid(name.lastIndexOf(u'/') + 1)).hasMatch()) return true;
    return S_ISREG(mode) && (mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

OpenedName::OpenedName(int folder, const QString& relative, bool makeFolders) {
    const QList<QByteArray> parts = QFile::encodeName(relative).split('/');
    for (const QByteArray& part : parts)
        if (part.isEmpty() || part == "." || part == "..") {
            error_ = EINVAL;
            path_ = relative;
            return;
        }
    int fd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        error_ = errno;
        path_ = relative;
        return;
    }
    int error = 0;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const char* part = parts[i].constData();
        // With O_PATH, O_NOFOLLOW alone would open a link itself; with O_DIRECTORY it fails.
        const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(fd, part, flags);
        if (next < 0 && errno == ENOENT && makeFolders) {
            if (::mkdirat(fd, part, 0777) == 0 || errno == EEXIST) next = ::openat(fd, part, flags);
        }
        if (next < 0) {
            error_ = errno;
            struct stat st {};
            const QString here = RealFolder(fd, error);
            if (::fstatat(fd, part, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                error_ = ELOOP;
                linkOnTheWay_ = Joined(here, QFile::decodeName(parts[i]));
            }
            path_ = Joined(here, QFile::decodeName(parts.mid(i).join('/')));
            ::close(fd);
            return;
        }
        ::close(fd);
        fd = next;
    }
    folder_ = fd;
    last_ = parts.last();
    path_ = Joined(RealFolder(fd, error), QFile::decodeName(last_));
    if (error) error_ = error;
    struct stat st {};
    if (::fstatat(fd, last_.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT && !error_) error_ = errno;
        return;
    }
    mode_ = st.st_mode;
    if (S_ISLNK(st.st_mode)) {
        mode_ = S_IFLNK;
        replacesLink_ = true;
    }
}

OpenedName::~OpenedName() {
    if (folder_ >= 0) ::close(folder_);
}

int OpenedName::WriteTargetError(bool anyType) const {
    if (error_) return error_;
    if (last_.isEmpty()) return EISDIR;
    if (replacesLink_ || !mode_) return 0;
    if (anyType && !S_ISDIR(mode_)) return 0;
    return FileTypeError(mode_);
}

int OpenedName::OpenForWriting(int flags, int& fd) const {
    IgnoreFileSizeSignal();
    fd = -1;
    if (const int error = WriteTargetError()) return error;
    // Without O_NONBLOCK the open of a FIFO (one made since the name was opened) would wait for
    // a reader that may never come; such a FIFO gives ENXIO instead.
    fd = ::openat(folder_, last_.constData(),
                  O_WRONLY | flags | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ENXIO ? kNotARegularFile : OpenError(errno);
    struct stat st {};
    int error = ::fstat(fd, &st) != 0 ? errno : FileTypeError(st.st_mode);
    if (!error && ::fcntl(fd, F_SETFL, flags & O_APPEND) != 0) error = errno;
    if (error) {
        ::close(fd);
        fd = -1;
    }
    return error;
}

int AppendWhole(int fd, const QByteArray& bytes) {
    // Where the record begins: a record that does not fit is cut off again, so that the file
    // ends with its last whole record and a reader never meets half a line.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    const int error = end < 0 ? errno : WriteAll(fd, bytes.constData(), bytes.size());
    if (error && end >= 0) {
        while (::ftruncate(fd, end) != 0 && errno == EINTR) {
        }
    }
    return error;
}

int OpenedName::Append(const QByteArray& bytes) const {
    int fd = -1;
    int error = OpenForWriting(O_APPEND | O_CREAT, fd);
    if (error) return error;
    error = AppendWhole(fd, bytes);
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

int OpenedName::Replace(const QByteArray& bytes) const {
    return ReplaceFile([&bytes](int fd) { return WriteAll(fd, bytes.constData(), bytes.size()); },
                       NewMode::Keep, nullptr);
}

int OpenedName::ReplaceAnyFile(const QByteArray& bytes) const {
    return ReplaceFile([&bytes](int fd) { return WriteAll(fd, bytes.constData(), bytes.size()); },
                       NewMode::Keep, nullptr, true);
}

int OpenedName::ReplaceWithCopy(FilePieces& source) const {
    return ReplaceFile(
        [&source](int fd) {
            if (const int error = source.Rewind()) return error;
            constexpr qint64 kPiece = qint64(1) << 20;
            QByteArray piece;
            for (;;) {
                piece.resize(0);
                const qint64 n = source.Append(piece, kPiece);
                if (n < 0) return int(-n);
                if (n == 0) return 0;
                if (const int error = WriteAll(fd, piece.constData(), piece.size())) return error;
            }
        },
        NewMode::Keep, nullptr);
}

int OpenedName::ReplaceAsNew(const QByteArray& bytes, bool executable, struct stat* written) const {
    return ReplaceFile([&bytes](int fd) { return WriteAll(fd, bytes.constData(), bytes.size()); },
                       executable ? NewMode::Executable : NewMode::Plain, written);
}

int OpenedName::CopyAsNew(int source, qint64 limit, bool executable, struct stat* written,
                          const std::function<bool(qint64 copied)>& piece) const {
    return ReplaceFile(
        [source, limit, &piece](int fd) {
            // A piece at a time: a file of any size takes no more memory than one piece.
            QByteArray bytes(qsizetype(1) << 20, Qt::Uninitialized);
            qint64 total = 0;
            for (;;) {
                const ssize_t n = ::read(source, bytes.data(), size_t(bytes.size()));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return errno;
                if (n == 0) return 0;
                // The size the copy was judged by may have grown since.
                total += n;
                if (total > limit) return EFBIG;
                if (const int error = WriteAll(fd, bytes.constData(), n)) return error;
                // The disk is given each piece at once and a few pieces behind is waited for:
                // little stays to be written at the end, so the flush before the new file
                // takes the old one's place is short, and so is a copy given up.
                ::sync_file_range(fd, total - n, n, SYNC_FILE_RANGE_WRITE);
                if (total > kSyncLag)
                    ::sync_file_range(
                        fd, total - kSyncLag - n, n,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
                if (piece && !piece(total)) return ECANCELED;
            }
        },
        executable ? NewMode::Executable : NewMode::Plain, written);
}

int OpenedName::ReplaceFile(const std::function<int(int fd)>& fill, NewMode mode, struct stat* written,
                            bool anyType) const {
    IgnoreFileSizeSignal();
    // A device or a FIFO would be replaced by a file of the same name (unless the name is one of
    // the program's own, `anyType`), and a folder cannot be. A link that is itself replaced
    // leaves what it names as it is, whatever that is.
    if (const int error = WriteTargetError(anyType)) return error;
    QByteArray temp;
    const int fd = CreateBeside(folder_, last_, temp);
    if (fd < 0) return errno ? errno : EIO;
    int error = 0;
    struct stat old {};
    if (mode == NewMode::Executable && ::fchmod(fd, 0755) != 0) error = errno;
    if (mode == NewMode::Keep && !replacesLink_ &&
        ::fstatat(folder_, last_.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    if (!error) error = fill(fd);
    // The data must be on the disk before the old file goes: a crash right after the rename
    // must not leave an empty file behind.
    if (!error && ::fsync(fd) != 0) error = errno;
    if (!error && written && ::fstat(fd, written) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    // A rename replaces the name itself: should a link stand there now, it is the link that
    // goes, and nothing is written where it pointed.
    if (!error && ::renameat(folder_, temp.constData(), folder_, last_.constData()) != 0) error = errno;
    if (error) ::unlinkat(folder_, temp.constData(), 0);
    return error;
}

int OpenedName::MakeFolder() const {
    if (error_) return error_;
    if (last_.isEmpty()) return 0;
    struct stat st {};
    if (::fstatat(folder_, last_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) return 0;
        if (!S_ISLNK(st.st_mode)) return ENOTDIR;
        // The link goes; what it named stays as it is.
        if (::unlinkat(folder_, last_.constData(), 0) != 0 && errno != ENOENT) return errno;
    } else if (errno != ENOENT) {
        return errno;
    }
    if (::mkdirat(folder_, last_.constData(), 0777) != 0 && errno != EEXIST) return errno;
    // Whatever stands there now must be a folder, not a link made since.
    if (::fstatat(folder_, last_.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int OpenedName::OpenFolder() const {
    if (error_) {
        errno = error_;
        return -1;
    }
    return ::openat(folder_, last_.isEmpty() ? "." : last_.constData(),
                    O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int OpenedName::Remove() const {
    if (error_) return error_;
    if (last_.isEmpty()) return EISDIR;
    struct stat st {};
    if (::fstatat(folder_, last_.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(st.st_mode) && !replacesLink_) return EACCES;
    if (const int error = S_ISLNK(st.st_mode) ? 0 : FileTypeError(st.st_mode)) return error;
    if (::unlinkat(folder_, last_.constData(), 0) != 0 && errno != ENOENT) return errno;
    return 0;
}

int OpenedName::OpenForReading() const {
    int error = error_ ? error_ : last_.isEmpty() ? EISDIR : 0;
    if (!error) {
        // Without O_NONBLOCK the open of a FIFO would wait for a writer that may never come.
        const int fd =
            ::openat(folder_, last_.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            error = OpenError(errno);
        } else {
            struct stat st {};
            error = ::fstat(fd, &st) != 0 ? errno : FileTypeError(st.st_mode);
            if (!error && ::fcntl(fd, F_SETFL, 0) != 0) error = errno;
            if (!error) return fd;
            ::close(fd);
        }
    }
    errno = error;
    return -1;
}

void* OpenedName::LoadLibrary(QString* failure) const {
    if (failure) failure->clear();
    const int fd = OpenForReading();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        if (failure) *failure = QString::fromLocal8Bit(std::strerror(error));
        return nullptr;
    }
    // The loader knows a library by the name it was loaded under, here the descriptor's. Were
    // the descriptor closed, its number could name another file later, and a load of that file
    // would be given the library loaded before under the same name: one descriptor per library
    // file stays open for the life of the program.
    static std::mutex mutex;
    static std::map<std::pair<dev_t, ino_t>, int> held;
    int kept = fd;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto [it, added] = held.emplace(std::make_pair(st.st_dev, st.st_ino), fd);
        if (!added) {
            ::close(fd);
            kept = it->second;
        }
    }
    const QByteArray name = "/proc/self/fd/" + QByteArray::number(kept);
    void* handle = ::dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && failure) {
        const char* reason = ::dlerror();
        *failure = reason ? QString::fromLocal8Bit(reason) : QString();
        // The loader names the file first: its descriptor, which tells the user nothing.
        const QString named = QString::fromLatin1(name) + QStringLiteral(": ");
        if (failure->startsWith(named)) failure->remove(0, named.size());
    }
    return handle;
}
