#pragma once

#include <QString>

namespace sdx::catalogue {

// The three files of a compaction, all in the catalogue's folder: the catalogue, the
// temporary file the compacted copy is written to and the backup of the previous file.
// The extension of the file name (after its last dot; a leading dot of a hidden name
// does not count) is replaced by "NEW" and "BAK": Sonduvex.mdb gives Sonduvex.NEW and
// Sonduvex.BAK. A name without an extension gets ".NEW" and ".BAK" appended, and so
// does a name whose own extension is NEW or BAK in any letter case, so that neither
// companion can ever be the catalogue itself.
struct CompanionNames
{
    QString catalogue;
    QString temporary;
    QString backup;
};

CompanionNames companionNames(const QString& cataloguePath);

} // namespace sdx::catalogue
