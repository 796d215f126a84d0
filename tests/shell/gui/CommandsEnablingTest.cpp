/*
 * Checks which menu items, top menus and toolbar buttons can be used while the window is browsing,
 * busy, in play mode or editing. Three sources act on the same controls: the record page's
 * actions, setBusy(), which shuts the toolbar and top menus as a whole, and the
 * p_PlaymodeBtnDisable() and p_PlaymodeBtnEnable() pair, which switches a fixed group. The tests
 * change one source, look at the controls it must leave alone, and in several cases release it
 * again. Top menus are addressed as 0, 100, 200 and 400, where 0 stays usable while the window is
 * busy.
 */
#include "support/GuiMainWindowFixture.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/Globals.h"
#include "records/ui/RecordPage.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/MainToolbar.h"
#include "support/GuiWait.h"

#include <QAction>
#include <QLineEdit>
#include <QToolBar>

namespace sdx::test {
namespace {

using records::RecordCommand;
using shell::frmtabData;

using CommandsEnabling = GuiMainWindowFixture;

// The three buttons that play mode turns off. Together with the seven in the next list they make
// up the ten buttons of the toolbar.
const QStringList kPlayKeys { QStringLiteral("open"), QStringLiteral("scan"), QStringLiteral("sequenzer") };
const QStringList kOtherKeys { QStringLiteral("find"), QStringLiteral("sort"), QStringLiteral("mixer"),
    QStringLiteral("config"), QStringLiteral("viewlyrics"), QStringLiteral("TogglePlayMode"), QStringLiteral("exit") };

TEST_F(CommandsEnabling, BrowseStateAfterLoadingWithRecords)
{
    catalogue.addRecord({});
    frmtabData& w = openMainWindow();
    // While browsing, the commands that start something on a record or a search are available, and
    // those that finish or leave an edit or a search are not. 213 is off from the start, whatever
    // the page does.
    const struct
    {
        int index;
        bool enabled;
    } rows[] = {
        { 204, true },
        { 205, false },
        { 206, false },
        { 207, true },
        { 209, true },
        { 211, true },
        { 212, false },
        { 213, false },
        { 214, false },
        { 215, false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(w.menuItem(row.index)->isEnabled(), row.enabled) << row.index;
    for (int menu : { 100, 200, 400, 0 })
        EXPECT_TRUE(w.menus().menuEnabled(menu)) << menu;
    for (const QString& key : kPlayKeys + kOtherKeys)
        EXPECT_TRUE(w.toolbarAction(key)->isEnabled()) << key.toStdString();
}

TEST_F(CommandsEnabling, BusyMinimizesAndDisablesToolbarAndMenusButHelpStays)
{
    frmtabData& w = openMainWindow();
    recordCommandCalls();
    w.setBusy(true);
    EXPECT_TRUE(gbBusy);
    // Minimizing goes through the window system and may take effect later than the call, so the
    // state is waited for.
    EXPECT_TRUE(waitUntil([&] { return w.isMinimized(); }));
    EXPECT_FALSE(w.toolbar().toolBar()->isEnabled());
    // The click helpers return false for a disabled control. Neither this click nor the one on 201
    // may leave an entry, which is why calls() later holds frmAbout alone.
    EXPECT_FALSE(clickToolbar(QStringLiteral("open")));
    for (int menu : { 100, 200, 400 })
        EXPECT_FALSE(w.menus().menuEnabled(menu)) << menu;
    EXPECT_TRUE(w.menus().menuEnabled(0));
    EXPECT_FALSE(clickMenuItem(201));
    EXPECT_TRUE(clickMenuItem(505));
    EXPECT_EQ(calls(), QStringList({ QStringLiteral("frmAbout") }));

    w.setBusy(false);
    EXPECT_FALSE(gbBusy);
    EXPECT_TRUE(waitUntil([&] { return !w.isMinimized(); }));
    EXPECT_TRUE(w.toolbar().toolBar()->isEnabled());
    for (int menu : { 100, 200, 400, 0 })
        EXPECT_TRUE(w.menus().menuEnabled(menu)) << menu;
    EXPECT_TRUE(clickMenuItem(201));
}

TEST_F(CommandsEnabling, WhileBusyTheRecordPageCatchesUpOnceAtTheEnd)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("First") } });
    frmtabData& w = openMainWindow();
    records::RecordPage& page = w.recordPage();
    // Kept to show that the caption stands still during the busy phase and moves once it ends.
    const QString before = page.navigationCaption();
    w.setBusy(true);
    // A scan adds its records through the main record set while the window is minimized.
    catalogue::Recordset& set = *page.dattabData().recordset();
    for (int i = 0; i < 3; ++i) {
        set.addNew();
        set.setValue(QStringLiteral("LongName"), QStringLiteral("/busy/%1.mid").arg(i));
        set.setValue(QStringLiteral("DiskVolume"), QStringLiteral("TESTVOL"));
        set.update();
    }
    // Moving the current record is a second change the page has to hold back while busy, besides
    // the three additions.
    set.moveLast();
    EXPECT_EQ(page.navigationCaption(), before);
    w.setBusy(false);
    EXPECT_NE(page.navigationCaption(), before);
    // One record from the setup and three added while busy make four.
    EXPECT_TRUE(page.navigationCaption().contains(QStringLiteral("4"))) << page.navigationCaption().toStdString();
}

TEST_F(CommandsEnabling, ShortcutsOfDisabledItemsDoNothing)
{
    catalogue.addRecord({});
    frmtabData& w = openMainWindow();
    recordCommandCalls();

    // Enabled item: the shortcut runs it.
    EXPECT_TRUE(pressShortcut(QKeySequence(QStringLiteral("Ctrl+N"))));
    EXPECT_EQ(calls(), QStringList({ QStringLiteral("AddOneFile") }));

    // Disabled record item (Save in browse mode).
    EXPECT_FALSE(pressShortcut(QKeySequence(QStringLiteral("Ctrl+S"))));
    EXPECT_EQ(w.recordPage().editMode(), 0);

    // Items of a disabled top menu.
    w.setBusy(true);
    EXPECT_FALSE(pressShortcut(QKeySequence(QStringLiteral("Ctrl+N"))));
    EXPECT_FALSE(pressShortcut(QKeySequence(QStringLiteral("Ctrl+R"))));
    EXPECT_FALSE(pressShortcut(QKeySequence(QStringLiteral("F2"))));
    EXPECT_EQ(w.recordPage().editMode(), 0);
    EXPECT_EQ(calls(), QStringList({ QStringLiteral("AddOneFile") }));
    w.setBusy(false);
    // Being busy had minimized the window, and its shortcuts need it active, so without this step
    // the later presses could fail for the wrong reason.
    showAndActivate();

    // An item disabled by play mode.
    w.p_PlaymodeBtnDisable();
    EXPECT_FALSE(pressShortcut(QKeySequence(QStringLiteral("Ctrl+O"))));
    EXPECT_EQ(calls(), QStringList({ QStringLiteral("AddOneFile") }));
    // The record commands are not affected by play mode.
    EXPECT_TRUE(pressShortcut(QKeySequence(QStringLiteral("F2"))));
    // Edit mode 1 proves that the key reached the page's edit action, which play mode leaves
    // enabled.
    EXPECT_EQ(w.recordPage().editMode(), 1);
}

TEST_F(CommandsEnabling, HelpShortcutWorksWhileBusy)
{
    frmtabData& w = openMainWindow();
    w.setBusy(true);
    // Brings back the window that setBusy() minimized, so that it can receive the key. The busy
    // state itself stays on.
    showAndActivate();
    EXPECT_TRUE(pressShortcut(QKeySequence(QStringLiteral("F1"))));
    ASSERT_NE(w.helpWindow(), nullptr);
    EXPECT_TRUE(w.helpWindow()->isVisible());
}

TEST_F(CommandsEnabling, PlayModeDisablesAddScanFileOptionsAndThreeButtons)
{
    catalogue.addRecord({});
    frmtabData& w = openMainWindow();
    w.p_PlaymodeBtnDisable();
    // 201 and 202 are switched off singly because their menu, 200, has to stay open for record
    // items such as 204. Menus 100 and 400 are disabled as a whole.
    EXPECT_FALSE(w.menuItem(201)->isEnabled());
    EXPECT_FALSE(w.menuItem(202)->isEnabled());
    EXPECT_FALSE(w.menus().menuEnabled(100));
    EXPECT_FALSE(w.menus().menuEnabled(400));
    for (const QString& key : kPlayKeys)
        EXPECT_FALSE(w.toolbarAction(key)->isEnabled()) << key.toStdString();
    // Everything else is left as it was.
    EXPECT_TRUE(w.menus().menuEnabled(200));
    EXPECT_TRUE(w.menus().menuEnabled(0));
    EXPECT_TRUE(w.menuItem(204)->isEnabled());
    for (const QString& key : kOtherKeys)
        EXPECT_TRUE(w.toolbarAction(key)->isEnabled()) << key.toStdString();

    w.p_PlaymodeBtnEnable();
    EXPECT_TRUE(w.menuItem(201)->isEnabled());
    EXPECT_TRUE(w.menuItem(202)->isEnabled());
    EXPECT_TRUE(w.menus().menuEnabled(100));
    EXPECT_TRUE(w.menus().menuEnabled(400));
    for (const QString& key : kPlayKeys)
        EXPECT_TRUE(w.toolbarAction(key)->isEnabled()) << key.toStdString();
}

TEST_F(CommandsEnabling, EnablingPlayModeButtonsWhilePlayingKeepsThemDisabled)
{
    frmtabData& w = openMainWindow();
    recordCommandCalls();
    // With the play flag set, p_PlaymodeBtnEnable() leaves the controls off. A caller that
    // releases its own lock thus cannot free them while playback still holds them.
    ASSERT_TRUE(clickToolbar(QStringLiteral("TogglePlayMode"))); // bMode set
    w.p_PlaymodeBtnDisable();
    w.p_PlaymodeBtnEnable();
    EXPECT_FALSE(w.menuItem(201)->isEnabled());
    EXPECT_FALSE(w.menus().menuEnabled(100));
    EXPECT_FALSE(w.toolbarAction(QStringLiteral("scan"))->isEnabled());
}

TEST_F(CommandsEnabling, EditingAppliesThePlayModeRulesAndTheFindButtonFollowsEnterFindMode)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Eins") } });
    frmtabData& w = openMainWindow();
    ASSERT_TRUE(clickMenuItem(204));
    // Two rules meet when editing starts: the page turns off its search action, which the find
    // button follows, and the play mode group, here 201 and menu 100, goes off as well. Giving up
    // the edit with 205 has to undo both.
    EXPECT_FALSE(w.menuItem(211)->isEnabled());
    EXPECT_FALSE(w.toolbarAction(QStringLiteral("find"))->isEnabled());
    EXPECT_FALSE(w.menuItem(201)->isEnabled());
    EXPECT_FALSE(w.menus().menuEnabled(100));
    EXPECT_TRUE(w.menuItem(205)->isEnabled());

    ASSERT_TRUE(clickMenuItem(205));
    EXPECT_TRUE(w.menuItem(211)->isEnabled());
    EXPECT_TRUE(w.toolbarAction(QStringLiteral("find"))->isEnabled());
    EXPECT_TRUE(w.menuItem(201)->isEnabled());
    EXPECT_TRUE(w.menus().menuEnabled(100));

    // One state: setting the page's action moves the toolbar button with it.
    w.recordPage().action(RecordCommand::SearchEnter)->setEnabled(false);
    EXPECT_FALSE(w.toolbarAction(QStringLiteral("find"))->isEnabled());
}

} // namespace
} // namespace sdx::test
