#pragma once

#include <QTextStream>

namespace sdx::catalogue {
class Database;
}

namespace sdx::cli {

// What is known of the records without music details after the one-time run.
struct MusicDetailsGap
{
    int without = 0; // records that still have none
    int absent = 0; // of those: the file not there (its disk absent, gone)
    bool readOnly = false; // the catalogue cannot be written: nothing was read
};

// The one-time run of the commands that count, show or find the music details: the
// files of the records without them that are present are read (once each, for every
// value they lack) before the command answers. A read-only catalogue is not read.
// Throws AppError.
MusicDetailsGap readMissingMusicDetails(const catalogue::Database& db);

// Tells on err how many records were left without details and why; nothing when none.
void reportMusicDetailsGap(const MusicDetailsGap& gap, QTextStream& err);

} // namespace sdx::cli
