#pragma once

#include "catalogue/BatchCommit.h"
#include "maintenance/FoundSetRun.h"
#include "maintenance/UpdateLookAhead.h"

#include <QString>

namespace sdx::catalogue {
class Recordset;
}

namespace sdx::maintenance {

enum class UpdateOutcome {
    Rewritten, // the eleven fields were read again and stored
    NotFound, // logged as "UPDATE - FILE NOT FOUND: "; the record is unchanged
    Failed, // a message was shown; the record keeps its old values
    Deleted, // the record was deleted meanwhile (by another program); nothing shown
};

// Reads the file at the path again into the current record of the found set: FileSize,
// LastDate, MidiFormat, NumberOfTracks, KeySign, Tempo, TimeSign, Length,
// CopyrightNotice, LengthTime and Lyrics, with the values a new record would get, in
// that order, and stored with one statement. LongName, DiskVolume and the descriptive
// fields are never touched. A failure shows "Drive not ready" (68 to 71) or its text
// with "( modSonduvex.UpdateMidi_Do)"; nothing of the record is then stored. A record
// another program deleted meanwhile is no failure: it is passed over.
UpdateOutcome UpdateMidi_Do(const QString& path, catalogue::Recordset& foundSet);
// The same with the reading a worker may have made ahead (UpdateLookAhead), used only
// while the file on the disk is still the one it read.
UpdateOutcome UpdateMidi_Do(const QString& path, catalogue::Recordset& foundSet, RecordFile& file);

// The update run of the update window and of `sonduvex-cli update`: UpdateMidi_Do for
// every record of the found set, from its first record on, in the run's own set (see
// FoundSetRun), yielding after each record, until the count is reached or gbRunning is
// cleared. A record deleted meanwhile is counted and passed over. Worker threads read
// and analyse the files of the records ahead; the records are written one after the
// other in the run's order, those whose rewriting shows nothing in batches of a few
// hundred (BatchCommit), and a record's progress is shown only once it was committed.
// Before anything is shown or logged, what the batch holds is committed and shown. In
// a catalogue file, a row that already holds exactly what the file gives is left as it
// is (the usual update writes nothing).
class UpdateRun : public FoundSetRun
{
public:
    using FoundSetRun::FoundSetRun;

    // Threads that read the files ahead (AnalysisWorkers); 1 reads each file when its
    // record is reached. Default: sized to the machine.
    void setWorkers(int workers) { m_workers = workers; }
    // The most records one transaction holds (BatchCommit; it is committed after 50 ms
    // at the latest). With 1 each record is committed before the next yield.
    void setBatchRecords(int records) { m_batchRecords = records; }
    void UpdateMidi_Init();
    // Records of the last run whose file reading a worker made ahead.
    int recordsReadAhead() const { return m_recordsReadAhead; }

private:
    void report(const AppError& failure) override;

    int m_workers = AnalysisWorkers::defaultWorkers();
    int m_batchRecords = catalogue::BatchCommit::kMaxRecords;
    int m_recordsReadAhead = 0;
};

} // namespace sdx::maintenance
