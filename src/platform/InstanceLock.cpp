#include "platform/InstanceLock.h"

#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sdx {

InstanceLock::InstanceLock(QString lockFile)
    : m_lockFile(std::move(lockFile))
{
}

InstanceLock::~InstanceLock()
{
    release();
}

bool InstanceLock::tryAcquire()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = platform::encodePath(m_lockFile);
    // O_CLOEXEC: programs started from here (sequencer, viewer) must not inherit the
    // lock and keep it after this copy has ended.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Without a usable runtime folder there is nothing to coordinate on; the
        // program starts rather than refusing every start.
        return true;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void InstanceLock::release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

QString InstanceLock::defaultLockFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/sonduvex32.lock");
}

bool acquireInstanceLock()
{
    static InstanceLock lock;
    return lock.tryAcquire();
}

} // namespace sdx
