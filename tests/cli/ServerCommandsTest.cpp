/*
 * Checks that a catalogue on a database server behaves like one in a file. ServerCommandsTest
 * scans the same folder into both kinds, adds the signatures, then runs each command on both and
 * compares the output. ServerCopyTest fills a file, copies it to the server and back to a second
 * file, and compares the rows and digests at the two ends. Both fixtures skip their tests when no
 * server is available, and both work in temporary folders.
 */
#include "CliTestSupport.h"
#include "CopyCatalogueFixture.h"

#include "similarity/TuneSet.h"

#include "catalogue/CatalogueCopy.h"
#include "catalogue/Database.h"
#include "catalogue/MusicTable.h"
#include "maintenance/SimilarFinder.h"
#include "support/TempCatalogue.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace sdx::cli::test {
namespace {

using namespace sdx::test::tunes;
using catalogue::Database;

// The signatures a scan does not store, stored as `similar` would from the files (whose
// disk label the test folder may not have).
void storeSignatures(const QString& location)
{
    const std::shared_ptr<Database> db = Database::open(location);
    for (const maintenance::UnprintedRecord& record : maintenance::recordsWithoutSignatures(*db)) {
        QFile file(record.longName);
        // A fatal assertion leaves only this function, but the failure is recorded, so a test
        // whose SetUp called it does not go on to its body.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << record.longName.toStdString();
        const QByteArray bytes = file.readAll();
        // The span is a view of bytes and copies nothing, so the array must live until signatureOf
        // has returned.
        maintenance::storeSignature(*db, record.recordKey,
            similarity::signatureOf(std::span(
                reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()))));
    }
    db->close();
}

// One folder scanned into a catalogue file and into a server catalogue: every command
// that reads what is kept beside the records says the same of both.
class ServerCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once and the test body is not run, so nothing below
        // needs to cope with a missing server.
        if (!server.available())
            GTEST_SKIP() << server.reason().toStdString();
        music = home.path() + QStringLiteral("/music");
        QDir().mkpath(music);
        const Tune base = makeTune(styles()[0], 11);
        const Tune other = makeTune(styles()[2], 23);
        // Five files in all, which is the record count the stats cases expect. The first two are
        // written from the same tune and serve as the pair with equal bytes; the others are a
        // transposed version, one with its start cut and an unrelated tune.
        put(QStringLiteral("base.mid"), write(base));
        put(QStringLiteral("base copy.mid"), write(base));
        put(QStringLiteral("transposed.mid"), write(transposed(base, 3)));
        put(QStringLiteral("cut.mid"), write(withStartCut(base, 0.2)));
        put(QStringLiteral("other.mid"), write(other));
        // Kept beside the scanned folder and not in it, so it never becomes a record and the
        // similar command has to find its relatives among the other files.
        outside = home.path() + QStringLiteral("/changed.mid");
        writeFile(outside, toByteArray(write(withNotesChanged(base, 0.05, 3))));
        file = home.path() + QStringLiteral("/Sonduvex.mdb");
        // Only the server catalogue is created by command. The file does not exist yet, and the
        // first scan is expected to make it.
        ASSERT_EQ(runCli({ QStringLiteral("create-catalogue"), server.location() }, home.path()).exitCode, 0);
        for (const QString& catalogue : { file, server.location() }) {
            // Both scans get the same folder and the same volume label, so the records agree and
            // any difference in later output comes from the kind of catalogue.
            const CliResult scan = runCli({ QStringLiteral("scan"), music, QStringLiteral("--catalogue"), catalogue,
                                              QStringLiteral("--assume-volume-label"), QStringLiteral("DISK1") },
                home.path());
            ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
            storeSignatures(catalogue);
        }
    }
    void put(const QString& name, const sdx::test::Bytes& bytes)
    {
        writeFile(music + QLatin1Char('/') + name, toByteArray(bytes));
    }
    // Puts the catalogue option directly after the command name: stats --format json becomes stats
    // --catalogue X --format json. The list must therefore hold at least the command. LC_ALL is
    // set around the run so that both sides of a comparison use the same locale.
    CliResult command(const QString& catalogue, const QStringList& args) const
    {
        qputenv("LC_ALL", "C.UTF-8");
        const CliResult r
            = runCli(QStringList { args.front(), QStringLiteral("--catalogue"), catalogue } + args.mid(1), home.path());
        qunsetenv("LC_ALL");
        return r;
    }

    sdx::test::TempServerDatabase server;
    QTemporaryDir home;
    QString music;
    QString outside;
    QString file;
};

TEST_F(ServerCommandsTest, SimilarDuplicatesStatsAndMusicFindsSayTheSameAsOnAFile)
{
    const struct
    {
        QStringList args;
        // Guards against two outputs that agree only because both are empty or wrong. It is looked
        // for in the file's output alone; the server's output has to equal that one, so it is
        // covered as well.
        const char* expected; // a text the output holds
    } cases[] = {
        { { "similar", outside }, "transposed.mid" },
        { { "similar", outside, "--format", "json" }, "\"similarity\":" },
        { { "duplicates", "--by", "bytes" }, "base copy.mid" },
        { { "duplicates", "--by", "music", "--format", "json" }, "base copy.mid" },
        { { "duplicates", "--by", "similar" }, "cut.mid" },
        { { "duplicates", "--by", "similar", "--min", "100" }, "base copy.mid" },
        { { "stats", "--format", "json" }, "\"records\":5" },
        { { "stats" }, "5" },
        { { "find", "Notes=1..100000" }, "other.mid" },
        { { "find", "Channels=1..16", "--sort", "LongName:desc" }, "transposed.mid" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliResult onFile = command(file, c.args);
        const CliResult onServer = command(server.location(), c.args);
        // If the file side fails there is nothing to compare with, so the test stops here, while a
        // failure on the server side lets the remaining cases run.
        ASSERT_EQ(onFile.exitCode, 0) << onFile.err.toStdString();
        EXPECT_TRUE(onFile.out.contains(QLatin1String(c.expected))) << onFile.out.toStdString();
        EXPECT_EQ(onServer.exitCode, 0) << onServer.err.toStdString();
        EXPECT_EQ(onServer.out, onFile.out);
        EXPECT_EQ(onServer.err, onFile.err);
    }
}

// The catalogue of the copy tests, with music details too: file -> server -> file.
class ServerCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.available())
            GTEST_SKIP() << server.reason().toStdString();
        from = work.filePath(QStringLiteral("from.mdb"));
        fillCatalogue(from);
        // fillCatalogue writes no music details, and the round trip below insists that no copied
        // table is empty, so they are added here for every record.
        const std::shared_ptr<Database> db = Database::open(from);
        QSqlQuery keys(db->connection());
        ASSERT_TRUE(keys.exec(QStringLiteral("SELECT RecordKey FROM tabData ORDER BY RecordKey")));
        music::MusicDetails details;
        details.notes = 42;
        music::ChannelMusic channel;
        channel.channel = 2;
        channel.notes = 42;
        channel.programs = { { 19, 1, 2 }, { 30, 0, 0 } };
        details.channels = { channel };
        details.standard = music::Standard::GS;
        // Three records get the same details: four were inserted and one was deleted. The blob
        // begins with a zero byte, so its length has to be given or it would be empty.
        while (keys.next())
            catalogue::storeMusic(*db, keys.value(0).toLongLong(), details, QByteArray("\0\x01\xfe", 3));
    }
    CliResult copy(const QString& a, const QString& b) const
    {
        return runCli({ QStringLiteral("copy-catalogue"), a, b }, home.path());
    }
    // Maps each table name to its dumped rows, leaving out tables the catalogue does not have.
    // Comparing two maps compares the names too, so a table lost in a copy counts as a difference.
    static QMap<QString, QStringList> contents(const QString& path)
    {
        QMap<QString, QStringList> tables;
        const std::shared_ptr<Database> db = Database::open(path);
        for (const QString& table : catalogue::copiedTables()) {
            if (db->hasTable(table))
                tables[table] = dumpTable(path, table);
        }
        return tables;
    }

    sdx::test::TempServerDatabase server;
    QTemporaryDir home;
    QTemporaryDir work;
    QString from;
};

TEST_F(ServerCopyTest, ARoundTripFileToServerToFileKeepsEveryRowOfEveryTable)
{
    const CliResult there = copy(from, server.location());
    ASSERT_EQ(there.exitCode, 0) << there.err.toStdString();
    const QString back = work.filePath(QStringLiteral("back.mdb"));
    const CliResult again = copy(server.location(), back);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // The report on standard output must be the same in both directions, so it cannot depend on
    // where the copy came from or went to.
    EXPECT_EQ(again.out, there.out);

    const QMap<QString, QStringList> original = contents(from);
    for (const QString& table : catalogue::copiedTables()) {
        SCOPED_TRACE(table.toStdString());
        // Two empty tables would compare as equal and prove nothing, so the source must have every
        // copied table with at least one row in it.
        ASSERT_TRUE(original.contains(table));
        EXPECT_FALSE(original[table].isEmpty());
    }
    EXPECT_EQ(contents(back), original);
    // A second comparison, through the program's own row counts and digests instead of the dumps.
    // The sizes are asserted first because the loop indexes both lists.
    const QList<catalogue::CopiedTable> before = catalogue::catalogueContents(from);
    const QList<catalogue::CopiedTable> after = catalogue::catalogueContents(back);
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].table, before[i].table);
        EXPECT_EQ(after[i].rows, before[i].rows);
        EXPECT_EQ(after[i].digest, before[i].digest) << before[i].table.toStdString();
    }

    // The server numbers new records past the copied keys, and styles past the styles.
    const std::shared_ptr<Database> onServer = Database::open(server.location());
    // No key is given, so the server has to choose one. With keys counted from 1, Jazz has 1 and
    // Polka has 3; a server that went on from the number of rows, 2, would pick 3 for Rock and
    // collide with Polka.
    for (const char* insert : {
             "INSERT INTO \"tabData\" (\"LongName\", \"DiskVolume\") VALUES ('/midi/new.mid', 'MIDI 1')",
             "INSERT INTO \"tabStyle\" (\"STYLE\") VALUES ('Rock')",
             "INSERT INTO \"tabClass\" (\"CLASS\") VALUES ('Organ')",
         }) {
        QSqlQuery query(onServer->connection());
        EXPECT_TRUE(query.exec(QString::fromLatin1(insert))) << insert;
    }
    onServer->close();

    // A server catalogue that holds anything is refused as a target, and kept as it is.
    const QMap<QString, QStringList> held = contents(server.location());
    const CliResult refused = copy(from, server.location());
    EXPECT_EQ(refused.exitCode, 1);
    // The three rows are Jazz and Polka from the copy and Rock from the insert above; Pop was
    // deleted before the copy was made.
    EXPECT_TRUE(refused.err.startsWith(
        QStringLiteral("sonduvex-cli copy-catalogue: The catalogue %1 is not empty: tabStyle holds 3 rows.")
            .arg(server.location())))
        << refused.err.toStdString();
    EXPECT_EQ(contents(server.location()), held);
}

} // namespace
} // namespace sdx::cli::test
