#pragma once
// Locks that processes take on single bytes of one shared lock file. A lock held through one
// ByteLocks keeps every other one from taking it, in this process or another, and it ends when
// its holder unlocks it, is destroyed or its process ends, however it ends: a crashed process
// leaves no lock behind.
#include <QString>

class ByteLocks {
public:
    enum class Result {
        Taken,
        // Another holder has it.
        HeldElsewhere,
        // The lock file cannot be opened or its file system takes no locks.
        Unavailable,
    };

    // Opens `path` when a lock is first asked for, creating it when it is missing; only a
    // regular file is used, and nothing waits for what the name leads to.
    explicit ByteLocks(QString path);
    ~ByteLocks();
    ByteLocks(const ByteLocks&) = delete;
    ByteLocks& operator=(const ByteLocks&) = delete;

    // Takes the lock on byte `index` without waiting.
    Result TryLock(qint64 index);
    // Takes it, trying again for up to `waitMs` milliseconds while another holder has it.
    Result Lock(qint64 index, int waitMs);
    void Unlock(qint64 index);

private:
    bool Open();

    QString path_;
    int fd_ = -1;
    bool openFailed_ = false;
};
