#include "Commands.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/LikeFunction.h"
#include "catalogue/Recordset.h"
#include "catalogue/TextCollation.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "support/TempCatalogue.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

#define REQUIRE_SERVER(db)                                                                                             \
    if (!(db).available())                                                                                             \
    GTEST_SKIP() << (db).reason().toStdString()

// The message AppError of a call, or "" when it did not throw.
template <typename F> QString failureOf(F&& call)
{
    try {
        call();
    } catch (const AppError& error) {
        return error.description();
    }
    return {};
}

QStringList tablesOf(const test::TempServerDatabase& db)
{
    return db
        .value(QStringLiteral(
            "SELECT coalesce(string_agg(tablename, ',' ORDER BY tablename), '') FROM pg_tables WHERE schemaname = "
            "'public'"))
        .split(QLatin1Char(','), Qt::SkipEmptyParts);
}

TEST(ServerCatalogue, CreateMakesTheSchemaOnceAndOpens)
{
    test::TempServerDatabase server;
    REQUIRE_SERVER(server);
    EXPECT_TRUE(Database::createIfMissing(server.location()));
    EXPECT_EQ(tablesOf(server),
        QStringList({ QStringLiteral("tabCatalogueVersion"), QStringLiteral("tabClass"), QStringLiteral("tabData"),
            QStringLiteral("tabFileOperation"), QStringLiteral("tabFingerprint"), QStringLiteral("tabMusic"),
            QStringLiteral("tabMusicProgram"), QStringLiteral("tabSimilarity"), QStringLiteral("tabStyle") }));
    EXPECT_EQ(
        server.value(QStringLiteral("SELECT \"Program\" || ' ' || \"SchemaVersion\" FROM \"tabCatalogueVersion\"")),
        QStringLiteral("Sonduvex32 1"));
    // Again: nothing is made twice, the one version row stays.
    EXPECT_FALSE(Database::createIfMissing(server.location()));
    EXPECT_EQ(server.value(QStringLiteral("SELECT count(*) FROM \"tabCatalogueVersion\"")), QStringLiteral("1"));

    const auto database = Database::open(server.location());
    EXPECT_EQ(database->path(), server.location());
    EXPECT_EQ(&database->backend(), &postgresBackend());
    EXPECT_TRUE(database->hasTable(QStringLiteral("tabData")));
    EXPECT_FALSE(database->hasTable(QStringLiteral("tabNothing")));
    EXPECT_FALSE(database->isReadOnly());
}

TEST(ServerCatalogue, AFileCatalogueKeepsTheEmbeddedBackend)
{
    if (test::serverCatalogueRun())
        GTEST_SKIP() << "a file catalogue";
    test::TempCatalogue file;
    EXPECT_EQ(&file.open()->backend(), &sqliteBackend());
}

TEST(ServerCatalogue, CreateCatalogueCommandTakesALocation)
{
    test::TempServerDatabase server;
    REQUIRE_SERVER(server);
    EXPECT_EQ(runCreateCatalogue({ server.location() }), 0);
    EXPECT_EQ(runCreateCatalogue({ server.location() }), 0);
    EXPECT_NO_THROW(Database::open(server.location()));
    // A password in the location is refused before anything is sent.
    EXPECT_EQ(runCreateCatalogue({ QStringLiteral("postgresql://sdx:s3cret@localhost/x") }), 1);
}

TEST(ServerCatalogue, RefusesWhatIsNoCatalogueOfThisVersionAndChangesNothing)
{
    test::TempServerDatabase server;
    REQUIRE_SERVER(server);
    // Empty: opening says how to make one.
    EXPECT_TRUE(failureOf([&] { Database::open(server.location()); }).contains(QStringLiteral("holds no catalogue")));
    EXPECT_TRUE(tablesOf(server).isEmpty());

    // Another program's tables: neither opened nor added to.
    server.execute(QStringLiteral("CREATE TABLE invoices (id int)"));
    const QString foreign = QStringLiteral("Unrecognized database format '%1'.").arg(server.location());
    EXPECT_EQ(failureOf([&] { Database::createIfMissing(server.location()); }), foreign);
    EXPECT_EQ(failureOf([&] { Database::open(server.location()); }), foreign);
    EXPECT_EQ(tablesOf(server), QStringList { QStringLiteral("invoices") });
    EXPECT_EQ(server.value(QStringLiteral("SELECT count(*) FROM pg_collation WHERE collname = 'sdx_general'")),
        QStringLiteral("0"));
}

TEST(ServerCatalogue, RefusesACatalogueOfANewerVersion)
{
    test::TempServerDatabase server;
    REQUIRE_SERVER(server);
    ASSERT_TRUE(Database::createIfMissing(server.location()));
    server.execute(QStringLiteral("UPDATE \"tabCatalogueVersion\" SET \"SchemaVersion\" = 7"));
    for (const QString& failure : { failureOf([&] { Database::open(server.location()); }),
             failureOf([&] { Database::createIfMissing(server.location()); }) }) {
        EXPECT_TRUE(failure.contains(QStringLiteral("newer version of Sonduvex32 (schema version 7")))
            << failure.toStdString();
    }
    EXPECT_EQ(
        server.value(QStringLiteral("SELECT \"SchemaVersion\" FROM \"tabCatalogueVersion\"")), QStringLiteral("7"));
}

TEST(ServerCatalogue, ConnectionFailuresGiveTheServersWords)
{
    test::TempServerDatabase server;
    REQUIRE_SERVER(server);
    ASSERT_TRUE(Database::createIfMissing(server.location()));
    const QString unknownRole
        = QStringLiteral("postgresql:///%1?host=%2&user=nobody_here").arg(server.name(), server.socket());
    const QString noServer = QStringLiteral("postgresql:///%1?host=%2/gone").arg(server.name(), server.socket());
    struct Case
    {
        QString location;
        QString says;
    };
    for (const Case& c : { Case { unknownRole, QStringLiteral("role \"nobody_here\" does not exist") },
             Case { noServer, QStringLiteral("No such file or directory") } }) {
        const QString failure = failureOf([&] { Database::open(c.location); });
        EXPECT_TRUE(
            failure.startsWith(QStringLiteral("Could not connect to the catalogue server '%1': ").arg(c.location)))
            << failure.toStdString();
        EXPECT_TRUE(failure.contains(c.says)) << failure.toStdString();
    }
}

// The test server asks the role sdx_password for its password ("secret").
TEST(ServerCatalogue, PasswordsComeFromThePasswordFile)
{
    test::TempServerDatabase server;
    REQUIRE_SERVER(server);
    ASSERT_TRUE(Database::createIfMissing(server.location()));
    const QString location = QStringLiteral("postgresql://sdx_password@%1/%2")
                                 .arg(QString::fromUtf8(QUrl::toPercentEncoding(server.socket())), server.name());
    QTemporaryDir dir;
    const QString passFile = dir.filePath(QStringLiteral("pgpass"));
    const auto writePassword = [&](const char* password) {
        QFile file(passFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("*:*:*:sdx_password:") + password + '\n');
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    const QByteArray before = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", passFile.toLocal8Bit());
    writePassword("wrong");
    const QString failure = failureOf([&] { Database::open(location); });
    EXPECT_TRUE(failure.contains(QStringLiteral("password authentication failed for user \"sdx_password\"")))
        << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("wrong")));
    writePassword("secret");
    EXPECT_NO_THROW(Database::open(location));
    if (before.isNull())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", before);
}

TEST(ServerCatalogue, FileKeyAndRowVersionAreKeptByTheServer)
{
    test::TempServerDatabase server;
    REQUIRE_SERVER(server);
    ASSERT_TRUE(Database::createIfMissing(server.location()));
    const auto database = Database::open(server.location());
    const auto insert = [&](const QVariant& path, const QVariant& volume) {
        QSqlQuery query(database->connection());
        Database::prepare(
            query, QStringLiteral("INSERT INTO \"tabData\" (\"LongName\", \"DiskVolume\") VALUES (?, ?)"));
        query.addBindValue(path);
        query.addBindValue(volume);
        Database::exec(query);
    };
    const QVariant null = QVariant(QMetaType::fromType<QString>());
    insert(QStringLiteral("/a.mid"), QStringLiteral("VOL"));
    insert(QStringLiteral("/A.mid"), QStringLiteral("VOL")); // names differing in case are two files
    insert(QStringLiteral("/a.mid"), null);
    struct Duplicate
    {
        QVariant path;
        QVariant volume;
    };
    for (const Duplicate& d : { Duplicate { QStringLiteral("/a.mid"), QStringLiteral("VOL") },
             Duplicate { QStringLiteral("/a.mid"), null } }) {
        try {
            insert(d.path, d.volume);
            ADD_FAILURE() << "a second record of one file was stored";
        } catch (const AppError& error) {
            EXPECT_EQ(error.number(), err::DuplicateKey);
        }
    }
    EXPECT_EQ(server.value(QStringLiteral("SELECT min(\"RowVersion\") FROM \"tabData\"")), QStringLiteral("1"));
    server.execute(QStringLiteral("UPDATE \"tabData\" SET \"Title\" = 'x' WHERE \"LongName\" = '/A.mid'"));
    server.execute(QStringLiteral("UPDATE \"tabData\" SET \"Title\" = 'y' WHERE \"LongName\" = '/A.mid'"));
    EXPECT_EQ(server.value(QStringLiteral("SELECT \"RowVersion\" FROM \"tabData\" WHERE \"LongName\" = '/A.mid'")),
        QStringLiteral("3"));
}

// The text order of a server catalogue is the file's: the same comparison for every pair.
TEST(ServerCatalogue, SortsTextsAsTheFileDoes)
{
    test::TempServerDatabase server;
    REQUIRE_SERVER(server);
    ASSERT_TRUE(Database::createIfMissing(server.location()));
    const auto database = Database::open(server.location());
    struct Pair
    {
        const char* a;
        const char* b;
        int sign;
    };
    const Pair cases[] = {
        { "Ärger", "Zebra", -1 },
        { "Arger", "Ärger", -1 },
        { "Ärger", "ärger", 0 },
        { "apple", "Banana", -1 },
        { "a", "A", 0 },
        { "10", "9", -1 },
        { "9", "a", -1 },
        { "(Intro)", "Intro", -1 },
        { "é", "e", 1 },
        { "Øre", "Ore", 1 },
        { "ß", "ss", 1 },
        { "straße", "strasse", 1 },
        { "", "a", -1 },
        { "Ωmega", "Zulu", 1 },
        { "中", "a", 1 },
        { "Éclair", "Eclair", 1 },
        { "co-op", "coop", -1 },
    };
    QSqlQuery query(database->connection());
    Database::prepare(query,
        QStringLiteral("SELECT CASE WHEN ?::text < ?::text COLLATE sdx_general THEN -1 WHEN ?::text = ?::text COLLATE "
                       "sdx_general THEN 0 ELSE 1 END"));
    for (const Pair& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const int file = compareCatalogueTexts(c.a, c.b);
        EXPECT_EQ((file > 0) - (file < 0), c.sign);
        for (int i = 0; i < 4; ++i)
            query.bindValue(i, QString::fromUtf8(i % 2 == 0 ? c.a : c.b));
        Database::exec(query);
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), c.sign);
    }
}

// The find mode's wildcard match on the server gives exactly what the file's sdx_like
// gives, through the pattern the server backend binds.
TEST(ServerCatalogue, MatchesWildcardsAsTheFileDoes)
{
    test::TempServerDatabase server;
    REQUIRE_SERVER(server);
    ASSERT_TRUE(Database::createIfMissing(server.location()));
    const auto database = Database::open(server.location());
    struct Match
    {
        const char* value;
        const char* pattern;
        bool matches;
    };
    const Match cases[] = {
        { "Yesterday", "yes*", true },
        { "YESTERDAY", "*Day", true },
        { "Yesterday", "yes", false },
        { "Ärger", "ä*", true },
        { "ärger", "Ä?GER", true },
        { "Track 7", "Track #", true },
        { "Track X", "Track #", false },
        { "Track 10", "Track #", false },
        { "abc", "a?c", true },
        { "ac", "a?c", false },
        { "b", "[a-c]", true },
        { "B", "[a-c]", true },
        { "d", "[a-c]", false },
        { "d", "[!a-c]", true },
        { "B", "[!a-c]", false },
        { "B", "[0-a]", false }, // folded to b, outside 0..a
        { "A", "[0-a]", true },
        { "K", "k", true },
        { "\u212a", "k", true }, // KELVIN SIGN folds to k
        { "\u017f", "S", true }, // LONG S folds to s
        { "a.c", "a.c", true },
        { "abc", "a.c", false },
        { "a+b", "a+b", true },
        { "a(b)", "a(b)", true },
        { "a\\b", "a\\b", true },
        { "a^b$", "a^b$", true },
        { "a]", "a]", true },
        { "[x", "[x", true }, // an unclosed [ stands for itself
        { "x", "[]x", true }, // [] stands for nothing
        { "line\nbreak", "line*break", true },
        { "line\nbreak", "line?break", true },
        { "", "", true },
        { "x", "", false },
        { "", "*", true },
        { "-", "[a-]", true },
        { "emoji \xF0\x9F\x8E\xB5", "emoji ?", true },
        { "Ωmega", "ω*", true },
        { "中文", "中?", true },
    };
    const CatalogueBackend& backend = database->backend();
    QSqlQuery query(database->connection());
    Database::prepare(query, QStringLiteral("SELECT ") + backend.matchCondition(QStringLiteral("?::text"), false));
    for (const Match& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        const QString pattern = QString::fromUtf8(c.pattern);
        SCOPED_TRACE((value + QStringLiteral(" ~ ") + pattern + QStringLiteral(" as ") + likePatternAsRegex(pattern))
                         .toStdString());
        EXPECT_EQ(likeMatches(value, pattern), c.matches);
        query.bindValue(0, value);
        query.bindValue(1, backend.matchArgument(pattern));
        Database::exec(query);
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toBool(), c.matches);
    }
    // A null value gives null, as in the file: NOT ... excludes it too.
    query.bindValue(0, QVariant(QMetaType::fromType<QString>()));
    query.bindValue(1, backend.matchArgument(QStringLiteral("*")));
    Database::exec(query);
    ASSERT_TRUE(query.next());
    EXPECT_TRUE(query.isNull(0));
}

} // namespace

namespace {

// Fingerprints are stored on the server too: inserted, replaced, and nothing for a
// record that does not exist.
TEST(ServerCatalogueFingerprints, AreStoredReplacedAndGoWithTheirRecord)
{
    test::TempServerDatabase server;
    REQUIRE_SERVER(server);
    ASSERT_TRUE(Database::createIfMissing(server.location()));
    const auto database = Database::open(server.location());
    auto set = Recordset::open(database, QStringLiteral("tabData"));
    set->addNew();
    set->setValue(QStringLiteral("LongName"), QStringLiteral("/midi/a.mid"));
    set->setValue(QStringLiteral("FileSize"), 1234);
    set->update();
    const qint64 key = set->lastModified();
    const auto row = [&] {
        return server.value(
            QStringLiteral("SELECT \"ContentHash\" || '|' || coalesce(\"MusicHash\"::text, '-') || '|' || "
                           "\"MusicNotes\" || '|' || \"FileSize\" FROM \"tabFingerprint\""));
    };
    storeFingerprint(*database, key, { QStringLiteral("00ff"), std::nullopt, 0 });
    EXPECT_EQ(row(), QStringLiteral("00ff|-|0|1234"));
    storeFileFingerprint(*database, key, { QStringLiteral("abcd"), 42, 7 }, 999, 45000.5);
    EXPECT_EQ(row(), QStringLiteral("abcd|42|7|999"));
    storeFingerprint(*database, key + 100, { QStringLiteral("beef"), 1, 1 });
    EXPECT_EQ(server.value(QStringLiteral("SELECT count(*) FROM \"tabFingerprint\"")), QStringLiteral("1"));
    set->deleteCurrent();
    EXPECT_EQ(server.value(QStringLiteral("SELECT count(*) FROM \"tabFingerprint\"")), QStringLiteral("0"));
}

} // namespace
