#include "CatalogueFixture.h"

#include "platform/ErrorNumbers.h"

using namespace sdx;
using namespace sdx::catalogue;
using sdx::test::errorNumberOf;

namespace {

class RecordsetReadAhead : public sdx::test::CatalogueFixture
{
protected:
    // "Title|Tempo" of every record from the first to the last.
    static QStringList walk(Recordset& set)
    {
        QStringList rows;
        for (set.moveFirst(); !set.eof(); set.moveNext())
            rows << set.value(QStringLiteral("Title")).toString() + u'|'
                    + set.value(QStringLiteral("Tempo")).toString();
        return rows;
    }
};

TEST_F(RecordsetReadAhead, AWalkReadsTheSameRecordsInTheSameOrderAcrossBlocks)
{
    QStringList titles;
    for (int i = 0; i < 23; ++i)
        titles << QStringLiteral("T%1").arg((i * 7) % 23, 2, 10, QLatin1Char('0'));
    addTitles(titles);
    auto plain = open();
    plain->setSort(QStringLiteral("[Title] DESC"));
    auto sorted = plain->openRecordset();
    const QStringList expected = walk(*sorted);
    ASSERT_EQ(expected.size(), 23);

    sorted->setReadAhead(5); // 23 records: blocks of 5, the last one short
    EXPECT_EQ(walk(*sorted), expected);
    // Backwards and at random the records are read as well.
    sorted->moveLast();
    EXPECT_EQ(sorted->value(QStringLiteral("Title")).toString() + QStringLiteral("|"), expected.last());
    sorted->setAbsolutePosition(3);
    EXPECT_EQ(sorted->value(QStringLiteral("Title")).toString() + QStringLiteral("|"), expected[3]);
}

TEST_F(RecordsetReadAhead, ItsOwnEditsAndDeletesAreSeenAndARecordDeletedBeforeItsBlockIsDeleted)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") });
    auto set = open();
    auto other = open();
    set->setReadAhead(2);
    other->moveNext();
    other->moveNext();
    other->deleteCurrent(); // C, before the set reads its block

    set->moveFirst();
    set->edit();
    set->setValue(QStringLiteral("Tempo"), 99);
    set->update();
    EXPECT_EQ(set->value(QStringLiteral("Tempo")).toInt(), 99);
    set->moveNext(); // B, read with A
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("B"));
    set->moveNext();
    EXPECT_EQ(errorNumberOf([&] { set->value(QStringLiteral("Title")); }), 3167);
    set->moveNext();
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("D"));
    set->moveFirst();
    EXPECT_EQ(set->value(QStringLiteral("Tempo")).toInt(), 99);

    // Back to reading every record when it becomes current: others' changes show.
    set->setReadAhead(0);
    auto writer = open();
    writer->edit();
    writer->setValue(QStringLiteral("Tempo"), 7);
    writer->update();
    set->moveNext();
    set->moveFirst();
    EXPECT_EQ(set->value(QStringLiteral("Tempo")).toInt(), 7);
}

} // namespace
