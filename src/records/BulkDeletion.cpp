#include "records/BulkDeletion.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "catalogue/Transaction.h"
#include "platform/AppError.h"
#include "platform/ErrorReporting.h"
#include "platform/Toolkit.h"

namespace sdx::records {
namespace {

bool g_running = false;

const QString kErrorText = QStringLiteral("Error on delete");
const QString kSource = QStringLiteral("p_DeleteMoreRecords");

} // namespace

BulkDeletion::BulkDeletion(const catalogue::Recordset& set)
    : m_work(set.openOverSameRecords())
{
}

// Defined here, where Recordset and Transaction are complete types, because the unique_ptr members
// need them complete to delete them.
BulkDeletion::~BulkDeletion() = default;

bool BulkDeletion::running()
{
    return g_running;
}

void BulkDeletion::commitBatch()
{
    std::vector<catalogue::Bookmark> deleted = std::move(m_batchDeleted);
    m_batchDeleted.clear();
    m_batchRecords = 0;
    if (!m_batch)
        return;
    std::unique_ptr<catalogue::Transaction> batch = std::move(m_batch);
    try {
        batch->commit();
    } catch (const AppError&) {
        // Nothing of the batch is stored: its records are still there.
        m_result.deleted -= static_cast<int>(deleted.size());
        m_work->joinStored(deleted);
        throw;
    }
}

void BulkDeletion::endBatchIfDue()
{
    // Whichever limit is met first ends the batch: three records that took 120 ms are committed
    // although the count is far below 1000. The clock is read only between records, so a slow
    // record can carry a batch past its time.
    if (m_batchRecords >= kBatchRecords || m_batchClock.elapsed() >= kBatchMilliseconds)
        commitBatch();
}

std::unique_ptr<catalogue::Recordset> BulkDeletion::takeRemaining()
{
    return std::move(m_work);
}

void BulkDeletion::deleteCurrent()
{
    if (!m_batch) {
        m_batch = std::make_unique<catalogue::Transaction>(m_work->database());
        m_batchClock.start();
    }
    bool counted = false;
    const catalogue::Bookmark key = m_work->bookmark();
    try {
        // A record of the set that another program deleted meanwhile is passed over by
        // the store's delete, which then deletes no row; on either kind of catalogue.
        counted = m_work->deleteCurrent();
    } catch (const AppError&) {
        // What was deleted before is stored before the box shows (and waits).
        commitBatch();
        throw;
    }
    ++m_batchRecords;
    if (counted) {
        ++m_result.deleted;
        m_batchDeleted.push_back(key);
    }
}

BulkDeletion::Result BulkDeletion::run()
{
    if (g_running) {
        m_result.aborted = true;
        return m_result;
    }
    g_running = true;
    m_result = {};
    catalogue::Recordset& rs = *m_work;
    const StepsResult outcome = runStep(kErrorText, kSource, [&] {
        if (!(rs.bof() && rs.eof()))
            rs.moveFirst();
    });
    if (outcome == StepsResult::Aborted)
        m_result.aborted = true;
    while (!m_result.aborted && !rs.eof()) {
        const StepsResult deleted = runStep(kErrorText, kSource, [&] {
            // A record that stays (Ignore) is passed over; a deleted one leaves no
            // current record, and the next move reaches the one after it.
            deleteCurrent();
        });
        if (deleted == StepsResult::Aborted) {
            m_result.aborted = true;
            break;
        }
        rs.moveNext();
        endBatchIfDue();
        toolkit().doEvents();
    }
    // Stores the last, partly filled batch: if the time limit never strikes, 2,500 records end in
    // commits of 1,000, 1,000 and 500.
    const StepsResult stored = runStep(kErrorText, kSource, [&] { commitBatch(); });
    if (stored == StepsResult::Aborted)
        m_result.aborted = true;
    m_batch.reset();
    g_running = false;
    return m_result;
}

} // namespace sdx::records
