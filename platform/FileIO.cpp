#include "platform/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

WriteFailureHandler& Handler() {
    static WriteFailureHandler handler;
    return handler;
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

// The new file beside `target`, created exclusively, so that nothing else is overwritten. A
// name ending in something else keeps folder scans for "*.mak" or "*.prj" from seeing it.
int CreateBeside(const QByteArray& target, QByteArray& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + '.' + QByteArray::number(qint64(::getpid())) + '-' +
               QByteArray::number(counter.fetch_add(1)) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

// What a file of this type is, for a reader or a writer of files: 0 for a regular file, EISDIR
// for a folder, kNotARegularFile for a device, a FIFO or a socket.
int FileTypeError(mode_t mode) {
    if (S_ISDIR(mode)) return EISDIR;
    return S_ISREG(mode) ? 0 : kNotARegularFile;
}

}  // namespace

int WriteTargetError(const QString& path) {
    struct stat st {};
    // A name that does not exist is created; why it cannot be, the write itself tells.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return FileTypeError(st.st_mode);
}

namespace {

// Written through a link, the link stays and the file it names is replaced; with
// `throughLinksOut` false only while that file lies in the link's own folder.
int WriteReplacing(const QString& path, const QByteArray& bytes, bool throughLinksOut) {
    IgnoreFileSizeSignal();
    QString real = path;
    bool replacesLink = false;
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists()) {
        real = info.canonicalFilePath();
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (!throughLinksOut && QFileInfo(real).absolutePath() != folder) {
            real = path;
            replacesLink = true;
        }
    }
    const QByteArray target = QFile::encodeName(real);
    // A device or a FIFO would be replaced by a file of the same name, and a folder cannot be.
    // A link that is itself replaced leaves what it names as it is, whatever that is.
    if (const int error = replacesLink ? 0 : WriteTargetError(real)) return error;

    QByteArray temp;
    const int fd = CreateBeside(target, temp);
    if (fd < 0) return errno ? errno : EIO;
    int error = 0;
    struct stat old {};
    if (!replacesLink && ::stat(target.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    if (!error) error = WriteAll(fd, bytes.constData(), bytes.size());
    // The data must be on the disk before the old file goes: a crash right after the rename
    // must not leave an empty file behind.
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temp.constData(), target.constData()) != 0) error = errno;
    if (error) ::unlink(temp.constData());
    return error;
}

}  // namespace

int WriteFileReplacing(const QString& path, const QByteArray& bytes) {
    return WriteReplacing(path, bytes, true);
}

int WriteFileKeptInFolder(const QString& path, const QByteArray& bytes) {
    return WriteReplacing(path, bytes, false);
}

FileIdentity RegularFileIdentity(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

int WriteFileAsNew(const QString& path, const QByteArray& bytes, bool executable, FileIdentity* written) {
    IgnoreFileSizeSignal();
    const QByteArray target = QFile::encodeName(path);
    struct stat old {};
    if (::lstat(target.constData(), &old) == 0 && !S_ISLNK(old.st_mode))
        if (const int error = FileTypeError(old.st_mode)) return error;
    QByteArray temp;
    const int fd = CreateBeside(target, temp);
    if (fd < 0) return errno ? errno : EIO;
    int error = executable && ::fchmod(fd, 0755) != 0 ? errno : 0;
    if (!error) error = WriteAll(fd, bytes.constData(), bytes.size());
    if (!error && ::fsync(fd) != 0) error = errno;
    struct stat st {};
    if (!error && ::fstat(fd, &st) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temp.constData(), target.constData()) != 0) error = errno;
    if (error) {
        ::unlink(temp.constData());
        return error;
    }
    if (written) *written = {quint64(st.st_dev), quint64(st.st_ino)};
    return 0;
}

int AppendFileBytes(const QString& path, const QByteArray& bytes) {
    IgnoreFileSizeSignal();
    if (const int error = WriteTargetError(path)) return error;
    // Without O_NONBLOCK the open of a FIFO (one made after the check above) would wait for a
    // reader that may never come; such a FIFO gives ENXIO instead.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ENXIO ? kNotARegularFile : errno;
    struct stat st {};
    int error = ::fstat(fd, &st) != 0 ? errno : FileTypeError(st.st_mode);
    if (!error && ::fcntl(fd, F_SETFL, O_APPEND) != 0) error = errno;
    if (error) {
        ::close(fd);
        return error;
    }
    // Where the record begins: a record that does not fit is cut off again, so that the file
    // ends with its last whole record and a reader never meets half a line.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    error = end < 0 ? errno : WriteAll(fd, bytes.constData(), bytes.size());
    if (error && end >= 0) {
        while (::ftruncate(fd, end) != 0 && errno == EINTR) {
        }
    }
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

namespace {

// Reads at most `limit` bytes; `whole`: a file with more is refused with EFBIG.
int ReadBounded(const QString& path, QByteArray& bytes, qint64 limit, bool whole) {
    bytes.clear();
    // Without O_NONBLOCK the open of a FIFO would wait for a writer that may never come.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int error = ::fstat(fd, &st) != 0 ? errno : FileTypeError(st.st_mode);
    if (!error && whole && st.st_size > limit)
        error = EFBIG;
    else if (!error && ::fcntl(fd, F_SETFL, O_RDONLY) != 0)
        error = errno;
    // The size given by the file system is a hint only: the file may grow while it is read.
    if (!error) bytes.reserve(qsizetype(std::min<qint64>(limit, std::min<qint64>(st.st_size, 1 << 26))));
    char buffer[65536];
    while (!error && bytes.size() < limit + (whole ? 1 : 0)) {
        const qint64 wanted = std::min<qint64>(qint64(sizeof buffer), limit + (whole ? 1 : 0) - bytes.size());
        const ssize_t n = ::read(fd, buffer, size_t(wanted));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
        } else if (n == 0) {
            break;
        } else {
            bytes.append(buffer, n);
        }
    }
    ::close(fd);
    if (!error && whole && bytes.size() > limit) error = EFBIG;
    if (error) bytes.clear();
    return error;
}

}  // namespace

int ReadFileBytes(const QString& path, QByteArray& bytes, qint64 limit) {
    return ReadBounded(path, bytes, limit, true);
}

int ReadFileStart(const QString& path, QByteArray& bytes, qint64 limit) {
    return ReadBounded(path, bytes, limit, false);
}

bool IsRegularFile(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void SetWriteFailureHandler(WriteFailureHandler handler) {
    Handler() = std::move(handler);
}

void ReportWriteFailure(const QString& path, int error) {
    if (Handler())
        Handler()(path, error);
    else
        qWarning().noquote() << QStringLiteral("%1 cannot be written: %2")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

bool SaveFileBytes(const QString& path, const QByteArray& bytes) {
    const int error = WriteFileReplacing(path, bytes);
    if (error) ReportWriteFailure(path, error);
    return error == 0;
}
