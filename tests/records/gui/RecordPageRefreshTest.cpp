/*
 * Checks p_RefreshData(), which opens the catalogue and shows it whole, and how it behaves when a
 * dialog is cancelled, a step fails or find mode is on. The fixture supplies a fake host that
 * records captions, menu states and the request to end the program, and a scripted toolkit that
 * answers dialogs and boxes. Tests either call openPage() for a working page and then disturb it,
 * or build the page by hand when the first refresh is the one under test. Settings and answers
 * have to be in place before the refresh that uses them.
 */
#include "RecordPageFixture.h"

#include "platform/Globals.h"
#include "platform/Settings.h"
#include "records/ui/FindMode.h"

#include <QFile>

namespace sdx::records::test {
namespace {

using RecordPageRefreshTest = RecordPageFixture;

TEST_F(RecordPageRefreshTest, OpensTheCatalogueOfTheProgramFolderWithItsFullCount)
{
    // A server run stores the catalogue's path in the settings, while this test needs that setting
    // absent.
    SDX_SKIP_ON_SERVER("the default catalogue is the file in the program folder");
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    openPage();
    EXPECT_EQ(page->dattabData().databaseName(), catalogue.path());
    EXPECT_EQ(page->dattabData().recordSource(), QStringLiteral("tabData"));
    EXPECT_EQ(rs().recordCount(), 3);
    EXPECT_EQ(rs().absolutePosition(), 0);
    EXPECT_EQ(page->dattabClass().databaseName(), catalogue.path());
    // Falling back on the default file must not write its path into the settings.
    EXPECT_FALSE(settings.contains(sdx::key::DatabaseName));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_EQ(toolkit.mousePointer(), sdx::MousePointer::Default);
}

TEST_F(RecordPageRefreshTest, DropsFilterAndOrderOfTheSetShownBefore)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    openPage();
    rs().setFilter(QStringLiteral("[Title] like 'B*'"));
    // The filter applies to the set opened from the filtered one, so that new set is handed to the
    // page; it shows "B" alone.
    page->dattabData().setRecordset(rs().openRecordset());
    EXPECT_EQ(title(), QStringLiteral("B"));
    page->p_RefreshData();
    // Both records are back and "A" is first again, so neither the filter nor the position
    // survived.
    EXPECT_EQ(rs().recordCount(), 2);
    EXPECT_EQ(title(), QStringLiteral("A"));
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of 2"));
}

TEST_F(RecordPageRefreshTest, CancelledDialogOpensNothingAndReportsNothing)
{
    // Names a file that does not exist, which makes the refresh ask for a database through the
    // open dialog.
    settings.setValue(sdx::key::DatabaseName, catalogue.folder() + QStringLiteral("/gone.mdb"));
    bool splashClosedFirst = false;
    int closes = 0;
    toolkit.answerOpenCancel();
    page = std::make_unique<RecordPage>(host);
    page->setCloseSplashHook([&] {
        ++closes;
        // Looks at the requests at the moment the splash closes: none yet means it closed before
        // the dialog came up, so it cannot cover it.
        splashClosedFirst = toolkit.openRequests().isEmpty();
    });
    page->p_RefreshData();
    page->p_CheckDataForm();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(splashClosedFirst);
    ASSERT_EQ(toolkit.openRequests().size(), 1);
    EXPECT_EQ(toolkit.openRequests()[0].title, QStringLiteral("Sonduvex Open database"));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_FALSE(page->dattabData().isOpen());
    EXPECT_EQ(caption(), QStringLiteral(" Record: 0 of 0"));
    EXPECT_FALSE(enabled(RecordCommand::Edit));
    EXPECT_EQ(host.ended, 0);
}

TEST_F(RecordPageRefreshTest, AFileThatIsNoCatalogueIsReportedAndAbortEndsTheProgram)
{
    const QString bogus = catalogue.folder() + QStringLiteral("/notes.mdb");
    {
        // The inner block closes the file, so its text is written out before the page tries to
        // open it.
        QFile f(bogus);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a catalogue, just some text that is long enough to be a file");
    }
    // Unlike a missing file, this one exists, so the failure comes from opening it and is reported
    // in a box instead of leading to the dialog.
    settings.setValue(sdx::key::DatabaseName, bogus);
    toolkit.answerBox(sdx::answer::Abort);
    page = std::make_unique<RecordPage>(host);
    page->p_RefreshData();
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_TRUE(toolkit.boxes()[0].text.startsWith(sdx::kOopsText + QStringLiteral("\n\r\n\r")));
    EXPECT_EQ(toolkit.boxes()[0].code, sdx::mb::AbortRetryIgnore + sdx::mb::Exclamation);
    EXPECT_EQ(lastErrSource(), QStringLiteral("p_RefreshData"));
    // The fake host just counts the request, which lets the test carry on and look at the state
    // left behind.
    EXPECT_EQ(host.ended, 1);
    EXPECT_FALSE(page->bRebinding());
}

TEST_F(RecordPageRefreshTest, IgnoreGoesOnWithTheNextStep)
{
    addTitles({ QStringLiteral("A") });
    openPage();
    // The style list cannot be opened; the records and the classes still can.
    page->dattabStyle().setRecordSource(QStringLiteral("tabNothing"));
    toolkit.answerBox(sdx::answer::Ignore);
    // Ignore resumes after the failed step, so one box appears, not one for each remaining step.
    page->p_RefreshData();
    ASSERT_EQ(toolkit.boxes().size(), 1) << toolkit.boxTexts().join("|").toStdString();
    EXPECT_EQ(lastErrSource(), QStringLiteral("p_RefreshData"));
    EXPECT_EQ(host.ended, 0);
    EXPECT_FALSE(page->bRebinding());
    EXPECT_TRUE(page->dattabClass().isOpen()); // the step after the failed one ran
    EXPECT_EQ(title(), QStringLiteral("A"));
}

TEST_F(RecordPageRefreshTest, ASetThatCannotBeUpdatedLocksTheCommands)
{
    addTitles({ QStringLiteral("A") });
    openPage();
    // A closed set stands for one that cannot be updated.
    rs().close();
    page->p_ReadOnly();
    for (RecordCommand c : { RecordCommand::Edit, RecordCommand::Ignore, RecordCommand::Update, RecordCommand::Delete,
             RecordCommand::DeleteMore })
        EXPECT_FALSE(enabled(c)) << static_cast<int>(c);
    // The default of true makes the check fail if the item was never switched at all.
    EXPECT_FALSE(host.menu.value(201, true));
    EXPECT_FALSE(host.menu.value(202, true));
}

// Re-reading the set as the whole catalogue in find mode ends find mode first, from
// either of its phases: nothing may go on treating the whole catalogue as found.
TEST_F(RecordPageRefreshTest, InFindModeEndsFindModeBeforeTheWholeCatalogueShows)
{
    for (const bool found : { false, true }) {
        SCOPED_TRACE(found ? "found state" : "example entry");
        // Each pass starts from fresh globals, as the pass before went through find mode.
        resetGlobals();
        // The catalogue is kept between passes, so it holds 2 records in the first and 4 in the
        // second; the counts below are therefore compared with storedCount().
        addTitles({ QStringLiteral("lo one"), QStringLiteral("keep") });
        openPage();
        page->findMode().cmdSearchEnter_Click();
        // Without this step the page stays at example entry, with its inputs not bound to a
        // record.
        if (found) {
            page->txtFields(0)->setText(QStringLiteral("lo"));
            page->findMode().cmdSearch_Click();
            ASSERT_TRUE(page->inputsBound());
        }
        ASSERT_TRUE(gbFindMode);

        page->p_RefreshData();

        EXPECT_FALSE(gbFindMode);
        EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32"));
        EXPECT_TRUE(page->inputsBound());
        EXPECT_EQ(title(), QStringLiteral("lo one"));
        EXPECT_EQ(rs().recordCount(), storedCount());
        EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of %1").arg(storedCount()));
        EXPECT_FALSE(enabled(RecordCommand::SearchExit));
        EXPECT_FALSE(enabled(RecordCommand::DeleteMore));
        // Running a find is possible only once example entry has begun, so Search is off while
        // SearchEnter is on.
        EXPECT_FALSE(enabled(RecordCommand::Search));
        EXPECT_TRUE(enabled(RecordCommand::SearchEnter));
        EXPECT_TRUE(page->listViewEnabled());
        EXPECT_TRUE(toolkit.boxes().isEmpty());
    }
}

// A cancelled open-database dialog opens nothing: find mode and its found set stay
// as they were, one consistent state.
TEST_F(RecordPageRefreshTest, CancelledDialogInTheFoundStateKeepsFindModeAndItsSet)
{
    addTitles({ QStringLiteral("lo one"), QStringLiteral("keep") });
    openPage();
    page->findMode().cmdSearchEnter_Click();
    page->txtFields(0)->setText(QStringLiteral("lo"));
    page->findMode().cmdSearch_Click();
    ASSERT_TRUE(gbFindMode);
    // Changed only after the find, so that the next refresh has to ask for a database while a
    // found set is showing.
    settings.setValue(sdx::key::DatabaseName, catalogue.folder() + QStringLiteral("/gone.mdb"));
    toolkit.answerOpenCancel();

    page->p_RefreshData();

    EXPECT_TRUE(gbFindMode);
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32 FindMode"));
    EXPECT_TRUE(enabled(RecordCommand::SearchExit));
    // Just "lo one" matched; a count of 2 would mean the whole catalogue had replaced the found
    // set.
    EXPECT_EQ(rs().recordCount(), 1);
}

} // namespace
} // namespace sdx::records::test
