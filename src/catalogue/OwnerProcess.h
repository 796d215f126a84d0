#pragma once

#include <QString>

namespace sdx::catalogue {

// A running process told apart from any later one that gets the same process id: the
// id, its start time (clock ticks after boot) and the boot it runs in. Work left
// unfinished in a catalogue or a folder carries its owner, so that another program
// finishes or removes only what a process that no longer runs left behind.
struct OwnerProcess
{
    qint64 pid = 0;
    qint64 startTicks = 0;
    QString bootId; // empty: the present boot

    // This process.
    static OwnerProcess self();
    // True while the owner runs (a zombie does not: it will never write again). When
    // the system cannot tell (no /proc), a process of that id counts as the owner.
    bool stillRuns() const;
};

// The start time of a process, 0 when it does not run or cannot be read.
qint64 processStartTicks(qint64 pid);

// The present boot's id, empty when the system does not tell it.
QString currentBootId();

// This machine's id (/etc/machine-id), empty when the system has none. A catalogue on
// a server is shared by several machines, whose processes only they can see.
QString currentMachineId();

} // namespace sdx::catalogue
