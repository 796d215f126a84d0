#include "external/clsProcess.h"

#include "platform/ProcessStart.h"
#include "platform/ProgramCommand.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace sdx::external {
namespace {

constexpr int kQueryMs = 10;

// A descriptor that becomes readable when the process ends; it keeps naming that
// process even after its id has been reused.
int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

clsProcess::~clsProcess()
{
    if (m_pidFd >= 0)
        ::close(m_pidFd);
}

bool clsProcess::Exec()
{
    const ProgramCommand command = programCommand(m_programName, m_arguments);
    m_program = command.program;
    m_errorText.clear();
    m_ended = true;
    if (command.program.isEmpty()) {
        m_errorText = QStringLiteral("no program named");
        return false;
    }
    // Detached: the program is the desktop's, not a child this one must reap or that
    // dies with it.
    const platform::ProcessStart start = platform::startDetachedProcess(command.program, command.args);
    if (!start.started()) {
        m_errorText = start.errorText;
        return false;
    }
    m_pid = start.pid;
    m_ended = false;
    m_pidFd = openPidFd(m_pid);
    if (m_pidFd < 0 && errno == ESRCH)
        m_ended = true; // gone already
    return true;
}

bool clsProcess::IsTerminated()
{
    if (m_ended)
        return true;
    if (m_pidFd >= 0) {
        pollfd entry { m_pidFd, POLLIN, 0 };
        int n = 0;
        do {
            n = ::poll(&entry, 1, kQueryMs);
        } while (n < 0 && errno == EINTR);
        m_ended = n != 0;
        return m_ended;
    }
    // Without process descriptors: ask whether the id still exists.
    if (::kill(m_pid, 0) != 0 && errno == ESRCH) {
        m_ended = true;
        return true;
    }
    const timespec pause { 0, kQueryMs * 1000 * 1000 };
    ::nanosleep(&pause, nullptr);
    return false;
}

} // namespace sdx::external
