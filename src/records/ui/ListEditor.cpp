/*
 * Runs a modal dialog that edits a short list of named entries one at a time, with an optional
 * find by example and a read-only grid. The record source holds the current set, and its
 * reposition signal drives the name box, the ID, the position text and the grid selection. Button
 * handlers change the set first and then recompute which controls are usable, mainly from whether
 * the set is in add or edit mode. m_loading marks changes the program makes itself, so they are
 * not taken for typing or a row choice. Form_Load must succeed before the window is shown, and
 * closing passes through Form_Unload.
 */
#include "records/ui/ListEditor.h"

#include "catalogue/DatabaseLocation.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Toolkit.h"
#include "platform/ui/CenterForm.h"
#include "records/ConditionBuilder.h"
#include "records/ListPositionText.h"
#include "records/WaitPointer.h"
#include "records/ui/FieldBinder.h"
#include "records/ui/NavigationBar.h"
#include "records/ui/RecordPage.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace sdx::records {
namespace {

// Turns an absent set into the ordinary "no current record" error, so a button pressed while
// nothing is open ends in the handler's error report and not in a null dereference.
catalogue::Recordset& requireSet(catalogue::RecordSource& source)
{
    if (!source.recordset())
        throw AppError(err::NoCurrentRecord, errorDescription(err::NoCurrentRecord));
    return *source.recordset();
}

} // namespace

// m_def is declared ahead of m_source in the class, so it is already bound when m_source reads
// dataSource from it. Nothing is opened here: the data arrives with Form_Load, and the position
// text starts at 0 of 0 if there is no set yet.
ListEditor::ListEditor(ListKind kind, RecordPage& page, QWidget* parent)
    : QDialog(parent)
    , m_def(listKindDef(kind))
    , m_page(page)
    , m_source(std::make_unique<catalogue::RecordSource>(m_def.dataSource))
    , m_binder(std::make_unique<FieldBinder>())
{
    setObjectName(m_def.window);
    setWindowTitle(m_def.caption);
    // A fixed dialog border without minimize and maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_source->setRecordSource(m_def.query);
    m_form = ListEditorForm::build(*this, m_def, *m_source);
    // The binder has to know the box before the first load, otherwise showCurrentRecord would have
    // nothing to fill.
    m_binder->add(m_form.name, m_def.field);
    m_form.name->installEventFilter(this);
    connectAll();
    updatePositionText();
}

// QObject would drop the connections only after the members are gone, and m_binder and m_form are
// destroyed before m_source. Disconnecting first keeps a late reposition signal from reaching
// them.
ListEditor::~ListEditor()
{
    m_source->disconnect(this);
}

catalogue::Recordset* ListEditor::recordset() const
{
    return m_source->recordset();
}

void ListEditor::connectAll()
{
    const ListEditorForm& f = m_form;
    connect(f.cmdAdd, &QPushButton::clicked, this, &ListEditor::cmdAdd_Click);
    connect(f.cmdEdit, &QPushButton::clicked, this, &ListEditor::cmdEdit_Click);
    connect(f.cmdUpdate, &QPushButton::clicked, this, &ListEditor::cmdUpdate_Click);
    connect(f.cmdIgnore, &QPushButton::clicked, this, &ListEditor::cmdIgnore_Click);
    connect(f.cmdDelete, &QPushButton::clicked, this, &ListEditor::cmdDelete_Click);
    connect(f.cmdRefresh, &QPushButton::clicked, this, &ListEditor::cmdRefresh_Click);
    // Goes to close() and not to a handler of its own, so the question about unsaved changes is
    // asked in one place, Form_Unload.
    connect(f.cmdCancel, &QPushButton::clicked, this, &ListEditor::close);
    // The find and list controls are touched only when the definition asks for them; other code
    // tests findAndList or the grid pointer for the same reason.
    if (m_def.findAndList) {
        connect(f.cmdSearchEnter, &QPushButton::clicked, this, &ListEditor::cmdSearchEnter_Click);
        connect(f.cmdSearch, &QPushButton::clicked, this, &ListEditor::cmdSearch_Click);
        connect(f.cmdSearchExit, &QPushButton::clicked, this, &ListEditor::cmdSearchExit_Click);
        connect(f.tabAnsicht, &QTabWidget::currentChanged, this, &ListEditor::tabAnsicht_Click);
        connect(f.grdTable, &QTableWidget::currentCellChanged, this, [this](int row) { gridRowChosen(row); });
    }
    // Update becomes available through typing, not through Edit itself. Texts set while m_loading
    // is true are skipped, since they come from showing an entry.
    connect(f.name, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            p_EditUpdate();
    });
    connect(m_source.get(), &catalogue::RecordSource::repositioned, this, &ListEditor::datqry_Reposition);
}

bool ListEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the name box selects its whole text, so typing replaces it.
    if (watched == m_form.name && event->type() == QEvent::FocusIn)
        m_form.name->selectAll();
    // The event is passed on, so the box still handles its own focus change after the selection is
    // made.
    return QDialog::eventFilter(watched, event);
}

// --- loading and closing -------------------------------------------------------------

bool ListEditor::Form_Load()
{
    WaitPointer wait;
    runSteps(kOopsText, QStringLiteral("Form_Load"),
        {
            [&] { p_CenterForm(this, parentWidget()); },
            [&] { p_RefreshData(); },
            [&] {
                // p_RefreshData deals with Abort itself and returns normally, so this step still
                // runs and has to look at m_ended.
                if (!m_ended)
                    p_CheckDataForm();
            },
        });
    return !m_ended;
}

// Asks for the catalogue path, opens the query and makes the first entry current. An empty path
// leaves the set as it was and m_ended false, so Form_Load still succeeds and the window opens.
// Abort in either stage sets m_ended, which callers must test before they touch the data again.
void ListEditor::p_RefreshData()
{
    WaitPointer wait;
    QString path;
    const QString source = QStringLiteral("p_RefreshData");
    StepsResult result = runStep(kOopsText, source, [&] {
        path = catalogue::sfGetDatabaseName(catalogue::defaultDatabasePath());
        m_source->setDatabaseName(path);
    });
    if (result == StepsResult::Completed && path.isEmpty())
        return; // the dialog was cancelled: nothing is opened, nothing is reported
    if (result == StepsResult::Completed) {
        result = runSteps(kOopsText, source,
            {
                [&] { m_source->setRecordSource(m_def.query); },
                [&] { m_source->refresh(); },
                [&] {
                    catalogue::Recordset* rs = recordset();
                    // An empty set has no record to move to, so both moves are skipped for it.
                    if (rs && rs->recordCount() > 0) {
                        rs->moveLast();
                        rs->moveFirst();
                    }
                },
            });
    }
    if (result == StepsResult::Aborted) {
        // Abort while the catalogue is opened ends the program, from here as well.
        m_ended = true;
        m_page.host().endProgramNow();
        return;
    }
    // Does nothing unless the list page is showing; tabAnsicht_Click fills the grid later in that
    // case.
    reloadGrid();
}

// The base version would only hide the dialog. Through close(), Escape reaches closeEvent and so
// the save question and the release of the set.
void ListEditor::reject()
{
    close();
}

bool ListEditor::Form_Unload()
{
    // Update is enabled only when an add or edit is under way and the text was changed, so it
    // serves as the "unsaved changes" mark. An edit begun but not typed in is dropped without
    // asking.
    if (m_form.cmdUpdate->isEnabled()) {
        const int answer = toolkit().msgBox(
            QStringLiteral("Data changed, save?"), mb::YesNo + mb::Question, QStringLiteral("Back to Sonduvex32"));
        if (answer == answer::Yes) {
            cmdUpdate_Click();
            // Not stored (the failure was shown): the window stays, so the name typed
            // is not lost.
            if (RecordPage::bfEdit(recordset()))
                return false;
        }
    }
    // Reached after No, after a successful save and when nothing was changed; a pending add or
    // edit is discarded before the set is closed.
    if (catalogue::Recordset* rs = recordset())
        rs->cancelUpdate();
    // The order matters: the flag stops a second close event from unloading again, and the signals
    // are cut before close() so that closing the set cannot redraw the window. The record page is
    // told last, when this editor no longer holds the set.
    m_unloaded = true;
    m_source->disconnect(this);
    m_source->close();
    m_page.p_BackFromSubForm();
    return true;
}

// Does not call QDialog::closeEvent, which would call reject() on a visible dialog and so lead
// back to close().
void ListEditor::closeEvent(QCloseEvent* event)
{
    if (!m_unloaded && !Form_Unload()) {
        event->ignore();
        return;
    }
    event->accept();
}

// --- showing the entry ---------------------------------------------------------------

void ListEditor::showCurrentRecord()
{
    // The former value is put back at the end instead of plain false, so a call made from within
    // another guarded section does not lift that section's guard.
    const bool wasLoading = m_loading;
    m_loading = true;
    const catalogue::Recordset* rs = recordset();
    try {
        m_binder->load(rs);
        if (m_form.id) {
            // The ID is left blank without a current entry and also during add or edit.
            const bool shown = rs && rs->absolutePosition() >= 0 && !RecordPage::bfEdit(rs);
            m_form.id->setText(shown ? rs->value(QStringLiteral("ID")).toString() : QString());
        }
    } catch (const AppError&) {
        m_binder->load(nullptr); // deleted elsewhere meanwhile
    }
    m_loading = wasLoading;
}

// Positions count from 0 with -1 for none, and the text counts from 1: the first of 12 entries
// gives position 1 and count 12, no current entry gives 0. Exit being enabled stands for find
// mode, which covers both typing the example and browsing the found entries.
void ListEditor::updatePositionText()
{
    const catalogue::Recordset* rs = recordset();
    const int position = rs ? rs->absolutePosition() + 1 : 0;
    const int count = rs ? rs->recordCount() : 0;
    const bool findActive = m_def.findAndList && m_form.cmdSearchExit->isEnabled();
    m_source->setCaption(listPositionText(findActive, position, count));
}

void ListEditor::datqry_Reposition()
{
    showCurrentRecord();
    updatePositionText();
    if (!m_form.grdTable || !m_form.grdTable->isEnabled())
        return;
    const catalogue::Recordset* rs = recordset();
    const int row = rs ? rs->absolutePosition() : -1;
    // Selecting the row fires currentCellChanged; the guard keeps gridRowChosen from answering a
    // move that has already happened.
    const bool wasLoading = m_loading;
    m_loading = true;
    if (row >= 0 && row < m_form.grdTable->rowCount())
        m_form.grdTable->selectRow(row);
    m_loading = wasLoading;
}

// Page 1 is the list. The grid must be enabled before reloadGrid, which returns at once for a
// disabled grid; this way a hidden list costs no reading.
void ListEditor::tabAnsicht_Click(int page)
{
    m_form.grdTable->setEnabled(page == 1);
    if (page == 1)
        reloadGrid();
}

void ListEditor::setListViewEnabled(bool enabled)
{
    m_form.tabAnsicht->setTabEnabled(1, enabled);
    // Enabling the page enables the grid too; it stays usable only while shown.
    m_form.grdTable->setEnabled(enabled && m_form.tabAnsicht->currentIndex() == 1);
}

// Rebuilds the whole grid from the current set. Row numbers are later used as positions in that
// set, so rows must be added in the order read, with none left out.
void ListEditor::reloadGrid()
{
    QTableWidget* grid = m_form.grdTable;
    if (!grid || !grid->isEnabled())
        return;
    // Emptying and refilling the grid changes its current cell, which would otherwise move the
    // current entry while the rows are being read.
    const bool wasLoading = m_loading;
    m_loading = true;
    grid->setRowCount(0);
    runStep(kOopsText, QStringLiteral("grdTable"), [&] {
        catalogue::Recordset* rs = recordset();
        if (!rs)
            return;
        // A private copy of the set, so reading does not move the current entry.
        std::unique_ptr<catalogue::Recordset> rows = rs->openRecordset();
        // Being at both ends at once means the set is empty, so the grid stays cleared and
        // moveFirst is not tried.
        if (rows->bof() && rows->eof())
            return;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            for (int column = 0; column < 2; ++column) {
                const QString field = column == 0 ? m_def.field : QStringLiteral("ID");
                auto* item = new QTableWidgetItem(rows->value(field).toString());
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable); // never editable
                grid->setItem(row, column, item);
            }
        }
        if (rs->absolutePosition() >= 0)
            grid->selectRow(rs->absolutePosition());
    });
    m_loading = wasLoading;
}

// Moves the set to the chosen row; the reposition signal then updates the rest of the window.
// Ignored during an add or edit, so that a click cannot leave the unsaved entry, and for row -1,
// which Qt reports when no cell is current.
void ListEditor::gridRowChosen(int row)
{
    catalogue::Recordset* rs = recordset();
    if (m_loading || !rs || RecordPage::bfEdit(rs) || row < 0 || row == rs->absolutePosition())
        return;
    try {
        rs->setAbsolutePosition(row);
    } catch (const AppError&) {
        // A row of a list read before the set changed: the current entry stays.
    }
}

// --- routines of the window ----------------------------------------------------------

void ListEditor::p_CheckDataForm()
{
    runSteps(kOopsText, QStringLiteral("p_CheckDataForm"),
        {
            [&] {
                const catalogue::Recordset* rs = recordset();
                p_FormState(rs && rs->recordCount() > 0);
            },
            [&] { p_CheckEditStatus(); },
            [&] { p_ReadOnly(); },
        });
}

void ListEditor::p_FormState(bool ipMode)
{
    runStep(kOopsText, QStringLiteral("p_FormState"), [&] {
        // While an example is being typed the box is detached, so it keeps its normal colour even
        // if the list is empty.
        if (m_binder->isAttached(m_form.name))
            RecordPage::setBackground(
                m_form.name, ipMode ? RecordPage::windowBackground() : RecordPage::inactiveBorder());
        m_form.navigation->setEnabled(false);
    });
}

// Derives the buttons from the state of the set alone, so it can be called after a step that
// failed as well as one that worked. Update starts disabled in both branches and waits for
// p_EditUpdate.
void ListEditor::p_CheckEditStatus()
{
    runStep(kOopsText, QStringLiteral("p_CheckEditStatus"), [&] {
        const catalogue::Recordset* rs = recordset();
        const bool editing = RecordPage::bfEdit(rs);
        const bool hasRecords = rs && rs->recordCount() > 0;
        const ListEditorForm& f = m_form;
        if (editing) {
            for (QPushButton* b : { f.cmdAdd, f.cmdEdit, f.cmdDelete, f.cmdRefresh, f.cmdUpdate })
                b->setEnabled(false);
            f.cmdIgnore->setEnabled(true);
            f.cmdCancel->setEnabled(true);
            f.navigation->setEnabled(false);
            f.name->setEnabled(true);
            f.name->setReadOnly(false);
        } else {
            f.name->setEnabled(false);
            f.name->setReadOnly(true);
            f.cmdUpdate->setEnabled(false);
            f.cmdIgnore->setEnabled(false);
            f.cmdCancel->setEnabled(true);
            f.navigation->setEnabled(true);
            // While an example is being typed, Add and Refresh stay off, as they would act on the
            // set behind the detached box.
            f.cmdAdd->setEnabled(!exampleEntry());
            f.cmdRefresh->setEnabled(!exampleEntry());
            f.cmdEdit->setEnabled(hasRecords);
            f.cmdDelete->setEnabled(hasRecords);
        }
        if (m_def.findAndList)
            f.cmdSearchEnter->setEnabled(!editing);
    });
}

// Text typed as a find example also arrives here, but no entry is in add or edit mode then, so
// Update stays disabled.
void ListEditor::p_EditUpdate()
{
    runStep(kOopsText, QStringLiteral("p_EditUpdate"),
        [&] { m_form.cmdUpdate->setEnabled(RecordPage::bfEdit(recordset())); });
}

void ListEditor::p_ReadOnly()
{
    runStep(kOopsText, QStringLiteral("P_ReadOnly"), [&] {
        const catalogue::Recordset* rs = recordset();
        if (!rs)
            return;
        if (m_binder->isAttached(m_form.name) && !rs->fieldUpdatable(m_def.field)) {
            RecordPage::setBackground(m_form.name, RecordPage::inactiveBorder());
            m_form.name->setEnabled(false);
        }
        if (!rs->updatable()) {
            for (QPushButton* b : { m_form.cmdAdd, m_form.cmdEdit, m_form.cmdUpdate, m_form.cmdDelete })
                b->setEnabled(false);
        }
    });
}

// --- buttons -------------------------------------------------------------------------

void ListEditor::cmdAdd_Click()
{
    WaitPointer wait;
    runSteps(QStringLiteral("Fehler beim Einf\u00fcgen"), QStringLiteral("cmdAdd_Click"),
        {
            [&] { requireSet(*m_source).addNew(); },
            [&] { p_CheckEditStatus(); },
            [&] { m_form.name->setFocus(); },
        });
}

void ListEditor::cmdEdit_Click()
{
    WaitPointer wait;
    runSteps(QStringLiteral("Fehler beim Editieren"), QStringLiteral("cmdEdit_Click"),
        {
            [&] { requireSet(*m_source).edit(); },
            [&] { p_CheckEditStatus(); },
            [&] { m_form.name->setFocus(); },
        });
}

void ListEditor::cmdUpdate_Click()
{
    WaitPointer wait;
    // Remembers whether an add or edit was pending before the save. Pending before and not pending
    // afterwards is the test for "stored"; if the set is still in edit mode, the save failed and
    // the typed name stays in the box.
    bool editing = false;
    runSteps(QStringLiteral("Fehler beim Speichern"), QStringLiteral("cmdUpdate_Click"),
        {
            [&] {
                catalogue::Recordset& rs = requireSet(*m_source);
                editing = RecordPage::bfEdit(&rs);
                if (!editing)
                    return;
                m_binder->writeChanged(rs);
                rs.update();
            },
            [&] {
                catalogue::Recordset& rs = requireSet(*m_source);
                // After an add the current entry need not be the new one, so the bookmark of the
                // last change is used to go there. Zero means there is no such bookmark.
                if (editing && !RecordPage::bfEdit(&rs) && rs.lastModified() != 0)
                    rs.setBookmark(rs.lastModified()); // the entry just stored, also a new one
            },
            [&] { p_CheckEditStatus(); },
        });
    if (editing && !RecordPage::bfEdit(recordset())) {
        showCurrentRecord();
        updatePositionText();
        reloadGrid();
    }
}

void ListEditor::cmdIgnore_Click()
{
    WaitPointer wait;
    runSteps(QStringLiteral("Fehler beim Editieren"), QStringLiteral("cmdIgnore_Click"),
        {
            [&] {
                // The pending change is dropped before the entry is shown again, so the box
                // returns to the stored name and the ID, blank during the edit, reappears.
                if (catalogue::Recordset* rs = recordset())
                    rs->cancelUpdate();
                showCurrentRecord();
                updatePositionText();
            },
            [&] { p_CheckDataForm(); },
        });
}

void ListEditor::cmdDelete_Click()
{
    const int answer = toolkit().msgBox(QStringLiteral("Are you sure, deleting this record?"), mb::YesNo + mb::Question,
        QStringLiteral("Sonduvex32 Delete"));
    if (answer != answer::Yes)
        return;
    WaitPointer wait;
    runSteps(QStringLiteral("Error on delete"), QStringLiteral("cmdDelete_Click"),
        {
            [&] { requireSet(*m_source).deleteCurrent(); },
            [&] {
                catalogue::Recordset& rs = requireSet(*m_source);
                // Steps off the deleted entry to the one before it. With A, B, C, deleting B leads
                // to A; deleting A runs before the start, so moveFirst leads to B. After the last
                // remaining entry the count is 0 and no further move is made.
                rs.movePrevious();
                if (rs.bof() && rs.recordCount() > 0)
                    rs.moveFirst();
            },
            [&] { p_CheckDataForm(); },
        });
    showCurrentRecord();
    updatePositionText();
    reloadGrid();
}

void ListEditor::cmdRefresh_Click()
{
    p_RefreshData();
    if (!m_ended)
        p_CheckDataForm();
}

// --- find (style editor) -------------------------------------------------------------

void ListEditor::askToSave()
{
    const int answer = toolkit().msgBox(
        QStringLiteral("Data changed, save?"), mb::YesNo + mb::Question, QStringLiteral("Sonduvex32 Warning"));
    if (answer == answer::Yes)
        cmdUpdate_Click();
    else
        cmdIgnore_Click();
}

// Turns the name box into a free field for an example. It is detached from the binder first, so
// showing an entry no longer fills it, and then cleared under the guard so the change does not
// count as typing.
void ListEditor::detachName()
{
    QLineEdit* box = m_form.name;
    RecordPage::setBackground(box, RecordPage::windowBackground());
    m_binder->detach(box);
    const bool wasLoading = m_loading;
    m_loading = true;
    box->clear();
    m_loading = wasLoading;
    box->setEnabled(true);
    box->setReadOnly(false);
}

// Settles unsaved changes, then switches the window to typing an example. The set stays open and
// is the one cmdSearch_Click searches: after a find that had results, another find looks only
// among those entries until the list is read again.
void ListEditor::cmdSearchEnter_Click()
{
    WaitPointer wait;
    const QString source = QStringLiteral("cmdSearchEnter_Click");
    const StepsResult asked = runStep(kOopsText, source, [&] {
        if (m_form.cmdUpdate->isEnabled())
            askToSave();
    });
    // Aborted, or the save failed (and said so): the entry keeps its changes.
    if (asked == StepsResult::Aborted || RecordPage::bfEdit(recordset()))
        return;
    const ListEditorForm& f = m_form;
    runSteps(kOopsText, source,
        {
            [&] { detachName(); },
            [&] {
                f.navigation->setEnabled(false);
                m_source->setCaption(QString());
            },
            [&] {
                // p_CheckEditStatus consults this flag, so a later call does not bring Add and
                // Refresh back while the example is being typed.
                m_exampleEntry = true;
                for (QPushButton* b :
                    { f.cmdAdd, f.cmdEdit, f.cmdUpdate, f.cmdIgnore, f.cmdDelete, f.cmdRefresh, f.cmdSearchEnter })
                    b->setEnabled(false);
                f.cmdSearch->setEnabled(true);
                f.cmdSearchExit->setEnabled(true);
            },
            [&] {
                // Leaves the list page before it is disabled, so the name box is in view.
                if (f.tabAnsicht->currentIndex() != 0)
                    f.tabAnsicht->setCurrentIndex(0);
                setListViewEnabled(false);
            },
        });
    // Only now is the box enabled and on the visible page, so the focus can take hold.
    m_form.name->setFocus();
}

void ListEditor::cmdSearch_Click()
{
    WaitPointer wait;
    const ListEditorForm& f = m_form;
    QString example;
    std::unique_ptr<catalogue::Recordset> found;
    const StepsResult result = runSteps(QStringLiteral("Fehler beim Suchen"), QStringLiteral("cmdSearch_Click"),
        {
            [&] {
                QList<FindExample> examples;
                example = f.name->text();
                // A box with only blanks adds no example, but the text is kept as typed so it can
                // be put back when nothing is found.
                if (!example.trimmed().isEmpty())
                    examples << FindExample::textBox(m_def.field, catalogue::dbText, example);
                m_lastCondition = buildFindCondition(examples, QLocale());
                RecordPage::setBackground(f.name, RecordPage::windowBackground());
                // Attached again in advance, because the found entries are to be shown in it; if
                // there are none, detachName undoes this below.
                m_binder->attach(f.name);
            },
            [&] {
                catalogue::Recordset& rs = requireSet(*m_source);
                // The filter shapes the set opened from this one, and is removed straight after,
                // so later copies, such as the one reloadGrid reads, are not narrowed by it.
                rs.setFilter(m_lastCondition);
                found = rs.openRecordset();
                rs.setFilter(QString());
            },
        });
    if (result == StepsResult::Aborted || !found)
        return;
    if (found->bof() && found->eof()) {
        m_source->setCaption(QStringLiteral(" "));
        toolkit().msgBox(QStringLiteral("No entries found"), mb::Exclamation, QStringLiteral("Sonduvex32 Find"));
        // Still in find mode, ready for another example over the same entries.
        detachName();
        // Must follow detachName, which clears the box.
        m_form.name->setText(example);
        m_form.name->setFocus();
        return;
    }
    // Cleared before p_CheckDataForm, otherwise Add and Refresh would stay disabled for the found
    // entries. Exit remains enabled, which marks the found state.
    m_exampleEntry = false;
    m_source->setRecordset(std::move(found));
    catalogue::Recordset* rs = recordset();
    rs->moveLast();
    rs->moveFirst();
    p_CheckDataForm();
    f.cmdSearchEnter->setEnabled(true);
    f.cmdSearch->setEnabled(false);
    // Set after the moves, since a reposition writes the ordinary position text into the same
    // caption.
    m_source->setCaption(entriesFoundText(rs->recordCount()));
    setListViewEnabled(true);
}

// Leaves find mode both from typing an example and from browsing found entries. Reading the query
// again replaces the found set with the whole list.
void ListEditor::cmdSearchExit_Click()
{
    WaitPointer wait;
    const ListEditorForm& f = m_form;
    runSteps(kOopsText, QStringLiteral("cmdSearchExit_Click"),
        {
            [&] {
                if (f.cmdUpdate->isEnabled())
                    askToSave();
            },
            [&] {
                // After a find with results the box is already attached, and only leaving from the
                // example needs this.
                if (!m_binder->isAttached(f.name)) {
                    RecordPage::setBackground(f.name, RecordPage::windowBackground());
                    m_binder->attach(f.name);
                }
            },
            [&] {
                // The find state ends before the data is read again, so the position text and
                // buttons computed during the refresh are those of normal browsing.
                m_exampleEntry = false;
                f.cmdSearch->setEnabled(false);
                f.cmdSearchExit->setEnabled(false);
                f.cmdSearchEnter->setEnabled(true);
            },
            [&] {
                p_RefreshData();
                if (!m_ended)
                    p_CheckDataForm();
                setListViewEnabled(true);
            },
        });
}

// --- opening -------------------------------------------------------------------------

ListEditor* openListEditor(ListKind kind, RecordPage& page, QWidget* parent)
{
    auto* editor = new ListEditor(kind, page, parent);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // Qt applies the modality when a window is shown, so it has to be set before show().
    editor->setWindowModality(Qt::ApplicationModal);
    editor->adjustSize();
    if (!editor->Form_Load()) {
        delete editor;
        return nullptr;
    }
    editor->show();
    return editor;
}

} // namespace sdx::records
