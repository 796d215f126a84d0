#pragma once

#include <memory>

namespace sdx::catalogue {

class Database;

// Writes that belong together: begun at construction (BEGIN IMMEDIATE, so the write
// lock is taken at once and a busy catalogue fails here rather than halfway), stored
// by commit(), rolled back when the object goes without a commit. Every statement run
// on the database's connection meanwhile, also through its record sets, is part of it.
// A killed process leaves none of an uncommitted transaction behind.
class Transaction
{
public:
    explicit Transaction(std::shared_ptr<Database> database); // throws AppError
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool active() const { return m_active; }
    // Stores everything done since the transaction began. Throws AppError; the
    // transaction has ended either way.
    void commit();
    // Drops everything done since it began.
    void rollback();

private:
    std::shared_ptr<Database> m_database;
    bool m_active = false;
};

} // namespace sdx::catalogue
