#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace sdx::platform {

// The outcome of starting an outside program.
struct ProcessStart
{
    pid_t pid = 0; // the started program; 0 when it did not start
    int error = 0; // errno of the failed step; 0 when the program runs
    QString errorText; // "execv: No such file or directory" and the like; empty on success

    bool started() const { return error == 0; }
};

// Starts the program without waiting for it, detached: in a session of its own, not a
// child of this process (nothing to reap, and it lives on when this one ends), with
// this process's environment, current folder and standard channels. The program's
// path and every argument reach execve as their exact bytes (encodePath), each
// argument one argv entry, so names that are not UTF-8 arrive as the file system
// knows them. A program name without "/" is looked up on PATH. The result says
// whether the program itself was started: a file that cannot be run is reported with
// the errno of its execve.
ProcessStart startDetachedProcess(const QString& program, const QStringList& arguments);

// The file on PATH that a bare program name ("xdg-open") runs: the first folder of
// PATH holding an executable plain file of that name; empty when there is none.
QByteArray findOnPath(const QByteArray& name);

} // namespace sdx::platform
