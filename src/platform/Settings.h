#pragma once

#include <QString>

#include <memory>

namespace sdx {

// Keys of section "Config" of application "Sonduvex32". Every value is a text.
namespace key {
inline const QString XPos = QStringLiteral("XPos");
inline const QString YPos = QStringLiteral("YPos");
inline const QString DatabaseName = QStringLiteral("DatabaseName");
inline const QString Sequencer1 = QStringLiteral("Sequencer1");
inline const QString Sequencer2 = QStringLiteral("Sequencer2");
inline const QString Sequencer3 = QStringLiteral("Sequencer3");
inline const QString Sequencer4 = QStringLiteral("Sequencer4");
inline const QString ActiveSequencer = QStringLiteral("active Sequencer");
inline const QString Mixer = QStringLiteral("Mixer");
inline const QString Viewer = QStringLiteral("Viewer");
// Path of the General MIDI soundfont for playback; empty: the system's default.
inline const QString SoundFont = QStringLiteral("SoundFont");
} // namespace key

// The per-user settings store. Reads give the caller's default for a key never
// written; writes reach the store at once, and a write the store cannot keep throws
// AppError (70, permission denied) for the writer's own error handling to report.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    virtual QString value(const QString& key, const QString& defaultValue = {}) const = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
};

// QSettings, organisation and application "Sonduvex32", group "Config". With a file
// path it uses that INI file instead (tests, portable use).
std::unique_ptr<SettingsStore> makeQSettingsStore(const QString& iniFile = {});

SettingsStore& settings();
void setSettings(SettingsStore* store);

} // namespace sdx
