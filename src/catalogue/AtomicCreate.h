#pragma once

#include <QString>

namespace sdx::catalogue {

// A new catalogue file is built under a temporary name in the folder of its target and
// takes the target's name only once it is complete, so that a process killed while it
// creates one leaves either no catalogue or a whole one, never an empty or half-built
// file under the catalogue's name.

// "<folder>/.<name>.new-<pid>-<serial>": hidden, in the same folder (same file system,
// so the rename is atomic), and telling which process is building it.
QString temporarySibling(const QString& target);

enum class Published {
    Created, // the temporary file is now the target
    AlreadyThere, // another file had the name meanwhile; the temporary file is removed
};

// Flushes the temporary file to disk, gives it the target's name unless a file has
// that name (an existing file is never replaced: a racing process that published first
// wins, and both then use its catalogue), and flushes the folder. Throws AppError.
Published publishNoReplace(const QString& temporary, const QString& target);

// Removes the temporary files (and their SQLite companions) that processes which are
// no longer running left beside target.
void removeStaleTemporaries(const QString& target);

// Removes a file that no connection has open, with its -journal, -wal and -shm files.
void removeWithCompanions(const QString& file);

} // namespace sdx::catalogue
