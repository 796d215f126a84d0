/*
 * Drives find mode through the record page as a user would: enter it, type examples into the
 * emptied inputs, run the find, browse or edit the found records, and leave. Each test starts from
 * the same four songs and checks the page, the host window's captions and toolbar, the message
 * boxes and the stored data together. A find works within the set shown at that moment, so the
 * order of clicks decides what the next find can reach. Answers to message boxes are queued before
 * the click that raises them.
 */
#include "RecordPageFixture.h"

#include "records/ui/FindMode.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace sdx::records::test {
namespace {

// The songs overlap on purpose. "lo" matches Lonely Night and lovely, whatever the case; tempo 120
// matches Lonely Night and Hello World. A second find for 120 after "lo" therefore gives one
// record if it stays within the found set and two if it does not.
class FindModeTest : public RecordPageFixture
{
protected:
    void SetUp() override
    {
        RecordPageFixture::SetUp();
        // The songs refer to the styles by ID, so the styles go in first and in this order.
        catalogue.addStyle(QStringLiteral("Pop")); // ID 1
        catalogue.addStyle(QStringLiteral("Rock")); // ID 2
        // Tests rely on this being the first record shown after the page opens and after find mode
        // is left.
        addSong("Lonely Night", 120, true, 1);
        addSong("Hello World", 120, false, 2);
        addSong("lovely", 90, false, 1);
        addSong("Don't Stop", 130, true, 2);
    }

    void addSong(const char* name, int tempo, bool lyrics, int style)
    {
        catalogue.addRecord({ { QStringLiteral("Title"), QString::fromUtf8(name) }, { QStringLiteral("Tempo"), tempo },
            { QStringLiteral("Lyrics"), lyrics }, { QStringLiteral("StyleID"), style } });
    }

    // Types the text into the box key by key, as the user does.
    static void type(QWidget* box, const QString& text)
    {
        for (const QChar c : text) {
            // The key code is 0 because the character travels in the event's text. sendEvent
            // delivers at once, so the box has taken each character before the next one is sent.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &release);
        }
    }

    // Titles of the records now in the window's set, in order. Moves through the set,
    // so the navigation bar shows the position text afterwards.
    QStringList shownTitles()
    {
        QStringList out;
        catalogue::Recordset& set = rs();
        // An empty set has no current record to bookmark, so it is answered before the bookmark is
        // taken.
        if (set.bof() && set.eof())
            return out;
        const catalogue::Bookmark here = set.bookmark();
        for (set.moveFirst(); !set.eof(); set.moveNext())
            out << set.value(QStringLiteral("Title")).toString();
        // Puts the set back on the record it was on, so that callers can go on with moveNext or an
        // edit from there.
        set.setBookmark(here);
        return out;
    }
};

// Entering has to cut the inputs off from the record before they are emptied, or the emptying
// would count as a change to it. The field name moves from the binding to the "tag" property,
// where the find later learns which field an example is for.
TEST_F(FindModeTest, EnteringDetachesEveryInputIntoItsTag)
{
    openPage();
    click(RecordCommand::SearchEnter);

    EXPECT_TRUE(gbFindMode);
    EXPECT_TRUE(page->findMode().active());
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32 FindMode"));
    EXPECT_EQ(host.playMode, QStringLiteral("disabled"));
    for (QWidget* input : page->inputs()) {
        SCOPED_TRACE(input->objectName().toStdString());
        EXPECT_TRUE(page->bindingOf(input).isEmpty());
        EXPECT_FALSE(input->property("tag").toString().isEmpty());
        EXPECT_EQ(page->fieldOfInput(input), input->property("tag").toString());
        EXPECT_TRUE(input->isEnabled());
        EXPECT_TRUE(RecordPage::inputText(input).isEmpty());
    }
    // The third state means "no example". Unchecked would not do for that, since it asks for
    // records where the field is No.
    EXPECT_EQ(page->chkFields(1)->checkState(), Qt::PartiallyChecked);
    // the values taken from the file take examples too
    EXPECT_FALSE(page->txtFields(11)->isReadOnly());
    EXPECT_FALSE(page->txtFields(8)->isReadOnly());
    // inputs of indexed fields stand out
    const auto indexed = catalogue.open()->indexFields(QStringLiteral("tabData"));
    // Without an indexed field the loop below would pass even if no input were ever highlighted.
    ASSERT_FALSE(indexed.isEmpty());
    for (int i : { 0, 2, 8, 9, 10, 11, 19 }) {
        const bool inIndex = indexed.contains(page->fieldOfInput(page->textBox(i)), Qt::CaseInsensitive);
        EXPECT_EQ(RecordPage::background(page->textBox(i)),
            inIndex ? RecordPage::highlight3D() : RecordPage::windowBackground())
            << i;
    }
    EXPECT_EQ(caption(), QString());
    EXPECT_FALSE(page->navigationBar()->isEnabled());
    for (RecordCommand c : { RecordCommand::Clipboard, RecordCommand::Edit, RecordCommand::Ignore,
             RecordCommand::Delete, RecordCommand::DeleteMore, RecordCommand::Search, RecordCommand::SearchEnter })
        EXPECT_FALSE(enabled(c)) << static_cast<int>(c);
    EXPECT_TRUE(enabled(RecordCommand::SearchExit));
    EXPECT_FALSE(page->cmdEditStyle()->isEnabled());
    EXPECT_FALSE(page->cmdEditClass()->isEnabled());
    // The default of true makes a toolbar entry that was never set fail the check, just as one
    // left enabled does.
    EXPECT_FALSE(host.toolbar.value(QStringLiteral("find"), true));
    EXPECT_FALSE(host.toolbar.value(QStringLiteral("TogglePlayMode"), true));
    EXPECT_FALSE(page->listViewEnabled());
    // the store is untouched by emptying the inputs
    EXPECT_EQ(stored(QStringLiteral("Lonely Night"), QStringLiteral("Tempo")).toInt(), 120);
}

// One long run through find mode, where each step starts from the state the one before left
// behind; steps cannot be moved or dropped on their own.
TEST_F(FindModeTest, WholeFindCycle)
{
    openPage();
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of 4"));

    // enter, type, run: the found set is counted
    click(RecordCommand::SearchEnter);
    EXPECT_FALSE(enabled(RecordCommand::Search));
    type(page->txtFields(0), QStringLiteral("lo"));
    EXPECT_TRUE(enabled(RecordCommand::Search)); // at the first change of an example
    click(RecordCommand::Search);
    EXPECT_EQ(page->findMode().lastCondition(), QStringLiteral("[Title] like 'lo*' "));
    // The count stands in the caption until the set is moved. shownTitles() on the next line moves
    // it, so this check has to come first.
    EXPECT_EQ(caption(), QStringLiteral("2 Records found"));
    EXPECT_EQ(shownTitles(), (QStringList { "Lonely Night", "lovely" }));
    EXPECT_TRUE(page->inputsBound());
    // Still the first found record, because shownTitles() returned to it; the moveNext() below
    // therefore arrives at 2 of 2.
    EXPECT_EQ(title(), QStringLiteral("Lonely Night"));
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32 FindMode"));
    EXPECT_TRUE(enabled(RecordCommand::SearchEnter));
    EXPECT_TRUE(enabled(RecordCommand::SearchExit));
    EXPECT_FALSE(enabled(RecordCommand::Search));
    EXPECT_TRUE(host.toolbar.value(QStringLiteral("find")));
    EXPECT_TRUE(host.toolbar.value(QStringLiteral("TogglePlayMode")));
    EXPECT_TRUE(page->listViewEnabled());
    EXPECT_TRUE(enabled(RecordCommand::DeleteMore));
    page->navigationBar()->moveNext();
    EXPECT_EQ(caption(), QStringLiteral(" Record: 2 of 2 found records"));
    EXPECT_EQ(title(), QStringLiteral("lovely"));

    // edit a found record: the captions keep FindMode
    click(RecordCommand::Edit);
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32 EditMode FindMode"));
    type(page->txtFields(2), QStringLiteral("Ann"));
    click(RecordCommand::Update);
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32 FindMode"));
    EXPECT_EQ(stored(QStringLiteral("lovely"), QStringLiteral("Author")).toString(), QStringLiteral("Ann"));
    // The edit changed Author, which the find did not ask about, so the record stays among the
    // found ones.
    EXPECT_EQ(shownTitles().size(), 2);

    // find again within the found set, with only the new examples
    click(RecordCommand::SearchEnter);
    // The earlier "lo" is gone from the box. It still limits the result, but through the found set
    // and not as a term of the new condition.
    EXPECT_TRUE(page->txtFields(0)->text().isEmpty());
    type(page->txtFields(11), QStringLiteral("120"));
    click(RecordCommand::Search);
    EXPECT_EQ(page->findMode().lastCondition(), QStringLiteral("[Tempo] = 120 "));
    EXPECT_EQ(caption(), QStringLiteral("1 Record found"));
    EXPECT_EQ(shownTitles(), QStringList { "Lonely Night" }); // not Hello World
    // There is just one record to go to, yet the move is needed to replace the count with the
    // position text.
    page->navigationBar()->moveLast();
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of one found record"));

    // no match: the message, then the whole catalogue again
    click(RecordCommand::SearchEnter);
    type(page->txtFields(0), QStringLiteral("zzz"));
    toolkit.answerBox(answer::Ok);
    click(RecordCommand::Search);
    // Fatal on purpose: the lines below index into the list of boxes.
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("No entries found"));
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Find"));
    EXPECT_EQ(toolkit.boxes()[0].code, 48);
    EXPECT_FALSE(gbFindMode);
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32"));
    // A find without a match does not go back to the previous found set of one; it drops every
    // earlier find and shows all four songs.
    EXPECT_EQ(shownTitles().size(), 4);
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of 4"));
    EXPECT_FALSE(enabled(RecordCommand::SearchExit));
    EXPECT_TRUE(page->inputsBound());

    // enter and leave: back to browsing the whole catalogue
    click(RecordCommand::SearchEnter);
    type(page->txtFields(0), QStringLiteral("lo"));
    click(RecordCommand::Search);
    click(RecordCommand::SearchExit);
    EXPECT_FALSE(gbFindMode);
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32"));
    EXPECT_EQ(host.playMode, QStringLiteral("enabled"));
    EXPECT_EQ(shownTitles().size(), 4);
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of 4"));
    EXPECT_TRUE(page->inputsBound());
    EXPECT_EQ(title(), QStringLiteral("Lonely Night"));
    EXPECT_FALSE(enabled(RecordCommand::Search));
    EXPECT_FALSE(enabled(RecordCommand::SearchExit));
    EXPECT_FALSE(enabled(RecordCommand::DeleteMore));
    EXPECT_TRUE(enabled(RecordCommand::SearchEnter));
    EXPECT_TRUE(enabled(RecordCommand::Clipboard));
    EXPECT_TRUE(page->listViewEnabled());
    // Still the one box from the failed find: leaving with nothing edited asks no question.
    EXPECT_EQ(toolkit.boxes().size(), 1);
}

// Covers the inputs that are not plain text: a check box gives -1 for Yes and 0 for No, and a
// combo box gives the ID that belongs to its name.
TEST_F(FindModeTest, CheckBoxStatesLookupNamesAndNoExample)
{
    openPage();
    click(RecordCommand::SearchEnter);
    page->chkFields(1)->setCheckState(Qt::Checked);
    click(RecordCommand::Search);
    EXPECT_EQ(shownTitles(), (QStringList { "Lonely Night", "Don't Stop" }));
    EXPECT_EQ(page->findMode().lastCondition(), QStringLiteral("[Lyrics]=-1 "));

    // Leaving first brings back the whole catalogue. Without it the find for No would run within
    // the records found for Yes and match nothing.
    click(RecordCommand::SearchExit);
    click(RecordCommand::SearchEnter);
    page->chkFields(1)->setCheckState(Qt::Unchecked);
    click(RecordCommand::Search);
    EXPECT_EQ(shownTitles(), (QStringList { "Hello World", "lovely" }));

    click(RecordCommand::SearchExit);
    click(RecordCommand::SearchEnter);
    QComboBox* style = page->cboFields(0);
    // The find has to cope with typed names that are not in the list, which an editable box alone
    // allows.
    ASSERT_TRUE(style->isEditable());
    style->setEditText(QStringLiteral("Rock"));
    page->txtFields(0)->setText(QStringLiteral("x")); // any change makes Run find available
    // Emptied again so that Title adds no term and the condition consists of the style alone.
    page->txtFields(0)->clear();
    click(RecordCommand::Search);
    EXPECT_EQ(page->findMode().lastCondition(), QStringLiteral("[StyleID] = 2 "));
    EXPECT_EQ(shownTitles(), (QStringList { "Hello World", "Don't Stop" }));

    // a name of no style adds no term: every record of the found set again
    click(RecordCommand::SearchEnter);
    page->cboFields(0)->setEditText(QStringLiteral("Jazz"));
    page->txtFields(0)->setText(QStringLiteral("x"));
    page->txtFields(0)->clear();
    click(RecordCommand::Search);
    // An unknown name is dropped silently here, whereas the command line refuses it. With no term
    // left, the condition is empty and the two Rock songs of the current set are found again.
    EXPECT_EQ(page->findMode().lastCondition(), QString());
    EXPECT_EQ(caption(), QStringLiteral("2 Records found"));
}

TEST_F(FindModeTest, QuoteInAnExampleFindsAndBreaksNothing)
{
    openPage();
    click(RecordCommand::SearchEnter);
    type(page->txtFields(0), QStringLiteral("Don't"));
    click(RecordCommand::Search);
    // The apostrophe is part of the text searched for and does not end it.
    EXPECT_EQ(shownTitles(), QStringList { "Don't Stop" });
    click(RecordCommand::SearchEnter);
    // Spliced into a condition unescaped, this would be true for every record. Finding nothing
    // shows that it was compared as a title.
    type(page->txtFields(0), QStringLiteral("x' Or '1'='1"));
    toolkit.answerBox(answer::Ok);
    click(RecordCommand::Search);
    EXPECT_EQ(toolkit.boxTexts(), QStringList { "No entries found" });
    // Counts the records in the store, not those in the window.
    EXPECT_EQ(storedCount(), 4);
}

// Entering find mode empties the inputs, so a pending edit must be settled first. Both answers are
// tried: Yes stores the change, No drops it, and find mode is entered either way.
TEST_F(FindModeTest, UnsavedChangesAreOfferedBeforeTheInputsAreEmptied)
{
    openPage();
    click(RecordCommand::Edit);
    type(page->txtFields(2), QStringLiteral("Bob"));
    // The command is unavailable while editing; the handler itself still guards.
    EXPECT_FALSE(enabled(RecordCommand::SearchEnter));
    toolkit.answerBox(answer::Yes);
    // Called directly, since the disabled command would not get this far.
    page->findMode().cmdSearchEnter_Click();
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Data changed, save?"));
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Warning"));
    EXPECT_EQ(toolkit.boxes()[0].code, 36);
    EXPECT_EQ(stored(QStringLiteral("Lonely Night"), QStringLiteral("Author")).toString(), QStringLiteral("Bob"));
    EXPECT_TRUE(gbFindMode);
    // Empty because the box now waits for an example; the line above shows that Bob had reached
    // the store before that.
    EXPECT_TRUE(page->txtFields(2)->text().isEmpty());

    // The second round needs a bound record to edit, so find mode is left before Edit.
    click(RecordCommand::SearchExit);
    click(RecordCommand::Edit);
    type(page->txtFields(2), QStringLiteral("Carl"));
    toolkit.answerBox(answer::No);
    page->findMode().cmdSearchEnter_Click();
    // Bob is from the first round. Carl was given up with the answer No and never got to the
    // store.
    EXPECT_EQ(stored(QStringLiteral("Lonely Night"), QStringLiteral("Author")).toString(), QStringLiteral("Bob"));
    EXPECT_FALSE(page->editInProgress());
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32 FindMode"));
}

// If the save that was agreed to fails, entering must stop before it touches the inputs, because
// they hold the only copy of the change.
TEST_F(FindModeTest, ASaveThatFailsKeepsTheRecordInEditMode)
{
    openPage();
    click(RecordCommand::Edit);
    type(page->txtFields(2), QStringLiteral("Bob"));
    {
        // The table is missing just for the life of this object. The block ends before the later
        // Update, which needs the table back.
        TableGoneBehindTheWindow gone(catalogue.path());
        // Answers are used up in the order they are queued: first the question whether to save,
        // then the error that the save runs into.
        toolkit.answerBox(answer::Yes); // save?
        toolkit.answerBox(answer::Abort); // Fehler beim Speichern
        page->findMode().cmdSearchEnter_Click();
        EXPECT_EQ(toolkit.boxes().size(), 2);
    }
    // the changes are still there to be saved; nothing was emptied for examples
    EXPECT_TRUE(page->editInProgress());
    EXPECT_FALSE(gbFindMode);
    EXPECT_FALSE(enabled(RecordCommand::SearchExit));
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32 EditMode"));
    EXPECT_EQ(page->txtFields(2)->text(), QStringLiteral("Bob"));
    // The inputs were not detached, so the Update below can write the text that is still in them.
    EXPECT_TRUE(page->inputsBound());
    click(RecordCommand::Update);
    EXPECT_EQ(stored(QStringLiteral("Lonely Night"), QStringLiteral("Author")).toString(), QStringLiteral("Bob"));
}

// The counterpart on the way out: a failed save must keep both the edit and the found set, since
// going back to the whole catalogue would replace the record being edited.
TEST_F(FindModeTest, LeavingAfterASaveThatFailsKeepsTheEditAndFindMode)
{
    openPage();
    click(RecordCommand::SearchEnter);
    type(page->txtFields(0), QStringLiteral("lo"));
    click(RecordCommand::Search);
    ASSERT_EQ(shownTitles().size(), 2);
    click(RecordCommand::Edit);
    type(page->txtFields(2), QStringLiteral("Bob"));
    {
        TableGoneBehindTheWindow gone(catalogue.path());
        toolkit.answerBox(answer::Yes); // save?
        // Ignore passes over the error message but does not count as consent to lose the edit, so
        // find mode is not left.
        toolkit.answerBox(answer::Ignore); // Fehler beim Speichern
        click(RecordCommand::SearchExit);
        EXPECT_EQ(toolkit.boxTexts().size(), 2);
    }
    EXPECT_TRUE(page->editInProgress());
    EXPECT_EQ(page->txtFields(2)->text(), QStringLiteral("Bob"));
    EXPECT_TRUE(gbFindMode);
    EXPECT_TRUE(enabled(RecordCommand::SearchExit));
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32 EditMode FindMode"));
    // Asks for the count directly, because shownTitles() would move through the set in the middle
    // of an edit.
    EXPECT_EQ(rs().recordCount(), 2) << "the found set was not re-read";

    // Once the store takes it again, the edit is saved and find mode can be left.
    click(RecordCommand::Update);
    // No third box: this save went through without an error.
    EXPECT_EQ(toolkit.boxTexts().size(), 2);
    EXPECT_EQ(stored(QStringLiteral("Lonely Night"), QStringLiteral("Author")).toString(), QStringLiteral("Bob"));
    // Nothing is pending any more, so the same click now leaves without asking.
    click(RecordCommand::SearchExit);
    EXPECT_FALSE(gbFindMode);
    EXPECT_EQ(shownTitles().size(), 4);
}

// Find mode has two phases that differ for Clipboard: while examples are typed no record is shown
// to copy, while in the found state there is one, except during an edit.
TEST_F(FindModeTest, AFoundRecordCanBeCopiedWhenNothingIsEdited)
{
    openPage();
    click(RecordCommand::SearchEnter);
    EXPECT_FALSE(enabled(RecordCommand::Clipboard)) << "examples are being entered";
    type(page->txtFields(0), QStringLiteral("lo"));
    click(RecordCommand::Search);
    EXPECT_TRUE(enabled(RecordCommand::Clipboard)) << "right after the find";

    // After Save and after Cancel of an edit within the found state, as after the find.
    for (RecordCommand end : { RecordCommand::Update, RecordCommand::Ignore }) {
        SCOPED_TRACE(static_cast<int>(end));
        click(RecordCommand::Edit);
        EXPECT_FALSE(enabled(RecordCommand::Clipboard)) << "a record is being edited";
        // Gives Update something to store and Ignore something to drop, so that both ways of
        // ending an edit are really taken.
        type(page->txtFields(2), QStringLiteral("x"));
        click(end);
        EXPECT_TRUE(enabled(RecordCommand::Clipboard));
        EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32 FindMode"));
        page->navigationBar()->moveNext();
        EXPECT_TRUE(enabled(RecordCommand::Clipboard)) << "still, on the next found record";
    }
    click(RecordCommand::SearchEnter);
    EXPECT_FALSE(enabled(RecordCommand::Clipboard)) << "examples again, within the found set";
}

// Guards against showing the record several times in one command, which the final state of the
// page would not reveal.
TEST_F(FindModeTest, TheCurrentRecordIsShownOncePerChange)
{
    openPage();
    // Each time the record is put into the inputs the comment box is filled anew.
    int shown = 0;
    // Connected after the page is open, so the filling of the inputs at the start is not counted.
    QObject::connect(page->txtComments(), &QPlainTextEdit::textChanged, [&] { ++shown; });

    click(RecordCommand::SearchEnter); // the inputs are emptied for examples
    // At most one, not exactly one: whether emptying the box signals a change is left open here,
    // but doing it repeatedly is not.
    EXPECT_LE(shown, 1) << "entering";
    shown = 0;
    type(page->txtFields(0), QStringLiteral("lo"));
    click(RecordCommand::Search); // two found: the first is shown
    EXPECT_EQ(shown, 1) << "a find with records";
    shown = 0;
    click(RecordCommand::SearchEnter);
    // Set back once more, so that a change made by entering find mode is not charged to the find
    // that follows.
    shown = 0;
    type(page->txtFields(0), QStringLiteral("zzz"));
    toolkit.answerBox(answer::Ok);
    click(RecordCommand::Search); // nothing found: the whole catalogue again
    // The failed find ends find mode and reopens the catalogue in one go; the two together may
    // fill the inputs just once.
    EXPECT_EQ(shown, 1) << "a find without records, which leaves find mode";
    shown = 0;
    click(RecordCommand::SearchEnter);
    shown = 0;
    click(RecordCommand::SearchExit);
    EXPECT_EQ(shown, 1) << "leaving";
}

// The save works this time, so one click on exit has to ask, store the change and then leave, in
// that order.
TEST_F(FindModeTest, LeavingWhileEditingAFoundRecordAsks)
{
    openPage();
    click(RecordCommand::SearchEnter);
    // Matches Hello World alone and in spite of the capital letter, so the record edited below is
    // certain.
    type(page->txtFields(0), QStringLiteral("hello"));
    click(RecordCommand::Search);
    click(RecordCommand::Edit);
    type(page->txtFields(2), QStringLiteral("Dora"));
    toolkit.answerBox(answer::Yes);
    click(RecordCommand::SearchExit);
    EXPECT_EQ(toolkit.boxTexts(), QStringList { "Data changed, save?" });
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Warning"));
    // Read from the store, so this holds only if the edit was saved before the found set was given
    // up.
    EXPECT_EQ(stored(QStringLiteral("Hello World"), QStringLiteral("Author")).toString(), QStringLiteral("Dora"));
    EXPECT_FALSE(gbFindMode);
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32"));
    EXPECT_EQ(shownTitles().size(), 4);
}

// A store error during the find is not the same as finding nothing: it shows an error box and
// leaves find mode on, where an empty result would end it.
TEST_F(FindModeTest, AConditionTheStoreRejectsShowsFehlerBeimSuchen)
{
    openPage();
    click(RecordCommand::SearchEnter);
    type(page->txtFields(0), QStringLiteral("lo"));
    // The table goes away behind the window's back: the store cannot evaluate the find.
    {
        TableGoneBehindTheWindow gone(catalogue.path());
        toolkit.answerBox(answer::Abort);
        click(RecordCommand::Search);
        ASSERT_EQ(toolkit.boxes().size(), 1);
        // Just the beginning is compared, because the details that follow the heading depend on
        // the error.
        EXPECT_TRUE(toolkit.boxes()[0].text.startsWith(QStringLiteral("Fehler beim Suchen\n\r\n\r")));
        EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32"));
        EXPECT_EQ(toolkit.boxes()[0].code, mb::AbortRetryIgnore + mb::Exclamation);
        // The error is recorded under the name of the handler that met it.
        EXPECT_EQ(lastErrSource(), QStringLiteral("cmdSearch_Click"));
        // after Abort find mode stays active
        EXPECT_TRUE(gbFindMode);
        EXPECT_TRUE(enabled(RecordCommand::SearchExit));
    }
    // leaving returns to the whole catalogue as usual
    click(RecordCommand::SearchExit);
    EXPECT_FALSE(gbFindMode);
    // The failed find has not spoilt the way back: with the table there again, all four songs are
    // shown.
    EXPECT_EQ(shownTitles().size(), 4);
}

} // namespace
} // namespace sdx::records::test
