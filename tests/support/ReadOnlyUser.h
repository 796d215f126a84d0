#pragma once

#include "platform/NativePath.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sdx::test {

// The user a test runs a program as when that program may only read what the test
// made. Root may write any file whatever its mode, so as root the program runs as
// "nobody"; any other user runs it as itself, the modes of file and folder being enough.
struct ReaderUser
{
    bool available = false;
    bool dropsRoot = false;
    uid_t uid = 0;
    gid_t gid = 0;
    QString whyNot; // when not available
};

inline ReaderUser readerUser()
{
    ReaderUser user;
    if (::geteuid() != 0) {
        user.available = true;
        user.uid = ::geteuid();
        user.gid = ::getegid();
        return user;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        user.whyNot = QStringLiteral("running as root and there is no user 'nobody' to read as");
        return user;
    }
    user.available = true;
    user.dropsRoot = true;
    user.uid = nobody->pw_uid;
    user.gid = nobody->pw_gid;
    return user;
}

// Makes the process start its program as the reader.
inline void runAsReader(QProcess& process, const ReaderUser& user)
{
    if (!user.dropsRoot)
        return;
    const uid_t uid = user.uid;
    const gid_t gid = user.gid;
    process.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(127);
    });
}

// While it lives, this process acts as the reader towards the file system (its
// effective user and group), for tests of windows, which cannot run in a child. As
// any user other than root it changes nothing.
class ActingAsReader
{
public:
    explicit ActingAsReader(const ReaderUser& user)
        : m_drops(user.dropsRoot)
    {
        if (m_drops && (::setegid(user.gid) != 0 || ::seteuid(user.uid) != 0))
            m_failed = true;
    }
    ~ActingAsReader()
    {
        if (m_drops) {
            [[maybe_unused]] const int uid = ::seteuid(0);
            [[maybe_unused]] const int gid = ::setegid(0);
        }
    }
    ActingAsReader(const ActingAsReader&) = delete;
    ActingAsReader& operator=(const ActingAsReader&) = delete;
    bool failed() const { return m_failed; }

private:
    bool m_drops;
    bool m_failed = false;
};

// Every entry of a folder, hidden ones too, with its owner: a file a reader left
// beside a catalogue shows as a new entry (owned by the reader).
inline QStringList folderListing(const QString& folder)
{
    QStringList entries;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st
        {
        };
        const bool known = ::lstat(platform::encodePath(dir.filePath(name)).constData(), &st) == 0;
        entries << name + QStringLiteral(" owner ") + (known ? QString::number(st.st_uid) : QStringLiteral("?"));
    }
    return entries;
}

// chmod by path, for the modes a test gives its files; true when it took.
inline bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(platform::encodePath(path).constData(), mode) == 0;
}

} // namespace sdx::test
