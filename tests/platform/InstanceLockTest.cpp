/*
 * Checks that only one InstanceLock at a time can hold a lock file, and that the lock is freed by
 * release, by destruction and by the death of the holding process. The last case needs a real
 * second process, so it forks a child and uses a pipe to learn when the lock has been taken.
 */
#include "platform/InstanceLock.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace sdx;

class InstanceLockTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file() const { return dir.path() + QStringLiteral("/sonduvex32.lock"); }
};

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstReleases)
{
    InstanceLock first(file());
    InstanceLock second(file());
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_TRUE(first.isHeld());
    EXPECT_TRUE(first.tryAcquire()) << "asking again keeps the lock";
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.isHeld());
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

TEST_F(InstanceLockTest, DestroyingTheHolderFreesTheLock)
{
    {
        // The inner scope ends the holder's life without a call to release.
        InstanceLock first(file());
        ASSERT_TRUE(first.tryAcquire());
    }
    InstanceLock next(file());
    EXPECT_TRUE(next.tryAcquire());
}

// A child process takes the lock and is then killed without any tidying: the lock
// must be free afterwards, as after a crash.
TEST_F(InstanceLockTest, KilledHolderNeverBlocksTheNextStart)
{
    // The child sends 'y' or 'n' after its attempt, so the parent cannot try the lock too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const QByteArray path = file().toLocal8Bit();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        InstanceLock lock(QString::fromLocal8Bit(path));
        const char ok = lock.tryAcquire() ? 'y' : 'n';
        [[maybe_unused]] auto n = ::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // The parent has closed its own write end, so if the child dies before writing, read returns 0
    // and the check fails instead of waiting forever.
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, 'y');

    InstanceLock mine(file());
    EXPECT_FALSE(mine.tryAcquire()) << "the other process holds it";

    ::kill(child, SIGKILL);
    // Waiting for the child makes sure it is really gone before the lock is tried again, as kill
    // only sends the signal.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(mine.tryAcquire()) << "the killed process left the lock behind";
}

TEST_F(InstanceLockTest, UnopenableLockFileDoesNotPreventTheStart)
{
    InstanceLock lock(dir.path() + QStringLiteral("/missing-folder/sonduvex32.lock"));
    // The folder does not exist, so the file cannot be opened. tryAcquire still returns true, and
    // only isHeld tells that no lock is held.
    EXPECT_TRUE(lock.tryAcquire());
    EXPECT_FALSE(lock.isHeld());
}

TEST(InstanceLockLocation, LivesInTheUsersRuntimeFolder)
{
    const QString file = InstanceLock::defaultLockFile();
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("sonduvex32.lock"));
    EXPECT_EQ(QFileInfo(file).path(), QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
}

} // namespace
