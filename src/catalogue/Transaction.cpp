#include "catalogue/Transaction.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "platform/AppError.h"

namespace sdx::catalogue {

Transaction::Transaction(std::shared_ptr<Database> database)
    : m_database(std::move(database))
{
    m_database->requireWritable();
    m_database->execute(m_database->backend().beginWrite());
    m_active = true;
}

Transaction::~Transaction()
{
    try {
        rollback();
    } catch (const AppError&) {
        // The connection is gone: SQLite has dropped the transaction already.
    }
}

void Transaction::commit()
{
    if (!m_active)
        return;
    m_active = false;
    try {
        m_database->execute(QStringLiteral("COMMIT"));
    } catch (const AppError&) {
        // A failed COMMIT can leave the transaction open (a reader in the way): end it,
        // so the connection is not left inside it.
        try {
            m_database->execute(QStringLiteral("ROLLBACK"));
        } catch (const AppError&) {
        }
        throw;
    }
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_database->isOpen())
        m_database->execute(QStringLiteral("ROLLBACK"));
}

} // namespace sdx::catalogue
