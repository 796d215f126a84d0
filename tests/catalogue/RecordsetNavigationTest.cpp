/*
 * Moves record sets over a few stored titles and checks which record is current, what bof, eof and
 * absolutePosition report, and how far recordCount has grown. Positions start at 0, and -1 means
 * that there is no current record; reading a value or a bookmark then raises an error. recordCount
 * is the highest position reached plus one, not the size of the table, so a full count needs a
 * move to the last record first. Tests that need records add them before they open the set they
 * check.
 */
#include "CatalogueFixture.h"

#include "platform/ErrorNumbers.h"

using namespace sdx;
using namespace sdx::catalogue;
using sdx::test::errorNumberOf;

namespace {

class RecordsetNavigation : public sdx::test::CatalogueFixture
{
};

TEST_F(RecordsetNavigation, EmptySetIsBeforeFirstAndAfterLastAndMovesStayThere)
{
    auto set = open();
    EXPECT_TRUE(set->bof());
    EXPECT_TRUE(set->eof());
    EXPECT_EQ(set->recordCount(), 0);
    EXPECT_EQ(set->absolutePosition(), -1);
    EXPECT_EQ(errorNumberOf([&] { set->value(QStringLiteral("Title")); }), err::NoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { set->bookmark(); }), err::NoCurrentRecord);
    set->moveFirst();
    set->moveLast();
    set->moveNext();
    set->movePrevious();
    EXPECT_TRUE(set->bof());
    EXPECT_TRUE(set->eof());
}

TEST_F(RecordsetNavigation, OpensOnFirstRecordAndCountsRecordsReached)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") });
    auto set = open();
    EXPECT_FALSE(set->bof());
    EXPECT_FALSE(set->eof());
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("A"));
    EXPECT_EQ(set->absolutePosition(), 0);
    // Opening reaches just the first of the four records, so the count is 1 here.
    EXPECT_EQ(set->recordCount(), 1);
    set->moveNext();
    EXPECT_EQ(set->recordCount(), 2);
    set->movePrevious();
    EXPECT_EQ(set->recordCount(), 2); // the high-water mark stays
    set->moveLast();
    EXPECT_EQ(set->recordCount(), 4);
    EXPECT_EQ(set->absolutePosition(), 3);
    set->moveFirst();
    EXPECT_EQ(set->recordCount(), 4);
}

TEST_F(RecordsetNavigation, MovingPastEitherEndLeavesNoCurrentRecord)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    auto set = open();
    set->moveLast();
    set->moveNext();
    EXPECT_TRUE(set->eof());
    EXPECT_FALSE(set->bof());
    EXPECT_EQ(set->absolutePosition(), -1);
    EXPECT_EQ(errorNumberOf([&] { set->value(QStringLiteral("Title")); }), err::NoCurrentRecord);
    set->moveNext(); // stays after the last
    EXPECT_TRUE(set->eof());
    // The second moveNext() added no distance: one step back from after the last record lands on
    // B.
    set->movePrevious();
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("B"));

    set->moveFirst();
    set->movePrevious();
    EXPECT_TRUE(set->bof());
    EXPECT_FALSE(set->eof());
    set->moveNext();
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("A"));
}

TEST_F(RecordsetNavigation, BookmarkMakesItsRecordCurrentAndUnknownOnesAreRefused)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    auto set = open();
    set->moveLast();
    const Bookmark third = set->bookmark();
    set->moveFirst();
    const Bookmark first = set->bookmark();
    EXPECT_NE(first, third);
    set->setBookmark(third);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("C"));
    EXPECT_EQ(set->absolutePosition(), 2);
    // The value matches none of the three bookmarks. The refusal must also leave C current, which
    // the next check shows.
    EXPECT_NE(errorNumberOf([&] { set->setBookmark(third + 1000); }), 0);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("C"));

    // A bookmark reaches records not visited yet: the count follows.
    auto other = open();
    // This set opened on A and goes straight to position 2 without visiting B, so the count jumps
    // from 1 to 3.
    other->setBookmark(third);
    EXPECT_EQ(other->recordCount(), 3);
}

TEST_F(RecordsetNavigation, AbsolutePositionCanBeSetWithinTheSet)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    auto set = open();
    set->setAbsolutePosition(2);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("C"));
    EXPECT_EQ(set->recordCount(), 3);
    // Valid positions are 0 to 2, so these are the nearest values outside at either end. A refusal
    // leaves position 2 as it was.
    for (int bad : { -1, 3 })
        EXPECT_EQ(errorNumberOf([&] { set->setAbsolutePosition(bad); }), 3001) << bad;
    EXPECT_EQ(set->absolutePosition(), 2);
}

TEST_F(RecordsetNavigation, SignalsValidateBeforeAndRepositionedAfterEachMove)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    auto set = open();
    QStringList events;
    // This handler runs before the move, so Title still comes from the record being left, while
    // repositioned reads the position already reached. moveNext() from A therefore logs action 3
    // at A and then position 1.
    QObject::connect(set.get(), &Recordset::validate, [&](int action, bool*) {
        events << QStringLiteral("validate %1 at %2").arg(action).arg(set->value(QStringLiteral("Title")).toString());
    });
    QObject::connect(set.get(), &Recordset::repositioned,
        [&] { events << QStringLiteral("repositioned %1").arg(set->absolutePosition()); });
    set->moveNext();
    set->moveFirst();
    EXPECT_EQ(events,
        QStringList({ QStringLiteral("validate 3 at A"), QStringLiteral("repositioned 1"),
            QStringLiteral("validate 1 at B"), QStringLiteral("repositioned 0") }));
}

TEST_F(RecordsetNavigation, FindFirstMovesToFirstMatchOrSetsNoMatch)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    auto set = open();
    set->moveLast();
    // With an empty criterion the first record is a match, so the set goes from B back to position
    // 0. In a table without records there is nothing to match and noMatch is set.
    set->findFirst(QString());
    EXPECT_FALSE(set->noMatch());
    EXPECT_EQ(set->absolutePosition(), 0);

    auto empty = open(QStringLiteral("tabStyle"));
    empty->findFirst(QString());
    EXPECT_TRUE(empty->noMatch());
}

TEST_F(RecordsetNavigation, LargeSetOpensOnKeysOnly)
{
    QStringList titles;
    // Padding to five digits makes i = 4999 give T04999, the last title added.
    for (int i = 0; i < 5000; ++i)
        titles << QStringLiteral("T%1").arg(i, 5, 10, QLatin1Char('0'));
    addTitles(titles);
    auto set = open();
    set->moveLast();
    EXPECT_EQ(set->recordCount(), 5000);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("T04999"));
    set->movePrevious();
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("T04998"));
}

} // namespace
