#pragma once

#include <QString>

namespace sdx::maintenance {

inline const QString kLogOpenNoMidi = QStringLiteral("OPEN - MAYBE NO MIDIFILE: ");
inline const QString kLogUpdateNotFound = QStringLiteral("UPDATE - FILE NOT FOUND: ");
inline const QString kLogUpdateNoMidi = QStringLiteral("UPDATE - MAYBE NO MIDIFILE: ");
inline const QString kLogCompareNotFound = QStringLiteral("COMPARE - FILE NOT FOUND: ");

// "Sonduvex.log" in the program folder.
QString logFilePath();

// Appends one quoted entry line (prefix, short date, time, path) and sets
// gbLogWritten. Throws AppError when the log cannot be written.
void appendLogEntry(const QString& prefix, const QString& path);

// Entries appended by this process (for summaries).
int logEntriesWritten();

// After an update or compare run: separator line and the viewer, when something was
// logged; clears gbLogWritten in every case.
void ShowRunLog();

} // namespace sdx::maintenance
