#pragma once

#include <QString>

namespace sdx::external {

class ExternalHost;

inline const QString kConfigurationTitle = QStringLiteral("Sonduvex32 Configuration");
inline const QString kNoSequencer = QStringLiteral("There's no Sequencer selected");
inline const QString kNoMixer = QStringLiteral("There's no mixer selected");
inline const QString kNoLyrics = QStringLiteral("There's no textfile to view");
inline const QString kLyricsTitle = QStringLiteral("Sonduvex32 View Lyrics");
inline const QString kNoLogFile = QStringLiteral("There's no logfile to view");
inline const QString kLogFileTitle = QStringLiteral("Sonduvex32 View logfile");

// Toolbar "sequenzer": the active sequencer program with the current record's path
// as its one argument, waited for with only this button disabled.
void StartSequenzer(ExternalHost& host);
// Toolbar "mixer": the mixer program without arguments, waited for likewise.
void StartMixer(ExternalHost& host);
// Toolbar "viewlyrics": the current record's lyrics text file in the viewer.
void ShowLyrics(ExternalHost& host);
// Command 402: the activity log in the viewer.
void ShowLogFile();

// The text shown when a configured program could not be started.
QString startFailureText(const QString& program, const QString& reason);

} // namespace sdx::external
