#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace sdx::test {

// An outside program for tests: a shell script that writes its argument vector (one
// entry per NUL-terminated field) and its process id beside itself, then sleeps.
class FakeProgram
{
public:
    explicit FakeProgram(const QString& name = QStringLiteral("fake program"), double seconds = 0.3)
        : m_path(m_dir.path() + QLatin1Char('/') + name)
    {
        QFile script(m_path);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n"
                     "out=\"$0.argv\"\n"
                     ": > \"$out.tmp\"\n"
                     "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.tmp\"; done\n"
                     "echo $$ > \"$0.pid\"\n"
                     "mv \"$out.tmp\" \"$out\"\n");
        script.write("exec sleep " + QByteArray::number(seconds) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path() const { return m_path; }
    bool ran() const { return QFile::exists(m_path + QStringLiteral(".argv")); }
    // The arguments after the program name, as the program received them.
    QStringList argv() const
    {
        QFile file(m_path + QStringLiteral(".argv"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList args;
        for (const QByteArray& entry : file.readAll().split('\0'))
            args << QString::fromUtf8(entry);
        args.removeLast(); // after the last terminator
        return args;
    }
    qint64 pid() const
    {
        QFile file(m_path + QStringLiteral(".pid"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace sdx::test
