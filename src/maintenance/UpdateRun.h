#pragma once

#include "maintenance/FoundSetRun.h"

#include <QString>

namespace sdx::catalogue {
class Recordset;
}

namespace sdx::maintenance {

enum class UpdateOutcome {
    Rewritten, // the eleven fields were read again and stored
    NotFound, // logged as "UPDATE - FILE NOT FOUND: "; the record is unchanged
    Failed, // a message was shown; the record keeps its old values
};

// Reads the file at the path again into the current record of the found set: FileSize,
// LastDate, MidiFormat, NumberOfTracks, KeySign, Tempo, TimeSign, Length,
// CopyrightNotice, LengthTime and Lyrics, with the values a new record would get, in
// that order, and stored with one statement. LongName, DiskVolume and the descriptive
// fields are never touched. A failure shows "Drive not ready" (68 to 71) or its text
// with "( modSonduvex.UpdateMidi_Do)"; nothing of the record is then stored.
UpdateOutcome UpdateMidi_Do(const QString& path, catalogue::Recordset& foundSet);

// The update run of the update window and of `sonduvex-cli update`: UpdateMidi_Do for
// every record of the found set from the current one on, yielding after each record,
// until the count is reached or gbRunning is cleared.
class UpdateRun : public FoundSetRun
{
public:
    using FoundSetRun::FoundSetRun;

    void UpdateMidi_Init();

private:
    void report(const AppError& failure) override;
};

} // namespace sdx::maintenance
