/*
 * Checks how filter and sort conditions set on one recordset shape the set opened from it, and how
 * finds work inside such a set. Conditions are stored first and applied by openRecordset, so a set
 * can be narrowed step by step, each new set being bounded by the one it came from. Later tests
 * cover sets that hold on to their records while the table changes, and reading the found rows
 * without opening a set. They share five rows, whose titles and tempos are chosen so that a wrong
 * scope or order changes the result.
 */
#include "CatalogueFixture.h"

using namespace sdx;
using namespace sdx::catalogue;
using sdx::test::errorNumberOf;

namespace {

class RecordsetFilter : public sdx::test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        BulkInsert insert(m_db, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("Tempo"), QStringLiteral("LongName"),
                QStringLiteral("DiskVolume") });
        // Expected results depend on these rows and their order. "love me" is in lower case so
        // that matching has to ignore case, and "Hello" and "Yellow" contain "lo" without
        // beginning with it.
        const QList<QPair<QString, int>> rows = { { QStringLiteral("Lola"), 120 }, { QStringLiteral("Hello"), 120 },
            { QStringLiteral("love me"), 90 }, { QStringLiteral("Lobster"), 120 }, { QStringLiteral("Yellow"), 60 } };
        for (const auto& row : rows)
            insert.add({ row.first, row.second, QStringLiteral("/midi/%1.mid").arg(row.first), QStringLiteral("V") });
        insert.commit();
    }

    // Both conditions are set each time, so leaving out the sort clears one set earlier. They stay
    // on the set passed in after the call.
    static std::unique_ptr<Recordset> narrowed(Recordset& set, const QString& filter, const QString& sort = {})
    {
        set.setFilter(filter);
        set.setSort(sort);
        return set.openRecordset();
    }
};

TEST_F(RecordsetFilter, AFindWithinAFoundSetNarrowsIt)
{
    auto all = open();
    auto found = narrowed(*all, QStringLiteral("[Title] like 'lo*' "));
    EXPECT_EQ(found->filter(), QString()); // the new set starts without a filter of its own
    EXPECT_EQ(titlesFromHere(*found),
        QStringList({ QStringLiteral("Lola"), QStringLiteral("love me"), QStringLiteral("Lobster") }));
    found->moveFirst();
    // Over the whole table this condition would also find Hello; its absence shows that the search
    // stayed within the found set.
    auto within = narrowed(*found, QStringLiteral("[Tempo] = 120"));
    EXPECT_EQ(titlesFromHere(*within), QStringList({ QStringLiteral("Lola"), QStringLiteral("Lobster") }));
}

TEST_F(RecordsetFilter, SortingAFoundSetKeepsItsRecords)
{
    auto all = open();
    auto found = narrowed(*all, QStringLiteral("[Tempo] = 120"));
    // The filter is empty here, yet the result is still limited to the three records with tempo
    // 120: the bounds of a found set do not depend on its filter text.
    auto sorted = narrowed(*found, QString(), QStringLiteral("[Title]"));
    EXPECT_EQ(titlesFromHere(*sorted),
        QStringList({ QStringLiteral("Hello"), QStringLiteral("Lobster"), QStringLiteral("Lola") }));
}

TEST_F(RecordsetFilter, NothingFoundGivesAnEmptySet)
{
    auto all = open();
    auto found = narrowed(*all, QStringLiteral("[Tempo] = 7"));
    EXPECT_TRUE(found->bof());
    EXPECT_TRUE(found->eof());
    EXPECT_EQ(found->recordCount(), 0);
}

TEST_F(RecordsetFilter, ABadConditionIsRefusedAndTheSetStaysAsItWas)
{
    auto all = open();
    all->moveNext();
    all->setFilter(QStringLiteral("[Title] like 'x' ; DROP TABLE tabData"));
    // The condition is stored without complaint and refused only when a set is opened from it. The
    // current record, Hello, is untouched by the failure.
    EXPECT_NE(errorNumberOf([&] { all->openRecordset(); }), 0);
    EXPECT_EQ(all->value(QStringLiteral("Title")).toString(), QStringLiteral("Hello"));
    all->setFilter(QString());
    // A newly opened set still has all five rows, so the second statement in the condition was not
    // run.
    EXPECT_EQ(titlesFromHere(*open()).size(), 5);
}

TEST_F(RecordsetFilter, FindFirstTakesTheFirstMatchInTheSetsOrder)
{
    auto all = open();
    auto byTitleDesc = narrowed(*all, QString(), QStringLiteral("[Title] DESC"));
    // Starts on the last record, Hello, which has tempo 120 itself. Finding Lola therefore shows
    // that the search begins at the top of the set, and in descending order, since ascending order
    // would give Hello.
    byTitleDesc->moveLast();
    byTitleDesc->findFirst(QStringLiteral("[Tempo] = 120"));
    EXPECT_FALSE(byTitleDesc->noMatch());
    EXPECT_EQ(byTitleDesc->value(QStringLiteral("Title")).toString(), QStringLiteral("Lola"));

    byTitleDesc->findFirst(QStringLiteral("[Tempo] = 61"));
    EXPECT_TRUE(byTitleDesc->noMatch());
    EXPECT_EQ(byTitleDesc->value(QStringLiteral("Title")).toString(), QStringLiteral("Lola")); // not moved

    // Only records of this set are found.
    auto slow = narrowed(*all, QStringLiteral("[Tempo] < 100"));
    // Lola exists in the table but has tempo 120, so it is outside this set of slower titles.
    slow->findFirst(QStringLiteral("[Title] = 'Lola'"));
    EXPECT_TRUE(slow->noMatch());
}

} // namespace

TEST_F(RecordsetFilter, ASetOverTheSameRecordsKeepsThemWhateverTheStoreDoesMeanwhile)
{
    auto all = open();
    auto found = narrowed(*all, QStringLiteral("[Tempo] = 120"), QStringLiteral("[Title]"));
    auto own = found->openOverSameRecords();
    EXPECT_EQ(own->keys(), found->keys());

    // A record added that matches and a found record edited so that it no longer does.
    BulkInsert insert(m_db, QStringLiteral("tabData"),
        { QStringLiteral("Title"), QStringLiteral("Tempo"), QStringLiteral("LongName"), QStringLiteral("DiskVolume") });
    // Late has tempo 120 and would be found if the condition were evaluated again.
    insert.add({ QStringLiteral("Late"), 120, QStringLiteral("/midi/Late.mid"), QStringLiteral("V") });
    insert.commit();
    own->moveFirst();
    own->edit();
    // The first record by title is Hello. With tempo 61 it no longer meets the condition, but it
    // must stay in the set and keep its place.
    own->setValue(QStringLiteral("Tempo"), 61);
    own->update();

    EXPECT_EQ(titlesFromHere(*own),
        QStringList({ QStringLiteral("Hello"), QStringLiteral("Lobster"), QStringLiteral("Lola") }));
    EXPECT_EQ(own->keys(), found->keys());

    // Deleting through the set takes the record out of it.
    own->moveFirst();
    own->deleteCurrent();
    // The difference of one also shows that the other set keeps its key list when a record is
    // deleted through this one.
    EXPECT_EQ(own->keys().size(), found->keys().size() - 1);
}

// Reading what a find finds in one pass gives the very records, in the very order, of
// the set the find opens; a set opened without records is the base of either.
TEST_F(RecordsetFilter, ReadingTheFoundRowsGivesTheRecordsOfTheFoundSetInItsOrder)
{
    struct Case
    {
        const char* filter;
        const char* sort;
    };
    // With "lo*" sorted by tempo, love me (90) comes first and Lola and Lobster tie at 120, so
    // both ways of reading must also settle ties alike.
    for (const Case& c : { Case { "[Tempo] = 120", "" }, Case { "[Tempo] = 120", "[Title] DESC" },
             Case { "[Title] like 'lo*'", "[Tempo]" }, Case { "", "[Title]" }, Case { "[Tempo] = 7", "" } }) {
        SCOPED_TRACE(std::string(c.filter) + " / " + c.sort);
        auto base = Recordset::openWithoutRecords(m_db, QStringLiteral("tabData"));
        // The base holds no records itself, yet the sets opened from it are searched for in the
        // table, not among its own zero records.
        EXPECT_EQ(base->recordCount(), 0);
        base->setFilter(QString::fromLatin1(c.filter));
        base->setSort(QString::fromLatin1(c.sort));
        const auto found = base->openRecordset();
        QStringList expected;
        for (found->moveFirst(); !found->eof(); found->moveNext())
            expected << found->value(QStringLiteral("Title")).toString();
        // Rows arrive as plain values without names, so the column is looked up once by its place
        // in the field names.
        const int title = static_cast<int>(base->fieldNames().indexOf(QStringLiteral("Title")));
        QStringList read;
        // The text is UTF-8 and is converted to a string inside the callback. Returning true for
        // each row lets the reading run to the end.
        base->readEachFoundRow([&](std::span<const StoredValue> row) {
            read << QString::fromUtf8(row[static_cast<std::size_t>(title)].text);
            return true;
        });
        EXPECT_EQ(read, expected);
    }
}
