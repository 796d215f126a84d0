#pragma once

#include "external/AudioOutput.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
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
// meanwhile starts the moment the soundfont is in. A soundfont that fails to load
// takes the synthesizer with it: the next play makes a new one and loads again. Each
// play gets a player and an output of its own, made in that order and dropped output
// first, so the output is silent between plays and nothing sounds after the engine is
// gone.
class FluidEngine
{
public:
    // Called on the loader thread when the play that waited for the soundfont cannot
    // start (the soundfont did not load, or no output opened then): the serial of that
    // play and the reason, as error() would give it.
    using LateFailure = std::function<void(unsigned serial, const QString& reason)>;

    FluidEngine();
    ~FluidEngine();
    FluidEngine(const FluidEngine&) = delete;
    FluidEngine& operator=(const FluidEngine&) = delete;

    // FluidSynth's words when its MIDI file player refuses the file, empty when it reads
    // it. The player reads a file only when it starts playing, on the audio thread,
    // where a refusal is plain silence; here the same player reads it at once, into a
    // silent synthesizer of its own.
    static QString refusal(const QByteArray& midi);

    // Set before the first play.
    void setLateFailure(LateFailure callback) { m_lateFailure = std::move(callback); }
    // Plays a whole Standard MIDI File from its bytes, replacing what played. False
    // when there is no soundfont, it failed to load or no audio output could be opened;
    // error() says why, in FluidSynth's words where it gave some.
    bool play(const QByteArray& midi);
    // Stops at once and silences every voice.
    void stop();
    // True from play until the player reached the end or was stopped.
    bool playing() const;
    // The tick the player has reached in its file; 0 while the play waits for the
    // soundfont, -1 when nothing plays.
    int currentTick() const;
    // Moves the play to a tick of its file; a play still waiting for the soundfont
    // starts there. False when nothing plays.
    bool seek(int tick);
    // Counts the plays and stops; a late failure names the play it belongs to.
    unsigned serial() const;
    // True once the soundfont is loaded (or failed to load).
    bool soundFontReady() const { return m_soundFontReady.load(); }
    QString error() const { return m_error; } // of the last play, on its thread

private:
    bool makeSynth();
    void dropSynth();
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
    int m_pendingSeek = -1; // guarded by m_mutex; where a waiting play starts
    // A seek the player takes on its next tick on the audio thread: one asked for
    // before the player has read its file would be lost when it does.
    struct TickSeek
    {
        _fluid_player_t* player = nullptr;
        std::atomic<int> tick { -1 };
    };
    static int onTick(void* data, int tick);
    TickSeek m_tickSeek;
    QString m_soundFontError; // guarded by m_mutex; set when the load failed
    unsigned m_serial = 0; // guarded by m_mutex
    mutable std::mutex m_mutex;
    std::thread m_loader;
    std::atomic<bool> m_soundFontReady { false };
    LateFailure m_lateFailure;
    QString m_error; // written and read on the caller's thread only
};

} // namespace sdx::external
