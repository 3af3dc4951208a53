#include "platform/ByteLocks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cerrno>

namespace {

// Open file description locks: they belong to the open file, not to the process, so two
// holders in one process exclude each other too, and closing the file ends them.
bool SetLock(int fd, short type, qint64 index, bool& busy) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = index;
    lock.l_len = 1;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        if (errno == EINTR) continue;
        busy = errno == EAGAIN || errno == EACCES;
        return false;
    }
}

}  // namespace

ByteLocks::ByteLocks(QString path) : path_(std::move(path)) {}

ByteLocks::~ByteLocks() {
    if (fd_ >= 0) ::close(fd_);
}

bool ByteLocks::Open() {
    if (fd_ >= 0) return true;
    if (openFailed_) return false;
    // Never truncated, and no link followed: the file only carries the locks.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        fd_ = fd;
        return true;
    }
    if (fd >= 0) ::close(fd);
    openFailed_ = true;
    return false;
}

ByteLocks::Result ByteLocks::TryLock(qint64 index) {
    if (!Open()) return Result::Unavailable;
    bool busy = false;
    if (SetLock(fd_, F_WRLCK, index, busy)) return Result::Taken;
    return busy ? Result::HeldElsewhere : Result::Unavailable;
}

ByteLocks::Result ByteLocks::Lock(qint64 index, int waitMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const Result result = TryLock(index);
        if (result != Result::HeldElsewhere || waited.elapsed() >= waitMs) return result;
        QThread::msleep(5);
    }
}

void ByteLocks::Unlock(qint64 index) {
    bool busy = false;
    if (fd_ >= 0) SetLock(fd_, F_UNLCK, index, busy);
}
