#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QPushButton;
class QToolButton;

class QTimer;

namespace sdx::catalogue {
class ChangeNotices;
class Recordset;
class RecordSource;
} // namespace sdx::catalogue

namespace sdx::records {

class FieldBinder;
class FindMode;
class NavigationBar;
class RecordGridModel;
class RecordListView;

// The record commands of the main window. Each is one QAction whose enabled state is
// the availability of the command; the hidden command button and the menu item share it.
enum class RecordCommand {
    Add, // no button; kept for the shared numbering, never triggered by the page
    Edit, // cmdEdit, item 204
    Ignore, // cmdIgnore, item 205
    Update, // cmdUpdate, item 206
    Clipboard, // cmdClipboard, item 207
    Delete, // cmdDelete, item 209
    SearchEnter, // cmdSearchEnter, item 211, toolbar "find"
    Search, // cmdSearch, item 212
    SearchExit, // cmdSearchExit, item 215
    DeleteMore, // no button, item 214 (p_DeleteMoreRecords)
    Refresh, // no button; re-reads the catalogue (p_RefreshData, then p_CheckDataForm)
    Cancel, // no button; kept for the shared numbering, never triggered by the page
};

// What the record page needs of the main window that hosts it.
class RecordPageHost
{
public:
    virtual ~RecordPageHost() = default;
    virtual void setWindowCaption(const QString& caption) = 0;
    virtual QString windowCaption() const = 0;
    // Toolbar buttons by key: "find", "TogglePlayMode".
    virtual void setToolbarButtonEnabled(const QString& key, bool enabled) = 0;
    virtual void p_PlaymodeBtnDisable() = 0;
    virtual void p_PlaymodeBtnEnable() = 0;
    // Abort answered to a failure while the catalogue is opened: end the process now.
    virtual void endProgramNow() = 0;
    // Before a find with music examples: offers to read the music details of the
    // records that have none, so that the find can take them in. True when the offer
    // was made (the user has been told then), false when this host cannot make it.
    virtual bool offerMusicDetails() { return false; }
    // Menu items that are not record commands (201, 202) when a set cannot be updated.
    // Not pure so that a host without those items need not care.
    virtual void setMenuItemEnabled(int index, bool enabled)
    {
        (void)index;
        (void)enabled;
    }
};

// The record page and list view of frmtabData: the tab control tabAnsicht with
// "Single View" (the bound inputs) and "List View" (grdTable), the navigation bar
// dattabData below it, the hidden command buttons, and the three record sources.
//
// Modes: browse, edit (Edit .. Save/Cancel) and find (FindMode, driven through the
// SearchEnter/Search/SearchExit commands). The caption is set through the host:
// "Sonduvex32", + " EditMode" while editing, + " FindMode" while gbFindMode is set.
//
// Text boxes 8 to 19 (the values taken from the file and its disk) stay locked in edit
// mode: they are enabled so their text can be selected and scrolled, but they do not
// accept changes, since the next update run would overwrite them anyway and a changed
// LongName would no longer name the file. Find mode makes them writable for examples.
class RecordPage : public QWidget
{
    Q_OBJECT
public:
    explicit RecordPage(RecordPageHost& host, QWidget* parent = nullptr);
    ~RecordPage() override;

    // --- commands -----------------------------------------------------------------
    QAction* action(RecordCommand command) const { return m_actions.at(static_cast<int>(command)); } // never null
    // The hidden QToolButton (cmdEdit, cmdIgnore, cmdUpdate, cmdClipboard, cmdDelete,
    // cmdSearchEnter, cmdSearch, cmdSearchExit) with the action as default action;
    // null for Add, DeleteMore, Refresh, Cancel.
    QAbstractButton* button(RecordCommand command) const;
    QAbstractButton* cmdEditStyle() const { return m_cmdEditStyle; } // "..." beside cboFields(0)
    QAbstractButton* cmdEditClass() const { return m_cmdEditClass; } // "..." beside cboFields(1)
    // What the "..." buttons open (the style and class editors); nothing when unset.
    // The editors call p_BackFromSubForm when they close.
    void setEditStyleHook(std::function<void()> hook);
    void setEditClassHook(std::function<void()> hook);
    // Copy (207) and bulk delete (214) are carried out by other classes: connect to
    // the action's triggered signal.

    // Command handlers (also reached through the actions).
    void cmdEdit_Click();
    void cmdIgnore_Click();
    void cmdUpdate_Click();
    void cmdDelete_Click();

    // --- record sources -----------------------------------------------------------
    catalogue::RecordSource& dattabData() { return *m_dattabData; }
    catalogue::RecordSource& dattabStyle() { return *m_dattabStyle; }
    catalogue::RecordSource& dattabClass() { return *m_dattabClass; }
    // The lookup sources by the index of the list they feed: 0 dattabStyle, 1 dattabClass.
    catalogue::RecordSource& datLookup(int index) { return index == 0 ? *m_dattabStyle : *m_dattabClass; }
    // The record set of dattabData, or null when nothing is open.
    catalogue::Recordset* recordset() const;

    // Closes the splash window before the open-database dialog is shown.
    void setCloseSplashHook(std::function<void()> hook);

    // --- routines of the window ---------------------------------------------------
    void p_RefreshData();
    void p_BackFromSubForm();
    void p_CheckDataForm();
    void p_FormState(bool ipMode);
    void p_CheckEditStatus();
    void p_EditUpdate();
    void p_ReadOnly();
    // True when the set holds a record being edited or added.
    static bool bfEdit(const catalogue::Recordset* recordset);
    bool bRebinding() const { return m_bRebinding; }

    bool editInProgress() const; // bfEdit of dattabData's set
    int editMode() const; // the store's edit mode of dattabData's set (0 when closed)
    // The save question after a granted close ("Data changed, save?", title "Exit
    // Sonduvex32"); asks only when Save is available and gbBusy is false. Yes saves,
    // No drops the changes. Returns true when the window may go on closing, false only
    // when the user asked to save and saving failed: the changes are still there.
    bool offerSaveOnClose();

    // --- colours (system colours of the platform) ---------------------------------
    static QColor windowBackground(); // &H80000005
    static QColor inactiveBorder(); // &H8000000B
    static QColor highlight3D(); // indexed inputs in find mode: a tint, not a grey
    // Background of an input (its palette's Base colour).
    static void setBackground(QWidget* input, const QColor& colour);
    static QColor background(const QWidget* input);

    // --- inputs (for find mode and the field checks) ------------------------------
    // Text boxes by form index 0..19 ("txtFields_<i>"): single-line QLineEdit boxes;
    // null for 1, 3, 4 (check box and lookup lists) and for 7, the multi-line comment
    // box, which is a QPlainTextEdit (txtComments()).
    QLineEdit* txtFields(int index) const { return m_txtFields.value(index, nullptr); }
    QPlainTextEdit* txtComments() const { return m_txtComments; } // txtFields(7), "txtFields_7"
    // Any text box by form index (QLineEdit or, for 7, QPlainTextEdit); null for 1, 3, 4.
    QWidget* textBox(int index) const;
    QCheckBox* chkFields(int index) const { return index == 1 ? m_chkLyrics : nullptr; } // only 1
    // The lookup lists: 0 Style (StyleID), 1 Class (ClassID); each item carries its row's
    // ID in Qt::UserRole.
    QComboBox* cboFields(int index) const { return index == 0 || index == 1 ? m_cboFields[index] : nullptr; }
    // Labels by index 0..19 (1 "Lyrics:", 3 the visible "Style:", 4 the visible "Class:").
    QLabel* lblLabels(int index) const { return m_lblLabels.value(index, nullptr); }
    QTabWidget* tabAnsicht() const { return m_tabAnsicht; }
    QTableView* grdTable() const;
    RecordGridModel* gridModel() const;
    NavigationBar* navigationBar() const { return m_navigation; } // object name "dattabData"
    // Every input that has a field (text boxes, check box, lookup lists), in control
    // order: 0, 1, 2, cboFields(1), cboFields(0), 5 .. 19.
    QList<QWidget*> inputs() const;
    // Text of a text box or lookup list, state of the check box as "-1"/"0"/"" (greyed).
    static QString inputText(const QWidget* input);

    // Detaches every bound input: it no longer shows or writes the record set, its
    // field name lives in its dynamic property "tag". The lookup lists become editable
    // so a name can be typed, the check box gets its undetermined (greyed) state.
    // bindInputs() binds them again from the tag, makes the lookup lists pick-only and
    // the check box two-state again, and shows the current record.
    void unbindInputs();
    void bindInputs();
    // Binds one detached input again from its tag and shows its field of the record.
    void bindInput(QWidget* input);
    bool inputsBound() const;
    // The input's field: its binding, else its "tag"; empty for other widgets.
    QString fieldOfInput(QWidget* input) const;
    // The binding alone (empty while detached).
    QString bindingOf(QWidget* input) const;

    // Puts a row of find mode's own (its music examples) between the views and the
    // navigation bar; the row shows and hides itself.
    void addFindModeRow(QWidget* row);
    // Enables or disables page 1 ("List View") of tabAnsicht.
    void setListViewEnabled(bool enabled);
    bool listViewEnabled() const;

    void setNavigationCaption(const QString& caption);
    QString navigationCaption() const;
    // Usable state of the navigation bar.
    void setNavigationEnabled(bool enabled);

    RecordPageHost& host() { return m_host; }
    // Find mode, given by installRecordCommands (RecordCommands.h); the page itself
    // does not know it.
    FindMode& findMode() { return *m_findMode; }
    void setFindMode(FindMode* findMode) { m_findMode = findMode; }

    // Shows the current record in the inputs again (after a move or a new set).
    void showCurrentRecord();
    // While one lives, the current record is not shown on every move and re-binding:
    // the last one to go shows it once, with its position, if anything changed. Moves
    // that only complete a count or re-open a set would otherwise fill every input
    // again each time (a long comment makes that slow).
    class DisplayHold
    {
    public:
        explicit DisplayHold(RecordPage& page);
        ~DisplayHold() { release(); }
        void release();
        DisplayHold(const DisplayHold&) = delete;
        DisplayHold& operator=(const DisplayHold&) = delete;

    private:
        RecordPage* m_page;
    };
    // While a scan, update or compare window is loaded (gbBusy) the minimized page does
    // not follow every record those runs add or change; this brings it up to date once
    // the main window is back.
    void catchUpAfterBusy();

    // Other clients' changes of a server catalogue, heard while it is open: each shows
    // at once what they changed (showChangesElsewhere).
    catalogue::ChangeNotices& changeNotices() { return *m_notices; }
    // Shows the changes other clients made since they were last shown, unless the user
    // is at work on the page: while a record is edited or added, find examples are
    // typed, a run window is loaded (gbBusy) or a dialog is open, they wait. The set
    // is read again and keeps its order and the current record (read afresh); a found
    // set keeps its records less those deleted, and none joins it; a current record
    // deleted elsewhere goes as the page's own delete takes it away.
    void showChangesElsewhere();

signals:
    // A label was double-clicked (sorting by its field): form index.
    void labelDoubleClicked(int index);
    // A header of grdTable was clicked (sorting): column number.
    void gridHeaderClicked(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QString modeCaption(bool editing);
    void buildLayout();
    void buildCommands();
    void connectSources();
    void dattabData_Reposition();
    void dattabData_Validate(int action, bool* save);
    int askSaveOnUnload(); // 0 when not asked, else the answer
    void tabAnsicht_Click(int page);
    void cboFields_Click(int index);
    void cboFields_Change(int index);
    void inputChanged();
    void loadLookupList(int index);
    void syncLookupNames();
    void applyBoundInputState(bool editing);
    void updatePositionText();
    void setUpChangeNotices();

    RecordPageHost& m_host;
    std::unique_ptr<catalogue::RecordSource> m_dattabData;
    std::unique_ptr<catalogue::RecordSource> m_dattabStyle;
    std::unique_ptr<catalogue::RecordSource> m_dattabClass;
    std::unique_ptr<FieldBinder> m_binder;
    FindMode* m_findMode = nullptr;

    QList<QAction*> m_actions;
    QList<QPushButton*> m_buttons;
    QAbstractButton* m_cmdEditStyle = nullptr;
    QAbstractButton* m_cmdEditClass = nullptr;
    std::function<void()> m_editStyleHook;
    std::function<void()> m_editClassHook;
    std::function<void()> m_closeSplashHook;

    QList<QLineEdit*> m_txtFields;
    QPlainTextEdit* m_txtComments = nullptr;
    QCheckBox* m_chkLyrics = nullptr;
    QComboBox* m_cboFields[2] = { nullptr, nullptr };
    QList<QLabel*> m_lblLabels;
    QTabWidget* m_tabAnsicht = nullptr;
    RecordListView* m_grdTable = nullptr;
    NavigationBar* m_navigation = nullptr;

    bool m_bRebinding = false;
    bool m_behindWhileBusy = false; // a reposition was passed over while gbBusy
    bool m_loading = false; // inputs are being filled from the record set
    int m_displayHolds = 0; // DisplayHold objects alive
    bool m_recordPending = false; // a show was held back
    bool m_repositionPending = false; // a reposition was held back
    std::unique_ptr<catalogue::ChangeNotices> m_notices;
    bool m_changedElsewhere = false; // other clients' changes not shown yet
    QTimer* m_elsewhereRetry = nullptr; // tries again while they wait
};

} // namespace sdx::records
