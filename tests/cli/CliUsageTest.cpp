/*
 * Runs sonduvex-cli through runCli and checks its command line: an accepted request gives exit
 * code 0, a usage error gives exit code 2 with the usage text on standard error and nothing on
 * standard output. Cases that differ only in their arguments are rows of a table walked by one
 * loop, with SCOPED_TRACE naming the row in a failure message. Each test makes its own temporary
 * home folder, so nothing passes from one test to the next. Tests that create files by relative
 * name also hand over a work folder, where those names land.
 */
#include "CliTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace sdx::cli::test {
namespace {

// Looked up one by one in the output of --help and -h, so a command that drops out of the general
// help fails there. A command added to the program is not looked for until its name is added here.
const QStringList kCommands { QStringLiteral("info"), QStringLiteral("scan"), QStringLiteral("create-catalogue"),
    QStringLiteral("copy-catalogue"), QStringLiteral("find"), QStringLiteral("stats"), QStringLiteral("duplicates"),
    QStringLiteral("update"), QStringLiteral("compare") };

TEST(CliUsageTest, AnUnknownCommandOrNoneAtAllIsAUsageErrorOnStandardError)
{
    QTemporaryDir home;
    // A word that is no command, a command in capitals, which must not pass for info, and an empty
    // argument list. The last one leaves an empty trace text in a failure message.
    const QStringList cases[]
        = { { QStringLiteral("frobnicate") }, { QStringLiteral("INFO"), QStringLiteral("x.mid") }, {} };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliResult r = runCli(args, home.path());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: sonduvex-cli COMMAND [ARGUMENTS]\n"))) << r.err.toStdString();
    }
}

TEST(CliUsageTest, HelpListsEveryCommandOnStandardOutput)
{
    QTemporaryDir home;
    for (const QString& flag : { QStringLiteral("--help"), QStringLiteral("-h") }) {
        const CliResult r = runCli({ flag }, home.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, QString());
        // The space after the name makes the match exact: a longer command name that merely begins
        // with the same letters cannot satisfy it.
        for (const QString& command : kCommands)
            EXPECT_TRUE(r.out.contains(QStringLiteral("usage: sonduvex-cli ") + command + QLatin1Char(' ')))
                << command.toStdString();
    }
}

TEST(CliUsageTest, EachCommandsHelpNamesItsOwnOptions)
{
    QTemporaryDir home;
    const struct
    {
        const char* command;
        // An empty list, as for create-catalogue, leaves just the checks that come before the
        // inner loop.
        QStringList options;
    } rows[] = {
        { "info", { "--music" } },
        { "scan", { "--catalogue", "--assume-volume-label" } },
        { "create-catalogue", {} },
        { "find", { "--catalogue", "--sort", "--format", "--limit" } },
        { "stats", { "--catalogue", "--format" } },
        { "duplicates", { "--catalogue", "--by", "--format" } },
        { "update", { "--catalogue", "--where" } },
        { "compare", { "--catalogue", "--where" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        const CliResult r = runCli({ QString::fromLatin1(row.command), QStringLiteral("--help") }, home.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, QString());
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: sonduvex-cli ") + QString::fromLatin1(row.command)));
        EXPECT_TRUE(r.out.endsWith(QLatin1Char('\n')));
        for (const QString& option : row.options) {
            // in the synopsis and explained below it
            EXPECT_GE(r.out.count(option), 2) << option.toStdString();
        }
    }
}

TEST(CliUsageTest, UsageErrorsNameTheFaultAndShowTheCommandsUsage)
{
    QTemporaryDir home;
    const struct
    {
        QStringList args;
        const char* first;
    } rows[] = {
        { { "scan" }, "sonduvex-cli scan: no folder given\n" },
        { { "scan", "/tmp", "--bogus" }, "sonduvex-cli scan: unknown option --bogus\n" },
        { { "scan", "/tmp", "--catalogue" }, "sonduvex-cli scan: --catalogue needs a value\n" },
        { { "find", "--format", "xml" }, "sonduvex-cli find: unknown format xml\n" },
        { { "stats", "--format", "xml" }, "sonduvex-cli stats: unknown format xml\n" },
        { { "update", "--where" }, "sonduvex-cli update: --where needs a value\n" },
        { { "compare", "--sort" }, "sonduvex-cli compare: unknown option --sort\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
        const CliResult r = runCli(row.args, home.path());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QString());
        // The usage line must follow the fault directly and belong to the same command, which is
        // taken from the first argument, so every row has to start with a command name. For scan
        // without a folder, standard error begins "sonduvex-cli scan: no folder given", then on
        // the next line "usage: sonduvex-cli scan ".
        EXPECT_TRUE(r.err.startsWith(QString::fromLatin1(row.first) + QStringLiteral("usage: sonduvex-cli ")
            + row.args.first() + QLatin1Char(' ')))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith(QLatin1Char('\n')));
    }
}

TEST(CliUsageTest, AnUnknownOptionIsAUsageErrorForEveryCommandAndNothingIsWritten)
{
    QTemporaryDir home;
    QTemporaryDir work;
    const QString catalogue = work.path() + QStringLiteral("/c.mdb");
    // The catalogue has to exist before the rows run, so that those with --catalogue have only the
    // bad option left to fail on. It is also the one entry the work folder may hold at the end.
    ASSERT_EQ(runCli({ "create-catalogue", catalogue }, home.path()).exitCode, 0);
    const struct
    {
        // The bad option stands alone, after the other arguments or, as with scan -q, ahead of
        // them. In the row with -x a usable new.mdb comes first, so creating the file before all
        // the options are checked would show up in the final listing.
        QStringList args;
        const char* option;
    } rows[] = {
        { { "create-catalogue", "--bogus-opt" }, "--bogus-opt" },
        { { "create-catalogue", "new.mdb", "-x" }, "-x" },
        { { "info", "--bogus-opt" }, "--bogus-opt" },
        { { "info", "/etc/hostname", "-0x" }, "-0x" },
        { { "scan", work.path(), "--bogus-opt" }, "--bogus-opt" },
        { { "scan", "-q", work.path() }, "-q" },
        { { "find", "--catalogue", catalogue, "-v" }, "-v" },
        { { "stats", "--catalogue", catalogue, "--bogus-opt" }, "--bogus-opt" },
        { { "duplicates", "--catalogue", catalogue, "--bogus-opt" }, "--bogus-opt" },
        { { "update", "--catalogue", catalogue, "-n" }, "-n" },
        { { "compare", "--catalogue", catalogue, "--bogus-opt" }, "--bogus-opt" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
        // The work folder is the working directory of the run, so a file made by mistake under a
        // relative name such as new.mdb or -x would appear in it.
        const CliResult r = runCli(row.args, home.path(), QStringLiteral("UTC"), work.path());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.startsWith(
            QStringLiteral("sonduvex-cli %1: unknown option %2\n").arg(row.args.first(), QLatin1String(row.option))))
            << r.err.toStdString();
    }
    // Nothing was made under the option's name or any other.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { QStringLiteral("c.mdb") });
}

TEST(CliUsageTest, TwoMinusSignsEndTheOptions)
{
    QTemporaryDir home;
    QTemporaryDir work;
    const CliResult created
        = runCli({ "create-catalogue", "--", "--odd-name.mdb" }, home.path(), QStringLiteral("UTC"), work.path());
    EXPECT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(work.path() + QStringLiteral("/--odd-name.mdb")));

    // Without the two minus signs -h asks for help, so the file needs exactly this name to show
    // that it is now read as a path. Output that starts with a brace is the description of the
    // file and not a usage text.
    writeFile(work.path() + QStringLiteral("/-h"), toByteArray(sdx::test::smf(0, 480, {})));
    const CliResult info = runCli({ "info", "--", "-h" }, home.path(), QStringLiteral("UTC"), work.path());
    EXPECT_TRUE(info.out.startsWith(QStringLiteral("{"))) << info.out.toStdString() << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("\"LongName\":\"-h\""))) << info.out.toStdString();
}

TEST(CliUsageTest, VersionIsTheProgramsOwn)
{
    QTemporaryDir home;
    const CliResult r = runCli({ QStringLiteral("--version") }, home.path());
    EXPECT_EQ(r.exitCode, 0);
    // SDX_PROJECT_VERSION has to be a string literal, since it is joined to its neighbours at
    // compile time.
    EXPECT_EQ(r.out, QStringLiteral("sonduvex-cli " SDX_PROJECT_VERSION "\n"));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^sonduvex-cli \\d+\\.\\d+\\.\\d+\\.\\d+\n$")).match(r.out).hasMatch());
}

} // namespace
} // namespace sdx::cli::test
