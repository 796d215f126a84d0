/*
 * Decides whether a process recorded as an owner is still that same process, by comparing the
 * stored details with what Linux reports under /proc. self() records the present process's id,
 * start time and boot id, and stillRuns() later holds them against the system. The boot id and
 * machine id are read once and kept for the life of this process.
 */
#include "catalogue/OwnerProcess.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace sdx::catalogue {
namespace {

struct ProcessStat
{
    bool found = false;
    char state = 0;
    qint64 startTicks = 0;
};

ProcessStat readStat(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readAll();
    // The command name in parentheses may hold spaces and parentheses of its own: the
    // fields that follow start after the last ")".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    // Skips the space after ")" too: "7 (a b) S 1" gives "S" as the first field and "1" as the
    // second.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 3 (state) comes first here, field 22 (starttime) at index 19.
    if (fields.size() < 20 || fields[0].isEmpty())
        return {};
    bool ok = false;
    const qint64 start = fields[19].toLongLong(&ok);
    if (!ok)
        return {};
    return { true, fields[0].at(0), start };
}

bool procAvailable()
{
    // A process can read its own entry wherever /proc works, so one failed read here rules out
    // looking up others.
    static const bool available = readStat(::getpid()).found;
    return available;
}

} // namespace

qint64 processStartTicks(qint64 pid)
{
    const ProcessStat stat = readStat(pid);
    return stat.found ? stat.startTicks : 0;
}

QString currentBootId()
{
    static const QString id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(file.readAll().trimmed());
    }();
    return id;
}

QString currentMachineId()
{
    static const QString id = [] {
        for (const char* path : { "/etc/machine-id", "/var/lib/dbus/machine-id" }) {
            QFile file(QString::fromLatin1(path));
            if (file.open(QIODevice::ReadOnly)) {
                const QString read = QString::fromLatin1(file.readAll().trimmed());
                if (!read.isEmpty())
                    return read;
            }
        }
        return QString();
    }();
    return id;
}

OwnerProcess OwnerProcess::self()
{
    const qint64 pid = ::getpid();
    return { pid, processStartTicks(pid), currentBootId() };
}

bool OwnerProcess::stillRuns() const
{
    // kill() takes 0 and negative ids as process groups, so they must not reach it.
    if (pid <= 0)
        return false;
    // Ids and start ticks begin again at each boot, so a match across boots proves nothing. An
    // unknown boot id on either side skips this test.
    if (!bootId.isEmpty() && !currentBootId().isEmpty() && bootId != currentBootId())
        return false;
    // Signal 0 delivers nothing and only tests for the process; EPERM means it exists but may not
    // be signalled.
    if (!procAvailable())
        return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    const ProcessStat stat = readStat(pid);
    return stat.found && stat.state != 'Z' && stat.state != 'X' && stat.startTicks == startTicks;
}

} // namespace sdx::catalogue
