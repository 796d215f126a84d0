/*
 * Checks when records added in a batch become visible to others, what a refused record does to the
 * rest, and when a batch reports itself due. The tests write through a Recordset on m_db, the same
 * connection the BatchCommit is given, and seenElsewhere reads the result through a second one. A
 * record in a batch goes through beforeRecord, add and afterRecord in that order, and commit ends
 * the batch.
 */
#include "CatalogueFixture.h"

#include "catalogue/BatchCommit.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <thread>

namespace sdx::catalogue {
namespace {

class BatchCommitTest : public test::CatalogueFixture
{
protected:
    // Adds a record through the record set; gives the error number, 0 when stored.
    int add(Recordset& rs, const QString& name)
    {
        try {
            rs.addNew();
            rs.setValue(QStringLiteral("LongName"), name);
            rs.setValue(QStringLiteral("DiskVolume"), QStringLiteral("BATCH"));
            rs.update();
            return 0;
        } catch (const AppError& error) {
            // Ends the refused addNew, so that the next add can use the same Recordset.
            rs.cancelUpdate();
            return error.number();
        }
    }
    // The names another connection sees.
    QStringList seenElsewhere()
    {
        auto other = Database::open(m_path);
        QSqlQuery query(other->connection());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT \"LongName\" FROM \"tabData\" ORDER BY \"RecordKey\"")));
        QStringList names;
        while (query.next())
            names << query.value(0).toString();
        return names;
    }
};

TEST_F(BatchCommitTest, ADuplicateInsideABatchRefusesOnlyThatRecord)
{
    auto rs = open();
    BatchCommit batch(m_db);
    const struct
    {
        const char* name;
        int error;
    } cases[] = { { "/a.mid", 0 }, { "/b.mid", 0 }, { "/a.mid", 3022 }, { "/c.mid", 0 } };
    // The third record repeats the first, which is not committed yet, so the refusal (3022) comes
    // from a row only this connection can see. Three of the four names remain.
    for (const auto& [name, error] : cases) {
        batch.beforeRecord();
        EXPECT_EQ(add(*rs, QString::fromLatin1(name)), error) << name;
        batch.afterRecord();
    }
    EXPECT_TRUE(seenElsewhere().isEmpty()); // nothing is stored before the commit
    batch.commit();
    EXPECT_EQ(seenElsewhere(), QStringList({ "/a.mid", "/b.mid", "/c.mid" }));
}

TEST_F(BatchCommitTest, ABatchNeverCommittedStoresNothing)
{
    {
        // The braces destroy the batch with its record uncommitted.
        auto rs = open();
        BatchCommit batch(m_db);
        batch.beforeRecord();
        EXPECT_EQ(add(*rs, QStringLiteral("/lost.mid")), 0);
        batch.afterRecord();
    }
    EXPECT_TRUE(seenElsewhere().isEmpty());
    // The connection is usable again afterwards, outside any transaction.
    auto rs = open();
    EXPECT_EQ(add(*rs, QStringLiteral("/kept.mid")), 0);
    EXPECT_EQ(seenElsewhere(), QStringList({ "/kept.mid" }));
}

TEST_F(BatchCommitTest, IsDueAfterItsRecordsOrItsAgeWhicheverComesFirst)
{
    auto rs = open();
    // An hour cannot pass here, so only the third record can make it due.
    BatchCommit byCount(m_db, 3, std::chrono::hours(1));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(byCount.due()) << i;
        byCount.beforeRecord();
        add(*rs, QStringLiteral("/n%1.mid").arg(i));
        byCount.afterRecord();
    }
    EXPECT_TRUE(byCount.due());
    byCount.commit();
    EXPECT_FALSE(byCount.due());

    // One record of 1000 leaves only the age: the 30 ms sleep outlasts 20 ms.
    BatchCommit byAge(m_db, 1000, std::chrono::milliseconds(20));
    byAge.beforeRecord();
    add(*rs, QStringLiteral("/old.mid"));
    byAge.afterRecord();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(byAge.due());
    byAge.commit();
    // Three records from byCount and one from byAge.
    EXPECT_EQ(seenElsewhere().size(), 4);
}

} // namespace
} // namespace sdx::catalogue
