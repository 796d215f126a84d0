#include "TitledFoundSet.h"
#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "records/BulkDeletion.h"
#include "support/OwnTestServer.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace sdx::records {
namespace {

struct StoredRow
{
    QString title;
    QString longName;
    QString volume;
};

// Every record stored, by key, as another connection sees it (committed only).
QHash<qint64, StoredRow> storedRows(const QString& location)
{
    auto database = catalogue::Database::open(location);
    QSqlQuery query(database->connection());
    EXPECT_TRUE(
        query.exec(QStringLiteral("SELECT \"RecordKey\", \"Title\", \"LongName\", \"DiskVolume\" FROM \"tabData\"")));
    QHash<qint64, StoredRow> rows;
    while (query.next()) {
        rows.insert(query.value(0).toLongLong(),
            { query.value(1).toString(), query.value(2).toString(), query.value(3).toString() });
    }
    return rows;
}

// The server stopped in the middle of a bulk delete of a found set on a server
// catalogue, with deletes of a batch not yet committed: the box says that the
// connection was lost, the count and the set left over tell exactly which records are
// gone (the batch the server dropped is not among them), every record there is whole,
// and once the server is back a second bulk delete of the set left over deletes the rest.
TEST(BulkDeleteConnectionLoss, EveryRecordReportedDeletedIsGoneAndTheSecondRunDeletesTheRest)
{
    if (test::serverCatalogueRun())
        GTEST_SKIP() << "makes a server of its own in the first run";
    test::OwnTestServer server;
    QString whyNot;
    if (!server.start(&whyNot))
        GTEST_SKIP() << whyNot.toStdString();
    ASSERT_TRUE(catalogue::Database::createIfMissing(server.location()));

    const int total = 3000;
    auto db = catalogue::Database::open(server.location());
    test::TitledFoundSet found = test::addTitledFoundSet(db, total);
    auto& set = found.set;

    test::ScriptedToolkit toolkit;
    // Stopped past the first batches, at a yield where the batch under way holds deletes
    // the server has not committed (fewer stored than records passed).
    auto outside = catalogue::Database::open(server.location());
    int yields = 0;
    bool halted = false;
    toolkit.onDoEvents = [&] {
        ++yields;
        if (halted || yields < 1200)
            return;
        QSqlQuery count(outside->connection());
        ASSERT_TRUE(count.exec(QStringLiteral("SELECT count(*) FROM \"tabData\"")) && count.next());
        const int stored = count.value(0).toInt();
        count.finish();
        if (stored > total - yields) {
            ASSERT_TRUE(server.halt());
            halted = true;
        }
    };
    toolkit.answerBox(answer::Abort);

    BulkDeletion deletion(*set);
    const BulkDeletion::Result result = deletion.run();
    ASSERT_TRUE(halted) << "the run ended before the server was stopped";
    EXPECT_TRUE(result.aborted);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    const QString box = toolkit.boxes()[0].text;
    EXPECT_TRUE(box.startsWith(QStringLiteral("Error on delete\n\r\n\r"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("The connection to the catalogue server was lost: "))) << box.toStdString();
    EXPECT_EQ(lastErrSource(), QStringLiteral("p_DeleteMoreRecords"));
    std::unique_ptr<catalogue::Recordset> remaining = deletion.takeRemaining();
    ASSERT_TRUE(remaining);

    ASSERT_TRUE(server.resume());
    const QHash<qint64, StoredRow> stored = storedRows(server.location());
    EXPECT_GT(result.deleted, 0);
    EXPECT_EQ(stored.size(), total - result.deleted) << "records reported deleted that are still there";
    // The set left over is exactly what is stored, and each record is whole.
    const std::vector<catalogue::Bookmark> keys = remaining->keys();
    QSet<qint64> left(keys.begin(), keys.end());
    EXPECT_EQ(left.size(), static_cast<qsizetype>(keys.size()));
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        EXPECT_TRUE(left.contains(it.key()))
            << "still stored but not in the set left over: " << it->title.toStdString();
        EXPECT_EQ(it->longName, QStringLiteral("/midi/%1.mid").arg(it->title));
        EXPECT_EQ(it->volume, QStringLiteral("MIDI"));
    }
    EXPECT_EQ(left.size(), stored.size());

    toolkit.onDoEvents = nullptr;
    if (!(remaining->bof() && remaining->eof())) {
        remaining->moveLast();
        remaining->moveFirst();
    }
    const BulkDeletion::Result second = BulkDeletion(*remaining).run();
    EXPECT_FALSE(second.aborted);
    EXPECT_EQ(second.deleted, stored.size());
    EXPECT_EQ(toolkit.boxes().size(), 1);
    EXPECT_TRUE(storedRows(server.location()).isEmpty());
}

} // namespace
} // namespace sdx::records
