#pragma once

#include "maintenance/DuplicateFinder.h"
#include "maintenance/WorkerThreads.h"

#include <functional>
#include <vector>

namespace sdx::maintenance {

struct FingerprintRunResult
{
    int read = 0; // records that got their fingerprints
    int leftOut = 0; // records whose files were not there or not read, or not reached
    bool cancelled = false;
};

// Called before each file: how many are done, how many there are, the file's path.
// False cancels the run; what was read before stays stored, so a later run resumes.
using FingerprintProgress = std::function<bool(int done, int total, const QString& path)>;

// Reads the files of the records that are present for their fingerprints, each stored
// as soon as its turn comes, in the records' order. `workers` threads look at and read
// the files ahead (one: each file when its turn comes); the progress, the labels asked
// and what is stored are the same as one file at a time.
FingerprintRunResult readMissingFingerprints(const catalogue::Database& db, const std::vector<UnprintedRecord>& records,
    const FingerprintProgress& progress, int workers = defaultWorkers());

} // namespace sdx::maintenance
