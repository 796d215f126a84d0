#pragma once

#include <QString>

namespace sdx::catalogue {
class Recordset;
}

namespace sdx::maintenance {

enum class AddOutcome {
    Added, // a new record was stored
    Duplicate, // the store refused it as already catalogued (3022); nothing shown
    Failed, // reported to the user; nothing stored
    // The catalogue itself failed (locked by another program, disk full, damaged):
    // reported to the user once, naming the catalogue; nothing stored, and a run
    // adding many files stops, since every further file would fail the same way.
    CatalogueFailed,
};

// One MIDI file becomes one new record of the catalogue's tabData record set.
AddOutcome OpenFileForMidiInfo(const QString& path, catalogue::Recordset& tabData);

} // namespace sdx::maintenance
