#pragma once

#include "maintenance/DuplicateFinder.h"
#include "maintenance/FileAnalysis.h"
#include "maintenance/WorkerThreads.h"

#include <functional>
#include <vector>

namespace sdx::maintenance {

// A record that lacks some of the values derived from its file (see AnalysisPart).
struct RecordToRead
{
    UnprintedRecord record;
    unsigned missing = 0; // the parts it lacks or has stale
};

// The records that lack one of the parts a command needs, in key order, each with every
// part it lacks (the one-time run reads its file once for all of them); makes the
// tables of an older catalogue first. Fingerprints that are needed are judged as
// recordsWithoutFingerprints does (by the file where it can be looked at), the other
// parts by the record: a row written for another FileSize or LastDate is stale. Throws
// AppError.
std::vector<RecordToRead> recordsMissingAnalysis(const catalogue::Database& db, unsigned needed);

// The records without fresh music details: what a command that shows or finds or counts
// the details offers to read (see readMissingAnalysis). Throws AppError.
std::vector<RecordToRead> recordsWithoutMusicDetails(const catalogue::Database& db);

struct FingerprintRunResult
{
    int read = 0; // records that got the parts needed that they lacked
    int leftOut = 0; // records whose files were not there or not read, or not reached
    int absent = 0; // of those left out: the file not there (its disk absent, gone)
    bool cancelled = false;
};

// Called before each file: how many are done, how many there are, the file's path.
// False cancels the run; what was read before stays stored, so a later run resumes.
using FingerprintProgress = std::function<bool(int done, int total, const QString& path)>;

// The one-time run: reads the file of each record that is present (a plain file on the
// volume the record names) once, for every part the record lacks, each record's parts
// stored together as soon as its turn comes, in the records' order. `workers` threads
// look at and read the files ahead (one: each file when its turn comes); the progress,
// the labels asked and what is stored are the same as one file at a time. A record
// counts as read when it got the parts in `needed` that it lacked.
FingerprintRunResult readMissingAnalysis(const catalogue::Database& db, const std::vector<RecordToRead>& records,
    unsigned needed, const FingerprintProgress& progress, int workers = defaultWorkers());

// The same for records known to lack their fingerprints: the details and signature are
// read with them.
FingerprintRunResult readMissingFingerprints(const catalogue::Database& db, const std::vector<UnprintedRecord>& records,
    const FingerprintProgress& progress, int workers = defaultWorkers());

} // namespace sdx::maintenance
