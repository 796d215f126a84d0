/*
 * Keeps one process-wide output choice and finds the soundfont. While none is set, callers get
 * AudioOutput's defaults. FluidEngine reads the choice only when it makes its synthesizer, so a
 * later change does not reach an engine that already has one.
 */
#include "external/AudioOutput.h"

#include "maintenance/FileExists.h"
#include "platform/Settings.h"

#include <optional>

namespace sdx::external {
namespace {

std::optional<AudioOutput> g_output;

} // namespace

AudioOutput audioOutput()
{
    return g_output.value_or(AudioOutput {});
}

void setAudioOutput(const AudioOutput& output)
{
    g_output = output;
}

void resetAudioOutput()
{
    g_output.reset();
}

QString soundFontPath()
{
    // A configured path is returned even when its file is missing, so no system soundfont replaces
    // it and FluidEngine::play names that path in its error.
    const QString configured = settings().value(key::SoundFont).trimmed();
    if (!configured.isEmpty())
        return configured;
    for (const char* candidate : { "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2" }) {
        const QString path = QString::fromLatin1(candidate);
        if (maintenance::fFileExists(path))
            return path;
    }
    return {};
}

} // namespace sdx::external
