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
};

// One MIDI file becomes one new record of the catalogue's tabData record set.
AddOutcome OpenFileForMidiInfo(const QString& path, catalogue::Recordset& tabData);

} // namespace sdx::maintenance
