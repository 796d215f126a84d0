#include "CatalogueFixture.h"

using namespace sdx;
using namespace sdx::catalogue;

namespace {

struct Lookup
{
    const char* query;
    const char* table;
    const char* nameField;
};

class LookupQuery : public sdx::test::CatalogueFixture, public ::testing::WithParamInterface<Lookup>
{
protected:
    QStringList names(const QString& source)
    {
        auto set = open(source);
        return titlesFromHere(*set, QString::fromLatin1(GetParam().nameField));
    }
};

// The list editors add, change and delete rows through the saved query; the table
// behind it shows every change.
TEST_P(LookupQuery, IsUpdatableAndWritesItsTable)
{
    const QString query = QString::fromLatin1(GetParam().query);
    const QString table = QString::fromLatin1(GetParam().table);
    const QString name = QString::fromLatin1(GetParam().nameField);
    auto set = open(query);
    EXPECT_TRUE(set->updatable());
    EXPECT_EQ(set->fieldNames(), QStringList({ QStringLiteral("ID"), name }));
    EXPECT_EQ(set->fieldType(QStringLiteral("ID")), dbLong);
    EXPECT_EQ(set->fieldType(name), dbText);

    for (const char* entry : { "Pop", "Rock", "Jazz" }) {
        set->addNew();
        set->setValue(name, QString::fromLatin1(entry));
        set->update();
    }
    EXPECT_EQ(names(table), QStringList({ QStringLiteral("Pop"), QStringLiteral("Rock"), QStringLiteral("Jazz") }));

    // Numbered by the store, in order of adding.
    set->setBookmark(set->lastModified());
    const int jazzId = set->value(QStringLiteral("ID")).toInt();
    set->moveFirst();
    EXPECT_LT(set->value(QStringLiteral("ID")).toInt(), jazzId);

    set->moveNext();
    set->edit();
    set->setValue(name, QStringLiteral("Hard Rock"));
    set->update();
    set->moveFirst();
    set->deleteCurrent();
    EXPECT_EQ(names(table), QStringList({ QStringLiteral("Hard Rock"), QStringLiteral("Jazz") }));
    EXPECT_EQ(names(query), names(table));

    // A deleted entry's number is not given out again: records keep pointing at nothing
    // rather than at a new entry.
    set->addNew();
    set->setValue(name, QStringLiteral("Blues"));
    set->update();
    set->setBookmark(set->lastModified());
    EXPECT_GT(set->value(QStringLiteral("ID")).toInt(), jazzId);
}

INSTANTIATE_TEST_SUITE_P(Queries, LookupQuery,
    ::testing::Values(Lookup { "qryStyle", "tabStyle", "STYLE" }, Lookup { "qryClass", "tabClass", "CLASS" }),
    [](const auto& param) { return std::string(param.param.query); });

} // namespace
