/*
 * Checks how a condition in the store's syntax becomes an SQL WHERE text plus a list of values to
 * bind. Two tables of cases drive two parameterized tests: one compares the SQL and the bindings
 * of accepted conditions, the other expects an sdx::AppError with a given number for refused ones.
 * Both compile against tabData(), and no database is opened, so the SQL is compared as text and
 * not run.
 */
#include "catalogue/FilterCompiler.h"

#include "catalogue/Schema.h"
#include "platform/AppError.h"

#include <gtest/gtest.h>

using sdx::catalogue::compileCondition;
using sdx::catalogue::tabData;

namespace {

// One accepted condition. The SQL is compared character by character, so spacing, quoting and
// brackets count, and the bindings must stand in the order of their ? marks.
struct CompileCase
{
    const char* condition;
    const char* sql;
    QVariantList bindings;
};

class CompileTable : public ::testing::TestWithParam<CompileCase>
{
};

TEST_P(CompileTable, GivesSqlWithEveryValueBound)
{
    const CompileCase& c = GetParam();
    const auto compiled = compileCondition(QString::fromUtf8(c.condition), tabData());
    EXPECT_EQ(compiled.sqlWhere, QString::fromUtf8(c.sql)) << c.condition;
    EXPECT_EQ(compiled.bindings, c.bindings) << c.condition;
}

// Dates are bound as days counted from 12/30/1899: 1/1/1900 is two days later and 12:00 is half a
// day, which gives 2.5. Text equality goes through sdx_like, so characters special to it are
// wrapped in one-character lists: 'a*b?[#' binds a[*]b[?][[][#]. Yes/No conditions bind nothing:
// -1, True and Yes are all tested as <> 0, and <> Yes turns into = 0. Blank input gives empty SQL
// and no bindings.
INSTANTIATE_TEST_SUITE_P(Conditions, CompileTable,
    ::testing::Values(
        // the forms the find condition is built of, with the trailing blank
        CompileCase { "[Title] like 'lo*' ", R"(sdx_like("Title", ?))", { QStringLiteral("lo*") } },
        CompileCase { "[Tempo] = 120 ", R"("Tempo" = ?)", { qint64(120) } },
        CompileCase { "[Lyrics]=-1 ", R"("Lyrics" <> 0)", {} }, CompileCase { "[Lyrics]=0", R"("Lyrics" = 0)", {} },
        CompileCase { "[Lyrics]= '-1' ", R"("Lyrics" <> 0)", {} },
        CompileCase { "[LastDate] = 35623.5 ", R"("LastDate" = ?)", { 35623.5 } },
        CompileCase { "[FileSize] = -12.5", R"("FileSize" = ?)", { -12.5 } },
        CompileCase { "[Length] = 1e+20", R"("Length" = ?)", { 1e20 } },
        CompileCase { "[StyleID] = 3 And [Title] like 'a*' And [Lyrics]=-1 ",
            R"(("StyleID" = ? AND sdx_like("Title", ?) AND "Lyrics" <> 0))", { qint64(3), QStringLiteral("a*") } },
        // a doubled quote is one quote of the value; nothing of the value reaches the SQL
        CompileCase { "[Title] like 'Don''t*' ", R"(sdx_like("Title", ?))", { QStringLiteral("Don't*") } },
        CompileCase {
            "[Title] like 'x'' Or ''1''=''1*' ", R"(sdx_like("Title", ?))", { QStringLiteral("x' Or '1'='1*") } },
        CompileCase { "[Title] like '\"); DROP TABLE tabData; --*'", R"(sdx_like("Title", ?))",
            { QStringLiteral("\"); DROP TABLE tabData; --*") } },
        // field names are taken from the table, whatever their case in the condition
        CompileCase { "[title] Like 'a*'", R"(sdx_like("Title", ?))", { QStringLiteral("a*") } },
        CompileCase { "tempo = 1", R"("Tempo" = ?)", { qint64(1) } },
        // text equality ignores case and reads * ? # [ as themselves
        CompileCase { "[Title] = 'a*b?[#'", R"(sdx_like("Title", ?))", { QStringLiteral("a[*]b[?][[][#]") } },
        CompileCase { "[Title] <> 'x'", R"(NOT sdx_like("Title", ?))", { QStringLiteral("x") } },
        // the rest of the store's syntax
        CompileCase { "[Tempo] = 1 Or [Tempo] = 2", R"(("Tempo" = ? OR "Tempo" = ?))", { qint64(1), qint64(2) } },
        CompileCase { "([Tempo] >= 100 Or [Tempo] < 50) And Not [Title] Like 'x*'",
            R"((("Tempo" >= ? OR "Tempo" < ?) AND NOT (sdx_like("Title", ?))))",
            { qint64(100), qint64(50), QStringLiteral("x*") } },
        CompileCase { "[Title] Is Null", R"("Title" IS NULL)", {} },
        CompileCase { "[Title] is not null", R"("Title" IS NOT NULL)", {} },
        CompileCase { "[Lyrics] = True", R"("Lyrics" <> 0)", {} },
        CompileCase { "[Lyrics] <> Yes", R"("Lyrics" = 0)", {} },
        CompileCase { "[LastDate] = #12/30/1899#", R"("LastDate" = ?)", { 0.0 } },
        CompileCase { "[LastDate] >= #1/1/1900 12:00#", R"("LastDate" >= ?)", { 2.5 } },
        CompileCase { "[Tempo] = '120'", R"("Tempo" = ?)", { qint64(120) } }, CompileCase { "   ", "", {} },
        CompileCase { "", "", {} }));

struct RejectCase
{
    const char* condition;
    int number;
};

class RejectTable : public ::testing::TestWithParam<RejectCase>
{
};

TEST_P(RejectTable, ThrowsTheStoreError)
{
    const RejectCase& c = GetParam();
    try {
        compileCondition(QString::fromUtf8(c.condition), tabData());
        // Reached only when the condition compiled, so a missing exception fails the case instead
        // of passing unnoticed.
        ADD_FAILURE() << "accepted: " << c.condition;
    } catch (const sdx::AppError& e) {
        EXPECT_EQ(e.number(), c.number) << c.condition;
        EXPECT_FALSE(e.description().isEmpty());
    }
}

// 3075 stands for a broken form: an open quote or bracket, a missing operator or operand, or text
// left over after the condition. 3070 is for a field name that is not accepted, 3464 for a value
// that does not fit the field it is compared with. A quoted number suits Tempo, but a minus sign
// before the quote breaks the form, so '120' compiles while -'1' gives 3075.
INSTANTIATE_TEST_SUITE_P(BadConditions, RejectTable,
    ::testing::Values(RejectCase { "[Title] like 'abc", 3075 }, RejectCase { "[Title like 'a'", 3075 },
        RejectCase { "[Title] like 'a' And", 3075 }, RejectCase { "[Title] 'a'", 3075 },
        RejectCase { "[Tempo] = 1 [Tempo] = 2", 3075 }, RejectCase { "([Tempo] = 1", 3075 },
        RejectCase { "[Tempo] = ", 3075 }, RejectCase { "[Tempo] = 1; DROP TABLE tabData", 3075 },
        RejectCase { "[Title] = 'a' -- ", 3075 }, RejectCase { "[Nope] = 1", 3070 },
        RejectCase { "[Title\"] = 'a'", 3070 }, RejectCase { "[RecordKey] = 1", 3070 },
        RejectCase { "[Tempo] = 'abc'", 3464 }, RejectCase { "[LastDate] = 'soon'", 3464 },
        RejectCase { "[Lyrics] = 'maybe'", 3464 }, RejectCase { "[Tempo] = -'1'", 3075 }));

} // namespace
