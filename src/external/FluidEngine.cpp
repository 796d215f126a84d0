/*
 * Plays MIDI data held in memory through FluidSynth and checks beforehand whether its player
 * accepts such data. The first play builds the synthesizer and starts a thread that loads the
 * soundfont; a play asked for meanwhile is kept pending and started by that thread. Later plays
 * reuse the loaded synthesizer and replace only the player and the audio output. A mutex guards
 * the player, the output and the pending state, and functions ending in Locked expect the caller
 * to hold it. Seeks reach the rendering side through an atomic tick instead.
 */
#include "external/FluidEngine.h"

#include "external/FluidLog.h"
#include "maintenance/FileExists.h"
#include "platform/NativePath.h"

#include <fluidsynth.h>

#include <algorithm>

namespace sdx::external {
namespace {

// The events of the file reader's check go nowhere.
int dropEvent(void*, fluid_midi_event_t*)
{
    return FLUID_OK;
}

} // namespace

FluidEngine::FluidEngine() = default;

FluidEngine::~FluidEngine()
{
    dropSynth();
}

// Returns the reason the player gives for not taking the data, or an empty text when it takes it.
// The result is also empty when the settings, synthesizer or player cannot be created, since
// nothing was then learned about the data.
QString FluidEngine::refusal(const QByteArray& midi)
{
    FluidLogCapture log;
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings)
        return {};
    // Nothing is heard and no event reaches it: the least the synthesizer can be. The
    // player runs on the clock of the rendered samples, so rendering a block here runs
    // its first tick, where it reads the file.
    fluid_settings_setint(settings, "synth.polyphony", 1);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_player_t* player = synth ? new_fluid_player(synth) : nullptr;
    QString words;
    if (player) {
        fluid_player_set_playback_callback(player, dropEvent, nullptr);
        if (fluid_player_add_mem(player, midi.constData(), static_cast<size_t>(midi.size())) != FLUID_OK
            || fluid_player_play(player) != FLUID_OK) {
            words = log.firstError(QStringLiteral("the player does not take it"));
        } else {
            constexpr int kFrames = 64;
            float left[kFrames];
            float right[kFrames];
            // Renders at most 4 blocks of 64 frames, 256 in all, and stops early once the total
            // tick count is above 0, which shows that the file has been read. A player no longer
            // playing at that point has given up on the data.
            for (int block = 0; block < 4 && fluid_player_get_status(player) == FLUID_PLAYER_PLAYING
                 && fluid_player_get_total_ticks(player) <= 0;
                 ++block)
                fluid_synth_write_float(synth, kFrames, left, 0, 1, right, 0, 1);
            if (fluid_player_get_status(player) != FLUID_PLAYER_PLAYING)
                words = log.firstError(QStringLiteral("the player stopped at once"));
        }
        fluid_player_stop(player);
        delete_fluid_player(player);
    }
    if (synth)
        delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return words;
}

bool FluidEngine::makeSynth()
{
    if (m_synth)
        return true;
    // The output is read only when a synthesizer is built, so a changed AudioOutput takes effect
    // only after dropSynth() and a new play.
    const AudioOutput output = audioOutput();
    m_drivers = output.drivers;
    m_settings = new_fluid_settings();
    if (m_settings) {
        if (!output.fileName.isEmpty())
            fluid_settings_setstr(m_settings, "audio.file.name", platform::encodePath(output.fileName).constData());
        m_synth = new_fluid_synth(m_settings);
    }
    if (!m_synth)
        m_error = QStringLiteral("The synthesizer could not be set up.");
    return m_synth != nullptr;
}

// The soundfont load cannot be interrupted; it ends within its load time.
void FluidEngine::dropSynth()
{
    // The join comes first because the loader uses m_synth and may start a pending play as it
    // ends; stop() then removes that player before the synthesizer goes. Call this without m_mutex
    // held: the loader and stop() both lock it.
    if (m_loader.joinable())
        m_loader.join();
    stop();
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
    m_synth = nullptr;
    m_settings = nullptr;
    m_soundFontReady = false;
    std::lock_guard lock(m_mutex);
    m_soundFontError.clear();
}

// The caller owns the driver returned. Each attempt has its own log capture, so every reason in
// the error text belongs to the driver named before it.
_fluid_audio_driver_t* FluidEngine::openDriver(QString* error)
{
    QStringList reasons;
    for (const QString& name : m_drivers) {
        FluidLogCapture log;
        fluid_settings_setstr(m_settings, "audio.driver", name.toLatin1().constData());
        if (fluid_audio_driver_t* driver = new_fluid_audio_driver(m_settings, m_synth))
            return driver;
        reasons << name + QStringLiteral(": ") + log.firstError(QStringLiteral("did not open"));
    }
    if (error)
        *error = QStringLiteral("No audio output could be opened (%1)").arg(reasons.join(QStringLiteral("; ")));
    return nullptr;
}

// False leaves the reason in m_error. True means playing or, while the soundfont loads, accepted:
// a failure after that arrives through m_lateFailure.
bool FluidEngine::play(const QByteArray& midi)
{
    m_error.clear();
    bool failedBefore = false;
    {
        std::lock_guard lock(m_mutex);
        ++m_serial;
        failedBefore = !m_soundFontError.isEmpty();
    }
    if (failedBefore)
        dropSynth(); // the soundfont may have been mended or another one named since
    // The thread object stays joinable after its function has returned, until dropSynth() joins
    // it. Joinable therefore means that a load was started, finished or not, and the soundfont is
    // loaded once per synthesizer.
    if (!m_loader.joinable()) {
        const QString path = soundFontPath();
        if (path.isEmpty()) {
            m_error = QStringLiteral("No General MIDI soundfont was found (the package fluid-soundfont-gm, or the "
                                     "setting SoundFont).");
            return false;
        }
        if (!maintenance::fFileExists(path)) {
            m_error = QStringLiteral("The soundfont %1 does not exist.").arg(path);
            return false;
        }
        if (!makeSynth())
            return false;
        m_loader = std::thread([this, path] { loadSoundFont(path); });
    }
    // Held to the end of the function, so the loader cannot finish in between: either
    // m_soundFontReady is already seen here, or the loader later sees m_pendingPlay.
    std::lock_guard lock(m_mutex);
    dropPlayerLocked();
    m_pending = midi;
    if (!m_soundFontError.isEmpty()) { // failed between the check above and now
        m_error = m_soundFontError;
        return false;
    }
    if (m_soundFontReady)
        return startPlayerLocked(&m_error);
    // The soundfont is still loading: the output is tried now, so that a missing one
    // is reported at once, and the play starts when the load is done.
    fluid_audio_driver_t* probe = openDriver(&m_error);
    if (!probe)
        return false;
    delete_fluid_audio_driver(probe);
    m_pendingPlay = true;
    return true;
}

// Runs on the loader thread. The load itself is done without m_mutex, so play(), seek() and stop()
// need not wait for it.
void FluidEngine::loadSoundFont(const QString& path)
{
    QString failure;
    {
        FluidLogCapture log;
        if (fluid_synth_sfload(m_synth, platform::encodePath(path).constData(), 1) == FLUID_FAILED)
            failure = QStringLiteral("The soundfont %1 could not be loaded: %2")
                          .arg(path, log.firstError(QStringLiteral("FluidSynth gave no reason")));
    }
    QString late;
    unsigned serial = 0;
    {
        std::lock_guard lock(m_mutex);
        m_soundFontError = failure;
        // Set after a failed load too: it says only that loading is over, so m_soundFontError has
        // to be looked at first, as play() does.
        m_soundFontReady = true;
        if (m_pendingPlay) {
            serial = m_serial;
            if (!failure.isEmpty()) {
                m_pendingPlay = false;
                late = failure;
            } else if (!startPlayerLocked(&late) && late.isEmpty()) {
                late = QStringLiteral("The MIDI file player could not be started.");
            }
        }
    }
    // Called after the lock is released, so the receiver may call back into functions that take
    // it. The serial is that of the play which failed; comparing it with serial() shows whether a
    // later play() or stop() has overtaken it.
    if (!late.isEmpty() && m_lateFailure)
        m_lateFailure(serial, late);
}

// Player first, output last: the synthesizer starts rendering the moment the output
// exists (and stops the moment it is gone).
bool FluidEngine::startPlayerLocked(QString* error)
{
    m_pendingPlay = false;
    m_player = new_fluid_player(m_synth);
    if (!m_player) {
        if (error)
            *error = QStringLiteral("The MIDI file player could not be set up.");
        return false;
    }
    fluid_player_add_mem(m_player, m_pending.constData(), static_cast<size_t>(m_pending.size()));
    m_tickSeek.player = m_player;
    // A seek made while the soundfont was loading is handed over before playback starts, so the
    // first tick callback carries it out; -1 means none.
    m_tickSeek.tick = m_pendingSeek;
    m_pendingSeek = -1;
    fluid_player_set_tick_callback(m_player, &FluidEngine::onTick, &m_tickSeek);
    fluid_player_play(m_player);
    m_driver = openDriver(error);
    if (!m_driver) {
        dropPlayerLocked();
        return false;
    }
    return true;
}

void FluidEngine::dropPlayerLocked()
{
    m_pendingPlay = false;
    m_pendingSeek = -1;
    // The output goes first, which ends the rendering, so that nothing is using the player when it
    // is deleted.
    if (m_driver) {
        delete_fluid_audio_driver(m_driver);
        m_driver = nullptr;
    }
    if (m_player) {
        fluid_player_stop(m_player);
        delete_fluid_player(m_player);
        m_player = nullptr;
        m_tickSeek.player = nullptr;
        m_tickSeek.tick = -1;
        // The synthesizer outlives the player, so notes still sounding would be heard in the next
        // play; channel -1 means all channels.
        fluid_synth_all_sounds_off(m_synth, -1);
    }
}

void FluidEngine::stop()
{
    std::lock_guard lock(m_mutex);
    // A new serial marks any failure still to be reported as belonging to an earlier play.
    ++m_serial;
    dropPlayerLocked();
}

// Gives -1 when nothing plays. A requested position is reported until the callback takes it: after
// seek(960) the answer is 960 at once, not the old place.
int FluidEngine::currentTick() const
{
    std::lock_guard lock(m_mutex);
    if (m_pendingPlay)
        return m_pendingSeek >= 0 ? m_pendingSeek : 0;
    if (!m_player || !m_driver || fluid_player_get_status(m_player) != FLUID_PLAYER_PLAYING)
        return -1;
    const int seeking = m_tickSeek.tick.load();
    return seeking >= 0 ? seeking : fluid_player_get_current_tick(m_player);
}

int FluidEngine::onTick(void* data, int)
{
    auto* seek = static_cast<TickSeek*>(data);
    // The exchange takes the request and clears it in one step, so each is carried out once and
    // one arriving meanwhile is kept for the next tick. No lock is taken here, because
    // dropPlayerLocked() ends the rendering while holding m_mutex.
    if (const int to = seek->tick.exchange(-1); to >= 0)
        fluid_player_seek(seek->player, to);
    return FLUID_OK;
}

bool FluidEngine::seek(int tick)
{
    std::lock_guard lock(m_mutex);
    // Negative values mean "no request" in both tick fields, so -5 has to become 0 or the seek
    // would be ignored.
    tick = std::max(tick, 0);
    if (m_pendingPlay) {
        m_pendingSeek = tick;
        return true;
    }
    if (!m_player || !m_driver || fluid_player_get_status(m_player) != FLUID_PLAYER_PLAYING)
        return false;
    m_tickSeek.tick = tick;
    return true;
}

unsigned FluidEngine::serial() const
{
    std::lock_guard lock(m_mutex);
    return m_serial;
}

bool FluidEngine::playing() const
{
    std::lock_guard lock(m_mutex);
    if (m_pendingPlay)
        return true;
    if (!m_player || !m_driver || fluid_player_get_status(m_player) != FLUID_PLAYER_PLAYING)
        return false;
    // The player goes on for the release of the last notes and a grace time after the
    // last event; the file has ended when its last event is played. Before the player
    // has read the file the total is 0.
    const int total = fluid_player_get_total_ticks(m_player);
    // With a total of 1920 ticks, tick 1919 still counts as playing and tick 1920 does not.
    return total <= 0 || fluid_player_get_current_tick(m_player) < total;
}

} // namespace sdx::external
