/*
 * Installs the finished build into a temporary prefix and examines the result as a desktop system
 * would: with the validators and tools of the platform, through the shells, and by starting the
 * installed program. The fixture repeats the installation for each test, so the tests don't depend
 * on each other's files. Most checks pass through runProgram(), which turns an external command
 * into an exit code and its text. A tool that is needed but not installed fails its test instead
 * of skipping it.
 */
#include "platform/FileHandoff.h"
#include "support/GuiWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sdx::test {
namespace {

// Result of one external command, with standard output and standard error in a single text.
struct ProgramRun
{
    // -1 stands for every run without a normal exit: not started, timed out or crashed. Comparing
    // with 0 therefore covers these cases too.
    int exitCode = -1;
    QString output;
};

// Runs a command to its end and blocks for at most 120000 ms, that is two minutes. A program that
// can't be started also takes the early return, with the reason in the output.
ProgramRun runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Tests that demand empty output rely on this: a warning written to standard error would
    // otherwise be missed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return { -1, QStringLiteral("did not finish: ") + process.errorString() };
    // After a crash exitCode() has no meaning, so it is replaced by -1.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAll()) };
}

// Searches the PATH and returns an empty string if the tool isn't there; callers check for that
// before running it.
QString toolPath(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The build installed into a fresh prefix whose path needs quoting in a desktop entry.
class InstalledTree : public ::testing::Test
{
protected:
    // Runs before each test. A fatal failure in here keeps the test body from running, so the
    // tests can take a complete installation for granted.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The spaces are what forces the quoting; a prefix without them would let an unquoted Exec
        // line pass.
        m_prefix = m_dir.path() + QStringLiteral("/opt with space/sonduvex32");
        // One install at a time: each writes the entry and its manifest into the build.
        QLockFile lock(QStringLiteral(SDX_BINARY_DIR "/install-test.lock"));
        // With 0 a lock never expires by age, so a slow installation in another test process isn't
        // overrun by a waiting one.
        lock.setStaleLockTime(0);
        // Waits without a time limit. The lock is released when SetUp() returns, also when an
        // assertion ends it early.
        ASSERT_TRUE(lock.lock());
        const ProgramRun install = runProgram(QStringLiteral(SDX_CMAKE_COMMAND),
            { QStringLiteral("--install"), QStringLiteral(SDX_BINARY_DIR), QStringLiteral("--prefix"), m_prefix });
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    }
    // Takes a path relative to the prefix, without a leading slash.
    QString installed(const QString& relative) const { return m_prefix + QLatin1Char('/') + relative; }

    // Created anew for each test and deleted with its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
    QString m_prefix;
};

TEST_F(InstalledTree, HoldsProgramHelpIconsDesktopEntryMetainfoAndManualPage)
{
    const QStringList files {
        QStringLiteral("sonduvex32"),
        QStringLiteral("sonduvex-cli"),
        QStringLiteral("sonduvex.html"),
        QStringLiteral("share/applications/sonduvex32.desktop"),
        QStringLiteral("share/metainfo/io.github.sonduvex32.Sonduvex32.metainfo.xml"),
        QStringLiteral("share/icons/hicolor/scalable/apps/sonduvex32.svg"),
        QStringLiteral("share/icons/hicolor/16x16/apps/sonduvex32.png"),
        QStringLiteral("share/icons/hicolor/32x32/apps/sonduvex32.png"),
        QStringLiteral("share/icons/hicolor/48x48/apps/sonduvex32.png"),
        QStringLiteral("share/icons/hicolor/256x256/apps/sonduvex32.png"),
        QStringLiteral("share/man/man1/sonduvex-cli.1"),
        QStringLiteral("share/man/man1/sonduvex32.1"),
        QStringLiteral("share/mime/packages/sonduvex32.xml"),
        QStringLiteral("share/bash-completion/completions/sonduvex-cli"),
        QStringLiteral("share/zsh/vendor-completions/_sonduvex-cli"),
    };
    // isFile() is false for a missing path and for a directory alike. The check isn't fatal, so
    // one run reports every absent file.
    for (const QString& file : files)
        EXPECT_TRUE(QFileInfo(installed(file)).isFile()) << file.toStdString();
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("sonduvex32"))).isExecutable());
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("sonduvex-cli"))).isExecutable());
}

// Validates the entry as a whole first, then looks for the exact lines that the program depends
// on.
TEST_F(InstalledTree, DesktopEntryValidatesAndStartsTheInstalledProgram)
{
    const QString entry = installed(QStringLiteral("share/applications/sonduvex32.desktop"));
    const QString validator = toolPath("desktop-file-validate");
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate (desktop-file-utils) is missing";
    const ProgramRun validation = runProgram(validator, { entry });
    EXPECT_EQ(validation.exitCode, 0) << validation.output.toStdString();
    // The validator can print remarks and still exit with 0, so silence is required as well.
    EXPECT_TRUE(validation.output.trimmed().isEmpty()) << validation.output.toStdString();

    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The path stands in quotes because of its spaces, while the field code %f has to stay outside
    // them. The line breaks at both ends make this a match of the whole line, as in the checks
    // below.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"") + m_prefix + QStringLiteral("/sonduvex32\" %f\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nGenericName=MIDI File Catalogue\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=sonduvex32\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nCategories=AudioVideo;Audio;Midi;\n")));
    // The file manager offers the program for MIDI files and hands over the one chosen.
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=audio/midi;audio/x-midi;audio/x-rmi;\n")));
}

TEST_F(InstalledTree, MimePackageGivesRmiFilesATypeOfTheirOwn)
{
    const QString updater = toolPath("update-mime-database");
    ASSERT_FALSE(updater.isEmpty()) << "update-mime-database (shared-mime-info) is missing";
    // Builds the database inside the installed tree, so the system's own MIME data stays
    // untouched.
    const ProgramRun update = runProgram(updater, { QStringLiteral("-n"), installed(QStringLiteral("share/mime")) });
    EXPECT_EQ(update.exitCode, 0) << update.output.toStdString();
    QFile globs(installed(QStringLiteral("share/mime/globs2")));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    // Lines in globs2 have the form weight:type:pattern. The search starts at the first colon, so
    // any weight is accepted.
    EXPECT_TRUE(QString::fromUtf8(globs.readAll()).contains(QStringLiteral(":audio/x-rmi:*.rmi\n")));
}

// Sends all command lines through one bash run, in which the helper script has to print one line
// of candidates per command line, in the same order.
TEST_F(InstalledTree, ShellsCompleteCommandsOptionsFieldsAndFormats)
{
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/share/bash-completion/bash_completion")))
        << "bash-completion is missing";
    const struct
    {
        // The command line up to the cursor. A trailing blank asks for the next word, while "cop"
        // without one asks to complete the word itself.
        const char* line;
        // Candidates separated by blanks, in the exact order expected. In a list such as
        // "Title,Tem" the candidate repeats the finished part, giving "Title,Tempo". An empty
        // string means that nothing is offered.
        const char* candidates;
    } rows[] = {
        { "sonduvex-cli ",
            "--help --version compare copy-catalogue create-catalogue duplicates find info scan similar stats update" },
        { "sonduvex-cli cop", "copy-catalogue" },
        { "sonduvex-cli copy-catalogue --", "--help" },
        { "sonduvex-cli fi", "find" },
        { "sonduvex-cli find --format ", "csv json json-array line" },
        { "sonduvex-cli find Tem", "Tempo=" },
        { "sonduvex-cli find --fields Title,Tem", "Title,Tempo" },
        { "sonduvex-cli find Instr", "Instrument=" },
        { "sonduvex-cli find Drums=", "Drums=no Drums=yes" },
        { "sonduvex-cli find Standard=G", "Standard=GM Standard=GS" },
        { "sonduvex-cli find Notes=1", "" },
        { "sonduvex-cli find --sort Tit", "Title" },
        { "sonduvex-cli duplicates --by ", "bytes music similar" },
        { "sonduvex-cli duplicates --m", "--min" },
        { "sonduvex-cli stats --format ", "json table" },
        { "sonduvex-cli update --where Dis", "DiskVolume=" },
    };
    QStringList arguments { QStringLiteral(SDX_SOURCE_DIR "/tests/shell/complete_sonduvex_cli.sh"),
        installed(QStringLiteral("share/bash-completion/completions/sonduvex-cli")) };
    for (const auto& row : rows)
        arguments << QString::fromLatin1(row.line);
    const ProgramRun bash = runProgram(QStringLiteral("bash"), arguments);
    ASSERT_EQ(bash.exitCode, 0) << bash.output.toStdString();
    // Line i answers rows[i]. Standard error is merged in, so a stray message from bash would
    // shift the lines and show up as mismatches.
    const QStringList lines = bash.output.split(QLatin1Char('\n'));
    // value() returns an empty string past the end, so output that is too short fails the rows
    // that expect candidates instead of reading out of bounds.
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(lines.value(static_cast<qsizetype>(i)).toStdString(), rows[i].candidates) << rows[i].line;

    const QString zsh = toolPath("zsh");
    ASSERT_FALSE(zsh.isEmpty()) << "zsh is missing";
    // With -n zsh parses the file without executing it, so this covers the syntax and not the
    // candidates.
    const ProgramRun parse = runProgram(
        zsh, { QStringLiteral("-n"), installed(QStringLiteral("share/zsh/vendor-completions/_sonduvex-cli")) });
    EXPECT_EQ(parse.exitCode, 0) << parse.output.toStdString();
}

TEST_F(InstalledTree, ProgramAnswersHelpAndVersionWithoutADisplay)
{
    // Used directly instead of runProgram(), because the environment must be changed and the two
    // output channels told apart. The one object serves three runs, each finished before the next
    // starts.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A display back end that cannot start here: the answers must come before it.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    for (const QString& option : { QStringLiteral("--help"), QStringLiteral("--version") }) {
        process.start(installed(QStringLiteral("sonduvex32")), { option });
        ASSERT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << option.toStdString();
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        // Only the beginning is compared: the usage text may grow, and any version starting with
        // "2." passes.
        EXPECT_TRUE(output.startsWith(
            option == QLatin1String("--help") ? QStringLiteral("Usage: sonduvex32") : QStringLiteral("sonduvex32 2.")))
            << output.toStdString();
    }
    process.start(installed(QStringLiteral("sonduvex32")), { QStringLiteral("--bogus") });
    ASSERT_TRUE(process.waitForFinished(120000));
    // A wrong option must end with 2, distinct from success, and its message must go to standard
    // error.
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().startsWith("sonduvex32: unknown option '--bogus'\n"));
}

// The file manager's "open with" while the program runs: the new start hands the file
// over and ends, before (and so without) any display.
TEST_F(InstalledTree, ASecondStartWithAFileHandsItToTheRunningCopy)
{
    // Serves as a private runtime directory, so the test can't reach a copy that the user has
    // running.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    sdx::FileHandoffListener running;
    // The test plays the running copy. The socket must be open before the second start, under the
    // name that the program derives from XDG_RUNTIME_DIR.
    ASSERT_TRUE(running.listen(runtime.path() + QStringLiteral("/sonduvex32.socket")));
    QStringList received;
    QObject::connect(&running, &sdx::FileHandoffListener::fileReceived, [&](const QString& path) { received << path; });

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    second.setProcessEnvironment(environment);
    // The file is passed as a relative path, so this directory decides what it refers to.
    second.setWorkingDirectory(m_dir.path());
    second.start(installed(QStringLiteral("sonduvex32")), { QStringLiteral("Jazz/take five.mid") });
    // The listener lives in this thread, and waitForFinished() would block it without running its
    // event loop, so the state is polled instead.
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // The path must arrive absolute, resolved against the second program's directory, since the
    // receiver may work in another one. Comparing the whole list also rules out a second delivery.
    EXPECT_EQ(received, QStringList({ m_dir.path() + QStringLiteral("/Jazz/take five.mid") }));
}

TEST_F(InstalledTree, MetainfoValidatesWithoutNetwork)
{
    const QString validator = toolPath("appstreamcli");
    ASSERT_FALSE(validator.isEmpty()) << "appstreamcli (appstream) is missing";
    // --no-net keeps the validator from checking web addresses, so the result doesn't depend on a
    // connection.
    const ProgramRun validation = runProgram(validator,
        { QStringLiteral("validate"), QStringLiteral("--no-net"),
            installed(QStringLiteral("share/metainfo/io.github.sonduvex32.Sonduvex32.metainfo.xml")) });
    EXPECT_EQ(validation.exitCode, 0) << validation.output.toStdString();
}

TEST_F(InstalledTree, ManualPageFormatsWithoutWarnings)
{
    const QString groff = toolPath("groff");
    ASSERT_FALSE(groff.isEmpty()) << "groff is missing";
    // -ww turns on all warnings and -z suppresses the formatted pages, so whatever is printed is a
    // diagnostic.
    const ProgramRun format = runProgram(groff,
        { QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"), QStringLiteral("-z"),
            installed(QStringLiteral("share/man/man1/sonduvex-cli.1")),
            installed(QStringLiteral("share/man/man1/sonduvex32.1")) });
    EXPECT_EQ(format.exitCode, 0) << format.output.toStdString();
    // groff can exit with 0 despite warnings, which is why the text is checked in addition to the
    // code.
    EXPECT_TRUE(format.output.trimmed().isEmpty()) << format.output.toStdString();
}

} // namespace
} // namespace sdx::test
