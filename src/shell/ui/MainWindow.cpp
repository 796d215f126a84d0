/*
 * Assembles the main window, loads it, routes its commands and controls how it closes. The
 * constructor builds the record page, toolbar, menus and status bar; load() then runs the start in
 * steps and may decide that the program has to end. Menu and toolbar commands go to a replaceable
 * hook, to an action of the record page or to requestClose(). A close passes through
 * requestClose() and unload(), with m_unloading guarding against a second round and m_ended
 * telling load() and SessionEnd that the program is over. gbBusy and gbFindMode are global state
 * that changes what commands and closing do.
 */
#include "shell/ui/MainWindow.h"

#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "maintenance/ui/BusyFileReading.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/InstanceLock.h"
#include "platform/Settings.h"
#include "platform/Toolkit.h"
#include "platform/ui/ScreenTwips.h"
#include "records/ui/FindMode.h"
#include "records/ui/ListEditor.h"
#include "records/ui/RecordCommands.h"
#include "shell/ClosePolicy.h"
#include "shell/CommandTable.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/MainToolbar.h"
#include "shell/ui/ProgramIcons.h"
#include "shell/ui/SessionEnd.h"
#include "shell/ui/WindowPlacement.h"
#include "shell/ui/clsStatusbar.h"
#include "shell/ui/frmSplash.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace sdx::shell {
namespace {

using records::RecordCommand;

const QString kFormLoad = QStringLiteral("Form_Load");
// A twip is 1/1440 inch, so at 96 pixels per inch the design of 9450 by 5880 twips comes to 630 by
// 392 pixels.
constexpr double kDesignWidthTwips = 9450;
constexpr double kDesignHeightTwips = 5880;

// Menu items that are the record page's own command actions.
struct RecordItem
{
    int index;
    RecordCommand command;
};
// Read in two places: the callback given to MainMenus, which hands out the page's action for an
// index, and p_DoCommand, which triggers it. An index listed here never reaches the switch in
// p_DoCommand, so a case for it there would have no effect.
constexpr RecordItem kRecordItems[] = {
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

// The hidden record buttons that carry a hint.
struct HintedButton
{
    const char* name;
    RecordCommand command;
};
constexpr HintedButton kHintedButtons[] = {
    { "cmdAdd", RecordCommand::Add },
    { "cmdEdit", RecordCommand::Edit },
    { "cmdUpdate", RecordCommand::Update },
    { "cmdIgnore", RecordCommand::Ignore },
    { "cmdDelete", RecordCommand::Delete },
    { "cmdRefresh", RecordCommand::Refresh },
    { "cmdSearchEnter", RecordCommand::SearchEnter },
    { "cmdSearch", RecordCommand::Search },
    { "cmdSearchExit", RecordCommand::SearchExit },
    { "cmdClipboard", RecordCommand::Clipboard },
    { "cmdCancel", RecordCommand::Cancel },
};

// Name of the dynamic property that attachHints() sets on a button and eventFilter() reads to tell
// which hint to show.
const char* const kHintProperty = "sdxHintButton";

} // namespace

const QString frmtabData::kEmptyCatalogueHint
    = QStringLiteral("Empty catalogue: Edit \u2192 Scan for Midi-Files (Ctrl+O) on a disk with a volume label "
                     "(see Help)");

frmtabData::frmtabData(QWidget* parent)
    : QMainWindow(parent)
{
    // Defaults only: instanceLock is first called in load() and endProgram on the way out, so both
    // can be replaced after construction and before load().
    instanceLock = [] { return sdx::acquireInstanceLock(); };
    endProgram = [] { QCoreApplication::exit(0); };
    m_commands = defaultCommandHooks(*this);
    buildWindow();
}

frmtabData::~frmtabData() = default;

// The order matters. The page comes first because the menus, the "find" button and the hints use
// its actions and buttons; the toolbar must exist before setToolbarButtonEnabled() is called; and
// m_status is created before attachHints() installs the event filter that uses it.
void frmtabData::buildWindow()
{
    setObjectName(QStringLiteral("frmtabData"));
    setWindowTitle(kAppTitle);
    setWindowIcon(programIcon());
    // The designed size is the default and the smallest; the window may grow and be
    // maximised, the record page's boxes and the grid taking the extra room.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    const QSize design = sizeToPixels(QSizeF(kDesignWidthTwips, kDesignHeightTwips), screenOf(this));
    setMinimumSize(design);
    resize(design);

    m_page = new records::RecordPage(*this, this);
    setCentralWidget(m_page);
    m_page->setCloseSplashHook([] { frmSplash::closeSplashIfVisible(); });
    // The sort flag is passed as a function, so the record commands read its value at the time
    // they ask and not the one it had when the window was built.
    records::installRecordCommands(*m_page, [this] { return m_bSort; });
    m_page->setEditStyleHook([this] { records::openListEditor(records::ListKind::Style, *m_page, this); });
    m_page->setEditClassHook([this] { records::openListEditor(records::ListKind::Class, *m_page, this); });

    m_toolbar = new MainToolbar(*this);
    connect(m_toolbar, &MainToolbar::buttonClicked, this, &frmtabData::toolbarButtonClick);

    m_menus = new MainMenus(*menuBar(), [this](int index) -> QAction* {
        for (const RecordItem& item : kRecordItems) {
            if (item.index == index)
                return m_page->action(item.command);
        }
        return nullptr;
    });
    connect(m_menus, &MainMenus::itemClicked, this, &frmtabData::p_DoCommand);
    // The hints of the edit menu depend on the page's edit mode, so they are renewed each time the
    // menu is about to open.
    if (QMenu* edit = m_menus->menu(200)) {
        connect(edit, &QMenu::aboutToShow, this, [this] { m_menus->refreshStatusTips(m_page->editMode()); });
    }

    // Copy and bulk delete are the page's commands, carried out elsewhere.
    connect(m_page->action(RecordCommand::Clipboard), &QAction::triggered, this,
        [this] { runHook(m_commands.cmdClipboard_Click); });
    connect(m_page->action(RecordCommand::DeleteMore), &QAction::triggered, this,
        [this] { runHook(m_commands.p_DeleteMoreRecords); });
    // The "find" button shares the availability of Enter find mode.
    QAction* searchEnter = m_page->action(RecordCommand::SearchEnter);
    // QAction::changed also fires for changes other than the enabled state; copying the state
    // again is harmless then.
    connect(searchEnter, &QAction::changed, this,
        [this, searchEnter] { setToolbarButtonEnabled(QStringLiteral("find"), searchEnter->isEnabled()); });
    // The signal reports later changes only, so the button's starting state is copied once here.
    setToolbarButtonEnabled(QStringLiteral("find"), searchEnter->isEnabled());

    m_stbStatusBar = new QStatusBar(this);
    m_stbStatusBar->setObjectName(QStringLiteral("stbStatusBar"));
    m_stbStatusBar->setSizeGripEnabled(false);
    setStatusBar(m_stbStatusBar);
    // A normal status bar widget: a hover hint (a temporary message) covers it and it
    // shows again once the hint is cleared.
    m_lblEmptyHint = new QLabel(kEmptyCatalogueHint, m_stbStatusBar);
    m_lblEmptyHint->setObjectName(QStringLiteral("lblEmptyHint"));
    m_lblEmptyHint->setToolTip(kEmptyCatalogueHint);
    m_stbStatusBar->addWidget(m_lblEmptyHint, 1);
    m_lblEmptyHint->hide();
    // Both signals are needed: a new recordset can turn the catalogue empty or filled, and so can
    // a move after records were added or deleted.
    for (auto signal : { &catalogue::RecordSource::recordsetChanged, &catalogue::RecordSource::repositioned })
        connect(&m_page->dattabData(), signal, this, &frmtabData::refreshEmptyHint);

    m_tmrStatusbar = new QTimer(this);
    m_tmrStatusbar->setObjectName(QStringLiteral("tmrStatusbar"));
    m_tmrStatusbar->stop();
    m_status = new clsStatusbar(this);
    attachHints();
}

void frmtabData::refreshEmptyHint()
{
    // Only the whole catalogue counts: a find without a hit is no empty catalogue.
    const catalogue::Recordset* rs = m_page->recordset();
    // BOF and EOF together mean that the recordset has no record. With no recordset at all the
    // hint stays hidden, and so it does in find mode or under a filter: a filter that matches 0 of
    // 500 records gives BOF and EOF as well, but its text is not empty.
    const bool empty = !gbFindMode && rs && rs->filter().isEmpty() && rs->bof() && rs->eof();
    m_lblEmptyHint->setVisible(empty);
}

void frmtabData::attachHints()
{
    for (const HintedButton& hinted : kHintedButtons) {
        QAbstractButton* button = m_page->button(hinted.command);
        // The page may have no button for a command; that entry simply gets no hint.
        if (!button)
            continue;
        button->setProperty(kHintProperty, QString::fromLatin1(hinted.name));
        // Without mouse tracking Qt delivers move events only while a mouse button is held down,
        // and a plain hover would show nothing.
        button->setMouseTracking(true);
        button->installEventFilter(this);
    }
}

bool frmtabData::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // An object without the property yields an empty string, so only the buttons marked by
        // attachHints() show a hint. The event is passed on in every case, and the button keeps
        // its normal behaviour.
        const QString name = watched->property(kHintProperty).toString();
        if (!name.isEmpty())
            m_status->ShowText(hintFor(name, m_page->editMode()), qobject_cast<QWidget*>(watched));
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- loading --------------------------------------------------------------------------

bool frmtabData::load()
{
    Toolkit& tk = toolkit();
    // Runs one part of the start under the shared error reporting. The first step that does not
    // complete ends load() with true, because false is kept for the cases in which the program is
    // to end.
    auto step = [](const Step& body) { return runStep(kOopsText, kFormLoad, body) == StepsResult::Completed; };

    tk.setMousePointer(MousePointer::Hourglass);

    // Stays true when no instanceLock is set, so a missing check counts as being the only copy.
    bool onlyCopy = true;
    if (!step([&] { onlyCopy = !instanceLock || instanceLock(); }))
        return true;
    if (!onlyCopy) {
        // Another copy runs: end at once, nothing shown or stored.
        m_ended = true;
        tk.setMousePointer(MousePointer::Default);
        return false;
    }

    if (!step([&] { m_helpFile = HelpWindow::kDocumentName; }))
        return true;
    if (!step([&] {
            m_status->setTimer(m_tmrStatusbar);
            m_status->setDisplayControl(m_stbStatusBar);
        }))
        return true;
    if (!step([&] { setWindowCaption(kAppTitle); }))
        return true;
    if (!step([&] { placeFromSettings(*this); }))
        return true;
    if (!step([&] { m_page->p_RefreshData(); }))
        return true;
    // Opening may have changed the recordset, so the hint is brought up to date before the checks
    // below can leave.
    refreshEmptyHint();
    if (m_ended)
        return false; // Abort while the catalogue was opened
    // This test must follow p_RefreshData(), which is where the catalogue gets opened and its name
    // becomes known.
    if (m_page->dattabData().databaseName().isEmpty()) {
        // No catalogue chosen: leave without the exit question.
        m_skipConfirmation = true;
        // A granted request has already unloaded the window. If it is refused, the start goes on
        // without a catalogue.
        if (requestClose(1))
            return false;
    }
    if (!step([&] { m_page->p_CheckDataForm(); }))
        return true;
    tk.setMousePointer(MousePointer::Default);
    // Created only at the end of a completed start, so Quit events are not intercepted before
    // that. The test keeps a second load() from installing another filter.
    if (!m_sessionEnd)
        m_sessionEnd = new SessionEnd(*this);
    return true;
}

// --- closing --------------------------------------------------------------------------

bool frmtabData::requestClose(int reason)
{
    // Unloading has begun, so the request was granted before; neither the exit question nor the
    // save offer may come up again.
    if (m_unloading)
        return true;
    if (!fCloseRequestGranted(reason, m_skipConfirmation))
        return false;
    // A record that should have been saved but could not be keeps the window open,
    // so that nothing typed is lost.
    if (!gbBusy && !m_page->offerSaveOnClose())
        return false;
    // Unload before close(): m_unloading is set by then, and closeEvent() accepts without starting
    // a new request. A window that is not visible needs no close().
    unload(reason);
    if (isVisible())
        close();
    return true;
}

// Leaves in one of three ways. A shutdown during a busy run hides the other windows and ends the
// program; a minimized window returns early, with m_ended still false; otherwise the window
// position is stored and the program ends. For example, reason 2 with gbBusy set takes the first
// way, while reason 1 on a normal window takes the last.
void frmtabData::unload(int reason)
{
    // Set before anything else, because a run that winds down may call setBusy(false), which would
    // otherwise bring the window back with showNormal().
    m_unloading = true;
    helpQuit();
    const bool shutdown = reason == closeReason::SessionEnd || reason == closeReason::TaskManager;
    if (shutdown && gbBusy) {
        // The system ends the program even while a scan, update or compare window is
        // open: its run stops, its window goes without its own close handling (which
        // would bring this window back), and the process ends. Every record the run
        // stored is already committed; the minimized window stores no position.
        endBusyWindows();
        // SessionEnd::eventFilter() reads this flag through programEnded() and, once it is set,
        // keeps the Quit event from Qt's default handling.
        m_ended = true;
        if (endProgram)
            endProgram();
        return;
    }
    if (isMinimized())
        return; // no position, and the program ends when its last window has closed
    if (shutdown) {
        // The system is ending the program: a box would hold that up.
        try {
            saveWindowPosition(*this);
        } catch (const AppError& error) {
            qWarning("Sonduvex32: the window position was not stored: %s", error.what());
        }
    } else {
        // A settings store that cannot be written is reported; the program still ends.
        runStep(kOopsText, QStringLiteral("Form_Unload"), [&] { saveWindowPosition(*this); });
    }
    m_ended = true;
    if (endProgram)
        endProgram();
}

void frmtabData::endBusyWindows()
{
    // hide() sends no close event, which is why the windows are hidden here and not closed. The
    // list is a copy, so hiding windows during the loop does not disturb it.
    gbRunning = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible())
            window->hide();
    }
}

void frmtabData::closeEvent(QCloseEvent* event)
{
    // Reached when requestClose() itself calls close(): the decision has been made and is not
    // asked for again.
    if (m_unloading) {
        event->accept();
        return;
    }
    // Only this path may close the window; a refused request leaves it open.
    const bool granted = requestClose(0);
    event->setAccepted(granted);
}

// Ends without unload(): no exit question, no save offer and no stored position. When it is called
// while load() is opening the catalogue, load() sees m_ended and returns false.
void frmtabData::endProgramNow()
{
    m_ended = true;
    if (endProgram)
        endProgram();
}

bool frmtabData::offerMusicDetails()
{
    // The shared pointer keeps the database object alive for as long as the offer runs, even if
    // the page moves to another one meanwhile.
    const std::shared_ptr<catalogue::Database> db = m_page->dattabData().database();
    if (!db || db->isReadOnly())
        return false;
    const maintenance::OfferOutcome outcome = maintenance::offerMusicDetails(*this, *db);
    if (outcome.ending)
        endProgramNow();
    // True means that the offer was made, whatever its outcome, even if the program is now ending;
    // false means that there was no writable database to make it for.
    return true;
}

// --- dispatch -------------------------------------------------------------------------

void frmtabData::p_DoCommand(int index)
{
    // Record items come first. Index 211, for instance, matches the SearchEnter row, triggers that
    // action and returns, while 105 matches no row and goes on to the switch.
    for (const RecordItem& item : kRecordItems) {
        if (item.index == index) {
            // The click action of the record button; an unavailable one does nothing.
            m_page->action(item.command)->trigger();
            return;
        }
    }
    switch (index) {
    case 105:
        runHook(m_commands.OpenCatalogue);
        break;
    case 101:
        runHook(m_commands.p_FileCopy);
        break;
    case 102:
        runHook(m_commands.p_FileMove);
        break;
    case 103:
        runHook(m_commands.p_FileRename);
        break;
    case 104:
        runHook(m_commands.p_FileDelete);
        break;
    case 109:
        requestClose(1);
        break;
    case 201:
        runHook(m_commands.AddOneFile);
        break;
    case 202:
        runHook(m_commands.BrowseDialogAndScan);
        break;
    case 216:
        runHook(m_commands.FindDuplicates);
        break;
    case 217:
        runHook(m_commands.FindSimilar);
        break;
    case 218:
        runHook(m_commands.ShowMusicView);
        break;
    case 401:
        runHook(m_commands.frmConfig);
        break;
    case 402:
        runHook(m_commands.ShowLogFile);
        break;
    case 405:
        runHook(m_commands.CompactSonduvex);
        break;
    case 409:
        // Updating and comparing work on the files selected in find mode. Outside it, 409 and 410
        // only explain what to do first, and no hook runs.
        if (gbFindMode)
            runHook(m_commands.frmUpdate);
        else
            showRefusedCommand(
                QStringLiteral("First activate find mode, select the files you want, then update selected files"),
                QStringLiteral("Sonduvex32 Update midi info"));
        break;
    case 410:
        if (gbFindMode)
            runHook(m_commands.frmCompare);
        else
            showRefusedCommand(
                QStringLiteral("First activate find mode, select the files you want, then compare selected files"),
                QStringLiteral("Sonduvex32 Compare files"));
        break;
    case 501:
        p_HelpContents();
        break;
    case 505:
        runHook(m_commands.frmAbout);
        break;
    default:
        break; // separators, 213, 502 and unknown indexes
    }
}

void frmtabData::showRefusedCommand(const QString& text, const QString& title)
{
    toolkit().msgBox(text, mb::Exclamation, title);
}

void frmtabData::toolbarButtonClick(const QString& key)
{
    if (key == QStringLiteral("open")) {
        runHook(m_commands.AddOneFile);
    } else if (key == QStringLiteral("scan")) {
        runHook(m_commands.BrowseDialogAndScan);
    } else if (key == QStringLiteral("find")) {
        // Triggers the same action as menu item 211, so button and menu cannot drift apart.
        m_page->action(RecordCommand::SearchEnter)->trigger();
    } else if (key == QStringLiteral("sort")) {
        // The click is reported after the button has toggled, so isChecked() already gives the new
        // state. The sort hook handed to the page in buildWindow() picks up the flag from here.
        m_bSort = toolbarAction(key)->isChecked();
    } else if (key == QStringLiteral("sequenzer")) {
        runHook(m_commands.StartSequenzer);
    } else if (key == QStringLiteral("mixer")) {
        runHook(m_commands.StartMixer);
    } else if (key == QStringLiteral("config")) {
        runHook(m_commands.frmConfig);
    } else if (key == QStringLiteral("viewlyrics")) {
        runHook(m_commands.ShowLyrics);
    } else if (key == QStringLiteral("TogglePlayMode")) {
        // The flag is stored before the hook runs, so that a call to p_PlaymodeBtnEnable() from
        // there sees the new mode. Without a hook only the flag changes.
        m_bMode = toolbarAction(key)->isChecked();
        if (m_commands.EnablePlayMid)
            m_commands.EnablePlayMid(m_bMode);
    } else if (key == QStringLiteral("exit")) {
        requestClose(1);
    }
}

// --- enabling rules -------------------------------------------------------------------

void frmtabData::setBusy(bool busy)
{
    // Stored even while unloading, since requestClose() and unload() read the flag as well; only
    // the changes to the window are skipped then.
    gbBusy = busy;
    if (m_unloading)
        return; // a busy window going after this one unloaded: nothing comes back
    if (busy)
        showMinimized();
    else
        showNormal();
    m_toolbar->toolBar()->setEnabled(!busy);
    // The menus with other numbers, such as 500 with the help items, stay usable during a run.
    for (int menu : { 100, 200, 400 })
        m_menus->setMenuEnabled(menu, !busy);
    // Comes last, when the window is back and gbBusy is already false, so the page catches up in
    // the normal state.
    if (!busy)
        m_page->catchUpAfterBusy();
}

// Locks what must not be started in play mode. The TogglePlayMode button is left alone, so the
// user can still switch the mode off.
void frmtabData::p_PlaymodeBtnDisable()
{
    setMenuItemEnabled(201, false);
    setMenuItemEnabled(202, false);
    m_menus->setMenuEnabled(400, false);
    m_menus->setMenuEnabled(100, false);
    for (const char* key : { "open", "scan", "sequenzer" })
        setToolbarButtonEnabled(QString::fromLatin1(key), false);
}

void frmtabData::p_PlaymodeBtnEnable()
{
    // Callers may ask for enabling at any time, but play mode wins: with m_bMode set, the call
    // disables the commands again. To release them, m_bMode has to be false before this is called.
    if (m_bMode) {
        p_PlaymodeBtnDisable();
        return;
    }
    for (const char* key : { "open", "scan", "sequenzer" })
        setToolbarButtonEnabled(QString::fromLatin1(key), true);
    m_menus->setMenuEnabled(400, true);
    setMenuItemEnabled(201, true);
    setMenuItemEnabled(202, true);
    m_menus->setMenuEnabled(100, true);
}

void frmtabData::setToolbarButtonEnabled(const QString& key, bool enabled)
{
    // A key without an action is ignored, so callers need not check whether the toolbar has it.
    if (QAction* action = toolbarAction(key))
        action->setEnabled(enabled);
}

void frmtabData::setMenuItemEnabled(int index, bool enabled)
{
    if (QAction* action = menuItem(index))
        action->setEnabled(enabled);
}

QAction* frmtabData::menuItem(int index) const
{
    return m_menus->item(index);
}

QAction* frmtabData::toolbarAction(const QString& key) const
{
    return m_toolbar->action(key);
}

// --- caption, record page -------------------------------------------------------------

void frmtabData::setWindowCaption(const QString& caption)
{
    setWindowTitle(caption);
}

QString frmtabData::windowCaption() const
{
    return windowTitle();
}

catalogue::RecordSource& frmtabData::dattabData()
{
    return m_page->dattabData();
}

void frmtabData::p_RefreshData()
{
    m_page->p_RefreshData();
}

void frmtabData::showFoundRecords(const QString& condition, const QString& order)
{
    m_page->findMode().showFound(condition, order);
}

void frmtabData::showFoundGroups(
    const QString& condition, const QString& order, const QString& groupField, const QString& groupNoun)
{
    // Same path as showFoundRecords(), with the group field and its noun added for a result shown
    // in groups.
    m_page->findMode().showFound(condition, order, { groupField, groupNoun });
}

void frmtabData::p_CheckDataForm()
{
    m_page->p_CheckDataForm();
}

// --- help -----------------------------------------------------------------------------

void frmtabData::p_HelpContents()
{
    const QString path = HelpWindow::documentPath();
    if (path.isEmpty()) {
        toolkit().msgBox(QStringLiteral("Help file %1 not found").arg(HelpWindow::kDocumentName), mb::Exclamation,
            QStringLiteral("Sonduvex32 Help"));
        return;
    }
    // An open help window is used again. m_helpWindow is a QPointer, so it turns null when the
    // window is deleted, and the next call then creates a new one.
    if (!m_helpWindow)
        m_helpWindow = new HelpWindow(path, this);
    m_helpWindow->showContents();
}

void frmtabData::helpQuit()
{
    if (m_helpWindow) {
        // close() alone may leave the object alive, so it is deleted as well. The QPointer becomes
        // null with that, which makes a second helpQuit() do nothing.
        m_helpWindow->close();
        delete m_helpWindow;
    }
}

} // namespace sdx::shell
