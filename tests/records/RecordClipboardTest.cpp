/*
 * Checks that the clipboard command copies the current record as one line, and what it does
 * without a record or when the clipboard fails. Records go into a temporary catalogue, a record
 * source opens them, and a scripted toolkit stands in for clipboard and message boxes.
 */
#include "records/RecordClipboard.h"
#include "catalogue/RecordSource.h"
#include "platform/ErrorReporting.h"
#include "records/RecordLine.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <gtest/gtest.h>

namespace sdx::records {
namespace {

class RecordClipboardTest : public ::testing::Test
{
protected:
    // Tests add their records before calling this; until then the source has no open set.
    void openSource()
    {
        source.setDatabaseName(catalogue.path());
        source.setRecordSource(QStringLiteral("tabData"));
        source.refresh();
    }

    test::ScriptedToolkit toolkit;
    test::TempCatalogue catalogue;
    // Declared last and so destroyed first, while the catalogue it reads still exists.
    catalogue::RecordSource source { QStringLiteral("dattabData") };
};

TEST_F(RecordClipboardTest, CopiesTheLineOfTheCurrentRecord)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("First") } });
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Second") } });
    openSource();
    // Leaves the first record, so a command that always copied the first one would fail.
    source.recordset()->moveNext();
    toolkit.clipboardSetText(QStringLiteral("old"));
    cmdClipboard_Click(source);
    EXPECT_EQ(toolkit.clipboard(), recordLine(*source.recordset()));
    EXPECT_TRUE(toolkit.clipboard().startsWith(QStringLiteral("\"Second\";0;")));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(RecordClipboardTest, AnEmptySetOrNoSetLeavesTheClipboardAlone)
{
    toolkit.clipboardSetText(QStringLiteral("kept"));
    cmdClipboard_Click(source); // nothing open yet
    openSource();
    cmdClipboard_Click(source);
    EXPECT_EQ(toolkit.clipboard(), QStringLiteral("kept"));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(RecordClipboardTest, AClipboardThatCannotBeSetIsReportedAndTheProgramGoesOn)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("T") } });
    openSource();
    toolkit.clipboardFails = true;
    // The answer is set up before the click, because the message box comes up during that call.
    toolkit.answerBox(answer::Ok);
    cmdClipboard_Click(source);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Can't open Clipboard( frmtabData.cmdClipboard_Click)"));
    EXPECT_EQ(toolkit.boxes()[0].code, mb::OkOnly);
    // Copying works again once the clipboard does.
    toolkit.clipboardFails = false;
    // The same source is used again, so the earlier failure must not have left it unusable.
    cmdClipboard_Click(source);
    EXPECT_TRUE(toolkit.clipboard().startsWith(QStringLiteral("\"T\"")));
}

} // namespace
} // namespace sdx::records
