// The repair of "Repair and compact" on a server catalogue: what a client can check and
// mend there, with the boxes and status texts of the file.

#include "catalogue/CompactSonduvex.h"
#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "platform/Settings.h"
#include "support/MemorySettings.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

const QString kSource = QStringLiteral("( modSonduvex.CompactSonduvex)");

struct RepairCase
{
    const char* name;
    const char* harm; // done to the catalogue as the server's superuser
    const char* check; // a query whose value tells the state after the run
    const char* expected; // its value
    const char* failure; // the box's text before the source, with %1 for the location; null: "Compacting done"
};

class ServerRepair : public ::testing::TestWithParam<RepairCase>
{
protected:
    void SetUp() override
    {
        if (!server.available())
            GTEST_SKIP() << server.reason().toStdString();
        ASSERT_TRUE(Database::createIfMissing(server.location()));
        // One record with a fingerprint of its own.
        server.execute(QStringLiteral(
            "INSERT INTO \"tabData\" (\"RecordKey\", \"LongName\", \"DiskVolume\", \"Title\") VALUES (7, "
            "'/midi/kept.mid', 'SERVER', 'kept'); INSERT INTO \"tabFingerprint\" (\"RecordKey\", \"ContentHash\", "
            "\"MusicNotes\") VALUES (7, 'kept', 0)"));
        settings.m_values.insert(key::DatabaseName, server.location());
    }

    // Runs command 405 as the window does.
    void repairAndCompact()
    {
        RecordSource dattabData { QStringLiteral("dattabData") };
        RecordSource dattabClass { QStringLiteral("dattabClass") };
        RecordSource dattabStyle { QStringLiteral("dattabStyle") };
        toolkit.answerBox(answer::Ok);
        CompactSonduvex(
            { dattabData, dattabClass, dattabStyle }, [&] { ++refreshes; },
            [&](const QString& text) { statusTexts << text; });
    }

    test::TempServerDatabase server;
    test::ScriptedToolkit toolkit;
    test::MemorySettings settings;
    int refreshes = 0;
    QStringList statusTexts;
};

// What was harmed is mended (or, for the records' own tables, reported and left as it
// is), with the boxes of the file.
TEST_P(ServerRepair, MendsWhatItCanAndReportsTheRest)
{
    const RepairCase& c = GetParam();
    server.execute(QString::fromUtf8(c.harm));
    repairAndCompact();

    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.mousePointer(), MousePointer::Default);
    EXPECT_EQ(statusTexts.value(statusTexts.size() - 1, QStringLiteral("none")), QString());
    if (c.failure) {
        EXPECT_EQ(toolkit.boxes()[0].text, QString::fromUtf8(c.failure).arg(server.location()) + kSource)
            << toolkit.boxes()[0].text.toStdString();
        EXPECT_EQ(refreshes, 0);
    } else {
        EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Compacting done")) << toolkit.boxes()[0].text.toStdString();
        EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 compact database"));
        EXPECT_EQ(refreshes, 1);
    }
    EXPECT_EQ(server.value(QString::fromUtf8(c.check)), QString::fromUtf8(c.expected));
    EXPECT_EQ(server.value(QStringLiteral("SELECT \"Title\" FROM \"tabData\" WHERE \"RecordKey\" = 7")),
        QStringLiteral("kept"));
}

INSTANTIATE_TEST_SUITE_P(Harms, ServerRepair,
    ::testing::Values(RepairCase { "ATableBesideTheRecordsMissing", "DROP TABLE \"tabSimilarity\"",
                          "SELECT count(*) FROM pg_tables WHERE tablename = 'tabSimilarity'", "1", nullptr },
        RepairCase { "TheFileKeyIndexMissing", "DROP INDEX \"idxFile\"",
            "SELECT indexdef LIKE '%UNIQUE%NULLS NOT DISTINCT%' FROM pg_indexes WHERE indexname = 'idxFile'", "true",
            nullptr },
        RepairCase { "TheRowVersionTriggerMissing",
            "DROP TRIGGER \"trgRowVersion\" ON \"tabData\"; DROP FUNCTION sdx_next_row_version()",
            "SELECT count(*) FROM pg_trigger WHERE tgname = 'trgRowVersion'", "1", nullptr },
        RepairCase { "RowsWhoseRecordIsGone",
            "ALTER TABLE \"tabFingerprint\" DROP CONSTRAINT \"tabFingerprint_RecordKey_fkey\"; INSERT INTO "
            "\"tabFingerprint\" (\"RecordKey\", \"ContentHash\", \"MusicNotes\") VALUES (8, 'orphan', 0)",
            "SELECT string_agg(\"ContentHash\", ',') FROM \"tabFingerprint\"", "kept", nullptr },
        RepairCase { "AnIndexTheServerHoldsInvalid",
            "UPDATE pg_index SET indisvalid = false WHERE indexrelid = '\"idxMusicProgramRecord\"'::regclass",
            "SELECT indisvalid FROM pg_index WHERE indexrelid = '\"idxMusicProgramRecord\"'::regclass", "true",
            nullptr },
        RepairCase { "TheStylesTableMissing", "DROP TABLE \"tabStyle\"",
            "SELECT count(*) FROM pg_tables WHERE tablename IN ('tabStyle', 'tabSimilarity')", "1",
            "The catalogue '%1' is damaged: the table \"tabStyle\" is missing." },
        RepairCase { "AColumnOfTheRecordsMissing",
            "ALTER TABLE \"tabData\" DROP COLUMN \"Comments\"; DROP INDEX \"idxFile\"",
            "SELECT count(*) FROM pg_indexes WHERE indexname = 'idxFile'", "0",
            "The catalogue '%1' is damaged: the column \"Comments\" of the table \"tabData\" is missing or of another "
            "type." }),
    [](const ::testing::TestParamInfo<RepairCase>& param) { return std::string(param.param.name); });

// Where the database has amcheck, the repair checks the catalogue's indexes with it.
TEST_F(ServerRepair, ChecksTheIndexesWithAmcheckWhereTheDatabaseHasIt)
{
    try {
        server.execute(QStringLiteral("CREATE EXTENSION amcheck"));
    } catch (const std::exception& error) {
        GTEST_SKIP() << "no amcheck on the test server: " << error.what();
    }
    // Seen through the server's own count of the calls of a function.
    server.execute(QStringLiteral("ALTER DATABASE \"%1\" SET track_functions = 'all'").arg(server.name()));
    repairAndCompact();
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Compacting done")) << toolkit.boxes()[0].text.toStdString();
    // The repair's session reports its counts as it ends, after the run returned.
    const QString called = QStringLiteral(
        "SELECT coalesce(sum(calls), 0) > 0 FROM pg_stat_user_functions WHERE funcname = 'bt_index_check'");
    QDeadlineTimer deadline(30000);
    while (server.value(called) != QLatin1String("true") && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    EXPECT_EQ(server.value(called), QStringLiteral("true"));
}

} // namespace
