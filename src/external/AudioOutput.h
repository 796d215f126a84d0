#pragma once

#include <QString>
#include <QStringList>

namespace sdx::external {

// Where playback sounds: FluidSynth audio drivers tried in order, the first that opens
// wins. "pulseaudio" reaches PulseAudio and PipeWire (through its Pulse server);
// "alsa" the sound card itself. "file" writes a WAV file instead (fileName), in real
// time, with no sound card or server needed.
struct AudioOutput
{
    QStringList drivers { QStringLiteral("pulseaudio"), QStringLiteral("alsa") };
    QString fileName;
};

// The output of the process (the desktop's unless the program or a test set another).
AudioOutput audioOutput();
void setAudioOutput(const AudioOutput& output);
void resetAudioOutput();

// The General MIDI soundfont: the setting "SoundFont" when it is not empty, otherwise
// the system's (Debian package fluid-soundfont-gm: FluidR3_GM.sf2, or the
// default-GM.sf2 alternative); empty when none is there.
QString soundFontPath();

} // namespace sdx::external
