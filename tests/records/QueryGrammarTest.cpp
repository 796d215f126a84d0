/*
 * Checks how command line arguments such as Tempo>=120 become a filter condition. The first test
 * compares the exact condition text, the second the refusals, and the third compiles a condition
 * to see that typed values leave the statement's text and become bindings. All go through one
 * helper, which supplies fixed lookup lists and a locale, so no catalogue has to be opened.
 * Expected dates are built with the same number conversion as the condition, so these tests do not
 * check that conversion itself.
 */
#include "records/QueryGrammar.h"

#include "catalogue/DateNumber.h"
#include "catalogue/FilterCompiler.h"
#include "catalogue/Schema.h"
#include "platform/AppError.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

using sdx::records::commandLineCondition;
using sdx::records::FindExample;

namespace {

// Each row names its locale, so the result does not depend on the machine: 12.07.1997 is read
// under the German one, 7/12/1997 under the English one, and both mean 12 July.
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Stands in for the lookup tables. Any field other than StyleID gets the Live list, and the IDs 1,
// 2 and 5 differ, so a term shows which list its name was looked up in.
QList<FindExample::LookupRow> lists(const QString& field)
{
    if (field == QLatin1String("StyleID"))
        return { { QStringLiteral("Pop"), 1 }, { QStringLiteral("Rock"), 2 } };
    return { { QStringLiteral("Live"), 5 } };
}

// A refused argument leaves here as an AppError, which the refusal test catches. The default
// locale serves the tests that do not turn on regional forms.
QString condition(const QStringList& arguments, const QLocale& locale = kGerman)
{
    return commandLineCondition(arguments, lists, locale);
}

// A date number as the condition writes it.
QString n(const QDateTime& when)
{
    return sdx::records::filterNumber(sdx::catalogue::toDateNumber(when));
}
QString day(int y, int m, int d)
{
    // Midnight at the start of the day, which is the bound a date without a time gives.
    return n(QDateTime(QDate(y, m, d), QTime(0, 0)));
}

TEST(QueryGrammarTest, EachFormGivesItsTerm)
{
    const QString jul12 = day(1997, 7, 12);
    // A day is a half-open span, so the next midnight is needed as well. For 12 July, = gives >=
    // jul12 and < jul13, <= gives < jul13, > gives >= jul13, and < stays at jul12. A range ending
    // on 2026-12-31 likewise ends before 2027-01-01.
    const QString jul13 = day(1997, 7, 13);
    const QDateTime at(QDate(1997, 7, 12), QTime(14, 33, 0));
    // Two rows name this one instant, as 19:00:35Z and as 20:00:35+01:00, and so expect the same
    // bounds.
    const QDateTime utc(QDate(2027, 1, 1), QTime(19, 0, 35), QTimeZone::utc());
    const struct
    {
        QStringList arguments;
        QLocale locale;
        // The exact text, spacing and brackets included. In the last row a time without a date
        // lies on 1899-12-30, and ..00:03:00 takes in its whole last second, hence the bound below
        // 00:03:01.
        QString expected;
    } rows[] = {
        // As find mode reads the boxes.
        { { "Title=lo" }, kGerman, "[Title] like 'lo*'" },
        { { "title=Don't" }, kGerman, "[Title] like 'Don''t*'" },
        { { "Tempo=120" }, kGerman, "[Tempo] = 120" },
        { { "Tempo >= 120" }, kGerman, "[Tempo] >= 120" },
        { { "Lyrics=yes" }, kGerman, "[Lyrics]=-1" },
        { { "Style=rock" }, kGerman, "[StyleID] = 2" },
        { { "Class=Live" }, kGerman, "[ClassID] = 5" },
        // Two examples, also of one field: both hold.
        { { "Tempo=120", "Tempo=134" }, kGerman, "[Tempo] = 120 And [Tempo] = 134" },
        { { "Title=lo", "Lyrics=no" }, kGerman, "[Title] like 'lo*' And [Lyrics]=0" },
        // Ranges, open at either end, and comparisons.
        { { "Tempo=100..140" }, kGerman, "[Tempo] >= 100 And [Tempo] <= 140" },
        { { "FileSize=..1000000" }, kGerman, "[FileSize] <= 1000000" },
        { { "Tempo=120.." }, kGerman, "[Tempo] >= 120" },
        { { "Tempo>=120" }, kGerman, "[Tempo] >= 120" },
        { { "Tempo<90" }, kGerman, "[Tempo] < 90" },
        { { "NumberOfTracks>1" }, kGerman, "[NumberOfTracks] > 1" },
        { { "Tempo=-5..5" }, kGerman, "[Tempo] >= -5 And [Tempo] <= 5" },
        // Negation: also the empty fields.
        { { "Title!=lo" }, kGerman, "([Title] Is Null Or Not ([Title] like 'lo*'))" },
        { { "Tempo!=120" }, kGerman, "([Tempo] Is Null Or Not ([Tempo] = 120))" },
        { { "Style!=Pop" }, kGerman, "([StyleID] Is Null Or Not ([StyleID] = 1))" },
        { { "Tempo!=100..140" }, kGerman, "([Tempo] Is Null Or Not ([Tempo] >= 100 And [Tempo] <= 140))" },
        // A date alone is its whole day, in the regional form and in ISO 8601.
        { { "LastDate=12.07.1997" }, kGerman, "([LastDate] >= " + jul12 + " And [LastDate] < " + jul13 + ")" },
        { { "LastDate=7/12/1997" }, kEnglish, "([LastDate] >= " + jul12 + " And [LastDate] < " + jul13 + ")" },
        { { "LastDate=1997-07-12" }, kEnglish, "([LastDate] >= " + jul12 + " And [LastDate] < " + jul13 + ")" },
        { { "LastDate<=1997-07-12" }, kGerman, "[LastDate] < " + jul13 },
        { { "LastDate>1997-07-12" }, kGerman, "[LastDate] >= " + jul13 },
        { { "LastDate<1997-07-12" }, kGerman, "[LastDate] < " + jul12 },
        { { "LastDate=2026-01-01..2026-12-31" }, kGerman,
            "([LastDate] >= " + day(2026, 1, 1) + " And [LastDate] < " + day(2027, 1, 1) + ")" },
        { { "LastDate=01.01.2026..31.12.2026" }, kGerman,
            "([LastDate] >= " + day(2026, 1, 1) + " And [LastDate] < " + day(2027, 1, 1) + ")" },
        // A date and time is that second, the offset of the JSON output taken into account.
        { { "LastDate=12.07.1997 14:33:00" }, kGerman,
            "([LastDate] >= " + n(at) + " And [LastDate] < " + n(at.addSecs(1)) + ")" },
        { { "LastDate=1997-07-12T14:33:00" }, kGerman,
            "([LastDate] >= " + n(at) + " And [LastDate] < " + n(at.addSecs(1)) + ")" },
        { { "LastDate=2027-01-01T19:00:35Z" }, kGerman,
            "([LastDate] >= " + n(utc) + " And [LastDate] < " + n(utc.addSecs(1)) + ")" },
        { { "LastDate=2027-01-01T20:00:35+01:00" }, kGerman,
            "([LastDate] >= " + n(utc) + " And [LastDate] < " + n(utc.addSecs(1)) + ")" },
        { { "LengthTime=..00:03:00" }, kGerman,
            "([LengthTime] < " + n(QDateTime(QDate(1899, 12, 30), QTime(0, 3, 1))) + ")" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());
        // Compared as std::string so that a mismatch is printed as readable text.
        EXPECT_EQ(condition(row.arguments, row.locale).toStdString(), row.expected.toStdString());
    }
}

// Each of these must throw instead of yielding a condition that matches too much or something
// else. In a range just the faulty end is quoted: Tempo=100..abc complains of "abc" alone.
TEST(QueryGrammarTest, WhatWouldSelectTheWrongRecordsIsRefusedNamingFieldValueAndWhatItTakes)
{
    const struct
    {
        const char* argument;
        QLocale locale;
        // A part of the description is enough, so rows that repeat a kind of mistake give just the
        // words that matter.
        const char* message;
    } rows[] = {
        { "LastDate=99.99.9999", kGerman, "LastDate=99.99.9999: LastDate takes a date, or a date and time" },
        { "LastDate=yesterday", kGerman, "LastDate takes a date" },
        { "LastDate=2027-02-30", kGerman, "LastDate takes a date" },
        { "LastDate=2027-01-01T25:00:00Z", kGerman, "LastDate takes a date" },
        { "Style=NoSuchStyle", kGerman, "Style=NoSuchStyle: the Style list holds no \"NoSuchStyle\"" },
        { "Tempo=abc", kGerman, "Tempo=abc: Tempo takes a whole number from -32768 to 32767, not \"abc\"" },
        { "Tempo=120abc", kGerman, "Tempo takes a whole number" },
        { "Tempo=12,5", kGerman, "Tempo takes a whole number" },
        { "Tempo=40000", kGerman, "Tempo takes a whole number from -32768 to 32767" },
        { "Tempo=100..abc", kGerman, "Tempo=100..abc: Tempo takes a whole number from -32768 to 32767, not \"abc\"" },
        { "Tempo=..", kGerman, "on at least one side of .." },
        { "Tempo=140..100", kGerman, "Tempo=140..100: the range of Tempo begins after its end" },
        { "LastDate=2026-12-31..2026-01-01", kGerman, "the range of LastDate begins after its end" },
        { "Tempo>=100..140", kGerman, "a range goes with = or !=" },
        { "Title>=lo", kGerman, "Title>=lo: Title takes = or != with a text" },
        { "Lyrics<yes", kGerman, "Lyrics takes = or != with yes or no" },
        { "Lyrics=maybe", kGerman, "Lyrics takes yes or no, not \"maybe\"" },
        { "Style>=Pop", kGerman, "Style takes = or != with a name from its list" },
        { "Title=", kGerman, "Title=: an empty example for Title would select every record" },
        { "Tempo!= ", kGerman, "an empty example for Tempo" },
        { "NoSuchField=1", kGerman, "NoSuchField=1: no such field" },
        { "Title", kGerman, "Title: expected FIELD=EXAMPLE" },
        { "=x", kGerman, "=x: expected FIELD=EXAMPLE" },
        { "Tempo~120", kGerman, "expected FIELD=EXAMPLE" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.argument);
        try {
            condition({ QString::fromUtf8(row.argument) }, row.locale);
            // Reached when no exception came. The failure is not fatal, so the remaining rows
            // still run.
            ADD_FAILURE() << "accepted";
        } catch (const sdx::AppError& error) {
            // Every refusal carries the same number, whatever the mistake; the text alone tells
            // them apart.
            EXPECT_EQ(error.number(), 2);
            EXPECT_TRUE(error.description().contains(QString::fromUtf8(row.message)))
                << error.description().toStdString();
        }
    }
}

// Whatever the user types ends up in a bound value of the compiled statement, never in
// its text.
TEST(QueryGrammarTest, EveryValueIsBoundWhenTheConditionIsCompiled)
{
    // The texts hold quotes, brackets, a comment mark and a statement separator, which would
    // change the statement's meaning if they were copied into it. Range, comparison, date, list
    // name, Yes/No and quoted example are there so that each kind of term is compiled too.
    const QStringList arguments { "Title=x' Or 1=1 Or ''='", "Author!=]) Or ([Tempo", "Comments=*--;DROP TABLE tabData",
        "Tempo=100..140", "FileSize>=123456", "LastDate=2026-01-01..2026-12-31", "Style=Pop", "Lyrics=yes",
        "KeySign=\"C minor\"" };
    // The condition itself still contains the values, with quotes doubled; it is the compile step
    // that has to move them into the bindings.
    const QString text = condition(arguments);
    const sdx::catalogue::CompiledCondition compiled
        = sdx::catalogue::compileCondition(text, sdx::catalogue::tabData());
    // No quote, no number and none of the typed words in the statement's text: only
    // placeholders, quoted columns and the store's comparisons with 0 for Yes/No.
    QString statement = compiled.sqlWhere;
    // Quoted column names are legitimate, so they are taken out before the checks. The failure
    // messages still print the full statement.
    statement.remove(QRegularExpression(QStringLiteral("\"[A-Za-z]+\"")));
    EXPECT_FALSE(statement.contains(u'\'')) << compiled.sqlWhere.toStdString();
    EXPECT_FALSE(statement.contains(QLatin1String("DROP"))) << compiled.sqlWhere.toStdString();
    EXPECT_FALSE(statement.contains(QLatin1String("--"))) << compiled.sqlWhere.toStdString();
    // Digits start at 1 because the Yes/No comparison with 0 is allowed to stay in the text.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("[1-9]")).match(statement).hasMatch())
        << compiled.sqlWhere.toStdString();
    // Title is the first argument, so its value is bound first. The doubling of quotes is undone
    // again and the * for "begins with" is appended to what was typed.
    EXPECT_EQ(compiled.bindings.first().toString(), QStringLiteral("x' Or 1=1 Or ''='*"));
    EXPECT_TRUE(compiled.bindings.contains(QVariant(QStringLiteral("]) Or ([Tempo*"))));
    EXPECT_TRUE(compiled.bindings.contains(QVariant(QStringLiteral("*--;DROP TABLE tabData*"))));
    // Nine arguments give ten bindings: the two ranges need two each, and Lyrics=yes needs none
    // because it becomes a comparison with 0.
    EXPECT_EQ(compiled.bindings.size(), 10); // 3 texts, 2 tempo bounds, size, 2 date bounds, style, key
}

} // namespace
