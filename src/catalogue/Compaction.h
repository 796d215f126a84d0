#pragma once

#include "catalogue/CompanionNames.h"

#include <functional>

namespace sdx::catalogue {

// The steps of a compaction, in the order they run.
enum class CompactionStep {
    DeleteTemporary, // a temporary file left by an earlier run goes
    Repair, // integrity check and REINDEX; then the file is held alone, its WAL emptied
    Compact, // VACUUM INTO the temporary file, which becomes a WAL file and is flushed
    DeleteBackup, // the previous backup goes
    Backup, // the catalogue gets the backup name as a second name (or a copy)
    Replace, // the temporary file is renamed over the catalogue in one step
    Release, // the hold on the previous file ends
};

// What tests may change about a run: a call before each step (to fail it or to end
// the process there), and the copied backup that a file system without hard links gets.
struct CompactionProbe
{
    std::function<void(CompactionStep)> beforeStep;
    bool copyBackup = false;
};

// Repairs the catalogue and replaces it by a compacted copy, keeping the previous file
// under the backup name. No connection of this process may hold the catalogue; one of
// another process makes the repair fail ("database is locked") before anything is
// written. At every instant the catalogue's name holds either the previous or the
// compacted catalogue, complete. Throws AppError at the failing step; the steps after
// it are not done.
void compactCatalogue(const CompanionNames& names, const CompactionProbe& probe = {});

} // namespace sdx::catalogue
