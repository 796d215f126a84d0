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

// A reader that looks ahead of the current record (the update run hands the files of
// the rows ahead to its workers) finds rows ahead at every record of a walk, also at the
// end of a block: the next block is read while half of the current one is still ahead.
TEST_F(RecordsetReadAhead, RowsAheadDoNotRunOutAtTheEndOfABlock)
{
    QStringList titles;
    for (int i = 0; i < 30; ++i)
        titles << QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'));
    addTitles(titles);
    auto set = open();
    set->setReadAhead(8);
    int position = 0;
    for (set->moveFirst(); !set->eof(); set->moveNext(), ++position) {
        EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), titles[position]);
        // Four rows ahead, as far as the set goes.
        for (int offset = 1; offset <= 4 && position + offset < titles.size(); ++offset) {
            const std::optional<QVariant> ahead = set->valueAhead(offset, QStringLiteral("Title"));
            ASSERT_TRUE(ahead) << position << '+' << offset;
            EXPECT_EQ(ahead->toString(), titles[position + offset]);
        }
    }
    EXPECT_EQ(position, 30);
}

// Rows read a block at a time give every field as reading the record alone gives it:
// empty fields, text beyond ASCII, dates with a time, fractions and flags.
TEST_F(RecordsetReadAhead, EveryKindOfValueReadsAsWithoutReadingAhead)
{
    addTitles({ QStringLiteral("plain") });
    auto writer = open();
    writer->addNew();
    writer->setValue(QStringLiteral("Title"), QStringLiteral("Ünïcödé „Lied“ 曲"));
    writer->setValue(QStringLiteral("LastDate"), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    writer->setValue(QStringLiteral("LengthTime"), QDateTime(QDate(1899, 12, 30), QTime(0, 3, 7)));
    writer->setValue(QStringLiteral("Tempo"), 0);
    writer->setValue(QStringLiteral("FileSize"), 2147483647);
    writer->setValue(QStringLiteral("Comments"), QString(5000, QLatin1Char('m')));
    writer->update();

    const auto everyField = [](Recordset& set) {
        QList<QVariantList> rows;
        for (set.moveFirst(); !set.eof(); set.moveNext()) {
            QVariantList row;
            for (const QString& field : set.fieldNames())
                row << set.value(field);
            rows << row;
        }
        return rows;
    };
    auto alone = open();
    const QList<QVariantList> expected = everyField(*alone);
    ASSERT_EQ(expected.size(), 2);
    auto ahead = open();
    ahead->setReadAhead(16);
    const QList<QVariantList> actual = everyField(*ahead);
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r) {
        for (qsizetype f = 0; f < expected[r].size(); ++f) {
            EXPECT_EQ(actual[r][f], expected[r][f]) << r << ' ' << ahead->fieldNames()[f].toStdString();
            EXPECT_EQ(actual[r][f].metaType(), expected[r][f].metaType()) << ahead->fieldNames()[f].toStdString();
        }
    }
}

} // namespace
