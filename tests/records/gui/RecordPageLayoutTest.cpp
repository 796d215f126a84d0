/*
 * Checks what the record page is made of, without the main window: its text boxes, labels, lookup
 * lists, tabs and command buttons, the field behind each input, and how values are shown. Much of
 * it is driven by tables that pair an index or a command with the expected names and texts. The
 * last test covers the switch between inputs bound to the current record and detached inputs,
 * which hold search examples.
 */
#include "RecordPageFixture.h"

#include "records/DisplayFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

namespace sdx::records::test {
namespace {

using RecordPageLayoutTest = RecordPageFixture;

// One row per text box. The indexes have gaps at 1, 3 and 4, which belong to the check box and the
// two lookup lists.
struct BoxCase
{
    int index;
    const char* field;
    const char* label;
    int maxLength; // characters the box takes (path bytes for LongName); 0: the multi-line comment box
    bool readOnly;
};

// The text boxes of the record page as the user sees them.
const BoxCase kBoxes[] = {
    { 0, "Title", "Title:", 255, false },
    { 2, "Author", "Artist:", 255, false },
    { 5, "Style", "Style:", 255, false },
    { 6, "Class", "Class:", 255, false },
    { 7, "Comments", "Comment:", 0, false },
    { 8, "LongName", "LongName:", 4096, true },
    { 9, "FileSize", "File Size:", 11, true },
    { 10, "LastDate", "Date:", 19, true },
    { 11, "Tempo", "Tempo:", 6, true },
    { 12, "Length", "Ppqn:", 11, true },
    { 13, "NumberOfTracks", "Tracks:", 6, true },
    { 14, "MidiFormat", "Format:", 6, true },
    { 15, "KeySign", "Key Sign:", 255, true },
    { 16, "TimeSign", "Time Sign:", 255, true },
    { 17, "LengthTime", "Time:", 19, true },
    { 18, "CopyrightNotice", "CopyrightNotice:", 255, true },
    { 19, "DiskVolume", "Disk-Volume:", 255, true },
};

// The boxes count as the store does: characters, not UTF-16 units, and path bytes for
// LongName; what is cut off is never half a character.
TEST_F(RecordPageLayoutTest, TextBoxesTakeWhatTheirFieldHolds)
{
    openPage();
    // One character of four UTF-8 bytes, which takes two UTF-16 units in a QString, so counting
    // units and counting characters give different results.
    const QString note = QString::fromUtf8("\xF0\x9F\x8E\xB5");
    QLineEdit* title = page->txtFields(0);
    title->setText(note.repeated(256));
    // 255 characters remain, which are 510 units; a limit counted in units would have kept only
    // 127 of them.
    EXPECT_EQ(title->text(), note.repeated(255));
    // The single-unit letter in front shifts the pairs to odd positions. The 255 characters kept
    // take 1 + 254 * 2 = 509 units, and a cut at an even number of units would split a pair.
    title->setText(QStringLiteral("a") + note.repeated(255));
    EXPECT_EQ(title->text(), QStringLiteral("a") + note.repeated(254));

    QLineEdit* longName = page->txtFields(8);
    const QString umlauts(2049, QChar(0x00e4)); // two bytes each
    longName->setText(umlauts);
    // 2049 letters are 4098 bytes; the limit of 4096 leaves 2048 letters.
    EXPECT_EQ(longName->text(), umlauts.left(2048));
}

TEST_F(RecordPageLayoutTest, TextBoxesLabelsAndBindings)
{
    openPage();
    for (const BoxCase& c : kBoxes) {
        SCOPED_TRACE(c.index);
        QWidget* box = page->textBox(c.index);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), QStringLiteral("txtFields_%1").arg(c.index));
        // Asks the page for the field, so the table checks the binding and not just the look of
        // the box.
        EXPECT_EQ(page->fieldOfInput(box), QString::fromLatin1(c.field));
        ASSERT_NE(page->lblLabels(c.index), nullptr);
        EXPECT_EQ(page->lblLabels(c.index)->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(page->lblLabels(c.index)->objectName(), QStringLiteral("lblLabels_%1").arg(c.index));
        if (c.maxLength == 0) {
            auto* comment = qobject_cast<QPlainTextEdit*>(box);
            ASSERT_NE(comment, nullptr);
            EXPECT_EQ(comment->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        } else {
            QLineEdit* line = page->txtFields(c.index);
            // One character too many must be cut off: 256 become 255 for the title. As 'x' is also
            // a single byte, the same check works for the byte limit of LongName, where 4097
            // become 4096.
            line->setText(QString(c.maxLength + 1, QLatin1Char('x')));
            EXPECT_EQ(line->text().size(), c.maxLength);
        }
        // Boxes 5 and 6 hold the names of style and class and are kept hidden with their labels;
        // the user sees the lookup lists for StyleID and ClassID instead.
        const bool hidden = c.index == 5 || c.index == 6;
        EXPECT_EQ(box->isVisible(), !hidden);
        EXPECT_EQ(page->lblLabels(c.index)->isVisible(), !hidden);
    }
}

TEST_F(RecordPageLayoutTest, CheckBoxLookupListsAndTheirLabels)
{
    openPage();
    EXPECT_EQ(page->chkFields(1)->objectName(), QStringLiteral("chkFields_1"));
    EXPECT_EQ(page->fieldOfInput(page->chkFields(1)), QStringLiteral("Lyrics"));
    EXPECT_EQ(page->lblLabels(1)->text(), QStringLiteral("Lyrics:"));
    EXPECT_EQ(page->cboFields(0)->objectName(), QStringLiteral("cboFields_0"));
    // Bound to the ID and not to the name, which is the field of the hidden box 5. Labels 3 and 4
    // go with lists 0 and 1.
    EXPECT_EQ(page->fieldOfInput(page->cboFields(0)), QStringLiteral("StyleID"));
    EXPECT_EQ(page->lblLabels(3)->text(), QStringLiteral("Style:"));
    EXPECT_TRUE(page->lblLabels(3)->isVisible());
    EXPECT_EQ(page->fieldOfInput(page->cboFields(1)), QStringLiteral("ClassID"));
    EXPECT_EQ(page->lblLabels(4)->text(), QStringLiteral("Class:"));
    EXPECT_EQ(page->cmdEditStyle()->objectName(), QStringLiteral("cmdEditStyle"));
    EXPECT_EQ(page->cmdEditClass()->objectName(), QStringLiteral("cmdEditClass"));
    EXPECT_EQ(page->cmdEditStyle()->text(), QStringLiteral("..."));
    // Neither a text box nor a label where the form has a check box or a lookup list.
    for (int i : { 1, 3, 4 })
        EXPECT_EQ(page->txtFields(i), nullptr) << i;
    // 17 text boxes, one check box and two lookup lists.
    EXPECT_EQ(page->inputs().size(), 20);
}

TEST_F(RecordPageLayoutTest, PagesNavigationBarAndHiddenCommandButtons)
{
    openPage();
    QTabWidget* tabs = page->tabAnsicht();
    EXPECT_EQ(tabs->objectName(), QStringLiteral("tabAnsicht"));
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Single View"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("List View"));
    // The grid itself is the second page, with no widget around it, so choosing tab 1 shows it
    // directly.
    EXPECT_EQ(tabs->widget(1), page->grdTable());
    EXPECT_EQ(page->grdTable()->objectName(), QStringLiteral("grdTable"));
    EXPECT_EQ(page->navigationBar()->objectName(), QStringLiteral("dattabData"));

    const struct
    {
        RecordCommand command;
        const char* name;
        const char* caption;
    } buttons[] = {
        { RecordCommand::Add, "cmdAdd", "&Neu" },
        { RecordCommand::Edit, "cmdEdit", "&Editieren" },
        { RecordCommand::Ignore, "cmdIgnore", "&Verwerfen" },
        { RecordCommand::Update, "cmdUpdate", "&Speichern" },
        { RecordCommand::Clipboard, "cmdClipboard", "Kopieren" },
        { RecordCommand::Delete, "cmdDelete", "&L\u00f6schen" },
        { RecordCommand::SearchEnter, "cmdSearchEnter", "Suchen &aktivieren" },
        { RecordCommand::Search, "cmdSearch", "&Suchen" },
        { RecordCommand::SearchExit, "cmdSearchExit", "Suchen aufheben" },
        { RecordCommand::Refresh, "cmdRefresh", "&Neu einlesen" },
        { RecordCommand::Cancel, "cmdCancel", "&Beenden" },
    };
    for (const auto& b : buttons) {
        QAbstractButton* button = page->button(b.command);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->objectName(), QString::fromLatin1(b.name));
        // Read as UTF-8 because one caption has an umlaut, whose two bytes would come out as two
        // letters in Latin-1.
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
        // The page is shown, so an invisible button was hidden on purpose; its action is what the
        // menu shares.
        EXPECT_FALSE(button->isVisible()) << b.name;
        // The menu renames the shared action; the button keeps its caption and follows
        // the action's enabled state.
        QAction* action = page->action(b.command);
        action->setText(QStringLiteral("menu text"));
        // Both states are set in turn, so the check does not depend on the state the action had
        // before. The action ends up enabled.
        for (bool enabled : { false, true }) {
            action->setEnabled(enabled);
            EXPECT_EQ(button->isEnabled(), enabled) << b.name;
        }
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
    }
    // This command exists without a button, so code that goes through the buttons has to expect
    // null here.
    EXPECT_EQ(page->button(RecordCommand::DeleteMore), nullptr);
}

TEST_F(RecordPageLayoutTest, ShowsTheRecordInTheRegionalFormat)
{
    const QDateTime written(QDate(2023, 11, 2), QTime(9, 8, 7));
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Song") }, { QStringLiteral("FileSize"), 1234567 },
        { QStringLiteral("LastDate"), written }, { QStringLiteral("Tempo"), 120 }, { QStringLiteral("Lyrics"), true },
        { QStringLiteral("LengthTime"), QDateTime(QDate(1899, 12, 30), QTime(0, 4, 5)) } });
    openPage();
    EXPECT_EQ(title(), QStringLiteral("Song"));
    EXPECT_EQ(page->txtFields(9)->text(), QStringLiteral("1234567"));
    // The expected text is worked out with the system locale, so the test holds under any regional
    // setting.
    EXPECT_EQ(page->txtFields(10)->text(), displayText(written, catalogue::dbDate, QLocale::system()));
    EXPECT_EQ(page->txtFields(11)->text(), QStringLiteral("120"));
    // Only minutes and seconds are compared, which leaves the hour free to be written as 0 or 00.
    // The day the time is stored with must not appear, as the next check shows.
    EXPECT_TRUE(page->txtFields(17)->text().endsWith(QStringLiteral("04:05")))
        << page->txtFields(17)->text().toStdString();
    EXPECT_FALSE(page->txtFields(17)->text().contains(QStringLiteral("1899")));
    EXPECT_EQ(page->txtFields(19)->text(), QStringLiteral("TESTVOL"));
    EXPECT_TRUE(page->chkFields(1)->isChecked());
}

TEST_F(RecordPageLayoutTest, LabelDoubleClickNamesTheLabel)
{
    openPage();
    QList<int> clicked;
    QObject::connect(page.get(), &RecordPage::labelDoubleClicked, [&](int i) { clicked << i; });
    for (int i : { 0, 3, 12 }) {
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(2, 2), page->lblLabels(i)->mapToGlobal(QPointF(2, 2)),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once and needs no pointer over the label, so the list is complete
        // when the loop ends.
        QApplication::sendEvent(page->lblLabels(i), &event);
    }
    EXPECT_EQ(clicked, (QList<int> { 0, 3, 12 }));
}

TEST_F(RecordPageLayoutTest, DetachedInputsKeepTheirFieldInTheTagAndIgnoreMoves)
{
    addTitles({ QStringLiteral("One"), QStringLiteral("Two") });
    openPage();
    // Detaching removes the binding but keeps the field name in the tag property, which is how
    // fieldOfInput can still answer while bindingOf is empty.
    page->unbindInputs();
    EXPECT_FALSE(page->inputsBound());
    EXPECT_TRUE(page->bindingOf(page->txtFields(0)).isEmpty());
    EXPECT_EQ(page->txtFields(0)->property("tag").toString(), QStringLiteral("Title"));
    EXPECT_EQ(page->fieldOfInput(page->txtFields(0)), QStringLiteral("Title"));
    EXPECT_EQ(page->fieldOfInput(page->cboFields(1)), QStringLiteral("ClassID"));
    EXPECT_TRUE(page->cboFields(0)->isEditable()); // a name can be typed as an example
    page->txtFields(0)->setText(QStringLiteral("exam"));
    // The recordset moves on to "Two", yet the typed example stays, since a detached box no longer
    // follows the current record.
    rs().moveNext();
    EXPECT_EQ(title(), QStringLiteral("exam"));

    // Binding again discards the typed text and shows the record that is current by now, hence
    // "Two" and not "One". The lookup lists go back to accepting listed entries only.
    page->bindInputs();
    EXPECT_TRUE(page->inputsBound());
    EXPECT_FALSE(page->cboFields(0)->isEditable());
    EXPECT_EQ(page->bindingOf(page->txtFields(0)), QStringLiteral("Title"));
    EXPECT_EQ(title(), QStringLiteral("Two"));
}

} // namespace
} // namespace sdx::records::test
