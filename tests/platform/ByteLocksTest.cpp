// Locks on bytes of a shared lock file: what one holder has no other takes, in this process or
// another, and a lock ends with its holder, also with a process that was killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/ByteLocks.h"

using R = ByteLocks::Result;

TEST(ByteLocks, AByteHasOneHolderUntilItIsGivenBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.lock"));
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto first = std::make_unique<ByteLocks>(path);
    ByteLocks second(path);
    EXPECT_EQ(first->TryLock(1), R::Taken);
    // Classic POSIX record locks belong to the process and would let this second holder in.
    EXPECT_EQ(second.TryLock(1), R::HeldElsewhere) << "a second holder in the same process";
    EXPECT_EQ(second.TryLock(2), R::Taken) << "another byte";
    EXPECT_EQ(first->Lock(2, 50), R::HeldElsewhere) << "after waiting a while";
    second.Unlock(2);
    EXPECT_EQ(first->TryLock(2), R::Taken);
    first.reset();
    EXPECT_EQ(second.TryLock(1), R::Taken) << "a destroyed holder gives its locks back";
}

TEST(ByteLocks, AKilledProcessLeavesNoLockBehind) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.lock"));
    // The pipe sets the order: the parent's read blocks until the child has tried its lock and
    // reported the result.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ByteLocks mine(path);
        const char taken = mine.TryLock(3) == R::Taken ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &taken, 1);
        // The child must not return into the test runner, so it sleeps until it is killed. SIGKILL
        // cannot be caught and no destructor runs, which leaves the release to the system.
        for (;;) ::pause();
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(taken, 'y');
    ByteLocks mine(path);
    EXPECT_EQ(mine.TryLock(3), R::HeldElsewhere);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // By now waitpid has confirmed the child's end, so its lock cannot still be lingering.
    EXPECT_EQ(mine.TryLock(3), R::Taken);
}

TEST(ByteLocks, ALockFileThatCannotBeOpenedGivesNoLock) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("folder.lock"));
    // A folder in place of the file and a missing parent folder: neither can be opened, and the
    // result differs from a byte that is merely held by someone else.
    for (const char* name : {"folder.lock", "missing/x.lock"}) {
        SCOPED_TRACE(name);
        ByteLocks locks(dir.filePath(QString::fromLatin1(name)));
        EXPECT_EQ(locks.TryLock(1), R::Unavailable);
    }
}
