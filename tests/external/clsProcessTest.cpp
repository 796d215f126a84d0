/*
 * Starts small fake programs through clsProcess and checks what reaches them and what the object
 * reports back. A test sets the program name and, where needed, the arguments before Exec(), then
 * polls IsTerminated() until the program has ended; only after that are the received arguments
 * compared. The other tests cover failed starts, which leave a reason in errorText(), and a
 * program that outlives its object.
 */
#include "external/clsProcess.h"

#include "FakeProgram.h"
#include "platform/NativePath.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

using sdx::external::clsProcess;
using sdx::test::FakeProgram;

namespace {

// Polls without a sleep of its own, since IsTerminated() may itself wait briefly for the program.
// The limit is checked only after a false answer, so a program that has just ended still counts as
// ended past the deadline.
bool waitForEnd(clsProcess& process, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!process.IsTerminated()) {
        if (timer.elapsed() > milliseconds)
            return false;
    }
    return true;
}

} // namespace

TEST(clsProcessTest, EachArgumentArrivesWholeAsOneArgvEntry)
{
    FakeProgram program(QStringLiteral("seq with blanks"), 0);
    // A command line joined and parsed again would split or alter the blanks and quotes, and the
    // empty second entry would vanish.
    const QStringList arguments { QStringLiteral("-x my \"song\" 'one'.mid"), QStringLiteral("") };
    clsProcess process;
    process.setProgramName(program.path());
    process.setArguments(arguments);
    ASSERT_TRUE(process.Exec()) << process.errorText().toStdString();
    ASSERT_TRUE(waitForEnd(process, 5000));
    EXPECT_EQ(program.argv(), arguments);
}

TEST(clsProcessTest, IsTerminatedIsFalseWhileTheProgramRunsAndAnswersWithinItsBound)
{
    FakeProgram program(QStringLiteral("slow"), 0.5);
    clsProcess process;
    process.setProgramName(program.path());
    ASSERT_TRUE(process.Exec());
    QElapsedTimer query;
    query.start();
    EXPECT_FALSE(process.IsTerminated());
    // The bound is 10 ms; the margin is for a loaded machine, not for a blocking wait.
    EXPECT_LT(query.elapsed(), 200);
    EXPECT_TRUE(waitForEnd(process, 5000));
    EXPECT_TRUE(process.IsTerminated()); // and stays so
}

TEST(clsProcessTest, AProgramThatCannotStartFailsWithAReason)
{
    clsProcess process;
    process.setProgramName(QStringLiteral("/nonexistent/folder/sequencer"));
    EXPECT_FALSE(process.Exec());
    EXPECT_FALSE(process.errorText().isEmpty());
    EXPECT_TRUE(process.IsTerminated()); // nothing to wait for
}

TEST(clsProcessTest, DiscardingTheObjectLeavesTheProgramRunning)
{
    FakeProgram program(QStringLiteral("long"), 30);
    // Kept outside the block because the process object is destroyed at its end, while the pid is
    // needed afterwards.
    qint64 pid = 0;
    {
        clsProcess process;
        process.setProgramName(program.path());
        ASSERT_TRUE(process.Exec());
        pid = process.processId();
    }
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists; a result of 0 means it
    // does. The SIGTERM that follows keeps the program from outliving the test.
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
}

TEST(clsProcessTest, AProgramNameWithOptionsIsSplitBeforeTheArguments)
{
    FakeProgram program(QStringLiteral("seq"), 0);
    clsProcess process;
    process.setProgramName(QStringLiteral("\"%1\" --nosplash").arg(program.path()));
    process.setArguments({ QStringLiteral("a b.mid") });
    ASSERT_TRUE(process.Exec());
    ASSERT_TRUE(waitForEnd(process, 5000));
    EXPECT_EQ(program.argv(), (QStringList { QStringLiteral("--nosplash"), QStringLiteral("a b.mid") }));
}

TEST(clsProcessTest, NamesThatAreNotUtf8ReachTheProgramAsTheirBytes)
{
    using sdx::platform::decodePath;
    // A sequencer and a song copied from an old Windows machine, kept in the text form.
    FakeProgram program(decodePath(QByteArray("Sequenzer \xe4")), 0);
    // Bytes e4 and fc are followed here by characters that cannot continue a UTF-8 sequence. Those
    // characters are not hex digits either, which matters because a \x escape swallows every hex
    // digit after it.
    const QList<QByteArray> sent { "/Musik/M\xe4rsche/Marsch \xfc.mid", "two words \"q\"", "" };
    QStringList arguments;
    for (const QByteArray& bytes : sent)
        arguments << decodePath(bytes);
    clsProcess process;
    process.setProgramName(QStringLiteral("\"%1\" --nosplash").arg(program.path()));
    process.setArguments(arguments);
    ASSERT_TRUE(process.Exec()) << process.errorText().toStdString();
    ASSERT_TRUE(waitForEnd(process, 5000));
    EXPECT_EQ(program.argvBytes(), QList<QByteArray> { "--nosplash" } + sent);
}

TEST(clsProcessTest, TheReasonOfAFailedStartIsThePlatformsText)
{
    FakeProgram program(QStringLiteral("seq"), 0);
    clsProcess process;
    process.setProgramName(program.path() + QStringLiteral(".missing"));
    EXPECT_FALSE(process.Exec());
    EXPECT_EQ(process.errorText(), QStringLiteral("execv: No such file or directory"));
    EXPECT_EQ(process.processId(), 0);
}
