/*
 * Compares the keys from readSortedKeys with those from readKeysInStoreOrder, which leaves the
 * sorting to the database; both must give the same keys in the same order. A test fills tabData,
 * builds a KeySelection from a sort text and perhaps a condition with bound values, and passes it
 * to a helper that runs both readers. Some tests then overwrite single values by SQL, to bring in
 * kinds of data that the insert does not give. The last test reaches the sorted keys through
 * filtered and sorted record sets instead.
 */
#include "CatalogueFixture.h"

#include "catalogue/Schema.h"
#include "catalogue/SortedKeys.h"

#include <QSqlQuery>

#include <algorithm>
#include <random>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

// Titles where a sort goes wrong most easily: letter case, accents precomposed and
// decomposed, expansions, ignorable characters, digits, punctuation, other scripts,
// empty titles, equal titles and long common beginnings.
const QStringList kTrickyTitles = {
    QStringLiteral("banana"),
    QStringLiteral("Banana"),
    QStringLiteral("BANANA"),
    QStringLiteral("\u00c4rger"),
    QStringLiteral("\u00e4rger"),
    QStringLiteral("A\u0308rger"),
    QStringLiteral("Arger"),
    QStringLiteral("\u00c4pfel"),
    QStringLiteral("\u00c9cole"),
    QStringLiteral("Ecole"),
    QStringLiteral("\u00e9clair"),
    QStringLiteral("Stra\u00dfe"),
    QStringLiteral("Strasse"),
    QStringLiteral("\u00f1and\u00fa"),
    QStringLiteral("Z\u00fcrich"),
    QStringLiteral("Zurich"),
    QStringLiteral("\u00d8rsted"),
    QStringLiteral("\u00e6ther"),
    QString(),
    QString(),
    QStringLiteral(""),
    QStringLiteral(""),
    QStringLiteral("\x01"),
    QStringLiteral("Tab\x01"),
    QStringLiteral("tab"),
    QStringLiteral("1999"),
    QStringLiteral("2"),
    QStringLiteral("10"),
    QStringLiteral("(live)"),
    QStringLiteral("_intro"),
    QStringLiteral("-"),
    QStringLiteral("..."),
    QStringLiteral(" leading blank"),
    QStringLiteral("soft\u00adhyphen"),
    QStringLiteral("softhyphen"),
    QStringLiteral("\u0391\u03b8\u03ae\u03bd\u03b1"),
    QStringLiteral("\u65e5\u672c"),
    QStringLiteral("\U0001F3B5 notes"),
    QStringLiteral("Song number 1000001"),
    QStringLiteral("Song number 1000002"),
    QStringLiteral("song number 1000001"),
    QStringLiteral("Song number 1000001 (remix)"),
    QStringLiteral("Song number 10000010"),
    QStringLiteral("banana"),
    QStringLiteral("Ba\u00f1ana"),
    QStringLiteral("Zebra"),
    QStringLiteral("zebra"),
    QStringLiteral("Z\u00e9bra"),
};

class SortedKeys : public sdx::test::CatalogueFixture
{
protected:
    // Each title once per tempo 60, 90 and 120, in a scrambled order, so that equal
    // titles are ordered by key and a condition picks a part of them.
    void addRecords(const QStringList& titles)
    {
        BulkInsert insert(m_db, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("Tempo"), QStringLiteral("LongName"),
                QStringLiteral("DiskVolume") });
        const qsizetype count = titles.size() * 3;
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype scrambled = (i * 31) % count;
            // The remainder picks the title and the quotient, 0 to 2, the tempo: with 48 titles,
            // 100 gives title 4 and 60 + 30 * 2 = 120. The file name uses i because titles repeat
            // and the file key must be unique.
            insert.add({ titles[scrambled % titles.size()], 60 + 30 * static_cast<int>(scrambled / titles.size()),
                QStringLiteral("/midi/%1.mid").arg(i), QStringLiteral("V") });
        }
        insert.commit();
    }

    // Builds the input that both readers share. The sort text names fields in brackets, while the
    // condition is SQL with quoted column names and one ? for each value in bindings, in the same
    // order.
    KeySelection selection(const QString& sortText, const QString& where = {}, const QVariantList& bindings = {})
    {
        const TableDef& table = *baseTableOf(QStringLiteral("tabData"));
        return { table.name, keyColumn(table), where, bindings, sortTerms(sortText, table) };
    }

    // The fast sort and the store's ORDER BY give the same keys in the same order.
    void expectTheStoresOrder(const KeySelection& chosen, qsizetype expectedCount)
    {
        const std::vector<qint64> byStore = readKeysInStoreOrder(m_db->connection(), chosen);
        // The count is checked apart from the order, because two readers that both ignored the
        // condition would still agree with each other.
        EXPECT_EQ(static_cast<qsizetype>(byStore.size()), expectedCount);
        EXPECT_EQ(readSortedKeys(m_db->connection(), chosen), byStore) << chosen.where.toStdString();
    }

    void execute(const QString& sql)
    {
        QSqlQuery query(m_db->connection());
        // A failed ASSERT_TRUE leaves only this function: the test is marked as failed but goes on
        // after the call.
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }
};

TEST_F(SortedKeys, TrickyTitlesOrderAsTheStoreOrdersThemBothWays)
{
    addRecords(kTrickyTitles);
    const qsizetype all = kTrickyTitles.size() * 3;
    // addRecords() does not fill Comments, so in that sort all values are equal and only the order
    // among ties is compared.
    for (const char* sortText : { "[Title]", "[Title] ASC", "[Title] DESC", "[Comments] DESC" })
        expectTheStoresOrder(selection(QString::fromLatin1(sortText)), all);
    // Inside a found set, with bound values, as a filter gives them.
    expectTheStoresOrder(
        selection(QStringLiteral("[Title] DESC"), QStringLiteral("\"Tempo\" > ?"), { 60 }), all * 2 / 3);
    // Each tempo belongs to a third of the 144 records, so "> 60" above keeps 96 and "= 90" keeps
    // 48. No record has tempo 1, which covers the empty result.
    expectTheStoresOrder(selection(QStringLiteral("[Title]"), QStringLiteral("\"Tempo\" = ?"), { 90 }), all / 3);
    expectTheStoresOrder(selection(QStringLiteral("[Title]"), QStringLiteral("\"Tempo\" = ?"), { 1 }), 0);
}

TEST_F(SortedKeys, AsciiTitlesAloneOrderAsTheStoreOrdersThem)
{
    QStringList ascii;
    for (const QString& title : kTrickyTitles) {
        // all_of is true for a text without characters, so null and empty titles stay in the list.
        // The decomposed title drops out because its combining mark lies above 0x7F.
        if (std::all_of(title.begin(), title.end(), [](QChar c) { return c.unicode() < 0x80; }))
            ascii << title;
    }
    ASSERT_GT(ascii.size(), 20);
    addRecords(ascii);
    expectTheStoresOrder(selection(QStringLiteral("[Title]")), ascii.size() * 3);
    expectTheStoresOrder(selection(QStringLiteral("[Title] DESC")), ascii.size() * 3);
}

TEST_F(SortedKeys, ALargeSetSortedOnSeveralThreadsOrdersAsTheStoreOrdersIt)
{
    // Enough texts for several threads; few words, so that many are equal.
    const QStringList words = { QStringLiteral("\u00c4rger"), QStringLiteral("arger"), QStringLiteral("B\u00e4r"),
        QStringLiteral("bar"), QStringLiteral("Song"), QStringLiteral("song"), QStringLiteral("1"), QStringLiteral("-"),
        QStringLiteral("\u00e9t\u00e9"), QStringLiteral("ete") };
    // A fixed seed gives the same titles on every run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(77);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(words.size()) - 1);
    // Zero words give an empty title. Up to three of ten words allow at most 1 + 10 + 100 + 1000 =
    // 1111 different titles, so 15000 of them must repeat often.
    std::uniform_int_distribution<int> length(0, 3);
    QStringList titles;
    for (int i = 0; i < 15000; ++i) {
        QStringList parts;
        for (int n = length(random); n > 0; --n)
            parts << words[pick(random)];
        titles << parts.join(QLatin1Char(' '));
    }
    addRecords(titles);
    expectTheStoresOrder(selection(QStringLiteral("[Title] DESC")), titles.size() * 3);
    // Leaving out tempo 90 keeps the records with 60 and 120, 30000 of the 45000.
    expectTheStoresOrder(
        selection(QStringLiteral("[Title]"), QStringLiteral("\"Tempo\" <> ?"), { 90 }), titles.size() * 2);
}

TEST_F(SortedKeys, ValuesTheCollationCannotKeyStillOrderAsTheStoreOrdersThem)
{
    addRecords(kTrickyTitles);
    const qsizetype all = kTrickyTitles.size() * 3;
    // A title that is not UTF-8 and one stored as bytes, as other programs may write them.
    execute(QStringLiteral("UPDATE tabData SET Title = CAST(X'42C3' AS TEXT) WHERE RecordKey = 5"));
    expectTheStoresOrder(selection(QStringLiteral("[Title]")), all);
    execute(QStringLiteral("UPDATE tabData SET Title = X'4142' WHERE RecordKey = 7"));
    // The change to record 5 is still in place, so both unusual values are sorted together. SQLite
    // puts bytes after all texts whatever the collation, so record 7 comes first in descending
    // order.
    expectTheStoresOrder(selection(QStringLiteral("[Title] DESC")), all);
}

TEST_F(SortedKeys, NumbersOrderAsTheStoreOrdersThem)
{
    addRecords(kTrickyTitles);
    const qsizetype all = kTrickyTitles.size() * 3;
    // Whole numbers with ties and nulls, real numbers with ties, negative ones and nulls.
    execute(QStringLiteral("UPDATE tabData SET FileSize = CASE WHEN RecordKey % 5 = 0 THEN NULL "
                           "ELSE (RecordKey * 37) % 11 - 5 END"));
    // Gives quarter steps from -1 to 1: key 1 has (13 % 9 - 4) / 4.0 = 0 and key 2 has (26 % 9 -
    // 4) / 4.0 = 1. Dividing by 4.0 instead of 4 keeps the fractions, and with only nine values
    // ties are frequent.
    execute(QStringLiteral("UPDATE tabData SET LastDate = CASE WHEN RecordKey % 7 = 0 THEN NULL "
                           "ELSE ((RecordKey * 13) % 9 - 4) / 4.0 END"));
    // FileSize now runs from -5 to 5, for instance 37 % 11 - 5 = -1 for key 1, with null for every
    // fifth key. Length and Lyrics were not filled, so their sorts see nothing but equal values.
    for (const char* sortText : { "[Tempo]", "[Tempo] DESC", "[FileSize]", "[FileSize] DESC", "[LastDate]",
             "[LastDate] DESC", "[Length]", "[Lyrics] DESC" })
        expectTheStoresOrder(selection(QString::fromLatin1(sortText)), all);
    expectTheStoresOrder(
        selection(QStringLiteral("[FileSize] DESC"), QStringLiteral("\"Tempo\" = ?"), { 120 }), all / 3);
    // Kinds the store orders by rules of their own: a real among whole numbers, a text.
    execute(QStringLiteral("UPDATE tabData SET FileSize = 2.5 WHERE RecordKey = 3"));
    // SQLite compares whole and real numbers by value, so 2.5 belongs between 2 and 3 although it
    // is stored as another kind.
    expectTheStoresOrder(selection(QStringLiteral("[FileSize]")), all);
    execute(QStringLiteral("UPDATE tabData SET FileSize = 'big' WHERE RecordKey = 4"));
    // In SQLite a text sorts after every number, so record 4 comes first here, and the 2.5 still
    // stands among the whole numbers.
    expectTheStoresOrder(selection(QStringLiteral("[FileSize] DESC")), all);
}

TEST_F(SortedKeys, SortsBySeveralFieldsAreTheStoresOwn)
{
    addRecords(kTrickyTitles);
    const qsizetype all = kTrickyTitles.size() * 3;
    // Covers a sort without terms and sorts with two. Three tempos for 144 records leave groups of
    // 48 in which Title decides; in the last text Tempo decides among equal titles.
    for (const char* sortText : { "", "[Tempo] DESC, [Title]", "[Title], [Tempo] DESC" })
        expectTheStoresOrder(selection(QString::fromLatin1(sortText)), all);
}

TEST_F(SortedKeys, AFoundSetSortedByTheWindowsWayHoldsTheStoresOrder)
{
    addRecords(kTrickyTitles);
    auto all = open();
    all->setFilter(QStringLiteral("[Tempo] >= 90"));
    // The filter takes effect in the set opened here and the sort in the one opened from that, so
    // the final set depends on both being handed on.
    auto found = all->openRecordset();
    found->setSort(QStringLiteral("[Title] Desc"));
    auto sorted = found->openRecordset();
    std::vector<qint64> keys;
    // The bookmark of a record is its key, so the list can be compared directly with the keys that
    // the store gives.
    for (sorted->moveFirst(); !sorted->eof(); sorted->moveNext())
        keys.push_back(sorted->bookmark());
    // The same choice written for the store: the filter's 90 becomes a bound value, and the field
    // names are quoted instead of bracketed.
    EXPECT_EQ(keys,
        readKeysInStoreOrder(
            m_db->connection(), selection(QStringLiteral("[Title] DESC"), QStringLiteral("\"Tempo\" >= ?"), { 90 })));
}

} // namespace
