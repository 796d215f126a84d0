/*
 * Carries out the edit, save, discard and delete commands and the question about unsaved changes
 * when the page goes away. The handlers pass ordered steps to runSteps, first changing the
 * recordset and then deriving the enabled commands from its new state, so the steps cannot be
 * swapped freely. Both ways of leaving the page share askSaveOnUnload and save through
 * cmdUpdate_Click.
 */
#include "records/ui/RecordPage.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "records/WaitPointer.h"
#include "records/ui/FieldBinder.h"
#include "records/ui/RecordListView.h"
#include "records/ui/RecordPageInternals.h"

#include <QAction>
#include <QLineEdit>
#include <QTabWidget>

namespace sdx::records {
namespace {

using catalogue::Recordset;
using page::requireSet;

} // namespace

// Returns 0 when no question was put, which callers must keep apart from a No. The enabled state
// of the Update command serves as the sign of pending changes, so it has to be kept current by
// p_EditUpdate or p_CheckEditStatus.
int RecordPage::askSaveOnUnload()
{
    if (gbBusy || !action(RecordCommand::Update)->isEnabled())
        return 0;
    return toolkit().msgBox(
        QStringLiteral("Data changed, save?"), mb::YesNo + mb::Question, QStringLiteral("Exit Sonduvex32"));
}

void RecordPage::dattabData_Validate(int action, bool* save)
{
    if (action != catalogue::vbDataActionUnload)
        return;
    const int answer = askSaveOnUnload();
    if (answer == answer::Yes)
        cmdUpdate_Click();
    else if (answer != 0 && save)
        *save = false;
}

bool RecordPage::offerSaveOnClose()
{
    const int answer = askSaveOnUnload();
    if (answer == 0)
        return true;
    if (answer == answer::Yes) {
        cmdUpdate_Click();
        // Saving did not succeed: the window stays, so the typed changes are not lost.
        return !editInProgress();
    }
    // No: the pending changes are dropped and the window goes.
    if (Recordset* rs = recordset())
        rs->cancelUpdate();
    // Cancelling ends the edit in the set, but the inputs still hold the typed text until the
    // record is loaded again. p_EditUpdate then switches Update off, so that asking again would
    // return 0.
    showCurrentRecord();
    p_EditUpdate();
    return true;
}

// --- command handlers ----------------------------------------------------------------

QString RecordPage::modeCaption(bool editing)
{
    // While editing in find mode the title gets both suffixes, in the order " EditMode FindMode".
    QString caption = kAppTitle;
    if (editing)
        caption += QStringLiteral(" EditMode");
    if (gbFindMode)
        caption += QStringLiteral(" FindMode");
    return caption;
}

void RecordPage::cmdEdit_Click()
{
    WaitPointer wait;
    runSteps(QStringLiteral("Fehler beim Editieren"), QStringLiteral("cmdEdit_Click"),
        {
            [&] { requireSet(*m_dattabData).edit(); },
            [&] { p_CheckEditStatus(); },
            [&] { m_host.setWindowCaption(modeCaption(true)); },
            [&] {
                if (m_tabAnsicht->currentIndex() != 0)
                    m_tabAnsicht->setCurrentIndex(0);
                m_txtFields[0]->setFocus();
            },
            [&] { setListViewEnabled(false); },
        });
}

void RecordPage::cmdUpdate_Click()
{
    WaitPointer wait;
    // Shared by the steps and the check after them: update() ends the edit, so whether there was
    // one must be remembered beforehand.
    bool editing = false;
    runSteps(QStringLiteral("Fehler beim Speichern"), QStringLiteral("cmdUpdate_Click"),
        {
            [&] { setListViewEnabled(true); },
            [&] {
                Recordset& rs = requireSet(*m_dattabData);
                editing = bfEdit(&rs);
                if (!editing)
                    return;
                // The names have to follow the combos before writeChanged collects the inputs, or
                // the record would be saved with the names shown earlier.
                syncLookupNames();
                m_binder->writeChanged(rs);
                rs.update();
            },
            [&] {
                if (!editing)
                    return;
                Recordset& rs = requireSet(*m_dattabData);
                // Only after the edit has ended does the set move to the record just saved; a
                // lastModified of 0 gives no place to go to.
                if (!bfEdit(&rs) && rs.lastModified() != 0)
                    rs.setBookmark(rs.lastModified());
                p_CheckEditStatus();
            },
            [&] {
                // A store that refused the record (answered with Ignore) leaves it being
                // edited: Save stays available, so that the changes are still offered.
                const bool stillEditing = editInProgress();
                if (stillEditing)
                    p_EditUpdate();
                m_host.setWindowCaption(modeCaption(stillEditing));
            },
        });
    // The list is told of a change only if there was an edit and it is over.
    if (editing && !editInProgress())
        m_grdTable->setChanged();
}

void RecordPage::cmdIgnore_Click()
{
    WaitPointer wait;
    runSteps(QStringLiteral("Fehler beim Editieren"), QStringLiteral("cmdIgnore_Click"),
        {
            [&] {
                // The edit is cancelled before p_CheckDataForm runs, because that reads the edit
                // state to decide which commands are available.
                if (Recordset* rs = recordset())
                    rs->cancelUpdate();
                showCurrentRecord();
            },
            [&] { p_CheckDataForm(); },
            [&] { setListViewEnabled(true); },
            [&] { m_host.setWindowCaption(modeCaption(false)); },
        });
}

void RecordPage::cmdDelete_Click()
{
    const int answer = toolkit().msgBox(QStringLiteral("Delete Record, are You sure?"), mb::YesNo + mb::Question,
        QStringLiteral("Sonduvex32 Delete Record"));
    if (answer != answer::Yes)
        return;
    WaitPointer wait;
    runSteps(QStringLiteral("Error on delete"), QStringLiteral("cmdDelete_Click"),
        {
            [&] { requireSet(*m_dattabData).deleteCurrent(); },
            [&] {
                Recordset& rs = requireSet(*m_dattabData);
                // The record before the deleted one becomes current. If the first of three was
                // deleted, stepping back reaches bof with two records left, so the new first one
                // is taken. With no records left, the set stays at bof.
                rs.movePrevious();
                if (rs.bof() && rs.recordCount() > 0)
                    rs.moveFirst();
            },
            [&] { p_CheckDataForm(); },
        });
    showCurrentRecord();
    updatePositionText();
    m_grdTable->setChanged();
}

} // namespace sdx::records
