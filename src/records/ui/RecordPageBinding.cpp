/*
 * Moves values between the current record and the page's input widgets, and fills the two lookup
 * combos. Display goes through showCurrentRecord, which has m_binder load the inputs while
 * m_loading is set, so that inputChanged can tell a load from typing. While a DisplayHold is open,
 * display requests only set a pending flag, and the last release carries them out once. Detached
 * inputs take free entries instead of showing a record, and binding them again brings the record
 * back.
 */
#include "records/ui/RecordPage.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/ui/MenuShortcutsFirst.h"
#include "records/ui/FieldBinder.h"
#include "records/ui/RecordPageInternals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <utility>

namespace sdx::records {
namespace {

using catalogue::Recordset;
using page::kBookmarkRole;

} // namespace

// --- binding -------------------------------------------------------------------------

RecordPage::DisplayHold::DisplayHold(RecordPage& page)
    : m_page(&page)
{
    ++page.m_displayHolds;
}

// Clearing m_page first makes a second release of the same hold do nothing. With two holds open,
// the first release lowers the count to 1 and returns, and the second reaches 0 and shows the
// page.
void RecordPage::DisplayHold::release()
{
    if (!m_page)
        return;
    RecordPage& page = *m_page;
    m_page = nullptr;
    if (--page.m_displayHolds > 0)
        return;
    // Both flags are cleared before anything is shown. A reposition already includes showing the
    // record, so it takes precedence over a pending record display.
    const bool reposition = std::exchange(page.m_repositionPending, false);
    const bool record = std::exchange(page.m_recordPending, false);
    if (reposition)
        page.dattabData_Reposition();
    else if (record)
        page.showCurrentRecord();
}

void RecordPage::showCurrentRecord()
{
    if (m_displayHolds > 0) {
        m_recordPending = true;
        return;
    }
    // The earlier value is put back rather than false, so a call made during another load does not
    // end that load's protection.
    const bool wasLoading = m_loading;
    m_loading = true;
    try {
        m_binder->load(recordset());
    } catch (const AppError&) {
        // A record that can no longer be read (deleted elsewhere) shows empty.
        m_binder->load(nullptr);
    }
    m_loading = wasLoading;
}

void RecordPage::unbindInputs()
{
    for (QWidget* input : m_binder->inputs()) {
        m_binder->detach(input);
        // The combo has a line edit only once it is editable, so the shortcut handling has to come
        // second.
        if (auto* combo = qobject_cast<QComboBox*>(input)) {
            combo->setEditable(true);
            giveMenuShortcutsPriority(combo->lineEdit());
        } else if (auto* check = qobject_cast<QCheckBox*>(input))
            check->setTristate(true);
    }
}

void RecordPage::bindInput(QWidget* input)
{
    if (!input || m_binder->isAttached(input))
        return;
    m_binder->attach(input);
    const bool wasLoading = m_loading;
    m_loading = true;
    if (auto* combo = qobject_cast<QComboBox*>(input))
        combo->setEditable(false);
    else if (auto* check = qobject_cast<QCheckBox*>(input))
        check->setTristate(false);
    m_loading = wasLoading;
    showCurrentRecord();
}

void RecordPage::bindInputs()
{
    // Each input newly attached by bindInput asks for the record to be shown; under the hold these
    // requests collapse into one pending flag.
    DisplayHold once(*this);
    for (QWidget* input : m_binder->inputs())
        bindInput(input);
}

bool RecordPage::inputsBound() const
{
    for (QWidget* input : m_binder->inputs()) {
        if (!m_binder->isAttached(input))
            return false;
    }
    return true;
}

QString RecordPage::fieldOfInput(QWidget* input) const
{
    const QString bound = m_binder->binding(input);
    return bound.isEmpty() ? m_binder->tag(input) : bound;
}

QString RecordPage::bindingOf(QWidget* input) const
{
    return m_binder->binding(input);
}

void RecordPage::inputChanged()
{
    if (m_loading)
        return;
    p_EditUpdate();
}

// --- lookup lists --------------------------------------------------------------------

void RecordPage::loadLookupList(int index)
{
    QComboBox* combo = m_cboFields[index];
    const QString listField = index == 0 ? QStringLiteral("STYLE") : QStringLiteral("CLASS");
    const bool wasLoading = m_loading;
    m_loading = true;
    // Clearing the list would also lose text typed into an editable combo, so it is kept here and
    // put back below when the combo is detached.
    const QString typed = combo->isEditable() ? combo->currentText() : QString();
    combo->clear();
    Recordset* rs = datLookup(index).recordset();
    if (rs && !(rs->bof() && rs->eof())) {
        rs->moveFirst();
        while (!rs->eof()) {
            combo->addItem(rs->value(listField).toString(), rs->value(QStringLiteral("ID")));
            // cboFields_Change reads this bookmark to move the row source to the chosen row.
            combo->setItemData(combo->count() - 1, rs->bookmark(), kBookmarkRole);
            rs->moveNext();
        }
        rs->moveFirst();
    }
    if (m_binder->isAttached(combo))
        m_binder->reselect(combo);
    else
        combo->setEditText(typed);
    m_loading = wasLoading;
}

void RecordPage::cboFields_Change(int index)
{
    if (m_bRebinding)
        return;
    QComboBox* combo = m_cboFields[index];
    const QVariant mark = combo->currentIndex() >= 0 ? combo->currentData(kBookmarkRole) : QVariant();
    if (!mark.isValid())
        return;
    try {
        if (Recordset* rs = datLookup(index).recordset())
            rs->setBookmark(mark.toLongLong());
    } catch (const AppError&) {
        // Positioning the row source is a convenience: a failure is passed over.
    }
}

void RecordPage::cboFields_Click(int)
{
    if (!m_loading)
        p_EditUpdate();
}

void RecordPage::syncLookupNames()
{
    // Combo 0 feeds text box 5 and combo 1 feeds text box 6. Pairs with a detached widget or
    // without a selection keep their text.
    for (int i = 0; i < 2; ++i) {
        QComboBox* combo = m_cboFields[i];
        QLineEdit* name = txtFields(i == 0 ? 5 : 6);
        if (!m_binder->isAttached(combo) || !m_binder->isAttached(name) || combo->currentIndex() < 0)
            continue;
        if (name->text() != combo->currentText())
            name->setText(combo->currentText());
    }
}

} // namespace sdx::records
