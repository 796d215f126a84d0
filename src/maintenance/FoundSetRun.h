#pragma once

#include "platform/AppError.h"

#include <QString>

#include <functional>
#include <optional>

namespace sdx::catalogue {
class Recordset;
}

namespace sdx::maintenance {

// What a run window does around an update or compare run over the found set (the
// command-line companion shows the same on a terminal).
class RunObserver
{
public:
    virtual ~RunObserver() = default;
    // Before the first record: progress maximum, start button disabled, the cancel
    // button focused and captioned "&Cancel".
    virtual void runStarts(int recordCount) = 0;
    // After each record: the progress value is the number of records done.
    virtual void runProgress(int done) = 0;
    // Pending events are handed over (repaint, a Cancel click that clears gbRunning).
    virtual void runYields() = 0;
    // The record set the run walks, from before its start until its failure was shown
    // (then none): the record being handled, or the one the run stopped at, is its
    // current record.
    virtual void runWalks(const catalogue::Recordset* records) { (void)records; }
    // The finishing steps: "E&xit", progress 0, start button enabled, window restored,
    // the done caption. Called before a failure of the run is shown.
    virtual void runFinishes() = 0;
};

// The found set as a run reaches it: the record set the main window holds at the
// moment (it owns the set and may move in it or replace it), or none.
using FoundSet = std::function<catalogue::Recordset*()>;

struct RunCounts
{
    int records = 0; // the record count of the found set when the run started
    int done = 0; // records processed
    int rewritten = 0; // update: records whose fields were written again
    int missing = 0; // records logged as "FILE NOT FOUND"
    int failed = 0; // update: records that could not be handled (a message was shown)
    int deleted = 0; // records deleted meanwhile (by another program): passed over
    bool runFailed = false; // the run itself ended at a failure (a message was shown)
    bool cancelled() const { return !runFailed && done < records; }
    // Every record of the found set was handled as the run handles it.
    bool completed() const { return !runFailed && failed == 0 && done == records; }
};

// What a finished run did, for its window: "3 of 3 records visited: 2 rewritten, 1 file
// not found, 0 failed"; the compare run has no rewritten and failed counts. Records
// deleted meanwhile are named only when there were some.
QString countsText(const RunCounts& counts, bool rewrites);

// The frame both runs share: a record set of its own over exactly the records of the
// found set when the run starts, in its order, so that whatever the user does with the
// main window's set meanwhile (moving, sorting, which replaces it) the run visits each
// found record once. gbRunning, the observer's steps and the failure of the run.
class FoundSetRun
{
public:
    FoundSetRun(FoundSet foundSet, RunObserver& observer);
    virtual ~FoundSetRun() = default;
    FoundSetRun(const FoundSetRun&) = delete;
    FoundSetRun& operator=(const FoundSetRun&) = delete;

    // The record count of the found set now (the caption at the start), 0 when none.
    int foundCount() const;
    bool running() const { return m_running; }
    const RunCounts& counts() const { return m_counts; }

protected:
    // Runs the loop over the run's own set, its first record current, between the
    // start and the finishing steps; a failure thrown by it ends the loop, the
    // finishing steps are done, and then report() shows it.
    void run(const std::function<void(catalogue::Recordset& records, int recordCount)>& loop);
    // The file of the current record of the run's set, where this machine finds it
    // (recordFilePath: empty for a share that is not mounted); none when the record
    // was deleted since the run started (counted in deleted).
    std::optional<QString> longNameOfCurrent(catalogue::Recordset& records);
    virtual void report(const AppError& failure) = 0;

    RunObserver& m_observer;
    RunCounts m_counts;

private:
    FoundSet m_foundSet;
    bool m_running = false;
};

// The message of a failure numbered 68 to 71: "Drive not ready", critical stop icon.
void showDriveNotReady();

// The store's failure for a record deleted under a set that still holds its place.
bool isRecordDeleted(const AppError& error);

// The current record's file as its log entry names it where it is not found here
// (shownFileName: a file below a share that is not mounted).
QString shownFileOf(const catalogue::Recordset& records);

} // namespace sdx::maintenance
