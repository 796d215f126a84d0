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
    if (m_driver)
        delete_fluid_audio_driver(m_driver);
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

bool FluidEngine::openOutput()
{
    if (m_driver)
        return true;
    const AudioOutput output = audioOutput();
    if (!m_settings) {
        m_settings = new_fluid_settings();
        if (!m_settings) {
            m_error = QStringLiteral("the synthesizer could not be set up");
            return false;
        }
        // A held note of a stopped file must not ring on at the next file's start.
        fluid_settings_setint(m_settings, "player.reset-synth", 1);
        if (!output.fileName.isEmpty())
            fluid_settings_setstr(m_settings, "audio.file.name", platform::encodePath(output.fileName).constData());
    }
    if (!m_synth) {
        m_synth = new_fluid_synth(m_settings);
        if (!m_synth) {
            m_error = QStringLiteral("the synthesizer could not be set up");
            return false;
        }
    }
    for (const QString& name : output.drivers) {
        fluid_settings_setstr(m_settings, "audio.driver", name.toLatin1().constData());
        m_driver = new_fluid_audio_driver(m_settings, m_synth);
        if (m_driver)
            return true;
    }
    m_error = QStringLiteral("no audio output could be opened (%1)").arg(output.drivers.join(QStringLiteral(", ")));
    return false;
}

bool FluidEngine::play(const QByteArray& midi)
{
    m_error.clear();
    if (!m_loader.joinable() && !m_soundFontReady) {
        const QString path = soundFontPath();
        if (path.isEmpty() || !maintenance::fFileExists(path)) {
            m_error = QStringLiteral("no General MIDI soundfont found (%1)").arg(path);
            return false;
        }
        if (!openOutput())
            return false;
        m_loader = std::thread([this, path] { loadSoundFont(path); });
    } else if (!openOutput()) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_pending = midi;
    m_pendingPlay = true;
    if (m_soundFontReady)
        startPlayerLocked();
    return true;
}

void FluidEngine::loadSoundFont(const QString& path)
{
    fluid_synth_sfload(m_synth, platform::encodePath(path).constData(), 1);
    std::lock_guard lock(m_mutex);
    m_soundFontReady = true;
    if (m_pendingPlay)
        startPlayerLocked();
}

void FluidEngine::startPlayerLocked()
{
    dropPlayerLocked();
    m_pendingPlay = false;
    m_player = new_fluid_player(m_synth);
    if (!m_player)
        return;
    fluid_player_add_mem(m_player, m_pending.constData(), static_cast<size_t>(m_pending.size()));
    fluid_player_play(m_player);
}

void FluidEngine::dropPlayerLocked()
{
    if (!m_player)
        return;
    fluid_player_stop(m_player);
    fluid_player_join(m_player);
    delete_fluid_player(m_player);
    m_player = nullptr;
}

void FluidEngine::stop()
{
    std::lock_guard lock(m_mutex);
    m_pendingPlay = false;
    dropPlayerLocked();
    if (m_synth)
        fluid_synth_all_sounds_off(m_synth, -1);
}

bool FluidEngine::playing() const
{
    std::lock_guard lock(m_mutex);
    if (m_pendingPlay)
        return true;
    return m_player && fluid_player_get_status(m_player) == FLUID_PLAYER_PLAYING;
}

} // namespace sdx::external
