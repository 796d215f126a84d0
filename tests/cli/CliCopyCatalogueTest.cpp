/*
 * Runs the copy-catalogue command on catalogue files in a temporary folder and checks the exit
 * code, the text printed and the rows that end up in the target. SetUp fills a source catalogue,
 * copy() runs the command, and contents() reads a file back as a map from table to rows, so two
 * catalogues are compared by comparing two maps. Two cases need more than the command: one calls
 * copyCatalogue directly to see the error number, the other kills a child process in the middle of
 * a copy.
 */
#include "CliTestSupport.h"
#include "CopyCatalogueFixture.h"

#include "catalogue/CatalogueCopy.h"
#include "catalogue/Database.h"
#include "platform/AppError.h"

#include <QDir>
#include <QFileInfo>

namespace sdx::cli::test {
namespace {

using catalogue::copiedTables;
using catalogue::Database;

class CopyCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(work.isValid());
        from = work.filePath(QStringLiteral("from.mdb"));
        fillCatalogue(from);
    }

    CliResult copy(const QStringList& args)
    {
        return runCli(QStringList { QStringLiteral("copy-catalogue") } + args, home.path());
    }

    // A table missing from the file gets no key, while a table without rows gets a key with an
    // empty list. Comparing two of these maps therefore also catches a table of copiedTables()
    // that was lost or added.
    QMap<QString, QStringList> contents(const QString& path)
    {
        QMap<QString, QStringList> tables;
        const std::shared_ptr<Database> db = Database::open(path);
        for (const QString& table : copiedTables()) {
            if (db->hasTable(table))
                tables[table] = dumpTable(path, table);
        }
        return tables;
    }

    QString file(const QString& name) const { return work.filePath(name); }

    QTemporaryDir home;
    QTemporaryDir work;
    QString from;
};

TEST_F(CopyCatalogueTest, ARoundTripFileToFileToFileKeepsEveryRowAndKey)
{
    const CliResult first = copy({ from, file("middle.mdb") });
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const CliResult second = copy({ file("middle.mdb"), file("last.mdb") });
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();

    const QMap<QString, QStringList> original = contents(from);
    // Without this guard, a table the fixture failed to make would be missing on both sides, and
    // the comparisons below would still pass.
    for (const QString& table : kTablesOfAFile)
        ASSERT_TRUE(original.contains(table)) << table.toStdString();
    EXPECT_EQ(original.value("tabData").size(), 3);
    EXPECT_EQ(contents(file("middle.mdb")), original);
    EXPECT_EQ(contents(file("last.mdb")), original);
    EXPECT_EQ(catalogue::catalogueContents(file("last.mdb")).size(), original.size());
    // Tables are paired by name, so the test does not depend on the order of catalogueContents().
    // The found flag is needed because a table missing from the copy would otherwise skip both
    // comparisons without a failure.
    for (const catalogue::CopiedTable& table : catalogue::catalogueContents(from)) {
        bool found = false;
        for (const catalogue::CopiedTable& copied : catalogue::catalogueContents(file("last.mdb"))) {
            if (copied.table == table.table) {
                found = true;
                EXPECT_EQ(copied.rows, table.rows) << table.table.toStdString();
                EXPECT_EQ(copied.digest, table.digest) << table.table.toStdString();
            }
        }
        EXPECT_TRUE(found) << table.table.toStdString();
    }

    // The report: each table with its rows, then the total.
    QString expected;
    qsizetype total = 0;
    // Walks copiedTables() rather than the map, since a QMap iterates in key order and the report
    // is expected in the order of copiedTables(). With its 3 rows, tabData gives the line
    // "tabData", a tab, "3".
    for (const QString& table : copiedTables()) {
        if (!original.contains(table))
            continue;
        expected += table + QLatin1Char('\t') + QString::number(original[table].size()) + QLatin1Char('\n');
        total += original[table].size();
    }
    expected += QStringLiteral("copied and verified: %1 rows in %2 tables\n").arg(total).arg(original.size());
    EXPECT_EQ(second.out, expected);
    EXPECT_EQ(second.err, QString());

    // The copy is a catalogue like any other: a record added gets a key of its own.
    const std::shared_ptr<Database> copied = Database::open(file("last.mdb"));
    runSql(*copied,
        QStringLiteral("INSERT INTO \"tabData\" (\"LongName\", \"DiskVolume\") VALUES ('/midi/new.mid', 'MIDI 1')"));
    QSqlQuery keys(copied->connection());
    // COUNT(DISTINCT) skips NULL and counts a repeated key once, so the two numbers are equal only
    // if the new row got a key that no copied row has. With 3 copied rows and 1 new one, both
    // should be 4.
    ASSERT_TRUE(keys.exec(QStringLiteral("SELECT COUNT(DISTINCT \"RecordKey\"), COUNT(*) FROM \"tabData\"")));
    ASSERT_TRUE(keys.next());
    EXPECT_EQ(keys.value(0).toInt(), keys.value(1).toInt());
}

TEST_F(CopyCatalogueTest, AnEmptyCatalogueIsAGoodTarget)
{
    ASSERT_EQ(runCli({ QStringLiteral("create-catalogue"), file("empty.mdb") }, home.path()).exitCode, 0);

    const CliResult result = copy({ from, file("empty.mdb") });

    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(contents(file("empty.mdb")), contents(from));
}

TEST_F(CopyCatalogueTest, AnUnsuitableTargetIsRefusedAndLeftAsItWas)
{
    fillCatalogue(file("full.mdb"));
    ASSERT_EQ(runCli({ QStringLiteral("create-catalogue"), file("styled.mdb") }, home.path()).exitCode, 0);
    runSql(*Database::open(file("styled.mdb")), QStringLiteral("INSERT INTO \"tabStyle\" (\"STYLE\") VALUES ('Rock')"));
    writeFile(file("notes.txt"), "not a catalogue\n");

    // message is the start of the text expected after the command's prefix; for notes.txt just the
    // prefix is checked. In the last case arg() replaces both %1 marks with the same path.
    const struct
    {
        QString target;
        QString message;
    } cases[] = {
        { file("full.mdb"),
            QStringLiteral("The catalogue %1 is not empty: tabStyle holds 2 rows.").arg(file("full.mdb")) },
        { file("styled.mdb"),
            QStringLiteral("The catalogue %1 is not empty: tabStyle holds 1 row.").arg(file("styled.mdb")) },
        { file("notes.txt"), QString() },
        { from, QStringLiteral("%1 and %1 are the same catalogue.").arg(from) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const QByteArray before = readFile(c.target);
        // The text file has no tables to read, so it is compared byte by byte, and the catalogues
        // are compared by their rows.
        const QMap<QString, QStringList> contentsBefore
            = c.target.endsWith(QLatin1String(".txt")) ? QMap<QString, QStringList>() : contents(c.target);

        const CliResult result = copy({ from, c.target });

        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("sonduvex-cli copy-catalogue: ") + c.message))
            << result.err.toStdString();
        EXPECT_EQ(result.out, QString());
        if (c.target.endsWith(QLatin1String(".txt")))
            EXPECT_EQ(readFile(c.target), before);
        else
            EXPECT_EQ(contents(c.target), contentsBefore);
    }

    // A source that cannot be opened: nothing is made.
    const CliResult missing = copy({ file("missing.mdb"), file("new.mdb") });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("sonduvex-cli copy-catalogue: "))) << missing.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file("new.mdb")));
}

TEST_F(CopyCatalogueTest, UsageErrors)
{
    // Exit code 2 stands for a wrong command line, as opposed to 1 for a copy that was refused or
    // failed. One name, three names and an unknown option are tried, and the reason must come
    // before the usage line.
    const struct
    {
        QStringList args;
        QString message;
    } cases[] = {
        { { "only.mdb" }, "two catalogues expected, FROM and TO" },
        { { "a.mdb", "b.mdb", "c.mdb" }, "two catalogues expected, FROM and TO" },
        { { "--force", "a.mdb", "b.mdb" }, "unknown option --force" },
    };
    for (const auto& c : cases) {
        const CliResult result = copy(c.args);
        EXPECT_EQ(result.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("sonduvex-cli copy-catalogue: ") + c.message
            + "\n"
              "usage: sonduvex-cli copy-catalogue FROM TO\n"))
            << result.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(file("b.mdb")));
}

TEST_F(CopyCatalogueTest, ACopyThatDoesNotReadBackAsWrittenIsNotCommitted)
{
    // A target that changes what it is given (another program's trigger): the check of
    // the copy finds it, and the transaction leaves the target empty.
    ASSERT_EQ(runCli({ QStringLiteral("create-catalogue"), file("odd.mdb") }, home.path()).exitCode, 0);
    // The trigger rewrites Title in the row just inserted. The number of rows stays right, so a
    // check that merely counted them would miss the change.
    runSql(*Database::open(file("odd.mdb")),
        QStringLiteral(
            "CREATE TRIGGER trgOdd AFTER INSERT ON \"tabData\" BEGIN UPDATE \"tabData\" SET \"Title\" = 'changed' "
            "WHERE \"RecordKey\" = NEW.\"RecordKey\"; END"));

    try {
        catalogue::copyCatalogue(from, file("odd.mdb"));
        ADD_FAILURE() << "copied";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), catalogue::kCopyRefused);
        EXPECT_TRUE(error.description().startsWith(
            QStringLiteral("The copy of tabData in %1 does not read back").arg(file("odd.mdb"))))
            << error.description().toStdString();
    }
    for (const QStringList& rows : contents(file("odd.mdb")))
        EXPECT_TRUE(rows.isEmpty());
}

TEST_F(CopyCatalogueTest, ACopyKilledHalfwayLeavesTheTargetEmptyAndItCanBeCopiedInto)
{
    const QString big = file("big.mdb");
    fillCatalogue(big, 5000);
    const QString target = file("target.mdb");

    QProcess child;
    child.start(QStringLiteral(SDX_COPY_CHILD), { big, target });
    ASSERT_TRUE(child.waitForStarted(5000));
    QByteArray said;
    // The child's output may arrive in pieces, so it is collected until the whole line is there.
    // waitForReadyRead() returns false after 30 seconds or when the child ends, which stops the
    // loop from hanging.
    while (!said.contains("halfway\n")) {
        ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
        said += child.readAllStandardOutput();
    }
    child.kill(); // SIGKILL, in the middle of tabData
    ASSERT_TRUE(child.waitForFinished(5000));
    // CrashExit shows that the child did not end normally. Had it finished its copy first, the
    // checks below would say nothing about an interrupted one.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    for (const auto& [table, rows] : contents(target).asKeyValueRange())
        EXPECT_TRUE(rows.isEmpty()) << table.toStdString();
    // A target with rows is refused, so success here also shows that the broken copy left none
    // behind.
    const CliResult again = copy({ big, target });
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(contents(target), contents(big));
}

} // namespace
} // namespace sdx::cli::test
