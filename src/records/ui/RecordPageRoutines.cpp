/*
 * Opens the catalogue and keeps the page's controls in line with the state of its recordset.
 * p_RefreshData locates the database, reads the main set and both lookup sets, and then starts the
 * change notices. p_CheckDataForm derives colours, enabled commands and locked inputs from the set
 * in three passes, where later passes override earlier ones. Moves of the current record arrive at
 * dattabData_Reposition, which shows them at once or notes them for later.
 */
#include "records/ui/RecordPage.h"

#include "catalogue/ChangeNotices.h"
#include "catalogue/DatabaseLocation.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "records/Availability.h"
#include "records/PositionText.h"
#include "records/WaitPointer.h"
#include "records/ui/FieldBinder.h"
#include "records/ui/FindMode.h"
#include "records/ui/NavigationBar.h"
#include "records/ui/RecordListView.h"
#include "records/ui/RecordPageInternals.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>

namespace sdx::records {
namespace {

using catalogue::Recordset;
using page::isTextBox;
using page::kFirstFileValue;
using page::kTextBoxCount;
using page::setLocked;

} // namespace

// --- navigation bar ------------------------------------------------------------------

void RecordPage::setNavigationCaption(const QString& caption)
{
    m_dattabData->setCaption(caption);
}

QString RecordPage::navigationCaption() const
{
    return m_dattabData->caption();
}

void RecordPage::setNavigationEnabled(bool enabled)
{
    m_navigation->setEnabled(enabled);
}

void RecordPage::updatePositionText()
{
    const Recordset* rs = recordset();
    // absolutePosition counts from 0 and the text from 1: a value of 4 is shown as 5. Without a
    // set both numbers are 0.
    const int position = rs ? rs->absolutePosition() + 1 : 0;
    const int count = rs ? rs->recordCount() : 0;
    const bool findActive = action(RecordCommand::SearchExit)->isEnabled();
    QString text = positionText(findActive, position, count);
    // The group wording needs a current record, since the group number is read from that record's
    // own field.
    if (findActive && rs && position > 0 && m_findMode && !m_findMode->groups().field.isEmpty())
        text = groupedPositionText(text, m_findMode->groups().noun, rs->value(m_findMode->groups().field).toLongLong());
    setNavigationCaption(text);
}

void RecordPage::dattabData_Reposition()
{
    // Two kinds of delay are kept apart: a move while gbBusy is set waits for catchUpAfterBusy,
    // and one under a DisplayHold waits for the last release. If the page is still held when the
    // busy time ends, the catch-up passes into the second kind.
    if (gbBusy) {
        m_behindWhileBusy = true;
        return;
    }
    if (m_displayHolds > 0) {
        m_repositionPending = true;
        return;
    }
    showCurrentRecord();
    updatePositionText();
    m_grdTable->followCurrentRecord();
}

void RecordPage::catchUpAfterBusy()
{
    if (!m_behindWhileBusy)
        return;
    // Cleared before the call, because dattabData_Reposition sets it again if gbBusy is still on.
    m_behindWhileBusy = false;
    dattabData_Reposition();
}

// --- routines of the window ----------------------------------------------------------

void RecordPage::p_RefreshData()
{
    WaitPointer wait;
    DisplayHold once(*this); // opening, re-reading and counting show one record
    QString path;
    const StepsResult located = runStep(kOopsText, QStringLiteral("p_RefreshData"), [&] {
        path = catalogue::sfGetDatabaseName(catalogue::defaultDatabasePath(), m_closeSplashHook);
        m_dattabData->setDatabaseName(path);
    });
    if (located == StepsResult::Aborted) {
        m_host.endProgramNow();
        return;
    }
    if (path.isEmpty())
        return; // the dialog was cancelled: nothing is opened, nothing is reported
    // The set becomes the whole catalogue: find mode over it would offer every record
    // as found (bulk delete, the runs). Not before the path is known, so that a
    // cancelled dialog leaves find mode and its set as they were.
    if (m_findMode)
        m_findMode->endBeforeReread();

    // The lookup sources take their database name from the main source, so that name must be set
    // before this runs. The list is filled last, from the set just refreshed.
    auto refreshLookup = [this](int index) {
        datLookup(index).setDatabaseName(m_dattabData->databaseName());
        datLookup(index).refresh();
        loadLookupList(index);
    };
    // The main set is opened before the lookup lists. m_bRebinding is on while those are refilled,
    // so that cboFields_Change does not move the row sources in the middle of it.
    const StepsResult opened = runSteps(kOopsText, QStringLiteral("p_RefreshData"),
        {
            [&] { m_dattabData->setRecordSource(QStringLiteral("tabData")); },
            [&] { m_dattabData->refresh(); },
            [&] { m_bRebinding = true; },
            [&] { refreshLookup(0); },
            [&] { refreshLookup(1); },
            [&] { m_bRebinding = false; },
            [&] { p_EditUpdate(); },
            [&] {
                Recordset* rs = recordset();
                if (rs && rs->recordCount() > 0) {
                    // Going to the end and back makes the set count all its records and leaves the
                    // first one current.
                    rs->moveLast();
                    rs->moveFirst();
                }
            },
        });
    // Repeated outside the steps, since a run that ends early may not reach the step that clears
    // it.
    m_bRebinding = false;
    // What others changed is in the set just read; from now on the notices tell.
    m_changedElsewhere = false;
    // If the source did not open, an empty name is handed over instead of the path.
    m_notices->watch(m_dattabData->isOpen() ? m_dattabData->databaseName() : QString());
    if (opened == StepsResult::Aborted)
        m_host.endProgramNow();
}

// Reads both lookup sets again and refills their combos, while the main set and its current record
// stay as they are. For attached combos loadLookupList selects the entry again through the binder.
void RecordPage::p_BackFromSubForm()
{
    m_bRebinding = true;
    auto refreshLookup = [this](int index) {
        datLookup(index).setDatabaseName(m_dattabData->databaseName());
        datLookup(index).refresh();
        loadLookupList(index);
    };
    runSteps(kOopsText, QStringLiteral("p_BackFromSubForm"), { [&] { refreshLookup(0); }, [&] { refreshLookup(1); } });
    m_bRebinding = false;
}

// The order matters. p_FormState switches the navigation bar off, p_CheckEditStatus may switch it
// on again, and p_ReadOnly comes last because it only takes away what the others allowed.
void RecordPage::p_CheckDataForm()
{
    runSteps(kOopsText, QStringLiteral("p_CheckDataForm"),
        {
            [&] {
                const Recordset* rs = recordset();
                p_FormState(rs && rs->recordCount() > 0);
            },
            [&] { p_CheckEditStatus(); },
            [&] { p_ReadOnly(); },
        });
}

void RecordPage::p_FormState(bool ipMode)
{
    runStep(kOopsText, QStringLiteral("p_FormState"), [&] {
        // A missing or empty set gives the inactive colour. Detached text boxes are passed over
        // and keep the colour they have.
        const QColor colour = ipMode ? windowBackground() : inactiveBorder();
        for (QWidget* input : m_binder->inputs()) {
            if (isTextBox(input) && m_binder->isAttached(input))
                setBackground(input, colour);
        }
        // The record sources are switched off; p_CheckEditStatus decides whether the
        // navigation bar may be used.
        m_navigation->setEnabled(false);
    });
}

void RecordPage::p_CheckEditStatus()
{
    runStep(kOopsText, QStringLiteral("p_CheckEditStatus"), [&] {
        const Recordset* rs = recordset();
        // The state is collected completely before any control is touched, as SearchExit is itself
        // an action of the page. This routine reads SearchExit but does not set it, and it leaves
        // Search to p_EditUpdate.
        RecordState state;
        state.editing = bfEdit(rs);
        state.hasRecords = rs && rs->recordCount() > 0;
        state.findActive = action(RecordCommand::SearchExit)->isEnabled();
        // Examples are being entered while the inputs are detached from their fields.
        // Not read from Enter find mode's availability: editing a found record takes
        // that away too, and Copy would then stay off for the rest of the found state.
        state.exampleEntry = state.findActive && !inputsBound();
        const Availability a = availabilityFor(state);

        action(RecordCommand::Edit)->setEnabled(a.edit);
        m_cmdEditStyle->setEnabled(a.editorButtons);
        m_cmdEditClass->setEnabled(a.editorButtons);
        action(RecordCommand::Delete)->setEnabled(a.deleteRecord);
        action(RecordCommand::DeleteMore)->setEnabled(a.deleteMore);
        action(RecordCommand::Clipboard)->setEnabled(a.clipboard);
        action(RecordCommand::Update)->setEnabled(a.update);
        action(RecordCommand::Ignore)->setEnabled(a.ignore);
        action(RecordCommand::SearchEnter)->setEnabled(a.searchEnter);
        m_host.setToolbarButtonEnabled(QStringLiteral("find"), a.searchEnter);
        m_navigation->setEnabled(a.navigation);
        if (a.playModeButtons)
            m_host.p_PlaymodeBtnEnable();
        else
            m_host.p_PlaymodeBtnDisable();
        // The inputs follow the same answer as the commands, so Save and the writable fields
        // change together.
        applyBoundInputState(a.inputsWritable);
    });
}

// Works in two passes: the first enables or disables the attached inputs, the second corrects the
// text boxes. When editing, boxes 0 to 7 end up writable and boxes 8 to 19 enabled but locked.
void RecordPage::applyBoundInputState(bool editing)
{
    for (QWidget* input : m_binder->inputs()) {
        if (!m_binder->isAttached(input))
            continue;
        input->setEnabled(editing);
        if (editing)
            setLocked(input, false);
        if (qobject_cast<QComboBox*>(input))
            setBackground(input, editing ? windowBackground() : inactiveBorder());
    }
    for (int i = 0; i < kTextBoxCount; ++i) {
        QWidget* box = textBox(i);
        if (!box || !m_binder->isAttached(box))
            continue;
        // The first pass has just disabled these boxes, and a disabled box can be neither selected
        // nor scrolled. They are enabled again but locked; hidden ones stay disabled.
        if (!editing && !box->isHidden()) {
            // Browse: the visible (multi-line) boxes can be selected and scrolled.
            box->setEnabled(true);
            setLocked(box, true);
        }
        if (i < kFirstFileValue)
            continue;
        if (editing) {
            // Values taken from the file stay as the file has them, and look it: the
            // desktop's read-only background beside the editable boxes.
            setLocked(box, true);
            setBackground(box, inactiveBorder());
        } else if (recordset() && recordset()->recordCount() > 0) {
            // Takes back the inactive colour an edit gave to boxes 8 to 19. With an empty set the
            // colour is left alone, so the one from p_FormState remains.
            setBackground(box, windowBackground());
        }
    }
}

// A light refresh of Update and Search alone, cheap enough to run at each input change, where
// p_CheckEditStatus would go through the whole page.
void RecordPage::p_EditUpdate()
{
    runStep(kOopsText, QStringLiteral("p_EditUpdate"), [&] {
        action(RecordCommand::Update)->setEnabled(bfEdit(recordset()));
        // Example entry is recognised from three commands: find mode cannot be entered, can be
        // left, and there is no edit to discard. An enabled Ignore means a record is being edited,
        // so Search stays off.
        const bool exampleEntry = !action(RecordCommand::SearchEnter)->isEnabled()
            && action(RecordCommand::SearchExit)->isEnabled() && !action(RecordCommand::Ignore)->isEnabled();
        action(RecordCommand::Search)->setEnabled(exampleEntry);
    });
}

void RecordPage::p_ReadOnly()
{
    runStep(kOopsText, QStringLiteral("P_ReadOnly"), [&] {
        const Recordset* rs = recordset();
        if (!rs)
            return;
        for (QWidget* input : m_binder->inputs()) {
            const QString field = m_binder->binding(input);
            if (field.isEmpty())
                continue;
            // Overrides what applyBoundInputState allowed: a field the set cannot write is greyed
            // and disabled even during an edit.
            if (!rs->fieldUpdatable(field)) {
                setBackground(input, inactiveBorder());
                input->setEnabled(false);
            }
        }
        // Nothing here switches these commands on again; that is left to p_CheckEditStatus and
        // p_EditUpdate, so a later call of those needs this routine after it for a read-only set.
        if (!rs->updatable()) {
            for (RecordCommand c : { RecordCommand::Edit, RecordCommand::Ignore, RecordCommand::Update,
                     RecordCommand::Delete, RecordCommand::DeleteMore })
                action(c)->setEnabled(false);
            m_host.setMenuItemEnabled(201, false);
            m_host.setMenuItemEnabled(202, false);
        }
    });
}

} // namespace sdx::records
