#pragma once

#include <QString>

namespace sdx {

// One running copy per user: an advisory lock (flock) on a file in the user's runtime
// folder. The kernel drops the lock when the holder's process ends in any way, so a
// crashed copy never blocks the next start.
class InstanceLock
{
public:
    explicit InstanceLock(QString lockFile = defaultLockFile());
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds the lock. True when this object holds it now,
    // and also when the lock file cannot be opened at all (nothing to coordinate on).
    bool tryAcquire();
    void release();
    bool isHeld() const { return m_fd >= 0; }
    const QString& lockFile() const { return m_lockFile; }

    // $XDG_RUNTIME_DIR/sonduvex32.lock (Qt's runtime location).
    static QString defaultLockFile();

private:
    QString m_lockFile;
    int m_fd = -1;
};

// The lock of this process, taken on the first call and held until the process ends.
// False when another copy of the program is running.
bool acquireInstanceLock();

} // namespace sdx
