#pragma once

#include "catalogue/FieldType.h"

namespace sdx::catalogue {

// The tables of a catalogue, fields in order. Schema version is kept in the file.
inline constexpr int kSchemaVersion = 1;

const TableDef& tabData();
const TableDef& tabStyle();
const TableDef& tabClass();
// Table or saved query by source name ("tabData", "qryStyle", ...); nullptr if unknown.
const TableDef* sourceDef(const QString& sourceName);

} // namespace sdx::catalogue
