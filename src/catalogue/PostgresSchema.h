#pragma once

#include "catalogue/FieldType.h"

#include <QString>
#include <QStringList>

namespace sdx::catalogue {

// The server catalogue's collation of the text order: ICU's root collation at
// secondary strength, as kTextCollation of the file. Not deterministic, so that texts
// it holds equal ("Ärger", "ärger") are equal in ORDER BY and the next sort key
// decides, as in the file.
inline const QString kServerTextCollation = QStringLiteral("sdx_general");

// The row that marks a database as a catalogue: the program and its schema version
// (the file keeps the same in PRAGMA application_id and user_version).
inline const QString kServerVersionTable = QStringLiteral("tabCatalogueVersion");
inline const QString kServerProgram = QStringLiteral("Sonduvex32");

// The record's version on the server, counted up by the server on every change of the
// record, so that a save can tell that someone else changed it since it was read.
inline const QString kRowVersionColumn = QStringLiteral("RowVersion");

// Every committed change of tabData sends one notice on this channel (the server folds
// those of one transaction), its payload the writer's client mark (kClientSetting), so
// that a window can tell other clients' changes from its own (ChangeNotices.h).
inline const QString kRecordsChannel = QStringLiteral("sonduvex_records");
// The session setting that carries the client mark of this process's connections.
inline const QString kClientSetting = QStringLiteral("sdx.client");
// The notice's trigger, by which a catalogue made before it is recognised.
inline const QString kRecordsChangedTrigger = QStringLiteral("trgRecordsChanged");

QString serverColumnType(FieldType type);

// The trigger that sends the notices, with its function. Part of the schema; a
// catalogue made without it gets it from these (each can run again).
QStringList serverNoticeStatements();

// Everything an empty server catalogue gets but its version row, in order. Every
// statement can run again on a catalogue of this version without changing it.
QStringList serverSchemaStatements();

} // namespace sdx::catalogue
