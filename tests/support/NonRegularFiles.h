#pragma once
// Names that are no regular files, for tests of writers and readers that must refuse them
// without waiting: a FIFO nobody opens, a device and a folder; and a guard that keeps a call
// waiting on such a FIFO from hanging the test.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/FileIO.h"

struct NonRegularFile {
    const char* kind;
    QString path;
    // What a write of it is refused with.
    int error;
    // Its type and device number when it was made.
    mode_t type = 0;
    dev_t device = 0;

    // Whether the name still is what it was made as (a writer neither replaced nor removed it).
    bool Unchanged() const {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & S_IFMT) == type &&
               st.st_rdev == device;
    }
};

// "fifo", "device" and "folder" (each followed by `suffix`) in `folder`. The device is a node of
// the null device made here, so that a writer that wrongly replaces or removes what it is given
// cannot harm the system's own; where no node may be made, the system's null device stands in,
// but only for a user who may not replace it (else there is no device).
inline std::vector<NonRegularFile> MakeNonRegularFiles(const QString& folder, const QString& suffix = QString()) {
    std::vector<NonRegularFile> files;
    const auto add = [&files](const char* kind, const QString& path, int error) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            files.push_back({kind, path, error, mode_t(st.st_mode & S_IFMT), st.st_rdev});
    };
    const QString fifo = QDir(folder).filePath(QStringLiteral("fifo") + suffix);
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0) add("FIFO", fifo, kNotARegularFile);
    const QString device = QDir(folder).filePath(QStringLiteral("device") + suffix);
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        add("device", device, kNotARegularFile);
    else if (::geteuid() != 0)
        add("device", QStringLiteral("/dev/null"), kNotARegularFile);
    const QString sub = QDir(folder).filePath(QStringLiteral("folder") + suffix);
    if (QDir().mkdir(sub)) add("folder", sub, EISDIR);
    return files;
}

// Should the call made during the guard's life wait on the FIFO `fifo` for longer than
// `seconds`, the guard opens both of its ends: the call goes on, and Fired() tells the test.
class BlockGuard {
public:
    explicit BlockGuard(const QString& fifo, int seconds = 5)
        : fifo_(QFile::encodeName(fifo)), thread_([this, seconds] {
              std::unique_lock lock(mutex_);
              if (ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) return;
              fired_ = true;
              read_ = ::open(fifo_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
              write_ = ::open(fifo_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          }) {}
    ~BlockGuard() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
        if (read_ >= 0) ::close(read_);
        if (write_ >= 0) ::close(write_);
    }
    BlockGuard(const BlockGuard&) = delete;
    BlockGuard& operator=(const BlockGuard&) = delete;

    bool Fired() {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    QByteArray fifo_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool fired_ = false;
    int read_ = -1;
    int write_ = -1;
    std::thread thread_;
};
