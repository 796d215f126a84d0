// Other clients' changes of a server catalogue, shown on the page as they come.

#include "records/ui/RecordPage.h"

#include "catalogue/ChangeNotices.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "records/ui/RecordListView.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

namespace sdx::records {

namespace {
// While the user is at work, held-back changes are looked at again this often.
constexpr int kRetryMs = 500;
} // namespace

void RecordPage::setUpChangeNotices()
{
    m_notices = std::make_unique<catalogue::ChangeNotices>();
    m_elsewhereRetry = new QTimer(this);
    m_elsewhereRetry->setSingleShot(true);
    m_elsewhereRetry->setInterval(kRetryMs);
    connect(m_elsewhereRetry, &QTimer::timeout, this, &RecordPage::showChangesElsewhere);
    connect(m_notices.get(), &catalogue::ChangeNotices::recordsChangedElsewhere, this, [this] {
        m_changedElsewhere = true;
        showChangesElsewhere();
    });
}

void RecordPage::showChangesElsewhere()
{
    if (!m_changedElsewhere)
        return;
    catalogue::Recordset* rs = recordset();
    if (!rs) {
        m_changedElsewhere = false;
        return;
    }
    // Nothing changes under the user's hands: an edit keeps what it shows (a save of a
    // record changed meanwhile is refused by its row version), typed examples stay,
    // and a dialog, a run window or a command under way (the hourglass; compaction
    // lets events through) finds the page as it left it.
    if (gbBusy || bfEdit(rs) || !inputsBound() || m_displayHolds > 0 || m_bRebinding
        || toolkit().mousePointer() == MousePointer::Hourglass || QApplication::activeModalWidget()) {
        m_elsewhereRetry->start();
        return;
    }
    m_changedElsewhere = false;
    const bool hadRecords = rs->recordCount() > 0;
    try {
        // A found set keeps its records (Leave find mode is available while it shows).
        if (!rs->requery(action(RecordCommand::SearchExit)->isEnabled()))
            dattabData_Reposition(); // the same record, its values and place afresh
    } catch (const AppError&) {
        // Not reported: the user asked for nothing. A lost connection is reported by the
        // next command, and the notices tell again once they are back.
        return;
    }
    m_grdTable->setChanged();
    if (hadRecords != (rs->recordCount() > 0))
        p_CheckDataForm();
}

} // namespace sdx::records
