/*
 * Drives the main window's commands from each side a user can reach them: by index, menu,
 * shortcut, toolbar key and accessibility action. Where recordCommandCalls is on, a command shows
 * up as a routine name in calls(), and message boxes land in the scripted toolkit, so a test
 * compares these two lists with what it expects. Other tests let the real code run and look at the
 * window, the record page or the help window. The last tests hold the built menus and toolbar
 * against the tables they come from. Records must be added before the window is opened, and
 * recording must start before the first command.
 */
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"

#include "platform/Globals.h"
#include "shell/CommandTable.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/MainToolbar.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace sdx::test {
namespace {

using records::RecordCommand;
using shell::frmtabData;

using CommandsDispatch = GuiMainWindowFixture;

// Each row runs one command and looks at the newest recorded name.
TEST_F(CommandsDispatch, EveryPlainIndexReachesItsRoutine)
{
    frmtabData& w = openMainWindow();
    recordCommandCalls();
    const struct
    {
        int index;
        const char* routine;
    } rows[] = {
        { 105, "OpenCatalogue" },
        { 101, "p_FileCopy" },
        { 102, "p_FileMove" },
        { 103, "p_FileRename" },
        { 104, "p_FileDelete" },
        { 201, "AddOneFile" },
        { 202, "BrowseDialogAndScan" },
        { 216, "FindDuplicates" },
        { 217, "FindSimilar" },
        { 218, "ShowMusicView" },
        { 401, "frmConfig" },
        { 402, "ShowLogFile" },
        { 405, "CompactSonduvex" },
        { 505, "frmAbout" },
    };
    for (const auto& row : rows) {
        w.p_DoCommand(row.index);
        // value() gives an empty string for an index outside the list, so a command that records
        // nothing fails its row instead of reading past the list.
        EXPECT_EQ(calls().value(calls().size() - 1), QString::fromLatin1(row.routine)) << row.index;
    }
    // The loop only sees the last name, so the total is compared too: a command that recorded two
    // names would make the count larger than the number of rows.
    EXPECT_EQ(calls().size(), static_cast<qsizetype>(std::size(rows)));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(CommandsDispatch, IndexesWithoutActionDoNothing)
{
    frmtabData& w = openMainWindow();
    recordCommandCalls();
    // The list mixes gaps between used numbers, round hundreds, zero and a negative value; each
    // must fall through without a routine, a box or a closed window.
    for (int index : { 106, 108, 203, 208, 210, 213, 404, 408, 502, 504, 0, 100, 200, 107, 219, 999, -1 })
        w.p_DoCommand(index);
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(CommandsDispatch, UpdateAndCompareAskForFindModeFirst)
{
    frmtabData& w = openMainWindow();
    recordCommandCalls();
    w.p_DoCommand(409);
    w.p_DoCommand(410);
    // Has to be an ASSERT, since the lines below index both boxes.
    ASSERT_EQ(toolkit.boxes().size(), 2);
    EXPECT_EQ(toolkit.boxes()[0].text,
        QStringLiteral("First activate find mode, select the files you want, then update selected files"));
    EXPECT_EQ(toolkit.boxes()[0].code, 48);
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Update midi info"));
    EXPECT_EQ(toolkit.boxes()[1].text,
        QStringLiteral("First activate find mode, select the files you want, then compare selected files"));
    EXPECT_EQ(toolkit.boxes()[1].code, 48);
    EXPECT_EQ(toolkit.boxes()[1].title, QStringLiteral("Sonduvex32 Compare files"));
    // The refusal comes before the routine, so neither frmUpdate nor frmCompare may have been
    // recorded.
    EXPECT_TRUE(calls().isEmpty());

    // Drops the two refusals so that the empty box list at the end speaks for the second half
    // alone.
    toolkit.clear();
    // The global flag is set directly, without entering find mode on the page, so only the
    // command's own check of the flag is exercised.
    gbFindMode = true;
    w.p_DoCommand(409);
    w.p_DoCommand(410);
    EXPECT_EQ(calls(), QStringList({ QStringLiteral("frmUpdate"), QStringLiteral("frmCompare") }));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(CommandsDispatch, CtrlUOutsideFindModeOnlyShowsTheMessage)
{
    openMainWindow();
    recordCommandCalls();
    EXPECT_TRUE(pressShortcut(QKeySequence(QStringLiteral("Ctrl+U"))));
    // The shortcut must end in the same text as index 409 does above, and in one box only.
    EXPECT_EQ(toolkit.boxTexts(),
        QStringList(
            { QStringLiteral("First activate find mode, select the files you want, then update selected files") }));
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(CommandsDispatch, RecordIndexesRunTheRecordPageCommands)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Eins") } });
    frmtabData& w = openMainWindow();
    recordCommandCalls();
    records::RecordPage& page = w.recordPage();

    // Each record item is the page's own action.
    const struct
    {
        int index;
        RecordCommand command;
    } items[] = {
        { 204, RecordCommand::Edit },
        { 205, RecordCommand::Ignore },
        { 206, RecordCommand::Update },
        { 207, RecordCommand::Clipboard },
        { 209, RecordCommand::Delete },
        { 211, RecordCommand::SearchEnter },
        { 212, RecordCommand::Search },
        { 214, RecordCommand::DeleteMore },
        { 215, RecordCommand::SearchExit },
    };
    for (const auto& item : items)
        EXPECT_EQ(w.menuItem(item.index), page.action(item.command)) << item.index;

    // Edit and Ignore are a pair: 204 sets the edit mode to 1 and adds "EditMode" to the title,
    // 205 takes both back.
    w.p_DoCommand(204);
    EXPECT_EQ(page.editMode(), 1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32 EditMode"));
    w.p_DoCommand(205);
    EXPECT_EQ(page.editMode(), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32"));

    // The clipboard command is the only one of this test that reaches calls(), which gives the
    // list a known content for the next check.
    w.p_DoCommand(207);
    EXPECT_EQ(calls(), QStringList({ QStringLiteral("cmdClipboard_Click") }));
    // Unavailable outside the found state: nothing happens.
    w.p_DoCommand(214);
    EXPECT_EQ(calls(), QStringList({ QStringLiteral("cmdClipboard_Click") }));
}

TEST_F(CommandsDispatch, ToolbarKeysDispatchExactlyAndCaseSensitively)
{
    frmtabData& w = openMainWindow();
    recordCommandCalls();
    const struct
    {
        const char* key;
        const char* routine;
    } rows[] = {
        { "open", "AddOneFile" },
        { "scan", "BrowseDialogAndScan" },
        { "sequenzer", "StartSequenzer" },
        { "mixer", "StartMixer" },
        { "config", "frmConfig" },
        { "viewlyrics", "ShowLyrics" },
    };
    for (const auto& row : rows) {
        w.toolbarButtonClick(QString::fromLatin1(row.key));
        EXPECT_EQ(calls().value(calls().size() - 1), QString::fromLatin1(row.routine)) << row.key;
    }
    // The count is kept here and compared after the loop, so no key in the loop may add a call.
    // The keys differ from real ones by case or by a blank at either end, or are empty or unknown:
    // "Open" must not act as "open".
    const qsizetype before = calls().size();
    for (const char* key : { "Open", "SCAN", "exit ", " find", "Exit", "toggleplaymode", "", "help" })
        w.toolbarButtonClick(QString::fromLatin1(key));
    EXPECT_EQ(calls().size(), before);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    // Neither "Exit" nor "exit " with its trailing blank may close the window.
    EXPECT_TRUE(w.isVisible());
}

TEST_F(CommandsDispatch, SortOnlyFlipsTheSortFlag)
{
    frmtabData& w = openMainWindow();
    recordCommandCalls();
    ASSERT_TRUE(clickToolbar(QStringLiteral("sort")));
    // The flag and the button's checked state are two separate values that have to move together.
    EXPECT_TRUE(w.bSort());
    EXPECT_TRUE(w.toolbarAction(QStringLiteral("sort"))->isChecked());
    ASSERT_TRUE(clickToolbar(QStringLiteral("sort")));
    EXPECT_FALSE(w.bSort());
    // Sorting is kept as a flag of the window; no routine is started for it.
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(CommandsDispatch, PlayModeButtonSetsTheFlagAndStartsOrStopsPlayback)
{
    frmtabData& w = openMainWindow();
    recordCommandCalls();
    ASSERT_TRUE(clickToolbar(QStringLiteral("TogglePlayMode")));
    EXPECT_TRUE(w.bMode());
    ASSERT_TRUE(clickToolbar(QStringLiteral("TogglePlayMode")));
    EXPECT_FALSE(w.bMode());
    // One call for each click, in order: switching on passes 1, switching off passes 0.
    EXPECT_EQ(calls(), QStringList({ QStringLiteral("EnablePlayMid(1)"), QStringLiteral("EnablePlayMid(0)") }));
}

// What a screen reader's user does: the button's own toggle action, never a click.
TEST_F(CommandsDispatch, TheToggleButtonsActWhenAnAssistiveToolTogglesThem)
{
    frmtabData& w = openMainWindow();
    recordCommandCalls();
    // An ASSERT in here leaves only the lambda and the test goes on; the expectations after each
    // call then fail as well, because the button was not toggled.
    auto toggleThroughAccessibility = [&](const QString& key) {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(w.toolbar().button(key));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->actionInterface(), nullptr);
        // Only a checkable button offers the toggle action, so this also guards the button's kind.
        ASSERT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        // No mouse event is sent, so a handler that waited for a mouse click would miss this.
        button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    toggleThroughAccessibility(QStringLiteral("sort"));
    EXPECT_TRUE(w.bSort());
    EXPECT_TRUE(w.toolbarAction(QStringLiteral("sort"))->isChecked());
    toggleThroughAccessibility(QStringLiteral("TogglePlayMode"));
    EXPECT_TRUE(w.bMode());
    toggleThroughAccessibility(QStringLiteral("TogglePlayMode"));
    EXPECT_FALSE(w.bMode());
    EXPECT_EQ(calls(), QStringList({ QStringLiteral("EnablePlayMid(1)"), QStringLiteral("EnablePlayMid(0)") }));

    // The program raising the button itself (play mode ended) is no toggle of the user's.
    ASSERT_TRUE(clickToolbar(QStringLiteral("TogglePlayMode")));
    // Changes the checked state without passing it on as a command, so EnablePlayMid must not run
    // again.
    w.toolbar().setCheckedQuietly(QStringLiteral("TogglePlayMode"), false);
    EXPECT_FALSE(w.toolbarAction(QStringLiteral("TogglePlayMode"))->isChecked());
    // Two calls came from the accessibility toggles and one from the click; a fourth would mean
    // that the quiet change was taken for a user's toggle.
    EXPECT_EQ(calls().size(), 3);
}

TEST_F(CommandsDispatch, FindButtonEntersFindMode)
{
    // One record without any field values is enough for the find button to work on.
    catalogue.addRecord({});
    frmtabData& w = openMainWindow();
    ASSERT_TRUE(clickToolbar(QStringLiteral("find")));
    EXPECT_TRUE(gbFindMode);
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" FindMode")));
    // Find mode swaps what is available: the button and item 211 that enter it go off, item 215
    // that leaves it comes on.
    EXPECT_FALSE(w.toolbarAction(QStringLiteral("find"))->isEnabled());
    EXPECT_FALSE(w.menuItem(211)->isEnabled());
    EXPECT_TRUE(w.menuItem(215)->isEnabled());
}

TEST_F(CommandsDispatch, HelpContentsShowsTheProgramsHelpDocument)
{
    frmtabData& w = openMainWindow();
    ASSERT_TRUE(clickMenuItem(501));
    ASSERT_NE(w.helpWindow(), nullptr);
    EXPECT_TRUE(w.helpWindow()->isVisible());
    const QString text = w.helpWindow()->browser()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Contents")));
    EXPECT_TRUE(text.contains(QStringLiteral("Index")));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    // Asking again shows the same window.
    shell::HelpWindow* first = w.helpWindow();
    w.p_DoCommand(501);
    // The pointers must be equal: a second request may not build a second window, which would lose
    // the reader's place.
    EXPECT_EQ(w.helpWindow(), first);
}

TEST_F(CommandsDispatch, TheHelpGoesBackAndForwardFindsInThePageAndCoversWhatUsersAsk)
{
    frmtabData& w = openMainWindow();
    ASSERT_TRUE(clickMenuItem(501));
    shell::HelpWindow* help = w.helpWindow();
    ASSERT_NE(help, nullptr);
    // The key events below go to QApplication::focusWidget(), which is null until a window of the
    // program is active.
    ASSERT_TRUE(waitUntil([&] { return help->isActiveWindow(); }, 10000));
    auto* back = help->findChild<QToolButton*>(QStringLiteral("cmdHelpBack"));
    auto* forward = help->findChild<QToolButton*>(QStringLiteral("cmdHelpForward"));
    ASSERT_TRUE(back && forward);
    // No page has been left yet, so there is nothing to go back to.
    EXPECT_FALSE(back->isEnabled());

    // A jump to an anchor inside the same document counts as a step in the browser's history,
    // which enables the back button.
    help->browser()->setSource(QUrl(QStringLiteral("#volumes")));
    EXPECT_TRUE(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    // After one step back and one forward the source must again be the anchor that was set above.
    EXPECT_EQ(help->browser()->source().fragment(), QStringLiteral("volumes"));

    // Ctrl+F goes to the find box; what is typed is found, Enter finds the next one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    // The following keys go to whatever has the focus, so the test stops here if Ctrl+F did not
    // move it.
    ASSERT_EQ(QApplication::focusWidget(), help->findBox());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("volume label"));
    // textCursor() returns a copy, so this one keeps the first match while the browser's own
    // cursor moves on with Enter.
    const QTextCursor first = help->browser()->textCursor();
    EXPECT_EQ(first.selectedText().toLower(), QStringLiteral("volume label"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(help->browser()->textCursor().selectedText().toLower(), QStringLiteral("volume label"));
    // Equal text at another position shows that Enter went to the next occurrence and did not
    // select the first one again.
    EXPECT_NE(help->browser()->textCursor().position(), first.position());
    EXPECT_FALSE(help->findNext() && help->findBox()->text().isEmpty());
    help->findBox()->setText(QStringLiteral("no such words anywhere"));
    // A search without any match reports false, even though the text before was found.
    EXPECT_FALSE(help->findNext());

    // The plain text holds the whole document, so the topics are found wherever the view is
    // scrolled.
    const QString text = help->browser()->toPlainText();
    for (const char* topic :
        { "Finding duplicate files", "stands for any run of characters", "e2label", "sonduvex-cli find" })
        EXPECT_TRUE(text.contains(QString::fromLatin1(topic))) << topic;
}

TEST_F(CommandsDispatch, MissingHelpDocumentIsReportedWhenHelpIsAsked)
{
    // Emptied first, because the skip below asks documentPath() and extra folders could still
    // supply a document.
    shell::HelpWindow::setExtraSearchFolders({});
    if (!shell::HelpWindow::documentPath().isEmpty())
        GTEST_SKIP() << "a help document is installed next to the test program";
    frmtabData& w = openMainWindow();
    EXPECT_TRUE(toolkit.boxes().isEmpty()) << "loading does not look for the help document";
    w.p_DoCommand(501);
    // The box appears only after command 501, as the list was empty once the window had loaded.
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Help file sonduvex.html not found"));
    EXPECT_EQ(toolkit.boxes()[0].icon(), mb::Exclamation);
    // The path is settled before the window is made, so a failed request leaves no empty help
    // window behind.
    EXPECT_EQ(w.helpWindow(), nullptr);
}

TEST_F(CommandsDispatch, MenusCarryTheTableWithObjectNamesShortcutsAndVisibility)
{
    frmtabData& w = openMainWindow();
    const QList<QAction*> top = w.menuBar()->actions();
    // The sizes must match before the loop, because menus and table rows are paired by position.
    ASSERT_EQ(top.size(), shell::menuTable().size());
    for (qsizetype m = 0; m < top.size(); ++m) {
        const shell::MenuDef& def = shell::menuTable()[m];
        QMenu* menu = top[m]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), def.objectName);
        EXPECT_EQ(menu->title(), def.caption);
        // The lookup by object name must find the very menu in the bar, so names have to be unique
        // among the menus.
        EXPECT_EQ(w.findChild<QMenu*>(def.objectName), menu);
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), def.items.size()) << def.objectName.toStdString();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const shell::MenuItemDef& item = def.items[i];
            // Adds the item's index to any failure message inside this pass of the loop.
            SCOPED_TRACE(item.index);
            EXPECT_EQ(items[i]->objectName(), shell::menuItemObjectName(item.index));
            EXPECT_EQ(items[i]->isSeparator(), item.isSeparator());
            // For a separator only the name and the kind are compared; caption, shortcut and
            // visibility matter for real items.
            if (item.isSeparator())
                continue;
            EXPECT_EQ(items[i]->text(), item.caption);
            // Portable text is read the same way in any language, so the table's shortcuts do not
            // depend on the system's locale.
            EXPECT_EQ(items[i]->shortcut(), QKeySequence(item.shortcut, QKeySequence::PortableText));
            EXPECT_EQ(items[i]->isVisible(), item.visible);
        }
    }
    // Items the page does not govern keep the table's initial state.
    for (int index : { 101, 102, 103, 104, 109, 201, 202, 401, 402, 405, 409, 410, 501, 505 })
        EXPECT_TRUE(w.menuItem(index)->isEnabled()) << index;
    // These two start disabled, and their indexes do nothing when they are sent to p_DoCommand
    // directly.
    for (int index : { 213, 502 })
        EXPECT_FALSE(w.menuItem(index)->isEnabled()) << index;
}

TEST_F(CommandsDispatch, ToolbarHasTheTenKeyedButtonsInOrderWithPictures)
{
    frmtabData& w = openMainWindow();
    QToolBar* bar = w.findChild<QToolBar*>(QStringLiteral("tlbMain"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(w.toolBarArea(bar), Qt::TopToolBarArea);
    QList<QAction*> buttons;
    for (QAction* action : bar->actions()) {
        // The bar's action list includes separators, while the loop below pairs the buttons with
        // the table by position; left in, they would shift each button after them.
        if (!action->isSeparator())
            buttons.append(action);
    }
    ASSERT_EQ(buttons.size(), 10);
    for (int i = 0; i < 10; ++i) {
        const shell::ToolButtonDef& def = shell::toolbarTable()[i];
        SCOPED_TRACE(def.key.toStdString());
        EXPECT_EQ(buttons[i]->objectName(), def.key);
        EXPECT_EQ(buttons[i]->toolTip(), def.toolTip);
        EXPECT_EQ(buttons[i]->isCheckable(), def.kind == shell::ToolKind::Check);
        EXPECT_FALSE(buttons[i]->isChecked());
        EXPECT_TRUE(buttons[i]->isEnabled());
        EXPECT_FALSE(buttons[i]->icon().isNull());
        // An icon can be non-null and still yield no picture, for instance when its file cannot be
        // loaded, so a pixmap is asked for too.
        EXPECT_FALSE(buttons[i]->icon().pixmap(24, 24).isNull());
        QToolButton* button = w.toolbar().button(def.key);
        ASSERT_NE(button, nullptr);
        // The action and the button widget made for it both carry the key as object name.
        EXPECT_EQ(button->objectName(), def.key);
    }
}

} // namespace
} // namespace sdx::test
