#pragma once

#include "external/AudioOutput.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;
struct _fluid_player_t;

namespace sdx::external {

// FluidSynth's synthesizer with one audio output and its MIDI file player. Made on
// the first play and kept until destroyed. The soundfont (some 140 MB) is loaded once,
// on a thread of its own, so that the first play returns at once; a play asked for
// meanwhile starts the moment the soundfont is in. Destroying the engine silences
// it: nothing sounds after its owner is gone.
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
    QString error() const { return m_error; }

private:
    bool openOutput();
    void loadSoundFont(const QString& path);
    void startPlayerLocked();
    void dropPlayerLocked();

    _fluid_hashtable_t* m_settings = nullptr;
    _fluid_synth_t* m_synth = nullptr;
    _fluid_audio_driver_t* m_driver = nullptr;
    _fluid_player_t* m_player = nullptr; // guarded by m_mutex
    QByteArray m_pending; // guarded by m_mutex
    bool m_pendingPlay = false; // guarded by m_mutex
    mutable std::mutex m_mutex;
    std::thread m_loader;
    std::atomic<bool> m_soundFontReady { false };
    QString m_error;
};

} // namespace sdx::external
