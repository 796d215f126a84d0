#include "catalogue/FilterCompiler.h"

#include "platform/AppError.h"

#include <gtest/gtest.h>

using namespace sdx::catalogue;

namespace {

// A table of its own, so that the fields registered here reach no other test.
const TableDef& table()
{
    static const TableDef def = [] {
        TableDef t;
        t.name = QStringLiteral("tabDerivedTest");
        t.fields = { { QStringLiteral("Key"), dbLong, 0, true, WidthUnit::Characters },
            { QStringLiteral("Title"), dbText, 50, false, WidthUnit::Characters } };
        addDerivedFields(t.name,
            {
                { QStringLiteral("One.N"), dbLong, QStringLiteral("o.n"), QStringLiteral("SELECT o.k FROM one o"),
                    QStringLiteral("fresh()"), true },
                { QStringLiteral("Many.P"), dbLong, QStringLiteral("m.p"), QStringLiteral("SELECT m.k FROM many m"),
                    QString(), false },
            });
        return t;
    }();
    return def;
}

struct DerivedCase
{
    const char* condition;
    const char* sql;
    QVariantList bindings;
};

TEST(DerivedFields, ComparisonsBecomeSubqueriesSharedWhereTheyMaySafelyBe)
{
    const DerivedCase cases[] = {
        { "[One.N] = 5", R"(("Key" IN (SELECT o.k FROM one o WHERE o.n = ?) AND fresh()))", { qint64(5) } },
        // And on one row per record: one subquery, the values in their order.
        { "[one.n] >= 1 And [One.N] <= 9",
            R"(("Key" IN (SELECT o.k FROM one o WHERE (o.n >= ? AND o.n <= ?)) AND fresh()))",
            { qint64(1), qint64(9) } },
        // Or always; And on several rows per record never (two programs are two rows).
        { "([Many.P] = 1 Or [Many.P] = 2)", R"("Key" IN (SELECT m.k FROM many m WHERE (m.p = ? OR m.p = ?)))",
            { qint64(1), qint64(2) } },
        { "[Many.P] = 1 And [Many.P] = 2",
            R"(("Key" IN (SELECT m.k FROM many m WHERE m.p = ?) AND "Key" IN (SELECT m.k FROM many m WHERE m.p = ?)))",
            { qint64(1), qint64(2) } },
        // Not stays outside the subquery; a column of the table between keeps them apart.
        { "Not [One.N] = 3", R"(NOT (("Key" IN (SELECT o.k FROM one o WHERE o.n = ?) AND fresh())))", { qint64(3) } },
        { "[One.N] = 1 And [Title] = 'x' And [One.N] = 2",
            R"((("Key" IN (SELECT o.k FROM one o WHERE o.n = ?) AND fresh()) AND sdx_like("Title", ?) AND ("Key" IN (SELECT o.k FROM one o WHERE o.n = ?) AND fresh())))",
            { qint64(1), QStringLiteral("x"), qint64(2) } },
    };
    for (const DerivedCase& c : cases) {
        const CompiledCondition compiled = compileCondition(QString::fromLatin1(c.condition), table());
        EXPECT_EQ(compiled.sqlWhere.toStdString(), c.sql) << c.condition;
        EXPECT_EQ(compiled.bindings, c.bindings) << c.condition;
    }
}

TEST(DerivedFields, ANameNoTableNorFeatureKnowsIsStillAnUnknownField)
{
    try {
        compileCondition(QStringLiteral("[One.Missing] = 1"), table());
        FAIL() << "compiled";
    } catch (const sdx::AppError& error) {
        EXPECT_EQ(error.number(), 3070);
    }
}

} // namespace
