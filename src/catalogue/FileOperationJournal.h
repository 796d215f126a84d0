#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace sdx::catalogue {

class CatalogueBackend;
class Database;

// The file commands change a file and then its record; a process killed in between
// would leave a record naming no file. So the change is written down first, in a table
// of our own beside tabData ("tabFileOperation", one row per operation in progress),
// together with what makes the file recognisable (size, device and inode, and for a
// move a hash of its bytes, since a move to another file system makes a new file) and
// the process doing it. The row
// goes in the same transaction that stores the record's change. A row whose process no
// longer runs is settled when a program next opens the catalogue, by looking at where
// the complete file is now. Older versions of the program ignore the table.
inline constexpr const char* kFileOperationTable = "tabFileOperation";

enum class FileOperationKind { Copy, Move, Rename, Delete };

struct FileOperation
{
    FileOperationKind kind = FileOperationKind::Copy;
    qint64 recordKey = 0; // the tabData record that follows the file (none for a copy)
    QString oldPath; // the file as the record names it
    QString newPath; // where it goes (empty for a delete)
    QString newVolume; // the label of the volume a move goes to
};

// The statements that create the table when it is missing.
QStringList fileOperationTableStatements();

// Adds the table to a catalogue that has none; a catalogue that has it is not written
// to. Throws AppError when the store refuses.
void ensureFileOperationTable(QSqlDatabase& db);

// Writes the operation down for this process before its file is touched, committed
// when it returns (so it must not run inside a transaction), and gives the row's key.
// Throws AppError (the operation must then not be done).
qint64 beginFileOperation(const Database& db, const FileOperation& operation);

// Removes the row: run it in the transaction that stores the record's change, or on
// its own when the operation changed nothing or its record could not be stored.
// Throws AppError.
void endFileOperation(const Database& db, qint64 key);

// Settles the rows of processes that no longer run, each in one transaction, and
// removes their temporary copies: a move or rename whose complete file is at its new
// place gets its record rewritten (and an original that is still there as well, whole,
// removed: the move is finished); otherwise the record keeps naming the original. A
// delete whose file is gone takes its record with it. The rows hold local paths; a
// record of a file on a network share is found and rewritten in its own form (the path
// below the share, storedFileName), as the command itself stores it. A file is complete only when its
// size, and its identity or the hash of its bytes, are those written down. A row whose
// file is whole at neither place, or a delete whose folder is not there on the file's
// own file system (a disk not plugged in), waits for a later opening; so do the rows
// of running processes. On a server catalogue only the rows of this machine's processes
// are settled (each machine sees only its own processes and mount points). A catalogue
// that cannot be written is left as it is; this never throws, and a catalogue opened
// only for reading skips it. backend: the catalogue's engine (a server catalogue has
// the table from its schema).
void settleFileOperations(QSqlDatabase& db, const CatalogueBackend& backend);

} // namespace sdx::catalogue
