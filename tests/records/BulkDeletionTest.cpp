#include "records/BulkDeletion.h"
#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "support/RefusingTrigger.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QProcess>
#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace sdx::records {
namespace {

class BulkDeletionTest : public ::testing::Test
{
protected:
    void SetUp() override { db = catalogue.open(); }

    void addTitles(const QStringList& titles, const QString& prefix = QStringLiteral("/midi/"))
    {
        catalogue::BulkInsert insert(db, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("LongName"), QStringLiteral("DiskVolume") });
        for (const QString& t : titles)
            insert.add({ t, prefix + t + QStringLiteral(".mid"), QStringLiteral("MIDI") });
        insert.commit();
    }
    // The set of the records whose title begins with the text, as find mode makes it.
    std::unique_ptr<catalogue::Recordset> found(const QString& begins)
    {
        auto all = catalogue::Recordset::open(db, QStringLiteral("tabData"));
        all->setFilter(QStringLiteral("[Title] like '%1*'").arg(begins));
        auto set = all->openRecordset();
        if (!(set->bof() && set->eof())) {
            set->moveLast();
            set->moveFirst();
        }
        return set;
    }
    // The titles stored, as another connection sees them (committed only).
    static QStringList storedTitles(const QString& path)
    {
        auto other = catalogue::Database::open(path);
        auto set = catalogue::Recordset::open(other, QStringLiteral("tabData"));
        QStringList titles;
        for (; !set->eof(); set->moveNext())
            titles << set->value(QStringLiteral("Title")).toString();
        return titles;
    }
    // Makes the store refuse to delete the record with this title.
    void refuseDeleting(const QString& title)
    {
        test::refuseChanges(catalogue, QStringLiteral("tabData"), QStringLiteral("DELETE"), title);
    }

    test::ScriptedToolkit toolkit;
    test::TempCatalogue catalogue;
    std::shared_ptr<catalogue::Database> db;
};

TEST_F(BulkDeletionTest, DeletesEveryRecordOfTheSetAndYieldsAfterEach)
{
    addTitles({ QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("a2"), QStringLiteral("a3") });
    auto set = found(QStringLiteral("a"));
    set->moveLast(); // whatever record is current
    const BulkDeletion::Result result = BulkDeletion(*set).run();
    EXPECT_EQ(result.deleted, 3);
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(toolkit.doEventsCalls(), 3);
    EXPECT_EQ(storedTitles(catalogue.path()), QStringList { QStringLiteral("b1") });
    // The given set was not moved (its records are gone, but it still stands on the last).
    EXPECT_EQ(set->absolutePosition(), 2);
}

TEST_F(BulkDeletionTest, StoresInBatchesNotOneCommitPerRecord)
{
    QStringList titles;
    for (int i = 0; i < 2500; ++i)
        titles << QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0'));
    addTitles(titles);
    auto set = found(QStringLiteral("t"));
    // What another connection sees at every yield: never a delete of the batch under
    // way, and only a few different counts (one per batch).
    auto outside = catalogue::Database::open(catalogue.path());
    QSqlQuery count(outside->connection());
    QSet<int> seen;
    int yields = 0;
    toolkit.onDoEvents = [&] {
        ++yields;
        ASSERT_TRUE(count.exec(QStringLiteral("SELECT count(*) FROM \"tabData\"")) && count.next());
        const int stored = count.value(0).toInt();
        count.finish();
        seen.insert(stored);
        EXPECT_GE(stored, 2500 - yields);
    };
    EXPECT_EQ(BulkDeletion(*set).run().deleted, 2500);
    EXPECT_LE(seen.size(), 2500 / 10);
    EXPECT_GT(seen.size(), 1); // but batches were stored on the way
    EXPECT_TRUE(storedTitles(catalogue.path()).isEmpty());
}

TEST_F(BulkDeletionTest, AbortKeepsTheRecordsDeletedBeforeTheFailure)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") });
    refuseDeleting(QStringLiteral("C"));
    auto set = found(QString());
    toolkit.answerBox(answer::Abort);
    const BulkDeletion::Result result = BulkDeletion(*set).run();
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.deleted, 2);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_TRUE(toolkit.boxes()[0].text.startsWith(QStringLiteral("Error on delete\n\r\n\r")));
    EXPECT_EQ(lastErrSource(), QStringLiteral("p_DeleteMoreRecords"));
    EXPECT_EQ(storedTitles(catalogue.path()), (QStringList { QStringLiteral("C"), QStringLiteral("D") }));
}

TEST_F(BulkDeletionTest, IgnoreLeavesTheFailingRecordAndGoesOn)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") });
    refuseDeleting(QStringLiteral("B"));
    auto set = found(QString());
    toolkit.answerBox(answer::Ignore);
    const BulkDeletion::Result result = BulkDeletion(*set).run();
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.deleted, 3);
    EXPECT_EQ(storedTitles(catalogue.path()), QStringList { QStringLiteral("B") });
}

// The set's own records, whatever the catalogue holds by now: one deleted by another
// program is passed over and not counted, a matching one it added stays.
TEST_F(BulkDeletionTest, DeletesTheRecordsOfTheSetNotWhatItsConditionMatchesNow)
{
    addTitles({ QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("a2"), QStringLiteral("a3") });
    auto set = found(QStringLiteral("a"));
    {
        auto other = catalogue::Database::open(catalogue.path());
        QSqlQuery query(other->connection());
        ASSERT_TRUE(query.exec(QStringLiteral("DELETE FROM \"tabData\" WHERE \"Title\" = 'a2'")));
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO \"tabData\" (\"Title\", \"LongName\", \"DiskVolume\") "
                                              "VALUES ('a4', '/midi/a4.mid', 'MIDI')")));
    }
    BulkDeletion deletion(*set);
    const BulkDeletion::Result result = deletion.run();
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.deleted, 2);
    QStringList left = storedTitles(catalogue.path());
    left.sort();
    EXPECT_EQ(left, (QStringList { QStringLiteral("a4"), QStringLiteral("b1") }));
    // Nothing of the set is left over, the record deleted elsewhere neither.
    const std::unique_ptr<catalogue::Recordset> remaining = deletion.takeRemaining();
    ASSERT_TRUE(remaining);
    EXPECT_TRUE(remaining->keys().empty());
}

TEST_F(BulkDeletionTest, AnEmptySetDeletesNothing)
{
    addTitles({ QStringLiteral("A") });
    auto set = found(QStringLiteral("Z"));
    EXPECT_EQ(BulkDeletion(*set).run().deleted, 0);
    EXPECT_EQ(storedTitles(catalogue.path()), QStringList { QStringLiteral("A") });
}

} // namespace
} // namespace sdx::records

namespace sdx::records {
namespace {

// A process killed in the middle of a bulk delete leaves a sound catalogue (file or
// server) in which every record is either there, whole, or gone: the ones gone are
// those of the batches committed, the first ones of the set.
TEST_F(BulkDeletionTest, AKillMidwayLeavesEveryRecordThereOrGone)
{
    QStringList titles;
    for (int i = 0; i < 5000; ++i)
        titles << QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0'));
    addTitles(titles);
    db->close();
    db.reset();

    QProcess child;
    child.start(QStringLiteral(SDX_BULK_DELETE_CHILD), { catalogue.path() });
    ASSERT_TRUE(child.waitForStarted(5000));
    int reported = 0;
    QByteArray pending;
    while (reported < 2500) {
        ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
        pending += child.readAllStandardOutput();
        const qsizetype end = pending.lastIndexOf('\n');
        if (end >= 0) {
            reported = pending.left(end).split('\n').last().toInt();
            pending.remove(0, end + 1);
        }
    }
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    pending += child.readAllStandardOutput();
    for (const QByteArray& line : pending.split('\n')) {
        if (!line.isEmpty())
            reported = line.toInt();
    }

    auto after = catalogue::Database::open(catalogue.path());
    if (!test::serverCatalogueRun()) { // the server rolls the killed client's transaction back itself
        QSqlQuery check(after->connection());
        ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
        EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
        check.finish();
    }
    auto set = catalogue::Recordset::open(after, QStringLiteral("tabData"));
    QStringList left;
    for (; !set->eof(); set->moveNext()) {
        const QString title = set->value(QStringLiteral("Title")).toString();
        EXPECT_EQ(set->value(QStringLiteral("LongName")).toString(), QStringLiteral("/midi/") + title + ".mid");
        left << title;
    }
    const qsizetype gone = titles.size() - left.size();
    EXPECT_EQ(left, titles.mid(gone));
    EXPECT_GT(gone, 0); // batches were stored on the way
    EXPECT_LE(gone, reported); // nothing of the batch under way at the kill
}

} // namespace
} // namespace sdx::records
