/*
 * Checks the record position caption, with and without a find in force, and the suffix that names
 * the current record's group. The caption is table driven: each row becomes a test of its own, so
 * a new wording needs just a new row.
 */
#include "records/PositionText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sdx::records {
namespace {

struct PositionCase
{
    bool findActive;
    int position;
    int count;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PositionCase; a failing case is then listed by its caption.
void PrintTo(const PositionCase& c, std::ostream* os)
{
    *os << c.expected;
}

class PositionTextTest : public ::testing::TestWithParam<PositionCase>
{
};

TEST_P(PositionTextTest, CaptionOfTheNavigationBar)
{
    const PositionCase& c = GetParam();
    EXPECT_EQ(positionText(c.findActive, c.position, c.count), QString::fromLatin1(c.expected));
}

// With a find in force the count picks the wording: 0 replaces the whole caption, 1 is spelled
// out, 2 and more use the plural.
INSTANTIATE_TEST_SUITE_P(Cases, PositionTextTest,
    ::testing::Values(PositionCase { false, 0, 0, " Record: 0 of 0" }, PositionCase { false, 1, 1, " Record: 1 of 1" },
        PositionCase { false, 3, 120, " Record: 3 of 120" },
        // no group separators, whatever the regional settings
        PositionCase { false, 1234, 200000, " Record: 1234 of 200000" },
        PositionCase { true, 0, 0, "No entries found" }, PositionCase { true, 1, 1, " Record: 1 of one found record" },
        PositionCase { true, 2, 7, " Record: 2 of 7 found records" },
        PositionCase { true, 0, 2, " Record: 0 of 2 found records" }));

// A set of groups names the current record's group; a figure comes before its noun.
TEST(GroupedPositionTextTest, NamesTheGroupOrTheFigure)
{
    const QString text = QStringLiteral(" Record: 2 of 6 found records");
    EXPECT_EQ(groupedPositionText(text, QStringLiteral("duplicate group"), 3),
        QStringLiteral(" Record: 2 of 6 found records, duplicate group 3"));
    EXPECT_EQ(groupedPositionText(text, QStringLiteral("% similar"), 87),
        QStringLiteral(" Record: 2 of 6 found records, 87 % similar"));
    // A figure of 0 adds nothing, not even the comma.
    EXPECT_EQ(groupedPositionText(text, QStringLiteral("% similar"), 0), text);
}

} // namespace
} // namespace sdx::records
