/*
 * Keeps at most one transaction open on the shared database: beforeRecord begins it, due compares
 * its record count and age with the limits, and commit or rollback closes it.
 */
#include "catalogue/BatchCommit.h"

#include "catalogue/Database.h"
#include "platform/AppError.h"

namespace sdx::catalogue {

BatchCommit::BatchCommit(std::shared_ptr<Database> database, int maxRecords, std::chrono::milliseconds maxAge)
    : m_database(std::move(database))
    , m_maxRecords(maxRecords)
    , m_maxAge(maxAge)
{
}

BatchCommit::~BatchCommit()
{
    rollback();
}

void BatchCommit::beforeRecord()
{
    if (m_open)
        return;
    m_database->requireWritable();
    m_database->execute(QStringLiteral("BEGIN"));
    // Set only after BEGIN succeeded, so a refused start leaves nothing for rollback to undo.
    m_open = true;
    m_records = 0;
    m_age.start();
}

bool BatchCommit::due() const
{
    return m_open && (m_records >= m_maxRecords || m_age.elapsed() >= m_maxAge.count());
}

void BatchCommit::commit()
{
    if (!m_open)
        return;
    try {
        m_database->execute(QStringLiteral("COMMIT"));
    } catch (const AppError&) {
        rollback();
        throw;
    }
    m_open = false;
}

void BatchCommit::rollback() noexcept
{
    if (!m_open)
        return;
    // Cleared before the attempt, so a ROLLBACK that fails is not tried again by the destructor.
    m_open = false;
    try {
        if (m_database->isOpen())
            m_database->execute(QStringLiteral("ROLLBACK"));
    } catch (const AppError&) {
        // the store ended the transaction itself (a full disk rolls it back)
    }
}

} // namespace sdx::catalogue
