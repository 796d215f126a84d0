// A server catalogue made by an earlier version of the program: what it lacks of the
// schema is made when it is opened, and a user that may not change the schema works
// on it as before, told clearly what it cannot store.

#include "catalogue/Database.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/MusicTable.h"
#include "catalogue/Schema.h"
#include "catalogue/SimilarityTable.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "support/TempCatalogue.h"

#include <QSqlQuery>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

// What a catalogue made before the music details, the similarity signatures, the
// folder index and the change notices lacks.
const char* const kEarlierVersion = "DROP TABLE \"tabMusic\", \"tabMusicProgram\", \"tabSimilarity\"; "
                                    "DROP INDEX \"idxFileFolder\"; DROP TRIGGER \"trgRecordsChanged\" ON \"tabData\"; "
                                    "DROP FUNCTION sdx_notify_records()";

// The objects of the earlier version's lack, counted as the server holds them.
const char* const kAddedObjects
    = "SELECT (SELECT count(*) FROM pg_class WHERE relname IN ('tabMusic', 'tabMusicProgram', 'tabSimilarity', "
      "'idxMusicProgramRecord', 'idxFileFolder')) || ' ' || (SELECT count(*) FROM pg_trigger WHERE tgname = "
      "'trgRecordsChanged') || ' ' || (SELECT count(*) FROM pg_constraint WHERE contype = 'f' AND conrelid IN "
      "(to_regclass('\"tabMusic\"'), to_regclass('\"tabMusicProgram\"'), to_regclass('\"tabSimilarity\"')))";
const char* const kAllAdded = "5 1 3";

music::MusicDetails someDetails()
{
    music::MusicDetails details;
    details.notes = 12;
    music::ChannelMusic piano;
    piano.channel = 1;
    piano.notes = 12;
    piano.programs = { { 5, 0, 0 } };
    details.channels = { piano };
    return details;
}

class ServerUpgradeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.available())
            GTEST_SKIP() << server.reason().toStdString();
        ASSERT_TRUE(Database::createIfMissing(server.location()));
        server.execute(QString::fromLatin1(kEarlierVersion));
        ASSERT_EQ(server.value(QString::fromLatin1(kAddedObjects)), QStringLiteral("0 0 0"));
    }

    // A user that may read and change the rows, but not the schema.
    QString clerkLocation()
    {
        clerk = QStringLiteral("sdx_clerk_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        server.execute(QStringLiteral(
            "CREATE ROLE %1 LOGIN; GRANT CONNECT ON DATABASE \"%2\" TO %1; GRANT USAGE ON SCHEMA public TO %1; "
            "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1; GRANT USAGE ON ALL "
            "SEQUENCES IN SCHEMA public TO %1")
                           .arg(clerk, server.name()));
        return QStringLiteral("postgresql:///%1?host=%2&user=%3").arg(server.name(), server.socket(), clerk);
    }

    void TearDown() override
    {
        if (db)
            db->close();
        db.reset();
        if (!clerk.isEmpty())
            server.execute(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(clerk));
    }

    qint64 addRecord(const QString& longName) const
    {
        QSqlQuery query(db->connection());
        EXPECT_TRUE(query.prepare(QStringLiteral("INSERT INTO \"tabData\" (\"LongName\", \"DiskVolume\", \"FileSize\") "
                                                 "VALUES (?, 'DISK', 100) RETURNING \"RecordKey\"")));
        query.addBindValue(longName);
        EXPECT_TRUE(query.exec() && query.next());
        return query.value(0).toLongLong();
    }

    test::TempServerDatabase server;
    QString clerk;
    std::shared_ptr<Database> db;
};

TEST_F(ServerUpgradeTest, OpeningMakesWhatTheEarlierVersionLackedAndTheDetailsAreStored)
{
    db = Database::open(server.location());

    EXPECT_EQ(server.value(QString::fromLatin1(kAddedObjects)), QString::fromLatin1(kAllAdded));
    // The version row as it was: an older program opens the catalogue as before.
    EXPECT_EQ(server.value(QStringLiteral("SELECT count(*) || ' ' || max(\"SchemaVersion\") FROM "
                                          "\"tabCatalogueVersion\"")),
        QStringLiteral("1 %1").arg(kSchemaVersion));

    const qint64 key = addRecord(QStringLiteral("/m/a.mid"));
    {
        QSqlDatabase connection = db->connection();
        EXPECT_NO_THROW(ensureMusicTables(connection));
        EXPECT_NO_THROW(ensureSimilarityTable(connection));
    }
    storeMusic(*db, key, someDetails(), QByteArray("roll"));
    storeSimilarity(*db, key, QByteArray("\x01\x02", 2));
    const std::optional<StoredMusic> stored = storedMusic(*db, key);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->details.notes, 12u);
    EXPECT_EQ(server.value(QStringLiteral("SELECT count(*) FROM \"tabMusicProgram\" WHERE \"Program\" = 5")),
        QStringLiteral("1"));
    EXPECT_EQ(server.value(QStringLiteral("SELECT encode(\"Signature\", 'hex') FROM \"tabSimilarity\"")),
        QStringLiteral("0102"));

    // The keys came with the tables: the rows go with their record.
    server.execute(QStringLiteral("DELETE FROM \"tabData\""));
    EXPECT_EQ(server.value(QStringLiteral("SELECT (SELECT count(*) FROM \"tabMusic\") + (SELECT count(*) FROM "
                                          "\"tabMusicProgram\") + (SELECT count(*) FROM \"tabSimilarity\")")),
        QStringLiteral("0"));
}

TEST_F(ServerUpgradeTest, AUserThatMayNotChangeTheSchemaWorksAsBeforeAndIsToldWhatItCannotStore)
{
    const QString location = clerkLocation();
    db = Database::open(location);

    // Nothing of the schema changed; the records are stored as before.
    EXPECT_EQ(server.value(QString::fromLatin1(kAddedObjects)), QStringLiteral("0 0 0"));
    const qint64 key = addRecord(QStringLiteral("/m/a.mid"));
    StoredFingerprint fingerprint;
    fingerprint.contentHash = QStringLiteral("hash");
    storeFingerprint(*db, key, fingerprint);
    EXPECT_EQ(server.value(QStringLiteral("SELECT count(*) FROM \"tabFingerprint\" f JOIN \"tabData\" d USING "
                                          "(\"RecordKey\") WHERE d.\"LongName\" = '/m/a.mid'")),
        QStringLiteral("1"));

    // What needs a missing table fails with words that say which and why.
    const auto expectToldOf = [&](const char* table, const std::function<void()>& store) {
        try {
            store();
            ADD_FAILURE() << "stored into the missing " << table;
        } catch (const AppError& error) {
            EXPECT_EQ(error.number(), err::PermissionDenied);
            EXPECT_EQ(error.description(),
                QStringLiteral("The catalogue '%1' has no table \"%2\": it was made by an earlier version of "
                               "Sonduvex32, and this user may not add it. Open the catalogue once as a user that "
                               "may change its schema (or run Repair and compact as one).")
                    .arg(location, QString::fromLatin1(table)));
        }
    };
    expectToldOf("tabMusic", [&] { storeMusic(*db, key, someDetails(), {}); });
    expectToldOf("tabSimilarity", [&] { storeSimilarity(*db, key, QByteArray("\x01", 1)); });
    {
        QSqlDatabase connection = db->connection();
        expectToldOf("tabMusic", [&] { ensureMusicTables(connection); });
        expectToldOf("tabSimilarity", [&] { ensureSimilarityTable(connection); });
        EXPECT_NO_THROW(ensureFingerprintTable(connection));
    }
    EXPECT_EQ(server.value(QStringLiteral("SELECT count(*) FROM \"tabData\"")), QStringLiteral("1"));

    // Once its owner has opened it, the same user stores the details.
    db->close();
    Database::open(server.location())->close();
    db = Database::open(location);
    server.execute(
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(clerk));
    storeMusic(*db, key, someDetails(), {});
    EXPECT_EQ(server.value(QStringLiteral("SELECT count(*) FROM \"tabMusic\"")), QStringLiteral("1"));
}

} // namespace
