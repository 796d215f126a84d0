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

// The same for the file the path leads to: a symbolic link (or a chain of them, or a
// folder on the way that is one) is followed to the real file, so that the compacted
// catalogue and its companions are written in the real file's folder and the link stays
// a link to it. A path that leads nowhere is taken as it is.
CompanionNames companionNamesOfFile(const QString& cataloguePath);

} // namespace sdx::catalogue
