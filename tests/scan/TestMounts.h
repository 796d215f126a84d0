#pragma once

#include <QDir>
#include <QProcess>
#include <QStringList>

#include <unistd.h>

namespace sdx::test {

// File systems mounted for a test and unmounted again at its end, innermost first.
// Mounting needs root: mount() gives false where it cannot (the test then skips).
class TestMounts
{
public:
    TestMounts() = default;
    TestMounts(const TestMounts&) = delete;
    TestMounts& operator=(const TestMounts&) = delete;
    ~TestMounts()
    {
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
            QProcess::execute(QStringLiteral("umount"), { *it });
    }

    // mount ARGS TARGET, e.g. { "-t", "tmpfs", "tmpfs" } or { "--bind", folder }.
    bool mount(const QStringList& args, const QString& target)
    {
        if (::geteuid() != 0)
            return false;
        QDir().mkpath(target);
        QProcess process;
        process.start(QStringLiteral("mount"), args + QStringList { target });
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            return false;
        m_mounts << target;
        return true;
    }
    bool mountTmpfs(const QString& target) { return mount({ "-t", "tmpfs", "tmpfs" }, target); }

private:
    QStringList m_mounts;
};

} // namespace sdx::test
