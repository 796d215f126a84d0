#pragma once

#include "maintenance/MidiFileRead.h"

#include <QJsonObject>
#include <QString>

namespace sdx::maintenance {

// The values one file would get in the catalogue as a JSON object (LongName, FileSize,
// LastDate in ISO 8601 with the local offset, MidiFormat, NumberOfTracks, KeySign,
// Tempo, TimeSign, Length, CopyrightNotice, LengthTime as "00:MM:SS" / "23:59:59" /
// null, Lyrics) and "failures": the messages the analysis would have shown, in their
// order. Nothing is shown, stored or logged.
QJsonObject midiInfoJson(const QString& path, const MidiFileRead& file);

} // namespace sdx::maintenance
