#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace sdx::external {

// One start of an outside program that the caller waits for. The program is not
// owned: discarding the object (or ending this program) leaves it running.
class clsProcess
{
public:
    clsProcess() = default;
    ~clsProcess();
    clsProcess(const clsProcess&) = delete;
    clsProcess& operator=(const clsProcess&) = delete;

    // The configured program (a file, or a command with options: programCommand).
    void setProgramName(const QString& programName) { m_programName = programName; }
    // Each entry reaches the program as one argv entry, blanks, quotes and a leading
    // dash included.
    void setArguments(const QStringList& arguments) { m_arguments = arguments; }

    // Starts the program without waiting for it. False when it could not be started;
    // errorText() then says why.
    bool Exec();
    // True once the started program has ended, or when none was started. Each query
    // waits at most 10 ms.
    bool IsTerminated();

    QString program() const { return m_program; }
    QString errorText() const { return m_errorText; }
    pid_t processId() const { return m_pid; }

private:
    QString m_programName;
    QStringList m_arguments;
    QString m_program;
    QString m_errorText;
    pid_t m_pid = 0;
    int m_pidFd = -1;
    bool m_ended = true;
};

} // namespace sdx::external
