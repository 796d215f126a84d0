/*
 * Runs find conditions against a temporary catalogue, so the tests judge which records come back
 * and not how the condition is worded. Typed examples go through buildFindCondition, the result
 * becomes the filter of a recordset over tabData, and the titles of the set opened from it are
 * compared in sorted order. The fixture adds the same ten records before each test, and expected
 * sizes such as 9 or 7 count on exactly these rows.
 */
#include "records/ConditionBuilder.h"

#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "support/TempCatalogue.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace sdx::catalogue;
using sdx::records::buildFindCondition;
using sdx::records::FindExample;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

// A small catalogue whose titles tell the like rules apart; the condition is built as
// find mode builds it and evaluated by the store.
class FindOnCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db = m_catalogue.open();
        // The values in add follow the order of this column list, so a column added here needs its
        // value at the same place there.
        BulkInsert insert(m_db, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("Tempo"), QStringLiteral("Lyrics"), QStringLiteral("LastDate"),
                QStringLiteral("StyleID"), QStringLiteral("LongName"), QStringLiteral("DiskVolume") });
        const QDateTime july12(QDate(1997, 7, 12), QTime(0, 0));
        // Only the first record is dated at midnight; the other nine have 14:33, so a typed date
        // finds different records with and without a time.
        const QDateTime later(QDate(1997, 7, 12), QTime(14, 33));
        int n = 0;
        const auto add = [&](const char* title, int tempo, bool lyrics, const QDateTime& date, int style) {
            insert.add({ QString::fromUtf8(title), tempo, lyrics, date, style, QStringLiteral("/midi/%1.mid").arg(++n),
                QStringLiteral("VOL") });
        };
        add("Lonely Night", 120, true, july12, 1);
        add("Hello World", 120, false, later, 2);
        add("lovely", 90, false, later, 1);
        add("Ärger im Paradies", 100, true, later, 2);
        add("ärgerlich", 100, false, later, 0);
        add("Don't Stop", 130, true, later, 0);
        // This title and the next differ where the percent sign stands, as a_b and axb differ at
        // the underscore. A sign taken for a wildcard would bring in the second of the pair.
        add("100% Pure", 140, false, later, 0);
        add("1000 Pure", 140, false, later, 0);
        add("a_b", 60, false, later, 0);
        add("axb", 60, false, later, 0);
        insert.commit();
    }

    // An empty set is at both ends at once and returns before moveFirst is tried. Sorting goes by
    // character code, capitals before small letters and umlauts after both, so expected lists must
    // be written in that order.
    QStringList titles(Recordset& set)
    {
        QStringList out;
        if (set.bof() && set.eof())
            return out;
        for (set.moveFirst(); !set.eof(); set.moveNext())
            out << set.value(QStringLiteral("Title")).toString();
        out.sort();
        return out;
    }

    // The filter takes effect in the set opened from all, so the titles are read from found.
    QStringList find(const QList<FindExample>& examples)
    {
        const auto all = Recordset::open(m_db, QStringLiteral("tabData"));
        all->setFilter(buildFindCondition(examples, kGerman));
        const auto found = all->openRecordset();
        return titles(*found);
    }

    int total()
    {
        const auto all = Recordset::open(m_db, QStringLiteral("tabData"));
        if (all->bof() && all->eof())
            return 0;
        all->moveLast();
        return all->recordCount();
    }

    static FindExample title(const char* text)
    {
        return FindExample::textBox(QStringLiteral("Title"), dbText, QString::fromUtf8(text));
    }

    sdx::test::TempCatalogue m_catalogue;
    std::shared_ptr<Database> m_db;
};

// "Hello World" also holds "lo", but in the middle, and must stay out.
TEST_F(FindOnCatalogue, TitleExampleIsAPrefixNotAPart)
{
    EXPECT_EQ(find({ title("lo") }), (QStringList { "Lonely Night", "lovely" }));
}

TEST_F(FindOnCatalogue, CaseIsIgnoredAlsoForUmlauts)
{
    const QStringList both { QString::fromUtf8("Ärger im Paradies"), QString::fromUtf8("ärgerlich") };
    EXPECT_EQ(find({ title("ä") }), both);
    EXPECT_EQ(find({ title("ÄRGER") }), both);
    EXPECT_EQ(find({ title("LONELY") }), QStringList { "Lonely Night" });
}

// The prefix rule still holds after a wildcard: "l*ly" fits "Lonely Night" as L, one, ly and any
// rest. In "1##" each # takes one digit, which fits both 100% and 1000.
TEST_F(FindOnCatalogue, StarAndQuestionMarkAreWildcards)
{
    EXPECT_EQ(find({ title("l*ly") }), (QStringList { "Lonely Night", "lovely" }));
    EXPECT_EQ(find({ title("?ello") }), QStringList { "Hello World" });
    EXPECT_EQ(find({ title("1##") }), (QStringList { "100% Pure", "1000 Pure" }));
}

TEST_F(FindOnCatalogue, PercentAndUnderscoreAreLiteral)
{
    EXPECT_EQ(find({ title("100%") }), QStringList { "100% Pure" });
    EXPECT_EQ(find({ title("a_b") }), QStringList { "a_b" });
    // No title begins with either sign; as SQL wildcards they would match all ten.
    EXPECT_EQ(find({ title("%") }), QStringList {});
    EXPECT_EQ(find({ title("_") }), QStringList {});
}

TEST_F(FindOnCatalogue, QuoteInsideAnExampleIsFound)
{
    EXPECT_EQ(find({ title("Don't") }), QStringList { "Don't Stop" });
}

// Each text would change the condition if its quotes ended the pattern early. Taken as typed it is
// a prefix no title has, so nothing is found, and the equal totals show that no record went
// missing.
TEST_F(FindOnCatalogue, BreakingOutOfTheQuotesFindsNothingAndChangesNothing)
{
    const int before = total();
    for (const char* attack : { "x' Or '1'='1", "' Or 1=1 Or [Title] like '", "'; DELETE FROM tabData; --",
             "\"); DROP TABLE tabData; --", "') OR 1=1 --", "'' Or ''='" }) {
        EXPECT_EQ(find({ title(attack) }), QStringList {}) << attack;
    }
    EXPECT_EQ(total(), before);
}

TEST_F(FindOnCatalogue, NumbersDatesAndCheckBox)
{
    EXPECT_EQ(find({ FindExample::textBox(QStringLiteral("Tempo"), dbInteger, QStringLiteral("120abc")) }),
        (QStringList { "Hello World", "Lonely Night" }));
    EXPECT_EQ(find({ FindExample::textBox(QStringLiteral("LastDate"), dbDate, QStringLiteral("12.07.97")) }),
        QStringList { "Lonely Night" });
    // The time is part of the comparison: the nine records at 14:33 match and the one at midnight
    // does not.
    EXPECT_EQ(
        find({ FindExample::textBox(QStringLiteral("LastDate"), dbDate, QStringLiteral("12.07.97 14:33")) }).size(), 9);
    EXPECT_EQ(find({ FindExample::checkBox(QStringLiteral("Lyrics"), Qt::Checked) }),
        (QStringList { "Don't Stop", "Lonely Night", QString::fromUtf8("Ärger im Paradies") }));
    EXPECT_EQ(find({ FindExample::checkBox(QStringLiteral("Lyrics"), Qt::Unchecked) }).size(), 7);
    // A greyed box adds no term, so all ten records stay: three with lyrics and seven without.
    EXPECT_EQ(find({ FindExample::checkBox(QStringLiteral("Lyrics"), Qt::PartiallyChecked) }).size(), 10);
}

TEST_F(FindOnCatalogue, LookupNameAndSeveralTermsMustAllMatch)
{
    const QList<FindExample::LookupRow> styles { { QStringLiteral("Pop"), 1 }, { QStringLiteral("Rock"), 2 } };
    EXPECT_EQ(find({ FindExample::lookupList(QStringLiteral("StyleID"), QStringLiteral("Pop"), styles) }),
        (QStringList { "Lonely Night", "lovely" }));
    // A name missing from the list adds no term, which keeps all ten records instead of finding
    // none.
    EXPECT_EQ(find({ FindExample::lookupList(QStringLiteral("StyleID"), QStringLiteral("Jazz"), styles) }).size(), 10);
    EXPECT_EQ(find({ title("lo"), FindExample::textBox(QStringLiteral("Tempo"), dbInteger, QStringLiteral("90")) }),
        QStringList { "lovely" });
    EXPECT_EQ(find({ title("lo"), FindExample::lookupList(QStringLiteral("StyleID"), QStringLiteral("Rock"), styles) }),
        QStringList {});
}

TEST_F(FindOnCatalogue, NoExampleKeepsEveryRecord)
{
    EXPECT_EQ(find({ title(""), FindExample::checkBox(QStringLiteral("Lyrics"), Qt::PartiallyChecked) }).size(), 10);
}

// Tempo 120 alone would also find "Hello World". Its absence shows that the second filter works on
// the two titles left by "lo".
TEST_F(FindOnCatalogue, SecondFindSearchesWithinTheFoundSet)
{
    const auto all = Recordset::open(m_db, QStringLiteral("tabData"));
    all->setFilter(buildFindCondition({ title("lo") }, kGerman));
    const auto first = all->openRecordset();
    first->setFilter(buildFindCondition({ FindExample::textBox(QStringLiteral("Tempo"), dbInteger, "120") }, kGerman));
    const auto second = first->openRecordset();
    EXPECT_EQ(titles(*second), QStringList { "Lonely Night" });
}

// An open quote, an unknown field and text compared with a number are taken by setFilter without
// complaint here; the exception is expected from openRecordset, where the condition is put to use.
TEST_F(FindOnCatalogue, AConditionTheStoreRejectsThrows)
{
    const auto all = Recordset::open(m_db, QStringLiteral("tabData"));
    for (const char* bad : { "[Title] like 'x", "[Nope] = 1 ", "[Tempo] = 'abc' " }) {
        all->setFilter(QString::fromLatin1(bad));
        EXPECT_THROW(all->openRecordset(), sdx::AppError) << bad;
    }
}

} // namespace
