/*
 * Runs create-catalogue as a separate process and checks the exit code, the messages and the files
 * it leaves behind. The first tests cover a new path, a catalogue already there, a foreign file
 * and a wrong number of arguments through create(), which returns the finished result. The last
 * two also use startCli(), which returns while the command is still running, so that it can be
 * killed partway or raced against a second one. Both end by listing the folder, where nothing but
 * the catalogue may remain.
 */
#include "CliTestSupport.h"

#include "catalogue/Database.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>

#include <signal.h>
#include <thread>

namespace sdx::cli::test {
namespace {

class CliCreateCatalogueTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    CliResult create(const QStringList& args) const
    {
        return runCli(QStringList { QStringLiteral("create-catalogue") } + args, home.path());
    }

    QTemporaryDir dir;
    // Kept apart from dir, because two tests expect dir to hold the catalogue alone, and files
    // written under the home folder must not show up there.
    QTemporaryDir home;
};

TEST_F(CliCreateCatalogueTest, ANewPathGetsAnEmptyCatalogue)
{
    const QString file = path("new.mdb");

    const CliResult r = create({ file });

    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QString());
    ASSERT_TRUE(QFileInfo::exists(file));
    auto database = catalogue::Database::open(file);
    for (const char* table : { "tabData", "tabStyle", "tabClass" }) {
        QSqlQuery query(database->connection());
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))) << table;
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 0) << table;
    }
}

TEST_F(CliCreateCatalogueTest, AnExistingCatalogueIsLeftAsItIs)
{
    const QString file = path("kept.mdb");
    ASSERT_EQ(create({ file }).exitCode, 0);
    {
        auto database = catalogue::Database::open(file);
        QSqlQuery query(database->connection());
        // The row makes this catalogue differ from a newly created one, so replacing it would
        // change the bytes compared below. The modification time also catches a rewrite with the
        // same bytes.
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO \"tabStyle\" (\"STYLE\") VALUES ('Pop')")));
        database->close();
    }
    const QByteArray before = readFile(file);
    const QDateTime changed = QFileInfo(file).lastModified();

    const CliResult r = create({ file });

    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    EXPECT_TRUE(readFile(file) == before) << "the catalogue file was rewritten";
    EXPECT_EQ(QFileInfo(file).lastModified(), changed);
}

TEST_F(CliCreateCatalogueTest, AForeignFileIsRefusedAndLeftUntouched)
{
    const QString file = path("notes.mdb");
    const QByteArray text("shopping list: milk, bread\n");
    writeFile(file, text);

    const CliResult r = create({ file });

    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(file + QStringLiteral(": "))) << r.err.toStdString();
    EXPECT_TRUE(readFile(file) == text);
    // SQLite keeps its write-ahead log beside the database under this suffix, so such a file would
    // show that the refused file had been opened as a database and left traces.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
}

TEST_F(CliCreateCatalogueTest, NeedsExactlyOnePath)
{
    const QStringList cases[] = { {}, { QString() }, { path("a.mdb"), path("b.mdb") } };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(',')).toStdString());
        const CliResult r = create(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("sonduvex-cli create-catalogue: one file expected\n"
                                                    "usage: sonduvex-cli create-catalogue FILE\n")))
            << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path("a.mdb")));
    EXPECT_FALSE(QFileInfo::exists(path("b.mdb")));
}

// Returns without waiting, and the caller owns the process; the tests hold it in a unique_ptr,
// whose deletion also kills a child still running. HOME and XDG_CONFIG_HOME point into the test's
// folder to keep the user's own settings out.
QProcess* startCli(const QStringList& args, const QString& home)
{
    auto* process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(SDX_CLI_PATH), args);
    return process;
}

// Whatever moment a creating command is killed at, the next command finds either no
// file (and creates it) or a whole catalogue: never an empty or table-less file.
TEST_F(CliCreateCatalogueTest, AKillAtAnyMomentOfCreationLeavesNoBrokenCatalogue)
{
    const QString file = path("Sonduvex.mdb");
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(create({ file }).exitCode, 0);
    // (bounded, so that a loaded machine does not make the test slow)
    const qint64 oneRun = std::clamp<qint64>(timer.elapsed(), 20, 500);
    ASSERT_TRUE(QFile::remove(file));

    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(file);
        const QStringList args = round % 2 == 0
            ? QStringList { QStringLiteral("create-catalogue"), file }
            : QStringList { QStringLiteral("scan"), dir.path(), QStringLiteral("--catalogue"), file,
                  QStringLiteral("--assume-volume-label"), QStringLiteral("KILL") };
        std::unique_ptr<QProcess> victim(startCli(args, home.path()));
        // The process id is valid only once the child has started. Before that processId() is 0,
        // and kill() with 0 would signal the test's own process group.
        ASSERT_TRUE(victim->waitForStarted(5000));
        // The delay grows with the round: for a oneRun of 200 ms, round 0 waits 0 ms, round 1
        // waits 5 and round 39 waits 195.
        std::this_thread::sleep_for(std::chrono::milliseconds(oneRun * round / rounds));
        ::kill(static_cast<pid_t>(victim->processId()), SIGKILL);
        victim->waitForFinished(5000);

        if (QFileInfo::exists(file)) {
            EXPECT_NO_THROW(catalogue::Database::open(file)->close()) << "left behind by the killed command";
        }
        const CliResult next = create({ file });
        EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_NO_THROW(catalogue::Database::open(file)->close());
    }
    // What killed commands were building is cleared away by the next one.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would fail the
    // test.
    EXPECT_EQ(left, QStringList { QStringLiteral("Sonduvex.mdb") });
}

// Two commands creating the same catalogue at once both end up using one catalogue.
TEST_F(CliCreateCatalogueTest, TwoCommandsRacingToCreateBothUseOneCatalogue)
{
    const QString file = path("raced.mdb");
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(file);
        std::unique_ptr<QProcess> one(startCli({ QStringLiteral("create-catalogue"), file }, home.path()));
        // Started before the first is waited for, so that the two runs can overlap.
        std::unique_ptr<QProcess> two(startCli({ QStringLiteral("create-catalogue"), file }, home.path()));
        ASSERT_TRUE(one->waitForFinished(20000));
        ASSERT_TRUE(two->waitForFinished(20000));
        EXPECT_EQ(one->exitCode(), 0) << one->readAllStandardError().toStdString();
        EXPECT_EQ(two->exitCode(), 0) << two->readAllStandardError().toStdString();
        EXPECT_NO_THROW(catalogue::Database::open(file)->close());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("raced.mdb") });
}

} // namespace
} // namespace sdx::cli::test
