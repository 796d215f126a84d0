/*
 * Opens sets sorted by texts such as "[Title] DESC" and compares the titles they give with a known
 * order. The sort is set on one set and shows in the set that openRecordset then opens from it, so
 * the tests always work with such a pair. Each test starts with the same six records, which mix
 * letter case, accents, equal tempos and one null tempo.
 */
#include "CatalogueFixture.h"

#include "platform/ErrorNumbers.h"

using namespace sdx;
using namespace sdx::catalogue;
using sdx::test::errorNumberOf;

namespace {

class RecordsetSort : public sdx::test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // Title, Tempo
        const QList<QPair<QString, QVariant>> rows = {
            { QStringLiteral("banana"), 120 },
            { QStringLiteral("Apple"), 90 },
            { QStringLiteral("\u00c4rger"), 120 },
            { QStringLiteral("cherry"), QVariant() },
            { QStringLiteral("apple pie"), 90 },
            { QStringLiteral("\u00e4rger light"), 60 },
        };
        BulkInsert insert(m_db, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("Tempo"), QStringLiteral("LongName"),
                QStringLiteral("DiskVolume") });
        // The file name is made from the title, so six different titles give six different file
        // keys on the one volume.
        for (const auto& row : rows)
            insert.add({ row.first, row.second, QStringLiteral("/midi/%1.mid").arg(row.first), QStringLiteral("V") });
        insert.commit();
    }

    // Titles in the order of the given sort text, from the first record to the end.
    // titlesFromHere() starts at the current record, so the position check also makes sure that no
    // title is left out.
    QStringList sorted(const QString& sortText)
    {
        auto set = open();
        set->setSort(sortText);
        auto result = set->openRecordset();
        EXPECT_EQ(result->absolutePosition(), 0); // first record current
        return titlesFromHere(*result);
    }
};

TEST_F(RecordsetSort, TextsOrderWithoutRegardToCaseAccentedLettersBesideTheirBaseLetters)
{
    EXPECT_EQ(sorted(QStringLiteral("[Title]")),
        QStringList({ QStringLiteral("Apple"), QStringLiteral("apple pie"), QStringLiteral("\u00c4rger"),
            QStringLiteral("\u00e4rger light"), QStringLiteral("banana"), QStringLiteral("cherry") }));
    EXPECT_EQ(sorted(QStringLiteral("[Title] Desc")).first(), QStringLiteral("cherry"));
    // Ascending is the default, blanks around the text do not matter, and the direction words are
    // taken in mixed case.
    EXPECT_EQ(sorted(QStringLiteral("[Title] Asc")), sorted(QStringLiteral("  [Title]  ")));
}

TEST_F(RecordsetSort, SeveralKeysAndNullsFirst)
{
    // cherry has no tempo and leads, then comes the single 60, then the two 90s and the two 120s.
    // Within an equal tempo the titles descend, so apple pie stands before Apple.
    EXPECT_EQ(sorted(QStringLiteral("[Tempo] ASC, [Title] DESC")),
        QStringList({ QStringLiteral("cherry"), QStringLiteral("\u00e4rger light"), QStringLiteral("apple pie"),
            QStringLiteral("Apple"), QStringLiteral("banana"), QStringLiteral("\u00c4rger") }));
}

TEST_F(RecordsetSort, EmptySortKeepsTheStoredOrderAndTheSortOfTheSet)
{
    EXPECT_EQ(sorted(QString()).first(), QStringLiteral("banana"));
    auto set = open();
    set->setSort(QStringLiteral("[Title] DESC"));
    auto byTitle = set->openRecordset();
    // A set opened from a sorted set without a new sort keeps that order.
    auto again = byTitle->openRecordset();
    EXPECT_EQ(titlesFromHere(*again), sorted(QStringLiteral("[Title] DESC")));
}

TEST_F(RecordsetSort, BadSortTextsAreRefusedBeforeReachingTheStore)
{
    auto set = open();
    for (const char* text : { "[NoSuchField]", "[Title] UP", "Title; DROP TABLE tabData", "[Title]]", "[Title] ASC,",
             "[Title] -- comment", "(SELECT 1)" }) {
        // The refusal comes from setSort() itself, before a set is opened with the text.
        EXPECT_NE(errorNumberOf([&] { set->setSort(QString::fromLatin1(text)); }), 0) << text;
    }
    // A refused text leaves the earlier sort in place, which is empty here.
    EXPECT_EQ(set->sort(), QString());
    EXPECT_EQ(sorted(QStringLiteral("[Title]")).size(), 6); // table still there
}

TEST_F(RecordsetSort, SortedSetHoldsTheSameRecordsIncludingOnesAddedMeanwhile)
{
    auto set = open();
    set->addNew();
    set->setValue(QStringLiteral("Title"), QStringLiteral("aardvark"));
    set->setValue(QStringLiteral("LongName"), QStringLiteral("/midi/aardvark.mid"));
    set->update();
    set->setFilter(QString());
    set->setSort(QStringLiteral("[Title]"));
    auto result = set->openRecordset();
    result->moveLast();
    // Six records from SetUp() and the one just added.
    EXPECT_EQ(result->recordCount(), 7);
    result->moveFirst();
    EXPECT_EQ(result->value(QStringLiteral("Title")).toString(), QStringLiteral("aardvark"));
    EXPECT_EQ(result->filter(), QString());
}

TEST_F(RecordsetSort, BookmarksStayValidAcrossSortedSets)
{
    auto set = open();
    set->moveLast();
    const Bookmark last = set->bookmark();
    set->setSort(QStringLiteral("[Title]"));
    auto result = set->openRecordset();
    result->setBookmark(last);
    EXPECT_EQ(result->value(QStringLiteral("Title")).toString(), QStringLiteral("\u00e4rger light"));
}

} // namespace
