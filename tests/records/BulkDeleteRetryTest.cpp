#include "TitledFoundSet.h"
#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "records/BulkDeletion.h"
#include "support/OwnTestServer.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace sdx::records {
namespace {

int storedCount(const QString& location)
{
    auto database = catalogue::Database::open(location);
    QSqlQuery query(database->connection());
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM \"tabData\"")) && query.next());
    return query.value(0).toInt();
}

// The server stopped in the middle of a bulk delete and started again while its box is
// open: Retry goes on with the run in a new batch on the new connection, through the
// statements the run prepared before, with no second box; every record reported
// deleted is gone and the rest are there.
TEST(BulkDeleteRetry, RetryAfterTheServerIsBackGoesOnWithNoSecondBox)
{
    if (test::serverCatalogueRun())
        GTEST_SKIP() << "makes a server of its own in the first run";
    test::OwnTestServer server;
    QString whyNot;
    if (!server.start(&whyNot))
        GTEST_SKIP() << whyNot.toStdString();
    ASSERT_TRUE(catalogue::Database::createIfMissing(server.location()));

    const int total = 400;
    auto db = catalogue::Database::open(server.location());
    test::TitledFoundSet found = test::addTitledFoundSet(db, total);
    auto& set = found.set;

    test::ScriptedToolkit toolkit;
    // Stopped once some records are deleted, so that the run's statements were prepared
    // on the connection that goes.
    int yields = 0;
    bool halted = false;
    toolkit.onDoEvents = [&] {
        if (!halted && ++yields == 50) {
            ASSERT_TRUE(server.halt());
            halted = true;
        }
    };
    toolkit.onBox = [&](const test::ScriptedToolkit::Box& box) {
        if (toolkit.boxes().size() == 1) {
            EXPECT_TRUE(box.text.contains(QStringLiteral("The connection to the catalogue server was lost: ")))
                << box.text.toStdString();
            ASSERT_TRUE(server.resume());
        }
    };
    toolkit.answerBox(answer::Retry);
    toolkit.answerBox(answer::Abort); // a second box would end the run

    BulkDeletion deletion(*set);
    const BulkDeletion::Result result = deletion.run();
    ASSERT_TRUE(halted) << "the run ended before the server was stopped";
    ASSERT_EQ(toolkit.boxes().size(), 1) << toolkit.boxTexts().join('|').toStdString();
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(lastErrSource(), QStringLiteral("p_DeleteMoreRecords"));
    // The records of the batch the server dropped stay, and nothing else.
    EXPECT_GT(result.deleted, total - 60);
    EXPECT_EQ(storedCount(server.location()), total - result.deleted);
}

} // namespace
} // namespace sdx::records
