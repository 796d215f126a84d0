#pragma once

#include "catalogue/MainHost.h"
#include "records/ui/RecordPage.h"
#include "shell/ui/CommandHooks.h"

#include <QMainWindow>
#include <QPointer>

#include "shell/ui/HelpWindow.h"

#include <functional>

class QLabel;
class QStatusBar;
class QTimer;

namespace sdx::shell {

class clsStatusbar;
class HelpWindow;
class MainMenus;
class MainToolbar;
class SessionEnd;

// The main window: menus and toolbar, the record page in the middle, the status bar
// with the hints of the record buttons. Every command enters through p_DoCommand (menu
// items, by index) or toolbarButtonClick (toolbar, by key).
class frmtabData : public QMainWindow, public catalogue::MainHost, public records::RecordPageHost
{
    Q_OBJECT
public:
    explicit frmtabData(QWidget* parent = nullptr);
    ~frmtabData() override;

    // Loads the window: instance check, help, status wiring, caption, placement, the
    // catalogue, browse mode. False when the program is to end at once (another copy
    // runs, no catalogue was chosen, or Abort while opening the catalogue).
    bool load();
    // The close request with its reason (0 user, 1 program, 2 session end, 3 system
    // termination request); on a granted request the window unloads. True if granted.
    bool requestClose(int reason);

    void p_DoCommand(int index);
    // Exact, case-sensitive keys of the toolbar table; others do nothing.
    void toolbarButtonClick(const QString& key);

    // --- catalogue::MainHost ---
    QWidget* mainWindow() override { return this; }
    catalogue::RecordSource& dattabData() override;
    void setBusy(bool busy) override;
    void p_RefreshData() override;
    void p_CheckDataForm() override;
    void showFoundRecords(const QString& condition, const QString& order) override;
    void showFoundGroups(
        const QString& condition, const QString& order, const QString& groupField, const QString& groupNoun) override;

    // --- records::RecordPageHost ---
    void setWindowCaption(const QString& caption) override;
    QString windowCaption() const override;
    void setToolbarButtonEnabled(const QString& key, bool enabled) override;
    void p_PlaymodeBtnDisable() override;
    void p_PlaymodeBtnEnable() override;
    void endProgramNow() override;
    void setMenuItemEnabled(int index, bool enabled) override;
    bool offerMusicDetails() override;

    // 501: the help window over the program's help document.
    void p_HelpContents();
    // Closes this program's help window (on unload).
    void helpQuit();

    // --- window state ---
    bool bMode() const { return m_bMode; }
    void setBMode(bool on) { m_bMode = on; }
    bool bSort() const { return m_bSort; }
    bool skipConfirmation() const { return m_skipConfirmation; }
    bool programEnded() const { return m_ended; }

    records::RecordPage& recordPage() const { return *m_page; }
    MainMenus& menus() const { return *m_menus; }
    MainToolbar& toolbar() const { return *m_toolbar; }
    clsStatusbar& statusText() const { return *m_status; }
    QStatusBar* stbStatusBar() const { return m_stbStatusBar; }
    // Shown in the status bar while the catalogue holds no record; a hover hint covers
    // it for as long as the hint shows.
    QLabel* emptyHint() const { return m_lblEmptyHint; }
    static const QString kEmptyCatalogueHint;
    QTimer* tmrStatusbar() const { return m_tmrStatusbar; }
    HelpWindow* helpWindow() const { return m_helpWindow; }
    QAction* menuItem(int index) const;
    QAction* toolbarAction(const QString& key) const;

    // Routines the commands lead to; replaceable (tests).
    CommandHooks& commands() { return m_commands; }
    // Whether this is the only running copy.
    std::function<bool()> instanceLock;
    // Ends the process at once after the window has unloaded (default: leave the
    // event loop). Tests replace it so that the test process lives on.
    std::function<void()> endProgram;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void refreshEmptyHint();
    void attachHints();
    void unload(int reason);
    // A shutdown while busy: stops the run and takes the other windows away.
    void endBusyWindows();
    void showRefusedCommand(const QString& text, const QString& title);

    records::RecordPage* m_page = nullptr;
    MainMenus* m_menus = nullptr;
    MainToolbar* m_toolbar = nullptr;
    clsStatusbar* m_status = nullptr;
    QStatusBar* m_stbStatusBar = nullptr;
    QLabel* m_lblEmptyHint = nullptr;
    QTimer* m_tmrStatusbar = nullptr;
    QPointer<HelpWindow> m_helpWindow;
    SessionEnd* m_sessionEnd = nullptr; // from a finished start on
    CommandHooks m_commands;
    QString m_helpFile;

    bool m_bMode = false;
    bool m_bSort = false;
    bool m_skipConfirmation = false;
    bool m_unloading = false;
    bool m_ended = false;
};

} // namespace sdx::shell
