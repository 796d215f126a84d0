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
    // The finishing steps: "E&xit", progress 0, start button enabled, window restored,
    // the done caption. Called before a failure of the run is shown.
    virtual void runFinishes() = 0;
};

// The found set as a run reaches it: the record set the main window holds at the
// moment (it owns the set and may replace it), or none.
using FoundSet = std::function<catalogue::Recordset*()>;

struct RunCounts
{
    int records = 0; // the record count of the found set when the run started
    int done = 0; // records processed
    int rewritten = 0; // update: records whose fields were written again
    int missing = 0; // records logged as "FILE NOT FOUND"
    int failed = 0; // update: records that could not be handled (a message was shown)
    bool runFailed = false; // the run itself ended at a failure (a message was shown)
    bool cancelled() const { return !runFailed && done < records; }
    // Every record of the found set was handled as the run handles it.
    bool completed() const { return !runFailed && failed == 0 && done == records; }
};

// The frame both runs share: the found set looked up when the run starts and held
// for its length, gbRunning, the observer's steps and the failure of the run.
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
    // Runs the loop between the start and the finishing steps; a failure thrown by it
    // ends the loop, the finishing steps are done, and then report() shows it.
    void run(const std::function<void(catalogue::Recordset& records, int recordCount)>& loop);
    // The set the run started on. The main window may have replaced it meanwhile (a
    // command handed over during a yield); the run must not go on with another set.
    catalogue::Recordset& records() const;
    virtual void report(const AppError& failure) = 0;

    RunObserver& m_observer;
    RunCounts m_counts;

private:
    FoundSet m_foundSet;
    catalogue::Recordset* m_records = nullptr;
    bool m_running = false;
};

// The message of a failure numbered 68 to 71: "Drive not ready", critical stop icon.
void showDriveNotReady();

} // namespace sdx::maintenance
