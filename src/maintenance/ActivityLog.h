#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace sdx::maintenance {

inline const QString kLogOpenNoMidi = QStringLiteral("OPEN - MAYBE NO MIDIFILE: ");
inline const QString kLogUpdateNotFound = QStringLiteral("UPDATE - FILE NOT FOUND: ");
inline const QString kLogUpdateNoMidi = QStringLiteral("UPDATE - MAYBE NO MIDIFILE: ");
inline const QString kLogCompareNotFound = QStringLiteral("COMPARE - FILE NOT FOUND: ");
// A folder of a scanned tree that belongs to another volume (a file system mounted
// inside the tree), left out because its files would carry the wrong label.
inline const QString kLogScanOtherVolume = QStringLiteral("SCAN - OTHER VOLUME LEFT OUT: ");

// "Sonduvex.log" in the program folder.
QString logFilePath();

// The text of an entry: prefix, the user's short date, ", ", the user's time (with
// seconds), ", ", the path. Written as UTF-8, the encoding of this system's text files.
QString logEntryText(const QString& prefix, const QString& path, const QDateTime& when);

// The time of an entry in the locale's short form; where that leaves out the seconds
// they are added after the minutes with the form's own separator, so that entries of
// two runs a minute apart stay apart.
QString logTimeText(const QLocale& locale, const QTime& time);

// Appends one quoted entry line (prefix, short date, time, path) and sets
// gbLogWritten. The log is opened and closed for the line. Throws AppError when the
// log cannot be written.
void appendLogEntry(const QString& prefix, const QString& path);

// Entries appended by this process (for summaries).
int logEntriesWritten();

// After an update or compare run: separator line and the viewer, when something was
// logged; clears gbLogWritten in every case.
void ShowRunLog();

// Starts the viewer (setting "Viewer", the desktop's default opener when empty) with
// the log's path as its one argument. A viewer that cannot be started is reported in
// a message box and never ends the program; returns whether it started.
bool showLogInViewer();

} // namespace sdx::maintenance
