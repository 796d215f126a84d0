#pragma once

#include "external/AudioOutput.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;
struct _fluid_player_t;

namespace sdx::external {

// FluidSynth's synthesizer with its MIDI file player and audio output. The synthesizer
// is made on the first play and kept; the soundfont (some 140 MB) is loaded once, on a
// thread of its own, so that the first play returns at once, and a play asked for
// meanwhile starts the moment the soundfont is in. Each play gets a player and an
// output of its own, made in that order and dropped output first, so the output is
// silent between plays and nothing sounds after the engine is gone.
class FluidEngine
{
public:
    FluidEngine();
    ~FluidEngine();
    FluidEngine(const FluidEngine&) = delete;
    FluidEngine& operator=(const FluidEngine&) = delete;

    // Plays a whole Standard MIDI File from its bytes, replacing what played. False
    // when there is no soundfont or no audio output could be opened; error() says why.
    bool play(const QByteArray& midi);
    // Stops at once and silences every voice.
    void stop();
    // True from play until the player reached the end or was stopped.
    bool playing() const;
    // True once the soundfont is loaded (or failed to load).
    bool soundFontReady() const { return m_soundFontReady.load(); }
    QString error() const { return m_error; } // of the last play, on its thread

private:
    bool makeSynth();
    _fluid_audio_driver_t* openDriver(QString* error);
    void loadSoundFont(const QString& path);
    bool startPlayerLocked(QString* error);
    void dropPlayerLocked();

    QStringList m_drivers; // the output's drivers, taken when the synthesizer is made
    _fluid_hashtable_t* m_settings = nullptr;
    _fluid_synth_t* m_synth = nullptr;
    _fluid_audio_driver_t* m_driver = nullptr; // guarded by m_mutex
    _fluid_player_t* m_player = nullptr; // guarded by m_mutex
    QByteArray m_pending; // guarded by m_mutex
    bool m_pendingPlay = false; // guarded by m_mutex
    mutable std::mutex m_mutex;
    std::thread m_loader;
    std::atomic<bool> m_soundFontReady { false };
    QString m_error; // written and read on the caller's thread only
};

} // namespace sdx::external
