/*
 * Gives each distinct SQL text a process-wide id, counted up from 0.
 */
#include "catalogue/KeptStatement.h"

#include <QHash>

#include <mutex>
#include <unordered_map>

namespace sdx::catalogue {
namespace {

std::size_t idOf(const QString& sql)
{
    static std::mutex mutex;
    static std::unordered_map<QString, std::size_t> ids;
    const std::lock_guard lock(mutex);
    // The size before insertion is the next free id; a known text keeps its own.
    return ids.try_emplace(sql, ids.size()).first->second;
}

} // namespace

KeptStatement::KeptStatement(QString sql)
    : m_sql(std::move(sql))
    , m_id(idOf(m_sql))
{
}

} // namespace sdx::catalogue
