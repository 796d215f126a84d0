#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace sdx::catalogue {

// The tables a catalogue copy carries, in the order they are copied (the lookup lists,
// then the records, then the tables kept per record by RecordKey). A table kept beside
// tabData is copied once it is named here: the copy is generic over the columns. The
// file operation journal is not copied: it belongs to the processes of the catalogue
// it was written in.
const QStringList& copiedTables();

// One table as copied: rows and a SHA-256 over its rows in key order, the same for
// equal contents on every back end.
struct CopiedTable
{
    QString table;
    qint64 rows = 0;
    QByteArray digest;
};

// Progress of a copy: the table, rows copied so far and the rows it has.
using CopyProgress = std::function<void(const QString& table, qint64 done, qint64 total)>;

// Copies every table of copiedTables() that the catalogue at `from` has into the one
// at `to` (a location Database::open takes), rows and keys as they are, so that
// records keep their RecordKey and what is kept per record stays theirs. `to` is made
// when it does not exist; it must otherwise be a writable catalogue whose copied tables
// are all empty. Everything is written in one transaction on `to`, verified (rows per
// table and the digest of each table read back) before it is committed: a failure or a
// kill leaves `to` empty (one made by the call stays, as an empty catalogue: nothing
// removes a catalogue file). `from` is read in one read transaction, so the
// copy is one state of it even while others write. Throws AppError (refusals with
// kCopyRefused) and leaves `to` unchanged.
QList<CopiedTable> copyCatalogue(const QString& from, const QString& to, const CopyProgress& progress = {});

// The same digests read from a catalogue, for a check of a copy made earlier.
QList<CopiedTable> catalogueContents(const QString& location);

inline constexpr int kCopyRefused = 3051; // the store's "could not open / use" group

} // namespace sdx::catalogue
