#include "maintenance/FoundSetRun.h"

#include "catalogue/Recordset.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"

namespace sdx::maintenance {
namespace {

// Records read with one statement during a run.
constexpr int kReadAhead = 256;

AppError noFoundSet()
{
    return AppError(91, QStringLiteral("Object variable or With block variable not set"));
}

} // namespace

FoundSetRun::FoundSetRun(FoundSet foundSet, RunObserver& observer)
    : m_observer(observer)
    , m_foundSet(std::move(foundSet))
{
}

int FoundSetRun::foundCount() const
{
    const catalogue::Recordset* set = m_foundSet ? m_foundSet() : nullptr;
    return set ? set->recordCount() : 0;
}

catalogue::Recordset& FoundSetRun::records() const
{
    catalogue::Recordset* now = m_foundSet ? m_foundSet() : nullptr;
    if (!m_records || now != m_records)
        throw noFoundSet();
    return *m_records;
}

void FoundSetRun::run(const std::function<void(catalogue::Recordset& records, int recordCount)>& loop)
{
    m_counts = {};
    m_running = true;
    std::optional<AppError> failure;
    try {
        m_records = m_foundSet ? m_foundSet() : nullptr;
        catalogue::Recordset& set = records();
        // The run reads the records one after the other: a block at a time.
        set.setReadAhead(kReadAhead);
        m_counts.records = set.recordCount();
        gbRunning = true;
        m_observer.runStarts(m_counts.records);
        loop(set, m_counts.records);
    } catch (const AppError& error) {
        failure = error;
    }
    try {
        // The run ends on the first found record, ready for the next one.
        if (m_records) {
            catalogue::Recordset& set = records();
            set.setReadAhead(0); // what is shown from now on is read fresh
            set.moveFirst();
        }
    } catch (const AppError& error) {
        if (!failure)
            failure = error;
    }
    m_records = nullptr;
    m_running = false;
    m_observer.runFinishes();
    if (failure) {
        m_counts.runFailed = true;
        report(*failure);
    }
}

void showDriveNotReady()
{
    toolkit().msgBox(QStringLiteral("Drive not ready"), mb::OkOnly + mb::Critical, kAppTitle);
}

} // namespace sdx::maintenance
