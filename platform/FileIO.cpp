#include "platform/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtDebug>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/OpenedName.h"

namespace {

WriteFailureHandler& Handler() {
    static WriteFailureHandler handler;
    return handler;
}

}  // namespace

int FileTypeError(mode_t mode) {
    if (S_ISDIR(mode)) return EISDIR;
    return S_ISREG(mode) ? 0 : kNotARegularFile;
}

int WriteFileReplacing(const QString& path, const QByteArray& bytes) {
    return OpenedName(path).Replace(bytes);
}

int WriteFileKeptInFolder(const QString& path, const QByteArray& bytes) {
    return OpenedName(path, OpenedName::LastLink::KeptInFolder).Replace(bytes);
}

int AppendFileBytes(const QString& path, const QByteArray& bytes) {
    return OpenedName(path).Append(bytes);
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
