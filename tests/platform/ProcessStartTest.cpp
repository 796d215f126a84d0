/*
 * Starts a real shell script through startDetachedProcess and the launcher, and checks that
 * program name and arguments arrive byte for byte. The script writes its arguments to a file
 * beside itself, and receivedArguments polls for that file, because the started program is no
 * child that could be waited for. Further tests cover the session, failed starts and the search on
 * PATH. Tests hand each pid to remember, so that TearDown can end the script early.
 */
#include "platform/ProcessStart.h"

#include "RawTempDir.h"
#include "platform/NativePath.h"
#include "platform/ProgramLauncher.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sdx::platform {
namespace {

// A folder with an outside program whose name is not UTF-8: a shell script that writes
// its arguments (each NUL-terminated) to "$0.argv", then sleeps a while.
class ProcessStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + "/Programme \xe4";
        ASSERT_EQ(::mkdir(m_folder.constData(), 0700), 0);
        m_script = m_folder + "/Sequenzer \xfc";
        // The arguments go to a .tmp file that is renamed at the end, so a reader never sees a
        // half-written list. exec lets sleep take over the shell's pid, which keeps that process
        // alive for the session check and lets TearDown's signal reach it.
        writeFile(m_script,
            "#!/bin/sh\n"
            ": > \"$0.tmp\"\n"
            "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$0.tmp\"; done\n"
            "mv \"$0.tmp\" \"$0.argv\"\n"
            "exec sleep 2\n",
            0700);
    }

    void TearDown() override
    {
        // Ends the sleeping scripts now instead of leaving them to run out their two seconds.
        for (const pid_t pid : m_started)
            ::kill(pid, SIGTERM);
    }

    static void writeFile(const QByteArray& path, const QByteArray& text, mode_t mode)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, text.constData(), static_cast<size_t>(text.size())), text.size());
        ::close(fd);
    }

    // The program as the catalogue keeps it: the text form of its bytes.
    QString program() const { return decodePath(m_script); }

    // The argument vector the program received, waited for.
    std::optional<QList<QByteArray>> receivedArguments() const
    {
        const QByteArray path = m_script + ".argv";
        QElapsedTimer timer;
        timer.start();
        // Gives up after five seconds, so a program that never ran yields nullopt, which differs
        // from an empty argument list.
        while (::access(path.constData(), F_OK) != 0) {
            if (timer.elapsed() > 5000)
                return std::nullopt;
            QThread::msleep(5);
        }
        const int fd = ::open(path.constData(), O_RDONLY);
        QByteArray bytes;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        ::close(fd);
        // Each argument ends in NUL, so "a\0\0" splits into "a", "" and a last empty piece. Only
        // that last piece is removed, and a real empty argument survives.
        QList<QByteArray> entries = bytes.split('\0');
        entries.removeLast(); // after the last terminator
        return entries;
    }

    void remember(pid_t pid)
    {
        // A failed start has pid 0, and kill with pid 0 would signal the test's own process group.
        if (pid > 0)
            m_started.push_back(pid);
    }

    test::RawTempDir m_dir;
    QByteArray m_folder;
    QByteArray m_script;
    std::vector<pid_t> m_started;
};

TEST_F(ProcessStartTest, ProgramAndArgumentsArriveAsTheirExactBytesEachOneArgvEntry)
{
    // Blanks, quotes, "$HOME;*" and the empty string would be split, expanded or lost if a shell
    // or a joined command line came between.
    const QList<QByteArray> sent {
        "/Musik/M\xe4rsche/Marsch \xfc.mid", // Latin-1
        "/Musik/M\xc3\xa4rsche/a.mid", // UTF-8
        "\xef\x9f\xa4", // UTF-8 of a reserved character
        "two words",
        "\"quoted\" and 'single'",
        "",
        "-x",
        "$HOME;*",
    };
    QStringList arguments;
    for (const QByteArray& bytes : sent)
        arguments << decodePath(bytes);
    const ProcessStart start = startDetachedProcess(program(), arguments);
    remember(start.pid);
    ASSERT_TRUE(start.started()) << start.errorText.toStdString();
    EXPECT_GT(start.pid, 0);
    EXPECT_TRUE(start.errorText.isEmpty());
    EXPECT_EQ(receivedArguments(), sent);
}

TEST_F(ProcessStartTest, TheProgramIsDetachedInASessionOfItsOwn)
{
    const ProcessStart start = startDetachedProcess(program(), {});
    remember(start.pid);
    ASSERT_TRUE(start.started()) << start.errorText.toStdString();
    ASSERT_TRUE(receivedArguments().has_value());
    // getsid needs a live process, which the script's final sleep provides.
    EXPECT_NE(::getsid(start.pid), ::getsid(0)) << "not in this program's session";
    int status = 0;
    // waitpid fails with ECHILD only if the program is not a child of the caller, so it can leave
    // no zombie here.
    EXPECT_EQ(::waitpid(start.pid, &status, WNOHANG), -1) << "not a child of this process";
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessStartTest, AProgramThatCannotRunFailsWithTheErrnoOfItsStart)
{
    // Mode 0600 has no execute bit, which is what makes the start fail with EACCES.
    writeFile(m_folder + "/plain text", "no program\n", 0600);
    struct Case
    {
        const char* what;
        QString program;
        int error;
        const char* text;
    };
    const Case cases[] = {
        { "no such file", decodePath(m_folder + "/missing \xe4"), ENOENT, "execv: No such file or directory" },
        { "a folder", decodePath(m_folder), EACCES, "execv: Permission denied" },
        { "not executable", decodePath(m_folder + "/plain text"), EACCES, "execv: Permission denied" },
        { "bare name not on PATH", QStringLiteral("no-such-program-sdx"), ENOENT, "execv: No such file or directory" },
        // The name as Qt's own decoding would give it leads nowhere.
        { "U+FFFD for the byte", QString::fromUtf8(m_script), ENOENT, "execv: No such file or directory" },
    };
    for (const Case& c : cases) {
        const ProcessStart start = startDetachedProcess(c.program, {});
        remember(start.pid);
        EXPECT_FALSE(start.started()) << c.what;
        // A failure must be reported through error and errorText, with pid left at 0.
        EXPECT_EQ(start.pid, 0) << c.what;
        EXPECT_EQ(start.error, c.error) << c.what;
        EXPECT_EQ(start.errorText, QString::fromUtf8(c.text)) << c.what;
    }
}

TEST_F(ProcessStartTest, ABareNameIsLookedUpOnPathByItsBytes)
{
    // PATH belongs to the whole process. It is put back before the checks on the results, because
    // a failing ASSERT leaves the test at once.
    const QByteArray before = qgetenv("PATH");
    // The folder that does not exist comes first, so the search has to go on past an entry without
    // a match.
    ASSERT_EQ(::setenv("PATH", ("/nonexistent:" + m_folder + ":/usr/bin:/bin").constData(), 1), 0);
    const QByteArray found = findOnPath("Sequenzer \xfc");
    const ProcessStart start = startDetachedProcess(decodePath(QByteArray("Sequenzer \xfc")), { QStringLiteral("x") });
    ::setenv("PATH", before.constData(), 1);
    remember(start.pid);
    EXPECT_EQ(found, m_script);
    ASSERT_TRUE(start.started()) << start.errorText.toStdString();
    EXPECT_EQ(receivedArguments(), QList<QByteArray> { "x" });
    EXPECT_TRUE(findOnPath("plain text").isEmpty());
    EXPECT_TRUE(findOnPath("a/b").isEmpty()) << "only bare names are looked up";
}

TEST_F(ProcessStartTest, TheLauncherStartsTheViewerWithTheFilesBytes)
{
    const QByteArray file = "/Musik/M\xe4rsche/Marsch.txt";
    EXPECT_TRUE(launcher().startDetached(program(), { decodePath(file) }));
    EXPECT_EQ(receivedArguments(), QList<QByteArray> { file });
    // With no such program the launcher has to return false, so a failed exec reaches its caller
    // too.
    EXPECT_FALSE(launcher().startDetached(decodePath(m_folder + "/missing"), {}));
}

} // namespace
} // namespace sdx::platform
