#pragma once

#include "maintenance/DuplicateFinder.h"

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

// Reads the files of the records that are present for their fingerprints, one by one,
// each stored as soon as it is read.
FingerprintRunResult readMissingFingerprints(
    const catalogue::Database& db, const std::vector<UnprintedRecord>& records, const FingerprintProgress& progress);

} // namespace sdx::maintenance
