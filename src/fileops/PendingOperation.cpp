#include "fileops/PendingOperation.h"

#include "catalogue/Database.h"
#include "catalogue/Transaction.h"
#include "fileops/FileSteps.h"
#include "platform/AppError.h"

namespace sdx::fileops {

PendingOperation::PendingOperation(
    std::shared_ptr<catalogue::Database> database, const catalogue::FileOperation& operation)
    : m_database(std::move(database))
    , m_key(catalogue::beginFileOperation(*m_database, operation))
{
    passFileStep(FileStep::IntentStored);
}

PendingOperation::~PendingOperation()
{
    if (!m_open)
        return;
    try {
        catalogue::endFileOperation(*m_database, m_key);
    } catch (const AppError&) {
        // Left for the next opening after this process: it finds the file where it is.
    }
}

void PendingOperation::finish(const std::function<void()>& recordChange)
{
    catalogue::Transaction transaction(m_database);
    recordChange();
    catalogue::endFileOperation(*m_database, m_key);
    // From here the row is either gone with the commit or kept for settling.
    m_open = false;
    transaction.commit();
    passFileStep(FileStep::RecordStored);
}

} // namespace sdx::fileops
