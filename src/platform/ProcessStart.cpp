#include "platform/ProcessStart.h"

#include "platform/NativePath.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sdx::platform {
namespace {

// What the two forked processes tell the caller through the pipe, one record each.
struct Report
{
    enum Kind : int { Started = 1, ForkFailed = 2, ExecFailed = 3 };
    int kind = 0;
    int value = 0; // the program's process id, or the errno
};

// Between fork and execve only async-signal-safe calls: write, _exit.
void report(int fd, Report::Kind kind, int value)
{
    const Report record { kind, value };
    ssize_t written = 0;
    do {
        written = ::write(fd, &record, sizeof record);
    } while (written < 0 && errno == EINTR);
}

// The failed step named as the reports of earlier versions named it ("execv: ...").
ProcessStart failure(const char* step, int error)
{
    return { 0, error,
        QStringLiteral("%1: %2").arg(
            QLatin1String(step), QString::fromStdString(std::generic_category().message(error))) };
}

bool isExecutableFile(const QByteArray& path)
{
    struct stat info
    {
    };
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.constData(), X_OK) == 0;
}

// Runs in the intermediate process: a session of its own, then the program as its
// child, which init adopts once this process ends.
[[noreturn]] void startInNewSession(int reportFd, const char* file, char* const* argv, char* const* envp)
{
    ::setsid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A fresh program expects no blocked signals and the default SIGPIPE.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction defaultAction
        {
        };
        defaultAction.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &defaultAction, nullptr);
        ::execve(file, argv, envp);
        report(reportFd, Report::ExecFailed, errno);
        ::_exit(127);
    }
    if (pid < 0)
        report(reportFd, Report::ForkFailed, errno);
    else
        report(reportFd, Report::Started, pid);
    ::_exit(0);
}

} // namespace

QByteArray findOnPath(const QByteArray& name)
{
    if (name.isEmpty() || name.contains('/'))
        return {};
    QByteArray path = qgetenv("PATH");
    if (path.isNull()) {
        // As execvp without PATH: the system's default search path.
        const size_t size = ::confstr(_CS_PATH, nullptr, 0);
        path.resize(static_cast<qsizetype>(size));
        ::confstr(_CS_PATH, path.data(), size);
        path.chop(1); // the terminator
    }
    for (const QByteArray& folder : path.split(':')) {
        if (folder.isEmpty())
            continue;
        const QByteArray candidate = folder + '/' + name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

ProcessStart startDetachedProcess(const QString& program, const QStringList& arguments)
{
    const QByteArray name = encodePath(program);
    QByteArray file = name;
    if (!name.contains('/')) {
        file = findOnPath(name);
        if (file.isEmpty())
            return failure("execv", ENOENT);
    }

    // Everything the forked processes use is made here: after fork a process of a
    // program with threads may not allocate.
    std::vector<QByteArray> words;
    words.reserve(static_cast<size_t>(arguments.size()) + 1);
    words.push_back(file);
    for (const QString& argument : arguments)
        words.push_back(encodePath(argument));
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    char* const* envp = environ;

    int pipeFds[2] = { -1, -1 };
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return failure("pipe", errno);
    const pid_t intermediate = ::fork();
    if (intermediate == 0) {
        ::close(pipeFds[0]);
        startInNewSession(pipeFds[1], file.constData(), argv.data(), envp);
    }
    const int forkError = errno;
    ::close(pipeFds[1]);
    if (intermediate < 0) {
        ::close(pipeFds[0]);
        return failure("fork", forkError);
    }
    int status = 0;
    while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) { }

    // The pipe reaches its end once the program runs (execve closes it) or has failed.
    ProcessStart start;
    Report record;
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], &record, sizeof record);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(sizeof record))
            break;
        if (record.kind == Report::Started)
            start.pid = static_cast<pid_t>(record.value);
        else if (record.kind == Report::ForkFailed)
            start = failure("fork", record.value);
        else if (record.kind == Report::ExecFailed)
            start = failure("execv", record.value);
    }
    ::close(pipeFds[0]);
    if (start.error == 0 && start.pid <= 0)
        return failure("fork", ECHILD); // the intermediate process ended without a word
    if (start.error != 0)
        start.pid = 0;
    return start;
}

} // namespace sdx::platform
