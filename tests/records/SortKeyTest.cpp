/*
 * Checks how a label or a grid column is turned into the sort key for the records.
 * labelSortField() or gridSortField() gives the field name, and sortKey() joins it with the
 * direction from sortDirection(). An empty field name means that nothing is to be sorted.
 */
#include "records/SortKey.h"

#include <gtest/gtest.h>

namespace sdx::records {
namespace {

TEST(SortKeyTest, LabelCaptionsGiveTheirFields)
{
    struct Case
    {
        int index;
        const char* caption;
        const char* field; // empty: nothing is sorted
    };
    const Case cases[] = {
        { 0, "Title:", "Title" },
        { 1, "Lyrics:", "Lyrics" }, // the check box
        { 2, "Artist:", "Author" },
        { 3, "Style:", "StyleID" }, // the lookup lists, not the hidden name boxes
        { 4, "Class:", "ClassID" },
        { 7, "Comment:", "" },
        { 9, "File Size:", "FileSize" },
        { 12, "Ppqn:", "Length" },
        { 17, "Time:", "LengthTime" },
        { 19, "Disk-Volume:", "DiskVolume" },
        { 0, "&Title:", "Title" }, // a mnemonic marker is no part of the caption
        { 20, "Nothing:", "" },
        { -1, "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(labelSortField(c.index, QString::fromLatin1(c.caption)), QString::fromLatin1(c.field)) << c.caption;
}

TEST(SortKeyTest, GridColumnsGiveTheirBoundFields)
{
    EXPECT_EQ(gridSortField(0), QStringLiteral("DiskVolume"));
    EXPECT_EQ(gridSortField(3), QStringLiteral("FileSize"));
    EXPECT_EQ(gridSortField(6), QStringLiteral("Title"));
    EXPECT_EQ(gridSortField(21), QStringLiteral("ClassID"));
    // Column 21 still has a field, while 22 and -1 give an empty name instead of an error.
    EXPECT_EQ(gridSortField(22), QString());
    EXPECT_EQ(gridSortField(-1), QString());
}

TEST(SortKeyTest, KeyFromFieldAndSortButton)
{
    EXPECT_EQ(
        sortKey(labelSortField(0, QStringLiteral("Title:")), sortDirection(false)), QStringLiteral("[Title] Asc"));
    EXPECT_EQ(
        sortKey(labelSortField(0, QStringLiteral("Title:")), sortDirection(true)), QStringLiteral("[Title] Desc"));
    // True asks for descending order. Column 3 gives FileSize, which in brackets and with the
    // direction becomes [FileSize] Desc.
    EXPECT_EQ(sortKey(gridSortField(3), sortDirection(true)), QStringLiteral("[FileSize] Desc"));
    EXPECT_EQ(
        sortKey(labelSortField(3, QStringLiteral("Style:")), sortDirection(false)), QStringLiteral("[StyleID] Asc"));
}

} // namespace
} // namespace sdx::records
