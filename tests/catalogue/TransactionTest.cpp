#include "CatalogueFixture.h"

#include "catalogue/Transaction.h"

using namespace sdx::catalogue;

namespace {

class TransactionTest : public sdx::test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        m_other = Database::open(m_path); // opened before any transaction holds the lock
    }
    // Records as another connection sees them: committed ones only.
    int storedElsewhere() const
    {
        auto set = Recordset::open(m_other, QStringLiteral("tabData"));
        int n = 0;
        for (; !set->eof(); set->moveNext())
            ++n;
        return n;
    }

    std::shared_ptr<Database> m_other;
};

TEST_F(TransactionTest, CommitStoresWhatTheRecordSetsDidMeanwhile)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    auto set = open();
    {
        Transaction tx(m_db);
        set->deleteCurrent();
        set->moveNext();
        set->deleteCurrent();
        EXPECT_EQ(storedElsewhere(), 3); // not yet stored
        tx.commit();
        EXPECT_FALSE(tx.active());
    }
    EXPECT_EQ(storedElsewhere(), 1);
}

TEST_F(TransactionTest, WithoutACommitEverythingIsDropped)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    {
        Transaction tx(m_db);
        open()->deleteCurrent();
    }
    EXPECT_EQ(storedElsewhere(), 2);
    {
        Transaction tx(m_db);
        open()->deleteCurrent();
        tx.rollback();
        tx.commit(); // nothing left to store
    }
    EXPECT_EQ(storedElsewhere(), 2);
    // The connection is out of any transaction again: a plain write is stored at once.
    open()->deleteCurrent();
    EXPECT_EQ(storedElsewhere(), 1);
}

TEST_F(TransactionTest, ASecondWriterWaitsAndFailsWhileOneIsOpen)
{
    Transaction first(m_db);
    std::shared_ptr<Database> other = m_other;
    QSqlDatabase connection = other->connection();
    {
        QSqlQuery shorter(connection);
        ASSERT_TRUE(shorter.exec(QStringLiteral("PRAGMA busy_timeout=50")));
    }
    EXPECT_THROW(Transaction second(other), sdx::AppError);
    first.commit();
    Transaction second(other);
    EXPECT_TRUE(second.active());
}

} // namespace
