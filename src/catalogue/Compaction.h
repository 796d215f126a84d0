#pragma once

#include "catalogue/CompanionNames.h"

#include <functional>

namespace sdx::catalogue {

// The steps of a compaction, in the order they run.
enum class CompactionStep {
    DeleteTemporary, // a temporary file left by an earlier run goes
    Repair, // integrity check and REINDEX; then the file is held alone, its WAL emptied
    Compact, // VACUUM INTO the temporary file, which becomes a WAL file and is flushed
    CheckBackup, // the previous backup's WAL and journal go; it stays until replaced
    Replace, // the compacted copy and the catalogue swap their names in one step
    Backup, // the previous catalogue, now under the temporary name, replaces the backup
    Release, // the hold on the previous file ends
};

// What tests may change about a run: a call before each step (to fail it or to end
// the process there), and the way of a file system that cannot swap two names: the
// previous backup replaced by a copy of the catalogue made through SQLite, then the
// compacted copy renamed over the catalogue.
struct CompactionProbe
{
    std::function<void(CompactionStep)> beforeStep;
    bool copyBackup = false;
};

// Repairs the catalogue and replaces it by a compacted copy, keeping the previous file
// under the backup name. No connection of this process may hold the catalogue; one of
// another process makes the repair fail ("database is locked") before anything is
// written. At every instant the catalogue's name holds either the previous or the
// compacted catalogue, complete, and the backup never shares its data with it (no
// second name of the live file). Only the exact companion names are touched: on Linux
// Music.BAK beside music.mdb belongs to another catalogue. The catalogue must be a
// file, not a symbolic link (see companionNamesOfFile). Throws AppError at the failing
// step; the steps after it are not done.
void compactCatalogue(const CompanionNames& names, const CompactionProbe& probe = {});

} // namespace sdx::catalogue
