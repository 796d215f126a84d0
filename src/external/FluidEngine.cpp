#include "external/FluidEngine.h"

#include "maintenance/FileExists.h"
#include "platform/NativePath.h"

#include <fluidsynth.h>

namespace sdx::external {

FluidEngine::FluidEngine() = default;

FluidEngine::~FluidEngine()
{
    // The soundfont load cannot be interrupted; it ends within its load time.
    if (m_loader.joinable())
        m_loader.join();
    stop();
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

bool FluidEngine::makeSynth()
{
    if (m_synth)
        return true;
    const AudioOutput output = audioOutput();
    m_drivers = output.drivers;
    m_settings = new_fluid_settings();
    if (m_settings) {
        if (!output.fileName.isEmpty())
            fluid_settings_setstr(m_settings, "audio.file.name", platform::encodePath(output.fileName).constData());
        m_synth = new_fluid_synth(m_settings);
    }
    if (!m_synth)
        m_error = QStringLiteral("the synthesizer could not be set up");
    return m_synth != nullptr;
}

_fluid_audio_driver_t* FluidEngine::openDriver(QString* error)
{
    for (const QString& name : m_drivers) {
        fluid_settings_setstr(m_settings, "audio.driver", name.toLatin1().constData());
        if (fluid_audio_driver_t* driver = new_fluid_audio_driver(m_settings, m_synth))
            return driver;
    }
    if (error)
        *error = QStringLiteral("no audio output could be opened (%1)").arg(m_drivers.join(QStringLiteral(", ")));
    return nullptr;
}

bool FluidEngine::play(const QByteArray& midi)
{
    m_error.clear();
    if (!m_loader.joinable()) {
        const QString path = soundFontPath();
        if (path.isEmpty() || !maintenance::fFileExists(path)) {
            m_error = QStringLiteral("no General MIDI soundfont found (%1)").arg(path);
            return false;
        }
        if (!makeSynth())
            return false;
        m_loader = std::thread([this, path] { loadSoundFont(path); });
    }
    std::lock_guard lock(m_mutex);
    dropPlayerLocked();
    m_pending = midi;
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

void FluidEngine::loadSoundFont(const QString& path)
{
    fluid_synth_sfload(m_synth, platform::encodePath(path).constData(), 1);
    std::lock_guard lock(m_mutex);
    m_soundFontReady = true;
    if (m_pendingPlay)
        startPlayerLocked(nullptr); // a failure shows as the end of play
}

// Player first, output last: the synthesizer starts rendering the moment the output
// exists (and stops the moment it is gone).
bool FluidEngine::startPlayerLocked(QString* error)
{
    m_pendingPlay = false;
    m_player = new_fluid_player(m_synth);
    if (!m_player) {
        if (error)
            *error = QStringLiteral("the MIDI file player could not be set up");
        return false;
    }
    fluid_player_add_mem(m_player, m_pending.constData(), static_cast<size_t>(m_pending.size()));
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
    if (m_driver) {
        delete_fluid_audio_driver(m_driver);
        m_driver = nullptr;
    }
    if (m_player) {
        fluid_player_stop(m_player);
        delete_fluid_player(m_player);
        m_player = nullptr;
        fluid_synth_all_sounds_off(m_synth, -1);
    }
}

void FluidEngine::stop()
{
    std::lock_guard lock(m_mutex);
    dropPlayerLocked();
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
    return total <= 0 || fluid_player_get_current_tick(m_player) < total;
}

} // namespace sdx::external
