#pragma once

#include "../platform/RawTempDir.h"
#include "platform/NativePath.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace sdx::test {

// An outside program for tests: a shell script that writes its argument vector (one
// entry per NUL-terminated field) and its process id beside itself, then sleeps. Its
// name is in the program's text form, so it may stand for bytes that are not UTF-8.
class FakeProgram
{
public:
    explicit FakeProgram(const QString& name = QStringLiteral("fake program"), double seconds = 0.3)
        : m_path(QString::fromUtf8(m_dir.path()) + QLatin1Char('/') + name)
    {
        const QByteArray script = "#!/bin/sh\n"
                                  "out=\"$0.argv\"\n"
                                  ": > \"$out.tmp\"\n"
                                  "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.tmp\"; done\n"
                                  "echo $$ > \"$0.pid\"\n"
                                  "mv \"$out.tmp\" \"$out\"\n"
                                  "exec sleep "
            + QByteArray::number(seconds) + "\n";
        const int fd = ::open(platform::encodePath(m_path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0700);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written
                = ::write(fd, script.constData(), static_cast<size_t>(script.size()));
            ::close(fd);
        }
    }

    QString path() const { return m_path; }
    bool ran() const { return ::access(platform::encodePath(m_path + QStringLiteral(".argv")).constData(), F_OK) == 0; }
    // The arguments after the program name, as the program received them.
    QStringList argv() const
    {
        QStringList args;
        for (const QByteArray& entry : argvBytes())
            args << QString::fromUtf8(entry);
        return args;
    }
    // The same, as their bytes.
    QList<QByteArray> argvBytes() const
    {
        QList<QByteArray> entries = read(QStringLiteral(".argv")).split('\0');
        entries.removeLast(); // after the last terminator
        return entries;
    }
    qint64 pid() const { return read(QStringLiteral(".pid")).trimmed().toLongLong(); }

private:
    QByteArray read(const QString& suffix) const
    {
        const int fd = ::open(platform::encodePath(m_path + suffix).constData(), O_RDONLY);
        QByteArray bytes;
        if (fd < 0)
            return bytes;
        char buffer[4096];
        for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        ::close(fd);
        return bytes;
    }

    RawTempDir m_dir;
    QString m_path;
};

} // namespace sdx::test
