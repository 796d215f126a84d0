#pragma once

#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace sdx::catalogue {
class Recordset;
class Transaction;
} // namespace sdx::catalogue

namespace sdx::records {

// Deletes every record of a set, first to last, handing pending window events to the
// window system after each record. It works on a private copy of the set over exactly
// the same records (their keys, in the same order), so the window's set is neither
// moved nor repainted per record, and what goes is what the set holds: not what its
// condition would match now (a record another program added since, a record edited
// so that it no longer matches). A record of the set that another program deleted
// meanwhile is passed over and not counted.
//
// The deletes are stored in batches, each one transaction of at most kBatchRecords
// records or kBatchMilliseconds: a killed process leaves every record either there or
// gone, and 50,000 records take some fifty commits, not 50,000. Before a failure is
// shown the batch so far is committed, so the records deleted before it stay deleted
// whatever the answer. A batch whose commit fails (the connection to a catalogue
// server lost, which drops the transaction) is not counted, and its records go back
// into the set, at its end, to be deleted again later in the run or by the next one.
// A failure goes to fErrorBox ("Error on delete", "p_DeleteMoreRecords"): Retry
// deletes the record again, Ignore leaves it and goes on with the next, Abort ends
// the run.
class BulkDeletion
{
public:
    static constexpr int kBatchRecords = 1000;
    static constexpr int kBatchMilliseconds = 100;

    struct Result
    {
        int deleted = 0;
        bool aborted = false;
    };

    explicit BulkDeletion(const catalogue::Recordset& set);
    ~BulkDeletion();
    BulkDeletion(const BulkDeletion&) = delete;
    BulkDeletion& operator=(const BulkDeletion&) = delete;

    Result run();
    // The records of the set that are still there after the run (passed over with
    // Ignore, or not reached before Abort), in their order; null before a run.
    std::unique_ptr<catalogue::Recordset> takeRemaining();
    // True while a run is under way anywhere in the program (a nested second run,
    // reached through the events handed out between records, is refused).
    static bool running();

private:
    void deleteCurrent();
    void endBatchIfDue();
    void commitBatch();

    std::unique_ptr<catalogue::Recordset> m_work;
    std::unique_ptr<catalogue::Transaction> m_batch;
    QElapsedTimer m_batchClock;
    int m_batchRecords = 0;
    // The records this batch deleted (and counted), to take back if it is not stored.
    std::vector<qint64> m_batchDeleted;
    Result m_result;
};

} // namespace sdx::records
