#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace sdx::catalogue {

// The file key (LongName, DiskVolume) identifies a record: idxFile refuses a second
// record with the same two texts. SQLite's unique index takes nulls as all different,
// so a second index holds the key for records with a null field, a null counting as
// equal to a null and never equal to a text.
inline const QString kFileKeyNullIndex = QStringLiteral("idxFileNullKey");
QString fileKeyNullIndexStatement();

// Catalogues of earlier versions held the rule for nulls by two triggers instead, which
// made SQLite keep a statement journal for every record added.
inline const QString kFileKeyInsertTrigger = QStringLiteral("trgFileKeyInsert");
inline const QString kFileKeyUpdateTrigger = QStringLiteral("trgFileKeyUpdate");
QStringList fileKeyTriggers();

// Brings an open catalogue's rule up to date: the triggers dropped and the index
// made, in one transaction. Only looked at by a read, so a catalogue that has the
// index is not written to. One that cannot be written now (read-only, locked) stays as
// it is and is upgraded by a later opening. One whose records already break the rule
// (stored before it held for nulls) cannot get the index; it keeps, or gets, the
// triggers, which refuse further such records.
void upgradeFileKeyRule(QSqlDatabase& db);

} // namespace sdx::catalogue
