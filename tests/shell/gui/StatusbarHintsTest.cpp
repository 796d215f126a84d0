/*
 * Checks that pointing at a record button puts its hint into the main window's status bar, that
 * the hint goes once the pointer has left, and that the items of the edit menu carry their hints
 * as status tips. Each test opens the main window on a catalogue with one blank record. The button
 * tests then drive it through moveOver and read the result back with shown(). The expected texts
 * are literals, except in the sweep over the buttons, which asks shell::hintFor.
 */
#include "support/GuiMainWindowFixture.h"

#include "shell/CommandTable.h"
#include "shell/ui/MainMenus.h"
#include "support/GuiWait.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>

namespace sdx::test {
namespace {

using records::RecordCommand;
using shell::frmtabData;

class StatusbarHints : public GuiMainWindowFixture
{
protected:
    void moveOver(QAbstractButton* button)
    {
        const QPointF local(4, 4);
        // The toolkit's cursor is set besides the event's own position, because the hint's later
        // fate hangs on it: the first test moves only this cursor away and expects the hint to
        // clear.
        toolkit.cursor = button->mapToGlobal(local.toPoint());
        QMouseEvent move(
            QEvent::MouseMove, local, button->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so callers can check the status bar at once.
        QCoreApplication::sendEvent(button, &move);
    }
    QString shown() { return window().stbStatusBar()->currentMessage(); }
};

TEST_F(StatusbarHints, HintShownOverTheButtonAndClearedAfterThePointerLeaves)
{
    catalogue.addRecord({});
    frmtabData& w = openMainWindow();
    QAbstractButton* edit = w.recordPage().button(RecordCommand::Edit);
    ASSERT_NE(edit, nullptr);

    moveOver(edit);
    EXPECT_EQ(shown(), QStringLiteral("Editieren eines bestehenden Datensatzes"));
    EXPECT_TRUE(w.tmrStatusbar()->isActive());
    EXPECT_EQ(w.tmrStatusbar()->interval(), 500);

    // Still over the button at the next tick: the hint stays.
    int ticks = 0;
    QObject::connect(w.tmrStatusbar(), &QTimer::timeout, [&ticks] { ++ticks; });
    // Waiting for a real tick matters, as the text would still be there if the timer had not yet
    // run.
    ASSERT_TRUE(waitUntil([&] { return ticks > 0; }, 20000)) << "the hint timer never ticked";
    EXPECT_EQ(shown(), QStringLiteral("Editieren eines bestehenden Datensatzes"));

    // No event goes to the button here, so the timer has to notice the move; 1500 ms leaves room
    // for about three ticks of 500.
    toolkit.cursor = QPoint(-500, -500);
    EXPECT_TRUE(waitUntil([&] { return shown().isEmpty() && !w.tmrStatusbar()->isActive(); }, 1500));
}

TEST_F(StatusbarHints, EveryHintedButtonShowsItsHint)
{
    catalogue.addRecord({});
    frmtabData& w = openMainWindow();
    const struct
    {
        RecordCommand command;
        const char* name;
    } buttons[] = {
        { RecordCommand::Edit, "cmdEdit" },
        { RecordCommand::Update, "cmdUpdate" },
        { RecordCommand::Delete, "cmdDelete" },
        { RecordCommand::SearchEnter, "cmdSearchEnter" },
        { RecordCommand::Search, "cmdSearch" },
        { RecordCommand::SearchExit, "cmdSearchExit" },
        { RecordCommand::Clipboard, "cmdClipboard" },
    };
    for (const auto& b : buttons) {
        QAbstractButton* button = w.recordPage().button(b.command);
        ASSERT_NE(button, nullptr) << b.name;
        moveOver(button);
        EXPECT_EQ(shown(), shell::hintFor(QString::fromLatin1(b.name), 0)) << b.name;
        // Two empty strings would pass the comparison above, so a name without a hint is caught
        // here.
        EXPECT_FALSE(shown().isEmpty()) << b.name;
    }
}

TEST_F(StatusbarHints, DiscardHintOnlyWhileEditing)
{
    catalogue.addRecord({});
    frmtabData& w = openMainWindow();
    QAbstractButton* ignore = w.recordPage().button(RecordCommand::Ignore);
    ASSERT_NE(ignore, nullptr);
    // With a text already in the bar, an empty bar afterwards shows that the move cleared it.
    w.stbStatusBar()->showMessage(QStringLiteral("vorher"));
    moveOver(ignore);
    EXPECT_TRUE(shown().isEmpty()) << "no hint outside edit mode";

    ASSERT_TRUE(clickMenuItem(204));
    moveOver(ignore);
    EXPECT_EQ(shown(), QStringLiteral("Verwerfe 'Editiere aktuellen Datensatz'"));
}

TEST_F(StatusbarHints, MenuItemsCarryTheHintsAsStatusTips)
{
    catalogue.addRecord({});
    frmtabData& w = openMainWindow();
    const struct
    {
        int index;
        const char* tip;
    } rows[] = {
        { 201, "Hinzufügen eines neuen Datensatzes" },
        { 204, "Editieren eines bestehenden Datensatzes" },
        { 205, "" },
        { 206, "Speichern des aktuellen Datensatzes" },
        { 207, "Kopieren des aktuellen Datensatzes in die Zwischenablage" },
        { 209, "Löschen eines bestehenden Datensatzes" },
        { 211, "Suchmodus einschalten!" },
        { 212, "Suchen starten" },
        { 215, "Suchmodus ausschalten und alle Daten wieder anzeigen" },
        { 216, "Doppelte Dateien suchen: gleiche Bytes oder gleiche Musik" },
    };
    QMenu* edit = w.menus().menu(200);
    // Emitted by hand, the signal runs its handlers without popping up the menu.
    emit edit->aboutToShow();
    for (const auto& row : rows)
        EXPECT_EQ(w.menuItem(row.index)->statusTip(), QString::fromUtf8(row.tip)) << row.index;

    ASSERT_TRUE(clickMenuItem(204));
    // Repeated after the switch to edit mode, since item 205 had an empty tip before.
    emit edit->aboutToShow();
    EXPECT_EQ(w.menuItem(205)->statusTip(), QStringLiteral("Verwerfe 'Editiere aktuellen Datensatz'"));

    // Hovering the item shows its tip in the status bar.
    w.menuItem(204)->showStatusText(&w);
    EXPECT_EQ(shown(), QStringLiteral("Editieren eines bestehenden Datensatzes"));
}

} // namespace
} // namespace sdx::test
