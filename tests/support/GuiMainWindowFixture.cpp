#include "support/GuiMainWindowFixture.h"

#include "platform/Globals.h"
#include "platform/Settings.h"
#include "shell/CommandTable.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/MainToolbar.h"
#include "support/GuiWait.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>

// The shortcut override step of a real key press (what QTest does for widgets).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(
    QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods, const QString& text, bool autorep, ushort count);

namespace sdx::test {

void GuiMainWindowFixture::SetUp()
{
    resetGlobals();
    settings.setValue(key::DatabaseName, catalogue.path());
    // The help document of the source tree (not this file's __FILE__, which a compiler
    // cache may have made relative to the build folder).
    shell::HelpWindow::setExtraSearchFolders({ QStringLiteral(SDX_SOURCE_DIR "/data/help") });
}

void GuiMainWindowFixture::TearDown()
{
    // Each round closes the modal widget that is active now, so nested dialogs go one after
    // another before the window beneath them is destroyed.
    while (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
    m_window.reset();
    shell::HelpWindow::setExtraSearchFolders({});
    resetGlobals();
}

void GuiMainWindowFixture::prepareWindow(shell::frmtabData& w)
{
    // These hooks are set between construction and load(), so they already hold while the window
    // loads. The second one captures the fixture, which outlives the window because TearDown()
    // resets it.
    w.instanceLock = [] { return true; };
    w.endProgram = [this] { ++m_endProgramCalls; };
}

void GuiMainWindowFixture::showAndActivate()
{
    m_window->show();
    m_window->activateWindow();
    // Keys go to the focused widget of the active window: the tests need it active. The
    // time is a safety net for a loaded machine, not a pause.
    if (!waitUntil([this] { return QApplication::activeWindow() == m_window.get(); }, 20000))
        ADD_FAILURE() << "the main window never became the active window";
}

void GuiMainWindowFixture::recordCommandCalls()
{
    shell::CommandHooks& h = m_window->commands();
    auto rec = [this](const char* name) { return [this, name] { m_calls << QString::fromLatin1(name); }; };
    h.OpenCatalogue = rec("OpenCatalogue");
    h.p_FileCopy = rec("p_FileCopy");
    h.p_FileMove = rec("p_FileMove");
    h.p_FileRename = rec("p_FileRename");
    h.p_FileDelete = rec("p_FileDelete");
    h.AddOneFile = rec("AddOneFile");
    h.BrowseDialogAndScan = rec("BrowseDialogAndScan");
    h.FindDuplicates = rec("FindDuplicates");
    h.FindSimilar = rec("FindSimilar");
    h.ShowMusicView = rec("ShowMusicView");
    h.cmdClipboard_Click = rec("cmdClipboard_Click");
    h.p_DeleteMoreRecords = rec("p_DeleteMoreRecords");
    h.frmConfig = rec("frmConfig");
    h.ShowLogFile = rec("ShowLogFile");
    h.CompactSonduvex = rec("CompactSonduvex");
    h.frmUpdate = rec("frmUpdate");
    h.frmCompare = rec("frmCompare");
    h.StartSequenzer = rec("StartSequenzer");
    h.StartMixer = rec("StartMixer");
    h.ShowLyrics = rec("ShowLyrics");
    h.EnablePlayMid = [this](bool on) { m_calls << QStringLiteral("EnablePlayMid(%1)").arg(on ? 1 : 0); };
    h.frmAbout = rec("frmAbout");
}

bool GuiMainWindowFixture::clickMenuItem(int index)
{
    QAction* item = m_window->menuItem(index);
    if (!item || !item->isVisible() || !item->isEnabled())
        return false;
    // The item's own state does not tell whether its top menu is open to the user, and trigger()
    // would run it regardless.
    if (!m_window->menus().menuEnabled(shell::topMenuOf(index)))
        return false;
    item->trigger();
    return true;
}

bool GuiMainWindowFixture::clickToolbar(const QString& key)
{
    QAction* action = m_window->toolbarAction(key);
    // The toolbar is asked separately, since trigger() works on the action and would pass over a
    // disabled toolbar.
    if (!action || !action->isEnabled() || !m_window->toolbar().toolBar()->isEnabled())
        return false;
    action->trigger();
    return true;
}

bool GuiMainWindowFixture::pressShortcut(const QKeySequence& keys)
{
    // Sent to the window itself: a focused text box would take its own editing keys
    // (Ctrl+C, Ctrl+Z) first, as it does for a real keyboard.
    QWidget* target = m_window.get();
    // Only the first combination of the sequence is sent, so a shortcut of several strokes cannot
    // be completed with one call.
    const QKeyCombination combination = keys[0];
    const int key = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // When a shortcut takes the key, no key press follows, as with a real keyboard. Otherwise the
    // window gets press and release, and the result is false even if a key handler acts on them.
    if (qt_sendShortcutOverrideEvent(target, 0, key, modifiers, QString(), false, 1))
        return true;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
    return false;
}

} // namespace sdx::test
