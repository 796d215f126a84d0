/*
 * Takes the record page through browsing, editing, find mode, deleting and closing, and checks
 * what each state leaves enabled, how the boxes are coloured, what the captions say and what is
 * stored. Most tests add titles, open the page, fire commands and then compare the widgets with
 * the catalogue and with the host's caption, toolbar and play mode. Answers to message boxes are
 * queued before the command that raises them, in the order in which the boxes appear. The later
 * tests provoke failures and follow the error box through Abort and Retry.
 */
#include "RecordPageFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

#include <functional>
#include <ostream>

namespace sdx::records::test {
namespace {

using RecordPageModesTest = RecordPageFixture;
using sdx::answer::No;
using sdx::answer::Yes;

const QString kDeleteQuestion = QStringLiteral("Delete Record, are You sure?");
const QString kSaveQuestion = QStringLiteral("Data changed, save?");

// With no record to act on, only the commands that need none stay available: clipboard and
// entering a search.
TEST_F(RecordPageModesTest, EmptyCatalogueShowsNoPositionGreyBoxesAndNoRecordCommands)
{
    openPage();
    EXPECT_EQ(caption(), QStringLiteral(" Record: 0 of 0"));
    EXPECT_EQ(page->navigationBar()->caption(), QStringLiteral(" Record: 0 of 0"));
    for (int i : { 0, 2, 7, 8, 19 })
        EXPECT_EQ(RecordPage::background(page->textBox(i)), RecordPage::inactiveBorder()) << i;
    // If both colours were equal, the background checks in these tests could not tell an inactive
    // box from an active one.
    EXPECT_NE(RecordPage::inactiveBorder(), RecordPage::windowBackground());
    EXPECT_FALSE(enabled(RecordCommand::Edit));
    EXPECT_FALSE(enabled(RecordCommand::Delete));
    EXPECT_FALSE(page->cmdEditStyle()->isEnabled());
    EXPECT_FALSE(page->cmdEditClass()->isEnabled());
    EXPECT_TRUE(enabled(RecordCommand::Clipboard));
    EXPECT_TRUE(enabled(RecordCommand::SearchEnter));
    EXPECT_TRUE(host.toolbar.value(QStringLiteral("find")));
    EXPECT_FALSE(enabled(RecordCommand::Update));
    EXPECT_FALSE(enabled(RecordCommand::Ignore));
    EXPECT_FALSE(enabled(RecordCommand::Search));
    EXPECT_FALSE(enabled(RecordCommand::SearchExit));
    EXPECT_FALSE(enabled(RecordCommand::DeleteMore));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

// While browsing, the text boxes share the window background although they are read-only. Editing
// greys those that stay locked, 8 to 19, and leaving the edit by either command must bring the
// background back.
TEST_F(RecordPageModesTest, BoxesLockedWhileEditingLookReadOnly)
{
    addTitles({ QStringLiteral("A") });
    openPage();
    auto look = [&](int i) { return RecordPage::background(page->textBox(i)); };
    for (int i : { 0, 2, 7, 8, 12, 19 })
        EXPECT_EQ(look(i), RecordPage::windowBackground()) << "browse " << i;

    // The first pass drops the title B and the second stores it, both on the same record, so the
    // second pass also shows that a cancelled edit can be started again.
    for (RecordCommand end : { RecordCommand::Ignore, RecordCommand::Update }) {
        SCOPED_TRACE(static_cast<int>(end));
        click(RecordCommand::Edit);
        for (int i : { 0, 2, 7 })
            EXPECT_EQ(look(i), RecordPage::windowBackground()) << "editable " << i;
        for (int i = 8; i <= 19; ++i) {
            // Hidden boxes are left out before the look and the read-only state are checked.
            if (page->textBox(i)->isHidden())
                continue;
            EXPECT_EQ(look(i), RecordPage::inactiveBorder()) << "locked " << i;
            auto* box = page->txtFields(i);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isReadOnly()) << i;
        }
        // Save becomes available only after a change, so the pass that ends with Update needs this
        // text.
        page->txtFields(0)->setText(QStringLiteral("B"));
        click(end);
        for (int i : { 0, 8, 19 })
            EXPECT_EQ(look(i), RecordPage::windowBackground()) << "browse again " << i;
    }
}

TEST_F(RecordPageModesTest, PositionTextFollowsTheNavigationBar)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    openPage();
    NavigationBar* bar = page->navigationBar();
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of 3"));
    EXPECT_EQ(title(), QStringLiteral("A"));
    // The buttons are clicked here, so the path from the bar through the recordset to caption and
    // title is covered. Next on record 3 of 3 and Previous on record 1 of 3 must leave the
    // position as it is.
    bar->button(NavigationBar::Next)->click();
    EXPECT_EQ(caption(), QStringLiteral(" Record: 2 of 3"));
    EXPECT_EQ(title(), QStringLiteral("B"));
    bar->button(NavigationBar::Last)->click();
    bar->button(NavigationBar::Next)->click(); // stays on the last record
    EXPECT_EQ(caption(), QStringLiteral(" Record: 3 of 3"));
    EXPECT_EQ(title(), QStringLiteral("C"));
    bar->button(NavigationBar::First)->click();
    bar->button(NavigationBar::Previous)->click(); // stays on the first record
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of 3"));
    EXPECT_EQ(title(), QStringLiteral("A"));
    for (int i : { 0, 2, 7, 8 })
        EXPECT_EQ(RecordPage::background(page->textBox(i)), RecordPage::windowBackground()) << i;
}

TEST_F(RecordPageModesTest, PositionTextInFindMode)
{
    addTitles({ QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Also") });
    openPage();
    page->action(RecordCommand::SearchExit)->setEnabled(true); // find mode is active
    // Puts a filtered set into the page's own record source. The filter is set on one recordset
    // and applies to the one opened from it, which is the one handed over.
    auto showFound = [&](const QString& condition) {
        auto all = catalogue::Recordset::open(page->dattabData().database(), QStringLiteral("tabData"));
        all->setFilter(condition);
        page->dattabData().setRecordset(all->openRecordset());
        // Going to the last record and back visits the whole set before the count is shown, and
        // leaves the first record current. With the 'Z*' condition both moves run on an empty set
        // and must not fail.
        rs().moveLast();
        rs().moveFirst();
    };
    // Alpha and Also match, Beta does not, so one step forward gives record 2 of 2.
    showFound(QStringLiteral("[Title] like 'A*'"));
    page->navigationBar()->moveNext();
    EXPECT_EQ(caption(), QStringLiteral(" Record: 2 of 2 found records"));
    showFound(QStringLiteral("[Title] like 'Be*'"));
    page->navigationBar()->moveNext(); // a set of one stays on its record
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of one found record"));
    showFound(QStringLiteral("[Title] like 'Z*'"));
    EXPECT_EQ(caption(), QStringLiteral("No entries found"));
}

// A text box can be read-only and still enabled. Check boxes and combo boxes have no read-only
// state in Qt, so these are disabled instead, and the combo box takes the inactive colour.
TEST_F(RecordPageModesTest, BrowseLocksTheInputs)
{
    addTitles({ QStringLiteral("A") });
    openPage();
    for (int i : { 0, 2, 8, 12, 19 }) {
        EXPECT_TRUE(page->txtFields(i)->isEnabled()) << i; // can be selected and scrolled
        EXPECT_TRUE(page->txtFields(i)->isReadOnly()) << i;
    }
    EXPECT_TRUE(page->txtComments()->isEnabled());
    EXPECT_TRUE(page->txtComments()->isReadOnly());
    EXPECT_FALSE(page->chkFields(1)->isEnabled());
    EXPECT_FALSE(page->cboFields(0)->isEnabled());
    EXPECT_EQ(RecordPage::background(page->cboFields(0)), RecordPage::inactiveBorder());
    EXPECT_TRUE(page->navigationBar()->isEnabled());
    EXPECT_EQ(host.playMode, QStringLiteral("enabled"));
}

TEST_F(RecordPageModesTest, EditThenSaveStoresTheChangeAndReturnsToBrowse)
{
    addTitles({ QStringLiteral("Old title") });
    openPage();
    // QApplication::focusWidget() reports a widget only in the active window, so the focus check
    // after Edit depends on this call.
    QApplication::setActiveWindow(page.get());
    click(RecordCommand::Edit);
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32 EditMode"));
    EXPECT_TRUE(page->editInProgress());
    EXPECT_EQ(page->editMode(), catalogue::dbEditInProgress);
    // Starting an edit makes Ignore available at once, but Update has to wait for the first
    // change.
    EXPECT_FALSE(enabled(RecordCommand::Update)); // nothing changed yet
    EXPECT_TRUE(enabled(RecordCommand::Ignore));
    for (RecordCommand c : { RecordCommand::Edit, RecordCommand::Delete, RecordCommand::Clipboard,
             RecordCommand::SearchEnter, RecordCommand::DeleteMore })
        EXPECT_FALSE(enabled(c)) << static_cast<int>(c);
    // The host's find button follows the search command, so no search can be started from the
    // toolbar during an edit either.
    EXPECT_FALSE(host.toolbar.value(QStringLiteral("find")));
    EXPECT_FALSE(page->cmdEditStyle()->isEnabled());
    EXPECT_FALSE(page->navigationBar()->isEnabled());
    EXPECT_FALSE(page->listViewEnabled());
    EXPECT_EQ(host.playMode, QStringLiteral("disabled"));
    EXPECT_EQ(QApplication::focusWidget(), page->txtFields(0));
    EXPECT_FALSE(page->txtFields(0)->isReadOnly());
    EXPECT_TRUE(page->chkFields(1)->isEnabled());
    EXPECT_EQ(RecordPage::background(page->cboFields(1)), RecordPage::windowBackground());
    // The values taken from the file stay as the file has them.
    for (int i = 8; i <= 19; ++i)
        EXPECT_TRUE(page->txtFields(i)->isReadOnly()) << i;

    // Three kinds of input are changed, a line, a multi-line text and a check box, so that one
    // save has to carry them all into the record.
    page->txtFields(0)->setText(QStringLiteral("Old title!"));
    EXPECT_TRUE(enabled(RecordCommand::Update));
    page->txtComments()->setPlainText(QStringLiteral("line one\nline two"));
    page->chkFields(1)->setChecked(true);
    click(RecordCommand::Update);

    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32"));
    EXPECT_FALSE(page->editInProgress());
    // The record is looked up by its new title, so finding it already proves that the title was
    // stored. The comment must keep its line break.
    EXPECT_EQ(stored(QStringLiteral("Old title!"), QStringLiteral("Comments")).toString(),
        QStringLiteral("line one\nline two"));
    EXPECT_TRUE(stored(QStringLiteral("Old title!"), QStringLiteral("Lyrics")).toBool());
    EXPECT_EQ(title(), QStringLiteral("Old title!"));
    EXPECT_FALSE(enabled(RecordCommand::Update));
    EXPECT_FALSE(enabled(RecordCommand::Ignore));
    EXPECT_TRUE(enabled(RecordCommand::Edit));
    EXPECT_TRUE(page->navigationBar()->isEnabled());
    EXPECT_TRUE(page->listViewEnabled());
    EXPECT_TRUE(page->txtFields(0)->isReadOnly());
    EXPECT_EQ(host.playMode, QStringLiteral("enabled"));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(RecordPageModesTest, CancelShowsTheStoredValuesAgain)
{
    addTitles({ QStringLiteral("Kept") });
    openPage();
    click(RecordCommand::Edit);
    page->txtFields(0)->setText(QStringLiteral("Changed"));
    // Ignore has to do two things: end the edit and load the stored title back into the box, which
    // still holds the typed text.
    click(RecordCommand::Ignore);
    EXPECT_EQ(title(), QStringLiteral("Kept"));
    EXPECT_EQ(stored(QStringLiteral("Kept"), QStringLiteral("Title")).toString(), QStringLiteral("Kept"));
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32"));
    EXPECT_FALSE(page->editInProgress());
    EXPECT_FALSE(enabled(RecordCommand::Update));
    EXPECT_TRUE(enabled(RecordCommand::Edit));
    EXPECT_TRUE(page->listViewEnabled());
    // Saving afterwards writes nothing of the dropped change.
    click(RecordCommand::Edit);
    click(RecordCommand::Ignore);
    // A count of one shows that neither of the two cancelled edits added a record.
    EXPECT_EQ(storedCount(), 1);
}

// Every kind of input counts as a change the moment the user touches it.
TEST_F(RecordPageModesTest, AnyInputChangeMakesSaveAvailable)
{
    catalogue.addStyle(QStringLiteral("Jazz"));
    addTitles({ QStringLiteral("A") });
    // Sends a key press instead of calling setText(), so the change arrives the way a user's
    // typing does. It takes any QWidget and therefore serves the line edits and the multi-line
    // comment box alike.
    auto typeInto = [](QWidget* box) {
        box->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        QApplication::sendEvent(box, &press);
    };
    // Each entry touches one input. Those that capture by reference use typeInto, which lives
    // until the test ends. The style entry needs the row added above, otherwise the list would
    // have no index 0.
    const struct
    {
        const char* name;
        std::function<void(RecordPage&)> change;
    } changes[] = {
        { "title", [&](RecordPage& p) { typeInto(p.txtFields(0)); } },
        { "artist", [&](RecordPage& p) { typeInto(p.txtFields(2)); } },
        { "comment", [&](RecordPage& p) { typeInto(p.txtComments()); } },
        { "lyrics", [](RecordPage& p) { p.chkFields(1)->click(); } },
        { "style",
            [](RecordPage& p) {
                // Setting the index alone does not emit activated, the signal Qt sends when a user
                // picks an entry, so it is emitted separately.
                p.cboFields(0)->setCurrentIndex(0);
                emit p.cboFields(0)->activated(0);
            } },
    };
    openPage();
    QApplication::setActiveWindow(page.get());
    // Every input gets an edit of its own that ends with Ignore. Update must be unavailable again
    // before the next one, otherwise an earlier change could hide an input that does not report
    // its own.
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        click(RecordCommand::Edit);
        EXPECT_FALSE(enabled(RecordCommand::Update));
        c.change(*page);
        EXPECT_TRUE(enabled(RecordCommand::Update));
        click(RecordCommand::Ignore);
        EXPECT_FALSE(enabled(RecordCommand::Update));
    }
    // The title was typed into during the first round, so this also checks that the cancelled key
    // press did not reach the catalogue.
    EXPECT_EQ(stored(QStringLiteral("A"), QStringLiteral("Title")).toString(), QStringLiteral("A"));
}

// One way through an edit: whether find mode is on, which command ends it, and the host captions
// expected during the edit and after it.
struct CaptionCase
{
    const char* name;
    bool findMode;
    bool save; // Save, else Cancel
    const char* editing;
    const char* after;
};

// GoogleTest finds this overload through the namespace of the type, so it must stay beside the
// struct. Failure messages then show the case name instead of the raw bytes.
void PrintTo(const CaptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordPageCaptionTest : public RecordPageFixture, public ::testing::WithParamInterface<CaptionCase>
{
};

TEST_P(RecordPageCaptionTest, CaptionNamesTheMode)
{
    const CaptionCase& c = GetParam();
    addTitles({ QStringLiteral("Song") });
    openPage();
    // Find mode is set by the global flag alone, after the page is open and before Edit, because
    // the caption is built when the mode changes. No search is run, so the record stays the one
    // added above.
    gbFindMode = c.findMode;
    click(RecordCommand::Edit);
    EXPECT_EQ(host.caption, QString::fromLatin1(c.editing));
    // The save cases need a change before Update is available; the cancel cases make the same
    // change and drop it.
    page->txtFields(2)->setText(QStringLiteral("Artist"));
    click(c.save ? RecordCommand::Update : RecordCommand::Ignore);
    EXPECT_EQ(host.caption, QString::fromLatin1(c.after));
}

// EditMode comes before FindMode while both apply. Leaving the edit removes only the first, so
// "Sonduvex32 EditMode FindMode" becomes "Sonduvex32 FindMode". The names become part of the test
// names and must be unique, with no spaces.
INSTANTIATE_TEST_SUITE_P(Modes, RecordPageCaptionTest,
    ::testing::Values(CaptionCase { "Save", false, true, "Sonduvex32 EditMode", "Sonduvex32" },
        CaptionCase { "Cancel", false, false, "Sonduvex32 EditMode", "Sonduvex32" },
        CaptionCase { "SaveInFindMode", true, true, "Sonduvex32 EditMode FindMode", "Sonduvex32 FindMode" },
        CaptionCase { "CancelInFindMode", true, false, "Sonduvex32 EditMode FindMode", "Sonduvex32 FindMode" }),
    [](const ::testing::TestParamInfo<CaptionCase>& param) { return std::string(param.param.name); });

// A starting list, the position to delete, and the title and position text expected afterwards.
// The position to delete counts from 0, while the text shown to the user counts from 1.
struct DeleteCase
{
    const char* name;
    QStringList titles;
    int deleteAt; // 0-based
    const char* shownTitle;
    const char* position;
};

void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordPageDeleteTest : public RecordPageFixture, public ::testing::WithParamInterface<DeleteCase>
{
};

// After a delete the page shows the record before the deleted one; if the first was deleted, it
// shows the record that is now first. With nothing left it falls back to the state of an empty
// catalogue.
TEST_P(RecordPageDeleteTest, ShowsTheRecordBeforeOrTheNewFirst)
{
    const DeleteCase& c = GetParam();
    addTitles(c.titles);
    openPage();
    rs().setAbsolutePosition(c.deleteAt);
    // The title has to be read before the delete, since afterwards the page shows another record.
    const QString doomed = title();
    toolkit.answerBox(Yes);
    click(RecordCommand::Delete);

    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, kDeleteQuestion);
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Delete Record"));
    EXPECT_EQ(toolkit.boxes()[0].code, 36);
    EXPECT_EQ(storedCount(), c.titles.size() - 1);
    EXPECT_FALSE(stored(doomed, QStringLiteral("Title")).isValid());
    EXPECT_EQ(title(), QString::fromLatin1(c.shownTitle));
    EXPECT_EQ(caption(), QString::fromLatin1(c.position));
    // Only the case with a single title leaves nothing behind, and then Edit and Delete are
    // disabled and the box turns grey.
    const bool left = c.titles.size() > 1;
    EXPECT_EQ(enabled(RecordCommand::Edit), left);
    EXPECT_EQ(enabled(RecordCommand::Delete), left);
    EXPECT_EQ(RecordPage::background(page->txtFields(0)),
        left ? RecordPage::windowBackground() : RecordPage::inactiveBorder());
}

// For Middle, position 1 of A, B, C is B; the record before it is A, which is record 1 of the
// remaining 2. For Last, position 2 is C, and B becomes record 2 of 2. For First there is no
// record before A, so B moves up to record 1.
INSTANTIATE_TEST_SUITE_P(Positions, RecordPageDeleteTest,
    ::testing::Values(DeleteCase { "First", { "A", "B", "C" }, 0, "B", " Record: 1 of 2" },
        DeleteCase { "Middle", { "A", "B", "C" }, 1, "A", " Record: 1 of 2" },
        DeleteCase { "Last", { "A", "B", "C" }, 2, "B", " Record: 2 of 2" },
        DeleteCase { "Only", { "A" }, 0, "", " Record: 0 of 0" }),
    [](const ::testing::TestParamInfo<DeleteCase>& param) { return std::string(param.param.name); });

TEST_F(RecordPageModesTest, DeleteAnsweredNoChangesNothing)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    openPage();
    // Standing on the second record shows that answering No keeps the position; a jump to the
    // first record would show A.
    page->navigationBar()->moveNext();
    toolkit.answerBox(No);
    click(RecordCommand::Delete);
    EXPECT_EQ(storedCount(), 2);
    EXPECT_EQ(title(), QStringLiteral("B"));
    EXPECT_EQ(caption(), QStringLiteral(" Record: 2 of 2"));
}

// --- the save question after a granted close -----------------------------------------

TEST_F(RecordPageModesTest, CloseWithoutChangesAsksNothing)
{
    addTitles({ QStringLiteral("A") });
    openPage();
    // A true result lets the window close and false keeps it open. Here nothing is being edited,
    // so there is no question to ask.
    EXPECT_TRUE(page->offerSaveOnClose());
    click(RecordCommand::Edit); // editing, but nothing typed: Save unavailable
    EXPECT_TRUE(page->offerSaveOnClose());
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(RecordPageModesTest, CloseWhileBusyNeverAsks)
{
    addTitles({ QStringLiteral("A") });
    openPage();
    click(RecordCommand::Edit);
    page->txtFields(0)->setText(QStringLiteral("B"));
    // The changed title would normally raise the save question. The flag is set only after the
    // edit has begun, so it alone accounts for the missing box.
    gbBusy = true;
    EXPECT_TRUE(page->offerSaveOnClose());
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(RecordPageModesTest, CloseWithChangesAnsweredYesSaves)
{
    addTitles({ QStringLiteral("A") });
    openPage();
    click(RecordCommand::Edit);
    page->txtFields(0)->setText(QStringLiteral("Saved on exit"));
    // The single queued answer is for the save question; a successful save raises no further box.
    toolkit.answerBox(Yes);
    EXPECT_TRUE(page->offerSaveOnClose());
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, kSaveQuestion);
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Exit Sonduvex32"));
    EXPECT_EQ(toolkit.boxes()[0].code, 36);
    EXPECT_EQ(
        stored(QStringLiteral("Saved on exit"), QStringLiteral("Title")).toString(), QStringLiteral("Saved on exit"));
}

TEST_F(RecordPageModesTest, CloseWithChangesAnsweredNoDropsThem)
{
    addTitles({ QStringLiteral("A") });
    openPage();
    click(RecordCommand::Edit);
    page->txtFields(0)->setText(QStringLiteral("Dropped"));
    toolkit.answerBox(No);
    EXPECT_TRUE(page->offerSaveOnClose());
    EXPECT_EQ(toolkit.boxes().size(), 1);
    // Answering No ends the edit before the page is destroyed, so no pending change is left for
    // the destruction to deal with.
    EXPECT_FALSE(page->editInProgress());
    EXPECT_EQ(stored(QStringLiteral("A"), QStringLiteral("Title")).toString(), QStringLiteral("A"));
    page.reset(); // the window goes; nothing is stored on the way
    // The catalogue is independent of the page and can still be read after the page is gone.
    EXPECT_FALSE(stored(QStringLiteral("Dropped"), QStringLiteral("Title")).isValid());
}

TEST_F(RecordPageModesTest, CloseKeepsTheWindowWhenSavingFails)
{
    addTitles({ QStringLiteral("A") });
    openPage();
    click(RecordCommand::Edit);
    page->txtFields(0)->setText(QStringLiteral("Edited"));
    // Another program deletes the record meanwhile: storing it fails.
    {
        // This recordset is separate from the page's and stands on its first record, the only one,
        // which is the record being edited.
        auto other = catalogue::Recordset::open(catalogue.open(), QStringLiteral("tabData"));
        other->deleteCurrent();
    }
    // The answers are used in order: Yes for the save question, then Abort for the error box that
    // the failed save raises.
    toolkit.answerBox(Yes);
    toolkit.answerBox(sdx::answer::Abort);
    EXPECT_FALSE(page->offerSaveOnClose());
    ASSERT_EQ(toolkit.boxes().size(), 2);
    EXPECT_TRUE(toolkit.boxes()[1].text.startsWith(QStringLiteral("Fehler beim Speichern\n\r\n\r")));
    // The source is the name of the button's handler, so saving on close goes through the same
    // handler and reports its failures in the same way.
    EXPECT_EQ(lastErrSource(), QStringLiteral("cmdUpdate_Click"));
    EXPECT_TRUE(page->editInProgress()); // the typed text is still there to be saved or dropped
    EXPECT_EQ(title(), QStringLiteral("Edited"));
}

// --- error texts of the handlers -------------------------------------------------------

TEST_F(RecordPageModesTest, HandlersReportTheirFailuresWithTheirNames)
{
    openPage(); // an empty catalogue: there is no record to edit or delete
    toolkit.answerBox(sdx::answer::Abort);
    // The handler is called directly because the Edit command is disabled while the catalogue is
    // empty.
    page->cmdEdit_Click();
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_TRUE(toolkit.boxes()[0].text.startsWith(QStringLiteral("Fehler beim Editieren\n\r\n\r")));
    EXPECT_EQ(toolkit.boxes()[0].code, sdx::mb::AbortRetryIgnore + sdx::mb::Exclamation);
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32"));
    EXPECT_EQ(lastErrSource(), QStringLiteral("cmdEdit_Click"));
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32")); // Abort: nothing after the failed step

    // Delete asks its question before it tries anything, so it needs two answers. The boxes add up
    // over the test: index 0 is from Edit, index 1 is the question and index 2 the error.
    toolkit.answerBox(Yes);
    toolkit.answerBox(sdx::answer::Abort);
    page->cmdDelete_Click();
    ASSERT_EQ(toolkit.boxes().size(), 3);
    EXPECT_TRUE(toolkit.boxes()[2].text.startsWith(QStringLiteral("Error on delete\n\r\n\r")));
    EXPECT_EQ(lastErrSource(), QStringLiteral("cmdDelete_Click"));
    // The mouse pointer must be back to normal even though the handler was aborted by the failure.
    EXPECT_EQ(toolkit.mousePointer(), sdx::MousePointer::Default);
}

TEST_F(RecordPageModesTest, RetryRunsTheFailedStepAgain)
{
    addTitles({ QStringLiteral("A") });
    openPage();
    click(RecordCommand::Edit);
    page->txtFields(0)->setText(QStringLiteral("B"));
    // The first attempt fails (the box points at a bad value), the retry stores it.
    page->txtFields(0)->setMaxLength(300);
    // A line edit cuts text down to its maximum length, so the limit of 300 above is needed for
    // all 256 characters to reach the save, which refuses them.
    page->txtFields(0)->setValidator(nullptr);
    page->txtFields(0)->setText(QString(256, QLatin1Char('x')));
    // Runs while the error box is up, before Retry takes effect. Without the shorter text, the
    // repeated step would meet the same 256 characters and fail again.
    toolkit.onBox = [&](const sdx::test::ScriptedToolkit::Box&) { page->txtFields(0)->setText(QStringLiteral("B")); };
    toolkit.answerBox(sdx::answer::Retry);
    click(RecordCommand::Update);
    // One box means that the second attempt succeeded. The error number is still that of the first
    // attempt, so a successful retry does not clear it.
    EXPECT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(lastErrNumber(), 3163);
    EXPECT_FALSE(page->editInProgress());
    EXPECT_EQ(stored(QStringLiteral("B"), QStringLiteral("Title")).toString(), QStringLiteral("B"));
}

} // namespace
} // namespace sdx::records::test
