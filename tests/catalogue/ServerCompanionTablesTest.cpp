#include "catalogue/Database.h"
#include "catalogue/MusicTable.h"
#include "catalogue/SimilarityTable.h"
#include "platform/AppError.h"
#include "support/TempCatalogue.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

// The tables kept beside tabData on a server catalogue: written through Qt SQL, fresh
// while the record's size and date are those read, gone with the record.
class ServerCompanionTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.available())
            GTEST_SKIP() << server.reason().toStdString();
        ASSERT_TRUE(Database::createIfMissing(server.location()));
        db = Database::open(server.location());
        key = addRecord(QStringLiteral("/m/a.mid"), 100);
    }
    void TearDown() override
    {
        if (db)
            db->close();
    }

    qint64 addRecord(const QString& longName, const QVariant& fileSize) const
    {
        QSqlQuery query(db->connection());
        EXPECT_TRUE(query.prepare(QStringLiteral("INSERT INTO \"tabData\" (\"LongName\", \"DiskVolume\", \"FileSize\", "
                                                 "\"LastDate\") VALUES (?, 'DISK', ?, NULL) RETURNING \"RecordKey\"")));
        query.addBindValue(longName);
        query.addBindValue(fileSize);
        EXPECT_TRUE(query.exec() && query.next());
        return query.value(0).toLongLong();
    }
    qint64 count(const QString& sql) const
    {
        QSqlQuery query(db->connection());
        EXPECT_TRUE(query.exec(sql) && query.next()) << sql.toStdString();
        return query.value(0).toLongLong();
    }
    void run(const QString& sql) const
    {
        QSqlQuery query(db->connection());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
    }

    static music::MusicDetails details()
    {
        music::MusicDetails details;
        details.notes = 321;
        details.drums = true;
        details.standard = music::Standard::XG;
        details.lyrics = 7;
        music::ChannelMusic piano;
        piano.channel = 1;
        piano.notes = 300;
        piano.programs = { { 0, 0, 0 }, { 19, 0, 0 } };
        music::ChannelMusic kit;
        kit.channel = music::kDrumChannel;
        kit.notes = 21;
        kit.programs = { { 25, 0, 0 } };
        details.channels = { piano, kit };
        details.trackNames = { "Piano" };
        return details;
    }

    test::TempServerDatabase server;
    std::shared_ptr<Database> db;
    qint64 key = 0;
};

TEST_F(ServerCompanionTablesTest, MusicDetailsAreStoredReadAndReplaced)
{
    storeMusic(*db, key, details(), QByteArray("\0roll", 5));

    const std::optional<StoredMusic> stored = storedMusic(*db, key);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->fresh);
    EXPECT_EQ(stored->details.notes, 321u);
    EXPECT_TRUE(stored->details.drums);
    EXPECT_EQ(stored->details.standard, music::Standard::XG);
    EXPECT_EQ(stored->details.lyrics, 7u);
    ASSERT_EQ(stored->details.channels.size(), 2u);
    EXPECT_EQ(stored->details.trackNames, std::vector<std::string> { "Piano" });
    EXPECT_EQ(stored->thumbnail, QByteArray("\0roll", 5));
    // The programs outside the drum channel, each once.
    QSqlQuery programs(db->connection());
    ASSERT_TRUE(programs.exec(
        QStringLiteral("SELECT \"Program\" FROM \"tabMusicProgram\" WHERE \"RecordKey\" = %1 ORDER BY 1").arg(key)));
    QList<int> listed;
    while (programs.next())
        listed << programs.value(0).toInt();
    EXPECT_EQ(listed, (QList<int> { 0, 19 }));

    // Read again with one program fewer: the old program row goes.
    music::MusicDetails fewer = details();
    fewer.channels[0].programs = { { 19, 0, 0 } };
    fewer.standard = music::Standard::None;
    storeFileMusic(*db, key, fewer, QByteArray(kMaxThumbnailBytes + 1, 'x'), 100, 0.0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabMusicProgram\" WHERE \"RecordKey\" = %1").arg(key)), 1);
    const std::optional<StoredMusic> again = storedMusic(*db, key);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->details.standard, music::Standard::None);
    EXPECT_TRUE(again->thumbnail.isEmpty()); // too long to keep
    // Read with the file's own date, which the record (no date) does not have: stale.
    EXPECT_FALSE(again->fresh);
}

TEST_F(ServerCompanionTablesTest, ARowIsFreshOnlyWhileTheRecordsSizeAndDateAreThoseRead)
{
    // A null size or date is the same as a null: the record with no LastDate is fresh.
    storeMusic(*db, key, details());
    storeSimilarity(*db, key, QByteArray("sig\0\xff", 5));
    const auto freshSignatures = [&] {
        return count(QStringLiteral("SELECT COUNT(*) FROM \"tabSimilarity\" s JOIN \"tabData\" d ON d.\"RecordKey\" = "
                                    "s.\"RecordKey\" WHERE s.\"Signature\" = '\\x73696700ff'::bytea AND %1")
                         .arg(freshMusicCondition(db->backend()).replace(QStringLiteral("m."), QStringLiteral("s."))));
    };
    ASSERT_TRUE(storedMusic(*db, key));
    EXPECT_TRUE(storedMusic(*db, key)->fresh);
    EXPECT_EQ(freshSignatures(), 1);

    const struct
    {
        const char* change;
        bool fresh;
    } cases[] = {
        { "\"FileSize\" = 101", false },
        { "\"FileSize\" = NULL", false },
        { "\"FileSize\" = 100", true },
        { "\"LastDate\" = 45000.5", false },
        { "\"LastDate\" = NULL", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        run(QStringLiteral("UPDATE \"tabData\" SET %1 WHERE \"RecordKey\" = %2").arg(QLatin1String(c.change)).arg(key));
        EXPECT_EQ(storedMusic(*db, key)->fresh, c.fresh);
        EXPECT_EQ(freshSignatures(), c.fresh ? 1 : 0);
    }
}

TEST_F(ServerCompanionTablesTest, RowsGoWithTheirRecordAndAMissingRecordStoresNothing)
{
    const qint64 other = addRecord(QStringLiteral("/m/b.mid"), 5);
    for (const qint64 record : { key, other }) {
        storeMusic(*db, record, details());
        storeSimilarity(*db, record, QByteArray("sig"));
    }
    storeSimilarity(*db, key, {}); // replaced by a row without a signature
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabSimilarity\" WHERE \"Signature\" IS NULL")), 1);

    run(QStringLiteral("DELETE FROM \"tabData\" WHERE \"RecordKey\" = %1").arg(key));
    for (const char* table : { "tabMusic", "tabMusicProgram", "tabSimilarity" }) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"RecordKey\" = %2")
                            .arg(QLatin1String(table))
                            .arg(key)),
            0);
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"RecordKey\" = %2")
                            .arg(QLatin1String(table))
                            .arg(other)),
            0);
    }

    storeMusic(*db, key, details());
    storeFileMusic(*db, key, details(), {}, 1, 1.0);
    storeSimilarity(*db, key, QByteArray("sig"));
    EXPECT_FALSE(storedMusic(*db, key));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabSimilarity\" WHERE \"RecordKey\" = %1").arg(key)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabMusicProgram\" WHERE \"RecordKey\" = %1").arg(key)), 0);
}

} // namespace
