/*
 * Checks the captions of the list editors, with and without an active find, and the separate text
 * for the number of entries found.
 */
#include "records/ListPositionText.h"

#include <gtest/gtest.h>

namespace sdx::records {
namespace {

TEST(ListPositionTextTest, CaptionsOfTheListEditors)
{
    struct Case
    {
        bool findActive;
        int position;
        int count;
        // Includes the leading blank, which the caption for an empty find does not have.
        const char* expected;
    };
    const Case cases[] = {
        { false, 0, 0, " Record: 0 of 0" },
        { false, 3, 12, " Record: 3 of 12" },
        { true, 0, 0, "No entries found" },
        { true, 1, 1, " Record: 1 of one found entry" },
        { true, 1, 2, " Record: 1 of 2 found entries" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(listPositionText(c.findActive, c.position, c.count), QString::fromLatin1(c.expected));
    // The noun follows the count here, and the number stays a digit even for 1.
    EXPECT_EQ(entriesFoundText(2), QStringLiteral("2 entries found"));
    EXPECT_EQ(entriesFoundText(1), QStringLiteral("1 entry found"));
}

} // namespace
} // namespace sdx::records
