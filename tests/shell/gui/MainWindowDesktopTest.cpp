/*
 * Drives the main window the way a user at the desktop would, by tabbing, resizing, sorting,
 * hovering and typing, and then reads back what the widgets show. Tests that need records from the
 * start add them before openMainWindow(), because a window already open takes in new ones only
 * after Refresh. Sizes are measured against design(), which is worked out in twips for the
 * window's own screen. Menu commands run by number: 204 edits, 205 undoes the edit, 211 enters
 * find mode and 215 leaves it. Focus, visibility and size can change late, through the event loop,
 * so waitUntil() comes before the checks that depend on them.
 */
#include "support/GuiMainWindowFixture.h"

#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "platform/Settings.h"
#include "platform/ui/ScreenTwips.h"
#include "records/GridColumns.h"
#include "records/ui/RecordPage.h"
#include "support/GuiWait.h"
#include "support/TextFitCheck.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace sdx::test {
namespace {

using records::RecordCommand;
using shell::frmtabData;

// Adds record data with a known order and the designed size to the shared window fixture. tabs()
// and design() go through window(), so they need openMainWindow() to have run.
class MainWindowDesktop : public GuiMainWindowFixture
{
protected:
    // Titles count up while authors count down, so the two fields sort in opposite directions.
    // With count 3 the records are Song 0/Band 3, Song 1/Band 2 and Song 2/Band 1, and the first
    // record shown tells which sort is in force.
    void addRecords(int count)
    {
        for (int i = 0; i < count; ++i)
            catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Song %1").arg(i) },
                { QStringLiteral("Author"), QStringLiteral("Band %1").arg(count - i) } });
    }
    QTabWidget* tabs() { return window().findChild<QTabWidget*>(QStringLiteral("tabAnsicht")); }
    // With 1440 twips to the inch, a 96 dpi screen gives 630 by 392 pixels. The screen has to be
    // the window's own, as another resolution gives another pixel size.
    QSize design() { return sizeToPixels(QSizeF(9450, 5880), screenOf(&window())); }
};

// --- tab order ----------------------------------------------------------------------

TEST_F(MainWindowDesktop, TabFromTitleTypesIntoTheBoxesInReadingOrder)
{
    addRecords(1);
    frmtabData& w = openMainWindow();
    // Find mode: every input is enabled and writable, the values from the file too.
    ASSERT_TRUE(clickMenuItem(211));
    records::RecordPage& page = w.recordPage();
    page.txtFields(0)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page.txtFields(0); }));

    // The reading order on the page, which is not the order of the numbers in the names. A box
    // moved in the layout needs its place changed here as well.
    const char* const expected[] = { "txtFields_0", "cboFields_0", "cmdEditStyle", "txtFields_2", "cboFields_1",
        "cmdEditClass", "txtFields_7", "txtFields_8", "chkFields_1", "txtFields_9", "txtFields_10", "txtFields_11",
        "txtFields_12", "txtFields_13", "txtFields_14", "txtFields_15", "txtFields_16", "txtFields_17", "txtFields_18",
        "txtFields_19" };
    QStringList typedInto;
    for (const char* name : expected) {
        // Find mode makes the "..." buttons unavailable: Tab passes them by.
        if (QWidget* stop = w.findChild<QWidget*>(QString::fromLatin1(name)); stop && !stop->isEnabled()) {
            // Just these two buttons may be disabled; another disabled stop is reported by name. A
            // name that finds no widget is not skipped here but fails the comparison of names
            // below.
            EXPECT_TRUE(stop == page.cmdEditStyle() || stop == page.cmdEditClass()) << name;
            continue;
        }
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        ASSERT_EQ(focused->objectName(), QString::fromLatin1(name)) << "after " << typedInto.join(' ').toStdString();
        // Lists and the check box are only passed through. A text box gets the number in its own
        // name, so txtFields_12 receives "12", and a key that lands in the wrong box shows up in
        // the second loop.
        if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused)) {
            QTest::keyClicks(focused, QString::fromLatin1(name).section('_', 1));
            typedInto << focused->objectName();
        }
        // Tab has to leave the multi-line comment box too. Were it inserted there as a character,
        // the focus would stay and the next name would not match.
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // Each box holds what was typed (its form index: the number boxes take digits only) while it had the focus.
    for (const QString& name : typedInto) {
        const int index = name.section('_', 1).toInt();
        // Index 7 is the comment box, a different widget class from the line edits; the casts give
        // both branches the common type that inputText() is called with.
        EXPECT_EQ(records::RecordPage::inputText(index == 7 ? static_cast<QWidget*>(page.txtComments())
                                                            : static_cast<QWidget*>(page.txtFields(index))),
            QString::number(index))
            << name.toStdString();
    }
}

// The lookup lists and the grid look different while they have the keyboard focus.
TEST_F(MainWindowDesktop, TheListsAndTheGridShowTheFocus)
{
    addRecords(2);
    frmtabData& w = openMainWindow();
    records::RecordPage& page = w.recordPage();
    // Grabs the widget once without and once with the focus and tells whether the two pictures
    // differ. The focus must first have arrived elsewhere, or both pictures could show the focused
    // state and compare equal.
    const auto focusShows = [&](QWidget* list, QWidget* elsewhere) {
        elsewhere->setFocus();
        EXPECT_TRUE(waitUntil([&] { return elsewhere->hasFocus(); }));
        const QImage without = list->grab().toImage();
        list->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(waitUntil([&] { return list->hasFocus(); }));
        return list->grab().toImage() != without;
    };
    ASSERT_TRUE(clickMenuItem(204)); // edit: the lists take the focus
    EXPECT_TRUE(focusShows(page.cboFields(0), page.txtFields(0))) << "Style list";
    EXPECT_TRUE(focusShows(page.cboFields(1), page.txtFields(0))) << "Class list";
    ASSERT_TRUE(clickMenuItem(205));
    // The grid is on the second page. A hidden or disabled widget does not take the focus, so both
    // conditions are awaited before the comparison.
    tabs()->setCurrentIndex(1);
    QTableView* grid = page.grdTable();
    ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->isEnabled(); }));
    // The tab bar serves as the other place because it stays visible whichever page is current;
    // the text boxes are on the page now hidden.
    EXPECT_TRUE(focusShows(grid, tabs()->tabBar())) << "grid";
}

// --- size -----------------------------------------------------------------------------

TEST_F(MainWindowDesktop, TheBoxesAndTheGridTakeTheRoomOfALargerWindow)
{
    addRecords(3);
    frmtabData& w = openMainWindow();
    records::RecordPage& page = w.recordPage();
    const int title = page.txtFields(0)->width();
    const int path = page.txtFields(8)->width();
    const int comment = page.txtComments()->height();
    tabs()->setCurrentIndex(1);
    QTableView* grid = page.grdTable();
    ASSERT_TRUE(waitUntil([&] { return grid->isVisible(); }));
    // The grid is measured once its page has been shown, since a page that was never current may
    // not be laid out yet. The first page is then brought back, so that its boxes are compared
    // under the same conditions as before.
    const QSize gridSize = grid->size();
    tabs()->setCurrentIndex(0);

    // One and a half times the design: at 96 dpi 945 by 588 pixels, which is 315 wider and 196
    // higher. The margins of 100 and 50 pixels below ask for a clear share of that room without
    // fixing how the layout divides it.
    w.resize(design() * 3 / 2);
    ASSERT_TRUE(waitUntil([&] { return w.size() == design() * 3 / 2; }));
    EXPECT_TRUE(waitUntil([&] { return page.txtFields(0)->width() > title + 100; }));
    EXPECT_GT(page.txtFields(8)->width(), path + 100);
    EXPECT_GT(page.txtComments()->height(), comment + 50);
    tabs()->setCurrentIndex(1);
    EXPECT_TRUE(waitUntil([&] { return grid->width() > gridSize.width() + 100; }));
    EXPECT_GT(grid->height(), gridSize.height() + 50);

    // Never below the designed size.
    w.resize(design() / 2);
    // Qt holds resize() to the minimum size, so a request for half ends at the full design.
    EXPECT_TRUE(waitUntil([&] { return w.size() == design(); }));
}

// Three windows in turn share one settings store: the first saves a larger size, the second starts
// from it and saves the maximised state, and the third must come up maximised and still know the
// normal size.
TEST_F(MainWindowDesktop, SizeAndMaximisedStateComeBackAtTheNextStart)
{
    frmtabData& first = openMainWindow();
    const QSize larger = design() + QSize(160, 90);
    first.resize(larger);
    ASSERT_TRUE(waitUntil([&] { return first.size() == larger; }));
    // The answer has to be queued before the close, because requestClose(1) puts the exit question
    // at once.
    toolkit.answerBox(answer::Yes);
    ASSERT_TRUE(first.requestClose(1));
    // Sizes are stored as whole twips in text form. At 96 dpi the window of 790 by 482 pixels is
    // kept as "11850" and "7230".
    const QSizeF twips = sizeToTwips(larger, screenOf(&first));
    EXPECT_EQ(settings.value(QStringLiteral("Width"), {}), QString::number(qRound(twips.width())));
    EXPECT_EQ(settings.value(QStringLiteral("Height"), {}), QString::number(qRound(twips.height())));
    EXPECT_EQ(settings.value(QStringLiteral("Maximized"), {}), QStringLiteral("0"));

    frmtabData& second = openMainWindow();
    EXPECT_TRUE(waitUntil([&] { return second.size() == larger; }));
    second.showMaximized();
    ASSERT_TRUE(waitUntil([&] { return second.isMaximized(); }));
    toolkit.answerBox(answer::Yes);
    ASSERT_TRUE(second.requestClose(1));
    EXPECT_EQ(settings.value(QStringLiteral("Maximized"), {}), QStringLiteral("1"));
    EXPECT_EQ(settings.value(QStringLiteral("Width"), {}), QString::number(qRound(twips.width())))
        << "a maximised window stores the size it returns to";

    frmtabData& third = openMainWindow();
    EXPECT_TRUE(waitUntil([&] { return third.isMaximized(); }));
    // Leaving the maximised state has to lead to the size from the settings, not to the designed
    // one.
    third.showNormal();
    EXPECT_TRUE(waitUntil([&] { return third.size() == larger; }));
}

TEST_F(MainWindowDesktop, AStoredSizeBelowTheDesignedOneIsNotTaken)
{
    // A width of 3000 is a number but below the designed 9450, while the height is no number at
    // all. Both lead to the designed size.
    settings.setValue(QStringLiteral("Width"), QStringLiteral("3000"));
    settings.setValue(QStringLiteral("Height"), QStringLiteral("abc"));
    frmtabData& w = openMainWindow();
    EXPECT_EQ(w.size(), design()) << "damaged: the designed size";
    toolkit.answerBox(answer::Yes);
    ASSERT_TRUE(w.requestClose(1));
    // Closing has just written a usable size, so putting 2000 in place of the height, below the
    // designed 5880, leaves that one value as the cause for the second window.
    settings.setValue(QStringLiteral("Height"), QStringLiteral("2000"));
    frmtabData& small = openMainWindow();
    EXPECT_EQ(small.size(), design()) << "too small: the smallest size";
}

// --- sort indicator -------------------------------------------------------------------

TEST_F(MainWindowDesktop, TheGridHeaderShowsTheCurrentSort)
{
    addRecords(3);
    frmtabData& w = openMainWindow();
    records::RecordPage& page = w.recordPage();
    QHeaderView* header = page.grdTable()->horizontalHeader();
    // Looks the column up in the same table the grid is described by, so the test holds when
    // columns change places; -1 stands for a field that has no column.
    const auto column = [](const char* field) {
        const auto& columns = records::gridColumns();
        for (int c = 0; c < columns.size(); ++c) {
            if (columns[c].field == QLatin1String(field))
                return c;
        }
        return -1;
    };
    const int titleColumn = column("Title");
    const int authorColumn = column("Author");

    // A label sort (Title, ascending) shows on the grid's Title column.
    QTest::mouseDClick(page.lblLabels(0), Qt::LeftButton);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), titleColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // Descending through the toolbar, then a header click on Author.
    ASSERT_TRUE(clickToolbar(QStringLiteral("sort")));
    // bSort() is true while the order is descending. The direction belongs to the window, so the
    // header click below takes it over instead of starting with ascending.
    ASSERT_TRUE(w.bSort());
    tabs()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return header->isVisible(); }));
    // The middle of the Author heading, in the coordinates of the header's viewport. Near an edge
    // the click could be taken as the start of a column resize.
    const QPoint author(
        header->sectionViewportPosition(authorColumn) + header->sectionSize(authorColumn) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, author);
    EXPECT_EQ(header->sortIndicatorSection(), authorColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Title descending would have Song 2 by Band 1 in front; Author descending brings Band 3
    // forward. The box therefore proves that the records moved and not just the arrow.
    EXPECT_EQ(page.txtFields(2)->text(), QStringLiteral("Band 3")) << "the set is in that order";

    // The same header again, still descending: the header does not flip it on its own.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, author);
    EXPECT_EQ(header->sortIndicatorSection(), authorColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // The Comment label sorts nothing: the indicator stays.
    tabs()->setCurrentIndex(0);
    QTest::mouseDClick(page.lblLabels(7), Qt::LeftButton);
    EXPECT_EQ(header->sortIndicatorSection(), authorColumn);

    // Read afresh, the set is in its own order again: no indicator.
    page.action(RecordCommand::Refresh)->trigger();
    EXPECT_FALSE(header->isSortIndicatorShown());
}

// --- empty catalogue --------------------------------------------------------------------

TEST_F(MainWindowDesktop, AnEmptyCatalogueSaysHowToStartUntilRecordsExist)
{
    frmtabData& w = openMainWindow();
    QLabel* hint = w.emptyHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(waitUntil([&] { return hint->isVisible(); }));
    EXPECT_EQ(hint->text(), frmtabData::kEmptyCatalogueHint);
    // The command named is the real one, in the menu named.
    EXPECT_TRUE(hint->text().contains(QStringLiteral("Edit \u2192 Scan for Midi-Files (Ctrl+O)")));
    EXPECT_TRUE(hint->text().contains(QStringLiteral("volume label")));
    // Comparing with an empty list rather than checking a count makes a failure print the texts
    // that were cut.
    EXPECT_EQ(clippedTexts(&w), QStringList()) << "the hint fits the window";

    // A hover hint covers it; once the hint is cleared it is back.
    QAbstractButton* edit = w.recordPage().button(RecordCommand::Add);
    ASSERT_NE(edit, nullptr);
    // The toolkit's cursor position stands in for the mouse and is set to the same point as the
    // event, so the window finds the pointer over the button when it looks.
    toolkit.cursor = edit->mapToGlobal(QPoint(4, 4));
    QMouseEvent move(
        QEvent::MouseMove, QPointF(4, 4), edit->mapToGlobal(QPointF(4, 4)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &move);
    ASSERT_FALSE(w.stbStatusBar()->currentMessage().isEmpty());
    EXPECT_FALSE(hint->isVisible());
    // No event follows this change. The window has to notice for itself that the pointer is gone,
    // clear the message and bring the hint back.
    toolkit.cursor = QPoint(-500, -500);
    EXPECT_TRUE(waitUntil([&] { return w.stbStatusBar()->currentMessage().isEmpty() && hint->isVisible(); }, 1500));

    // Records in the catalogue: no hint after the page reads it again.
    addRecords(2);
    // The records went straight into the catalogue, past the window, so it has to read again
    // before the hint can go.
    w.recordPage().action(RecordCommand::Refresh)->trigger();
    EXPECT_TRUE(waitUntil([&] { return !hint->isVisible(); }));
}

TEST_F(MainWindowDesktop, ACatalogueWithRecordsShowsNoStartHint)
{
    addRecords(1);
    frmtabData& w = openMainWindow();
    // An absence cannot be waited for. Handling the pending events first gives a hint that was
    // about to appear the chance to do so.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.emptyHint()->isVisible());
}

// --- find mode --------------------------------------------------------------------------

TEST_F(MainWindowDesktop, InFindModeTheValuesFromTheFileLookEditableAndTakeExamples)
{
    addRecords(1);
    frmtabData& w = openMainWindow();
    records::RecordPage& page = w.recordPage();
    ASSERT_TRUE(clickMenuItem(211));
    const QColor grey = records::RecordPage::inactiveBorder();
    for (int index : { 8, 19, 0, 2 }) {
        SCOPED_TRACE(index);
        QLineEdit* box = page.txtFields(index);
        EXPECT_TRUE(box->isEnabled());
        EXPECT_FALSE(box->isReadOnly());
        const QColor shown = records::RecordPage::background(box);
        EXPECT_NE(shown, grey) << "grey reads as read-only";
        // A tint or the input background, never a grey.
        EXPECT_TRUE(shown.hslSaturation() > 0 || shown == records::RecordPage::windowBackground())
            << shown.name().toStdString();
        box->setFocus();
        ASSERT_TRUE(waitUntil([&] { return box->hasFocus(); }));
        QTest::keyClicks(box, QStringLiteral("A*"));
        // The text must be exactly what was typed: nothing of the record's own value may remain
        // beside it, and the box must accept the asterisk.
        EXPECT_EQ(box->text(), QStringLiteral("A*"));
    }
}

// --- clipped texts ----------------------------------------------------------------------

TEST_F(MainWindowDesktop, NoTextIsCutOnEitherPageOrInFindModeAtDefaultAndMaximisedSize)
{
    addRecords(2);
    frmtabData& w = openMainWindow();
    for (bool maximised : { false, true }) {
        SCOPED_TRACE(maximised ? "maximised" : "default size");
        if (maximised) {
            w.showMaximized();
            ASSERT_TRUE(waitUntil([&] { return w.isMaximized(); }));
        }
        tabs()->setCurrentIndex(0);
        // Switching pages or maximising can leave layout work pending; measured earlier, the texts
        // would be judged against old widths.
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTexts(&w), QStringList()) << "Single View";
        tabs()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTexts(&w), QStringList()) << "List View";
        tabs()->setCurrentIndex(0);
    }
    // The window is still maximised from the second pass. Find mode at the designed size is
    // covered by the next test.
    ASSERT_TRUE(clickMenuItem(211));
    QCoreApplication::processEvents();
    EXPECT_EQ(clippedTexts(&w), QStringList()) << "find mode";
}

TEST_F(MainWindowDesktop, FindModesMusicExamplesFitTheDesignedWindowWithoutGrowingIt)
{
    addRecords(2);
    frmtabData& w = openMainWindow();
    ASSERT_TRUE(waitUntil([&] { return w.size() == design(); }));
    records::RecordPage& page = w.recordPage();
    ASSERT_TRUE(clickMenuItem(211));
    QWidget* row = page.findChild<QWidget*>(QStringLiteral("fraMusicExamples"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(waitUntil([&] { return row->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), design());
    EXPECT_EQ(clippedTexts(&w), QStringList());
    for (QWidget* input : row->findChildren<QWidget*>()) {
        // Of the row's children, those that can take the focus are its inputs. Each needs at least
        // its own minimum width; labels are covered by the check for cut texts above.
        if (input->focusPolicy() != Qt::NoFocus) {
            EXPECT_GE(input->width(), input->minimumSizeHint().width()) << input->objectName().toStdString();
        }
    }
    // The comment box keeps its three lines.
    EXPECT_GE(page.txtComments()->height(), page.txtComments()->minimumHeight());
    ASSERT_TRUE(clickMenuItem(215));
    EXPECT_TRUE(waitUntil([&] { return !row->isVisible(); }));
}

} // namespace
} // namespace sdx::test
