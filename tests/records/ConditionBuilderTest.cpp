/*
 * Checks the exact text buildFindCondition makes from find examples, and that the filter compiler
 * gets the typed text back out of it. A table of examples, locales and expected conditions runs
 * through one parameterised test, while separate tests cover overflow and very large or small
 * numbers. The last test feeds random text through builder and compiler together, so the quoting
 * of one must fit the reading of the other.
 */
#include "records/ConditionBuilder.h"

#include "catalogue/FilterCompiler.h"
#include "catalogue/Schema.h"
#include "platform/AppError.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using sdx::records::buildFindCondition;
using sdx::records::FindExample;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The type goes in as a bare number; the group comments in the table below tell which kind of
// field each number belongs to. The value is read as UTF-8, so umlauts can be typed in the source.
FindExample text(const char* field, int type, const char* value)
{
    return FindExample::textBox(QString::fromLatin1(field), type, QString::fromUtf8(value));
}

// Rock stands twice, with 2 and 7, so that a lookup has to show which row it takes.
const QList<FindExample::LookupRow> kStyles { { QStringLiteral("Pop"), 1 }, { QStringLiteral("Rock"), 2 },
    { QStringLiteral("Rock"), 7 } };

struct BuildCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    QList<FindExample> examples;
    QLocale locale;
    // Compared character by character, including the blank after each term and the differing
    // blanks around the equals sign. An empty text means that the examples gave no term.
    const char* condition;
};

class BuildTable : public ::testing::TestWithParam<BuildCase>
{
};

TEST_P(BuildTable, GivesTheConditionText)
{
    const BuildCase& c = GetParam();
    EXPECT_EQ(buildFindCondition(c.examples, c.locale), QString::fromUtf8(c.condition));
}

// Date numbers count days from 30 December 1899, with the time as a fraction: 14:33 is 873 of 1440
// minutes, hence .60625. The same "12.07.97" is 12 July (35623) in German and 7 December (35771)
// in English. A number field with text but no digits searches for 0, while an empty one adds no
// term. In SeveralTerms the empty author and the unknown style drop out without leaving a stray
// And between the terms around them.
INSTANTIATE_TEST_SUITE_P(Examples, BuildTable,
    ::testing::Values(
        // text: a prefix with like, the text as typed, single quotes doubled
        BuildCase { "TextPrefix", { text("Title", 10, "lo") }, kGerman, "[Title] like 'lo*' " },
        BuildCase { "Quote", { text("Title", 10, "Don't") }, kGerman, "[Title] like 'Don''t*' " },
        BuildCase {
            "QuoteBreakout", { text("Title", 10, "x' Or '1'='1") }, kGerman, "[Title] like 'x'' Or ''1''=''1*' " },
        BuildCase { "BlanksKeptInside", { text("Author", 10, " a b ") }, kGerman, "[Author] like ' a b *' " },
        BuildCase { "Memo", { text("Comments", 12, "live") }, kGerman, "[Comments] like 'live*' " },
        BuildCase { "BlankIsNoExample", { text("Title", 10, "   ") }, kGerman, "" },
        // numbers: the number the text begins with, written with a full stop
        BuildCase { "NumberWithJunk", { text("Tempo", 3, "120abc") }, kGerman, "[Tempo] = 120 " },
        BuildCase { "NoDigits", { text("FileSize", 4, "abc") }, kGerman, "[FileSize] = 0 " },
        BuildCase { "LoneMinus", { text("FileSize", 4, "-") }, kGerman, "[FileSize] = 0 " },
        BuildCase { "Negative", { text("Tempo", 3, "-5") }, kGerman, "[Tempo] = -5 " },
        BuildCase { "BlanksBetweenDigits", { text("Tempo", 3, "1 2 0") }, kGerman, "[Tempo] = 120 " },
        BuildCase { "Exponent", { text("Length", 4, "1e3x") }, kGerman, "[Length] = 1000 " },
        BuildCase { "ExponentNeverBegun", { text("Length", 4, "7e") }, kGerman, "[Length] = 7 " },
        BuildCase { "GermanDecimalComma", { text("Gain", 7, "1,5") }, kGerman, "[Gain] = 1.5 " },
        BuildCase { "EnglishCommaEndsTheNumber", { text("Gain", 7, "1,5") }, kEnglish, "[Gain] = 1 " },
        BuildCase { "FullStopAlwaysDecimal", { text("Gain", 6, "1.25") }, kGerman, "[Gain] = 1.25 " },
        BuildCase { "Currency", { text("Price", 5, ".5") }, kEnglish, "[Price] = 0.5 " },
        // dates: the store's date number; an invalid date adds nothing
        BuildCase { "GermanDate", { text("LastDate", 8, "12.07.97") }, kGerman, "[LastDate] = 35623 " },
        BuildCase { "GermanDateTime", { text("LastDate", 8, "12.07.97 14:33") }, kGerman, "[LastDate] = 35623.60625 " },
        BuildCase { "EnglishDate", { text("LastDate", 8, "7/12/1997") }, kEnglish, "[LastDate] = 35623 " },
        BuildCase { "TimeAlone", { text("LengthTime", 8, "12:00") }, kGerman, "[LengthTime] = 0.5 " },
        BuildCase { "InvalidDate", { text("LastDate", 8, "31.02.97") }, kGerman, "" },
        BuildCase { "NotADate", { text("LastDate", 8, "soon") }, kGerman, "" },
        BuildCase { "DateOrderOfTheLocale", { text("LastDate", 8, "12.07.97") }, kEnglish, "[LastDate] = 35771 " },
        // Yes/No, Byte, Binary in a text box: the text in quotes
        BuildCase { "ByteAsText", { text("Volume", 2, "12") }, kGerman, "[Volume]= '12' " },
        BuildCase { "YesNoAsText", { text("Lyrics", 1, "x'y") }, kGerman, "[Lyrics]= 'x''y' " },
        // the check box: greyed is no condition
        BuildCase {
            "CheckSet", { FindExample::checkBox(QStringLiteral("Lyrics"), Qt::Checked) }, kGerman, "[Lyrics]=-1 " },
        BuildCase { "CheckCleared", { FindExample::checkBox(QStringLiteral("Lyrics"), Qt::Unchecked) }, kGerman,
            "[Lyrics]=0 " },
        BuildCase {
            "CheckGreyed", { FindExample::checkBox(QStringLiteral("Lyrics"), Qt::PartiallyChecked) }, kGerman, "" },
        // lookup lists: the first row of that name, without regard to case
        BuildCase { "LookupMatch",
            { FindExample::lookupList(QStringLiteral("StyleID"), QStringLiteral("Rock"), kStyles) }, kGerman,
            "[StyleID] = 2 " },
        BuildCase { "LookupOtherCase",
            { FindExample::lookupList(QStringLiteral("StyleID"), QStringLiteral("rOCK"), kStyles) }, kGerman,
            "[StyleID] = 2 " },
        BuildCase { "LookupNoMatch",
            { FindExample::lookupList(QStringLiteral("StyleID"), QStringLiteral("Jazz"), kStyles) }, kGerman, "" },
        BuildCase {
            "LookupEmpty", { FindExample::lookupList(QStringLiteral("ClassID"), QString(), kStyles) }, kGerman, "" },
        // several terms, and inputs without an example in between
        BuildCase { "SeveralTerms",
            { text("Title", 10, "a"), text("Author", 10, ""), text("Tempo", 3, "120"),
                FindExample::checkBox(QStringLiteral("Lyrics"), Qt::Checked),
                FindExample::lookupList(QStringLiteral("StyleID"), QStringLiteral("Jazz"), kStyles) },
            kGerman, "[Title] like 'a*' And [Tempo] = 120 And [Lyrics]=-1 " },
        BuildCase { "NoExampleAtAll", { text("Title", 10, ""), text("Tempo", 3, "") }, kGerman, "" },
        BuildCase { "NoInputs", {}, kGerman, "" }),
    [](const ::testing::TestParamInfo<BuildCase>& param) { return std::string(param.param.name); });

TEST(BuildFindCondition, NumberTooLargeForTheStoreIsAnOverflow)
{
    // Caught by hand because the error number matters as well as the type. Without the failure
    // line, a call that returned normally would let the test pass.
    try {
        buildFindCondition({ text("Length", 4, "1e999") }, kGerman);
        ADD_FAILURE() << "no overflow";
    } catch (const sdx::AppError& e) {
        EXPECT_EQ(e.number(), 6);
    }
}

TEST(BuildFindCondition, HugeNumbersStayInTheFilterSyntax)
{
    // Written with a full stop and an exponent the store reads back, never "1,5e+20".
    EXPECT_EQ(buildFindCondition({ text("Gain", 7, "1,5e20") }, kGerman), QStringLiteral("[Gain] = 1.5e+20 "));
    // A small number takes the exponent form too, and the full stop is read as the decimal sign
    // although the locale is German.
    EXPECT_EQ(buildFindCondition({ text("Gain", 7, "0.000001") }, kGerman), QStringLiteral("[Gain] = 1e-06 "));
}

// Whatever is typed into a text box, the store sees one like term whose pattern is
// exactly the typed text: nothing of it reaches the SQL.
TEST(BuildFindCondition, TypedTextAlwaysStaysOneBoundValue)
{
    // Mixes quotes, brackets, wildcards, SQL comment signs, blanks and umlauts with the letters of
    // Or, And and Not, so that random texts can run into the filter's own syntax.
    const QString alphabet = QString::fromUtf8("'\"[]()*?#%_;-=<> aAäÄ0Or AndNot|\\");
    // The fixed seed gives the same texts on every run, so a failing one can be repeated.
    QRandomGenerator random(20260101);
    for (int round = 0; round < 2000; ++round) {
        QString typed;
        // The upper bound is exclusive, which gives lengths from 1 to 24.
        const int length = 1 + random.bounded(24);
        for (int i = 0; i < length; ++i)
            typed += alphabet[random.bounded(static_cast<int>(alphabet.size()))];
        // Text of blanks alone is no example and gives an empty condition, so there would be no
        // like term to compare.
        if (typed.trimmed().isEmpty())
            continue;
        // The empty example puts nothing in front, so the condition is the term of the typed text
        // alone.
        const QString condition = buildFindCondition({ text("Title", 10, "") }, kGerman)
            + buildFindCondition({ FindExample::textBox(QStringLiteral("Title"), 10, typed) }, kGerman);
        const auto compiled = sdx::catalogue::compileCondition(condition, sdx::catalogue::tabData());
        ASSERT_EQ(compiled.sqlWhere, QStringLiteral("sdx_like(\"Title\", ?)")) << typed.toStdString();
        // The doubling of quotes must be undone by now: Don't is written as 'Don''t*' in the
        // condition and has to be bound as Don't* again. The SQL itself holds just the
        // placeholder, whatever was typed.
        ASSERT_EQ(compiled.bindings, QVariantList { typed + u'*' }) << typed.toStdString();
    }
}

} // namespace
