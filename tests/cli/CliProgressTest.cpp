#include "CliTestSupport.h"

#include <QDir>

#include <cerrno>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sdx::cli::test {
namespace {

// What a command wrote, one of its outputs being a terminal.
struct TerminalRun
{
    int exitCode = -1;
    QByteArray terminal;
    QByteArray pipe;
};

// Runs sonduvex-cli with the output given (1 or 2) on the slave side of a new
// pseudo-terminal and the other one on a pipe, and reads both until the program ends.
TerminalRun runWithTerminalOn(int terminalFd, const QStringList& args)
{
    TerminalRun run;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return run;
    }
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, terminalFd);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], terminalFd == 1 ? 2 : 1);
    posix_spawn_file_actions_addclose(&actions, master);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const QByteArray program = QByteArrayLiteral(SDX_CLI_PATH);
    QList<QByteArray> bytes { program };
    for (const QString& arg : args)
        bytes << arg.toUtf8();
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    ::close(pipeFds[1]);
    EXPECT_EQ(spawned, 0);

    // Both until their end: the terminal ends with EIO once the child is gone.
    pollfd fds[2] = { { master, POLLIN, 0 }, { pipeFds[0], POLLIN, 0 } };
    QByteArray* into[2] = { &run.terminal, &run.pipe };
    int open = 2;
    while (spawned == 0 && open > 0) {
        if (::poll(fds, 2, 60000) <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, got);
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    ::close(master);
    ::close(pipeFds[0]);
    int status = 0;
    if (spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

TEST(CliProgressTest, ProgressGoesToTheTerminalOnStandardErrorAndNeverIntoTheData)
{
    QTemporaryDir folder;
    QDir().mkpath(folder.path() + QStringLiteral("/tree"));
    for (const char* name : { "a.mid", "b.mid", "c.mid" })
        writeFile(folder.path() + QStringLiteral("/tree/") + QLatin1String(name),
            toByteArray(sdx::test::smf(
                0, 480, { sdx::test::TrackBuilder().tempo(0, 500000).noteOn(0, 60).raw(480, { 60, 0 }).end() })));
    const auto scan = [&](int terminalFd, const QString& catalogue) {
        return runWithTerminalOn(terminalFd,
            { QStringLiteral("scan"), folder.path() + QStringLiteral("/tree"), QStringLiteral("--catalogue"),
                folder.path() + QLatin1Char('/') + catalogue, QStringLiteral("--assume-volume-label"),
                QStringLiteral("DISK"), QStringLiteral("--report-added") });
    };

    // Standard error on a terminal: the progress line is there, the data stays clean.
    const TerminalRun onError = scan(2, QStringLiteral("one.mdb"));
    EXPECT_EQ(onError.exitCode, 0) << onError.terminal.toStdString();
    EXPECT_TRUE(onError.terminal.contains("\r\033[K")) << onError.terminal.toStdString();
    EXPECT_TRUE(onError.terminal.contains(" files  ")) << onError.terminal.toStdString();
    EXPECT_FALSE(onError.pipe.contains('\r')) << onError.pipe.toStdString();
    EXPECT_FALSE(onError.pipe.contains(" files  ")) << onError.pipe.toStdString();
    EXPECT_EQ(onError.pipe.count("added\t"), 3) << onError.pipe.toStdString();

    // Standard output on a terminal, standard error redirected: no progress anywhere.
    const TerminalRun onOutput = scan(1, QStringLiteral("two.mdb"));
    EXPECT_EQ(onOutput.exitCode, 0) << onOutput.pipe.toStdString();
    EXPECT_FALSE(onOutput.terminal.contains(" files  ")) << onOutput.terminal.toStdString();
    EXPECT_FALSE(onOutput.terminal.contains("\033[K")) << onOutput.terminal.toStdString();
    EXPECT_FALSE(onOutput.pipe.contains(" files  ")) << onOutput.pipe.toStdString();
}

} // namespace
} // namespace sdx::cli::test
