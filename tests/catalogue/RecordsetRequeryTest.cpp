/*
 * Checks what requery does to an open recordset after a second database handle has deleted or
 * renamed records behind its back. The fixture opens that handle on the same path, and small
 * helpers run SQL through it, so the set under test learns of a change only by reading again. The
 * tests compare the two modes of requery, follow the current record and its reposition signal
 * through deletions down to an empty set, and check that a pending edit blocks the call.
 */
#include "CatalogueFixture.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace sdx;
using namespace sdx::catalogue;
using sdx::test::errorNumberOf;

namespace {

// A set read again after another client changed the catalogue (a connection of its
// own), as the window does when it hears of the change.
class RecordsetRequery : public sdx::test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be asked
        // for here before the path is opened.
        if (IsSkipped())
            return;
        m_other = Database::open(m_path);
    }

    // The assertions need a void function and leave only this helper when they fail; the calling
    // test carries on.
    void elsewhere(const QString& sql, const QString& title) const
    {
        QSqlQuery query(m_other->connection());
        ASSERT_TRUE(query.prepare(sql));
        query.addBindValue(title);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    void deleteElsewhere(const QString& title) const
    {
        elsewhere(QStringLiteral("DELETE FROM \"tabData\" WHERE \"Title\" = ?"), title);
    }
    void renameElsewhere(const QString& title) const
    {
        // The prefix makes a title such as "lo one" stop matching 'lo*' while the record itself
        // stays.
        elsewhere(
            QStringLiteral("UPDATE \"tabData\" SET \"Title\" = 'renamed ' || \"Title\" WHERE \"Title\" = ?"), title);
    }
    static QStringList titles(Recordset& set)
    {
        // Listing the titles moves the set, so the position is noted and put back. A negative
        // position means there is no current record to return to.
        const int position = set.absolutePosition();
        set.moveFirst();
        const QStringList all = titlesFromHere(set);
        if (position >= 0)
            set.setAbsolutePosition(position);
        return all;
    }

    std::shared_ptr<Database> m_other;
};

TEST_F(RecordsetRequery, ReadsTheConditionAgainOrKeepsTheRecordsLessThoseDeleted)
{
    addTitles({ QStringLiteral("lo one"), QStringLiteral("keep"), QStringLiteral("lo two") });
    auto all = open();
    all->setFilter(QStringLiteral("[Title] like 'lo*'"));
    auto byCondition = all->openRecordset();
    auto keeping = all->openRecordset();
    const QStringList found { QStringLiteral("lo one"), QStringLiteral("lo two") };
    ASSERT_EQ(titles(*byCondition), found);
    ASSERT_EQ(titles(*keeping), found);
    addTitles({ QStringLiteral("lo three") });
    renameElsewhere(QStringLiteral("lo one"));
    deleteElsewhere(QStringLiteral("lo two"));

    // With false the condition is evaluated again: the renamed and the deleted title drop out and
    // the added one comes in. With true the old records are kept whether they still match or not,
    // less the deleted one, and nothing is added.
    byCondition->requery(false);
    keeping->requery(true);

    EXPECT_EQ(titles(*byCondition), QStringList { QStringLiteral("lo three") });
    EXPECT_EQ(byCondition->recordCount(), 1);
    EXPECT_EQ(titles(*keeping), QStringList { QStringLiteral("renamed lo one") });
    EXPECT_EQ(keeping->recordCount(), 1);
}

// The current record stays and is read afresh; the same record current is no move
// (views that follow the current record are left alone), another one is.
TEST_F(RecordsetRequery, KeepsTheCurrentRecordAndMovesOnlyWhenItWasDeleted)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    auto set = open();
    set->setAbsolutePosition(1);
    ASSERT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("B"));
    int moves = 0;
    // Connected after the set was placed on B, so only moves made by requery are counted.
    QObject::connect(set.get(), &Recordset::repositioned, [&] { ++moves; });

    deleteElsewhere(QStringLiteral("A"));
    renameElsewhere(QStringLiteral("B"));
    // The result tells whether another record became current. B slides from position 1 to 0
    // because A is gone, but it is still the same record, so the answer is false and no signal is
    // sent.
    EXPECT_FALSE(set->requery(false));
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(set->absolutePosition(), 0);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("renamed B"));
    EXPECT_EQ(set->recordCount(), 2);

    deleteElsewhere(QStringLiteral("renamed B"));
    EXPECT_TRUE(set->requery(false));
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("C")); // the first, none before it

    deleteElsewhere(QStringLiteral("C"));
    // Losing the last record counts as a change too: the set has no current record, and reading a
    // field then fails with 3021.
    EXPECT_TRUE(set->requery(false));
    EXPECT_TRUE(set->bof() && set->eof());
    EXPECT_EQ(set->recordCount(), 0);
    EXPECT_EQ(errorNumberOf([&] { set->value(QStringLiteral("Title")); }), 3021);

    // The first record of a catalogue that was empty becomes current.
    addTitles({ QStringLiteral("D") });
    EXPECT_TRUE(set->requery(false));
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("D"));
}

TEST_F(RecordsetRequery, IsRefusedWhileARecordIsEditedAndKeepsTheEdit)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    auto set = open();
    set->edit();
    set->setValue(QStringLiteral("Title"), QStringLiteral("typed"));
    deleteElsewhere(QStringLiteral("B"));
    // The refusal comes before anything is changed: the edit mode and the typed title survive, and
    // the edit can still be saved.
    EXPECT_EQ(errorNumberOf([&] { set->requery(false); }), 3001);
    EXPECT_EQ(set->editMode(), dbEditInProgress);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("typed"));
    set->update();
    // Two keys remain although B has been deleted, because the refused requery did not drop it and
    // update does not read the set again.
    EXPECT_EQ(set->keys().size(), 2u); // the set as it was
}

} // namespace
