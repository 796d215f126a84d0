#pragma once

#include "catalogue/FieldType.h"

#include <QStringList>

namespace sdx::catalogue {

// The tables of a catalogue, fields in order. Schema version is kept in the file.
inline constexpr int kSchemaVersion = 1;
// PRAGMA application_id of a catalogue file ("SDX3"), so a foreign SQLite file is told apart.
inline constexpr int kApplicationId = 0x53445833;

const TableDef& tabData();
const TableDef& tabStyle();
const TableDef& tabClass();
// Table or saved query by source name ("tabData", "qryStyle", ...); nullptr if unknown.
const TableDef* sourceDef(const QString& sourceName);

// The table a source reads and writes: the table itself, or the table behind a saved
// query (qryStyle -> tabStyle). nullptr if unknown.
const TableDef* baseTableOf(const QString& sourceName);
// The SQL column that identifies a row of a table (its bookmark): the hidden
// "RecordKey" of tabData, "ID" of the lookup tables. Never reused after a delete.
QString keyColumn(const TableDef& table);
// Declared SQL column type of a field ("TEXT", "INTEGER", "REAL").
QString sqlType(FieldType type);
// The statements that create an empty catalogue's tables and indexes.
QStringList schemaStatements();

} // namespace sdx::catalogue
