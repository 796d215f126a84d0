#pragma once

#include <QElapsedTimer>

#include <chrono>
#include <memory>

namespace sdx::catalogue {

class Database;

// Groups the records a long run adds into few transactions: one is begun with the
// first record written and is due for its commit once it holds maxRecords records or
// has been open for maxAge, whichever comes first. A record refused inside the
// transaction (a duplicate key) is refused alone: the store undoes only the statement.
// Nothing written inside the transaction counts as stored until commit() returned.
class BatchCommit
{
public:
    static constexpr int kMaxRecords = 256;
    static constexpr std::chrono::milliseconds kMaxAge { 50 };

    explicit BatchCommit(
        std::shared_ptr<Database> database, int maxRecords = kMaxRecords, std::chrono::milliseconds maxAge = kMaxAge);
    // Rolls back what was not committed.
    ~BatchCommit();
    BatchCommit(const BatchCommit&) = delete;
    BatchCommit& operator=(const BatchCommit&) = delete;

    const std::shared_ptr<Database>& database() const { return m_database; }

    // Before a record is written: begins the transaction when none is open. Throws
    // AppError when the store refuses.
    void beforeRecord();
    // After a record was written (stored or refused) inside the transaction.
    void afterRecord() { ++m_records; }
    bool open() const { return m_open; }
    bool due() const;
    // Commits the open transaction (nothing when none is open). Throws AppError when
    // the store refuses; the transaction is then rolled back and nothing of it stored.
    void commit();
    void rollback() noexcept;

private:
    std::shared_ptr<Database> m_database;
    int m_maxRecords;
    std::chrono::milliseconds m_maxAge;
    QElapsedTimer m_age;
    int m_records = 0;
    bool m_open = false;
};

} // namespace sdx::catalogue
