#include "platform/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/AppPaths.h"
#include "platform/CloseBySignal.h"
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
    const int error = OpenedName(path).Replace(bytes);
    // A file written is a step of a close that goes on.
    NoteCloseProgress();
    return error;
}

int WriteOwnFile(const QString& path, const QByteArray& bytes) {
    const int error = OpenedName(path, OpenedName::LastLink::Replaced).ReplaceAnyFile(bytes);
    NoteCloseProgress();
    return error;
}

namespace {

// What the file at a kept name holds (`bytes`, empty for none), and whether a link there is
// followed: not when `keeps` refuses what the file it names holds, or that cannot be read.
int ReadKept(const OpenedName& name, QByteArray& bytes, qint64 limit, const KeptContentJudge& keeps,
             bool& followed) {
    bytes.clear();
    followed = !name.ReplacesLink();
    if (!followed) return 0;
    if (name.Error()) return name.Error();
    // Nothing there yet: nothing to lose.
    if (!name.Mode()) return ENOENT;
    const int fd = name.OpenForReading();
    int error = fd < 0 ? errno : ReadOpenFile(fd, bytes, limit);
    if (fd >= 0) ::close(fd);
    if (name.FollowsLink() && keeps && (error || !keeps(bytes))) {
        followed = false;
        bytes.clear();
        error = 0;
    }
    return error;
}

}  // namespace

int WriteFileKeptInFolder(const QString& path, const QByteArray& bytes, const KeptContentJudge& keeps,
                          qint64 limit) {
    const OpenedName name(path, OpenedName::LastLink::KeptInFolder);
    QByteArray held;
    bool followed = true;
    if (keeps && name.FollowsLink()) ReadKept(name, held, limit, keeps, followed);
    const int error =
        followed ? name.Replace(bytes) : OpenedName(path, OpenedName::LastLink::Replaced).Replace(bytes);
    NoteCloseProgress();
    return error;
}

int ReadFileKeptInFolder(const QString& path, QByteArray& bytes, qint64 limit,
                         const KeptContentJudge& keeps) {
    bool followed = true;
    return ReadKept(OpenedName(path, OpenedName::LastLink::KeptInFolder), bytes, limit, keeps, followed);
}

FileIdentity RegularFileIdentity(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

int WriteFileAsNew(const QString& path, const QByteArray& bytes, bool executable, FileIdentity* written) {
    struct stat st {};
    const int error = OpenedName(path, OpenedName::LastLink::Replaced).ReplaceAsNew(bytes, executable, &st);
    if (!error && written) *written = {quint64(st.st_dev), quint64(st.st_ino)};
    return error;
}

int AppendFileBytes(const QString& path, const QByteArray& bytes) {
    return OpenedName(path).Append(bytes);
}

RecordFileWriter::~RecordFileWriter() {
    Close();
}

int RecordFileWriter::Create(const QString& path) {
    Close();
    return OpenedName(path).OpenForWriting(O_CREAT | O_TRUNC, fd_);
}

int RecordFileWriter::Append(const QByteArray& record) {
    return fd_ < 0 ? EBADF : AppendWhole(fd_, record);
}

int RecordFileWriter::Close() {
    if (fd_ < 0) return 0;
    const int error = ::close(fd_) != 0 ? errno : 0;
    fd_ = -1;
    return error;
}

namespace {

// Reads at most `limit` bytes; `whole`: a file with more is refused with EFBIG.
int ReadBounded(const QString& path, QByteArray& bytes, qint64 limit, bool whole, NameRule rule) {
    bytes.clear();
    FilePieces file(path, rule);
    int error = file.Error();
    if (!error && whole && file.Size() > limit) error = EFBIG;
    // The size given by the file system is a hint only: the file may grow while it is read.
    const qint64 most = limit + (whole ? 1 : 0);
    if (!error) bytes.reserve(qsizetype(std::min<qint64>(most, file.Size() + 1)));
    while (!error && bytes.size() < most) {
        // Within the room reserved while there is some: a file of the size given takes no
        // more memory than its size.
        const qint64 room = bytes.capacity() - bytes.size();
        const qint64 n = file.Append(
            bytes, std::min({qint64(1) << 20, most - bytes.size(), room > 0 ? room : qint64(1) << 20}));
        if (n < 0) error = int(-n);
        if (n <= 0) break;
    }
    if (!error && whole && bytes.size() > limit) error = EFBIG;
    if (error) bytes.clear();
    return error;
}

}  // namespace

namespace {

// The part of `path` below `folder` (both absolute, without links or "."), or null when it does
// not lie below it.
QString BelowFolder(const QString& path, const QString& folder) {
    if (folder.isEmpty()) return QString();
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!path.startsWith(base)) return QString();
    const QString below = path.mid(base.size());
    return below.isEmpty() ? QString() : below;
}

}  // namespace

int NameGateError(const QString& path, const OpenedName& name, NameRule rule) {
    return NameGateError(path, name, rule, ProjectFolder);
}

int NameGateError(const QString& path, const OpenedName& name, NameRule rule, const QString& projectFolder) {
    if (const int error = name.Error()) return error;
    if (rule == NameRule::ProgramOwn || projectFolder.isEmpty()) return 0;
    const QString& real = name.Path();
    const QString project = OpenedName(projectFolder).Path();
    const QString below = BelowFolder(real, project);
    if (below.isNull()) {
        // The program's "Data" folder is the user's own, wherever its links lead.
        if (!AppFolder.isEmpty() &&
            !BelowFolder(real, OpenedName(AppFolder + QStringLiteral("Data")).Path()).isNull())
            return 0;
        // Written into the project's folder, yet led out of it: only a link does that.
        const QString written = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (!BelowFolder(written, QDir::cleanPath(projectFolder)).isNull() ||
            !BelowFolder(written, project).isNull())
            return kLinkOutOfFolder;
        return 0;
    }
    if (rule != NameRule::ProjectHiddenAsked)
        for (const QString& part : below.split(u'/'))
            if (part.startsWith(u'.')) return kHiddenName;
    return 0;
}

int OpenGatedForReading(const QString& path, NameRule rule) {
    return OpenGatedForReading(path, rule, ProjectFolder);
}

int OpenGatedForReading(const QString& path, NameRule rule, const QString& projectFolder) {
    const OpenedName name(path);
    if (const int error = NameGateError(path, name, rule, projectFolder)) {
        errno = error;
        return -1;
    }
    // Through the folder the name was judged in, never following a link put there since; a FIFO
    // is opened without waiting and refused with whatever is no regular file.
    return name.OpenForReading();
}

QString GatedFilePath(const QString& path, NameRule rule) {
    const int fd = OpenGatedForReading(path, rule);
    if (fd < 0) return QString();
    const QString real = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + QString::number(fd));
    const int error = real.isEmpty() ? ENOENT : 0;
    ::close(fd);
    errno = error;
    return real;
}

FilePieces::FilePieces(const QString& path, NameRule rule) {
    fd_ = OpenGatedForReading(path, rule);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    struct stat st {};
    error_ = ::fstat(fd_, &st) != 0 ? errno : 0;
    size_ = st.st_size;
}

FilePieces::~FilePieces() {
    if (fd_ >= 0) ::close(fd_);
}

qint64 FilePieces::Append(QByteArray& bytes, qint64 most) {
    if (error_) return -error_;
    const qsizetype have = bytes.size();
    // Straight into the array: the bytes are copied once.
    bytes.resize(have + qsizetype(most));
    ssize_t n;
    do {
        n = ::read(fd_, bytes.data() + have, size_t(most));
    } while (n < 0 && errno == EINTR);
    const int error = errno;
    bytes.resize(have + qsizetype(std::max<ssize_t>(n, 0)));
    return n < 0 ? -error : n;
}

int FilePieces::Rewind() {
    if (error_) return error_;
    return ::lseek(fd_, 0, SEEK_SET) < 0 ? errno : 0;
}

qint64 FilePieces::ReadAt(char* into, qint64 most, qint64 offset) const {
    if (error_) return -error_;
    ssize_t n;
    do {
        n = ::pread(fd_, into, size_t(most), off_t(offset));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
}

int ReadFileBytes(const QString& path, QByteArray& bytes, qint64 limit, NameRule rule) {
    return ReadBounded(path, bytes, limit, true, rule);
}

int ReadOpenFile(int fd, QByteArray& bytes, qint64 limit) {
    bytes.clear();
    // The first piece is as big as the file says it is, and one byte more to meet its end: a
    // settings file of a few hundred bytes, read at every start and stop, takes no megabyte.
    // The size is a hint only: what follows comes in pieces that grow with what was read, up
    // to a megabyte.
    constexpr qint64 kLargestPiece = qint64(1) << 20;
    struct stat st {};
    const qint64 first = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                             ? std::min<qint64>(qint64(st.st_size) + 1, kLargestPiece)
                             : kLargestPiece;
    int error = 0;
    while (!error) {
        const qsizetype have = bytes.size();
        const qint64 piece = have == 0 ? first : std::clamp<qint64>(have, 4096, kLargestPiece);
        const qint64 most = std::min<qint64>(piece, limit + 1 - have);
        bytes.resize(have + qsizetype(most));
        const ssize_t n = ::read(fd, bytes.data() + have, size_t(most));
        if (n < 0 && errno == EINTR) {
            bytes.resize(have);
            continue;
        }
        if (n < 0) error = errno;
        bytes.resize(have + qsizetype(std::max<ssize_t>(n, 0)));
        if (n <= 0) break;
        if (bytes.size() > limit) error = EFBIG;
    }
    if (error) bytes.clear();
    return error;
}

int ReadFileStart(const QString& path, QByteArray& bytes, qint64 limit, NameRule rule) {
    return ReadBounded(path, bytes, limit, false, rule);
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
