/*
 * Holds the General MIDI names as two fixed tables, one for programs and one for percussion keys,
 * each behind a lookup that checks its range first. The position in a table is the number itself,
 * less 35 for percussion, so the order of the entries carries the meaning. Nothing is built or
 * changed at run time, and a number outside a table gives nullptr rather than a substitute name.
 */
#include "music/GeneralMidiNames.h"

namespace sdx::music {
namespace {

// Indexed by the program number as it stands in a MIDI message, from 0, where printed lists often
// count from 1. Each group holds eight names, so program 40 is the first of the sixth group,
// Violin. An entry too few would still compile and leave nullptr at the end, with the names behind
// the gap shifted by one.
constexpr const char* kPrograms[128] = {
    // Piano
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honky-tonk Piano",
    "Electric Piano 1",
    "Electric Piano 2",
    "Harpsichord",
    "Clavi",
    // Chromatic Percussion
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    // Organ
    "Drawbar Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    // Guitar
    "Acoustic Guitar (nylon)",
    "Acoustic Guitar (steel)",
    "Electric Guitar (jazz)",
    "Electric Guitar (clean)",
    "Electric Guitar (muted)",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar harmonics",
    // Bass
    "Acoustic Bass",
    "Electric Bass (finger)",
    "Electric Bass (pick)",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    // Strings
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Orchestral Harp",
    "Timpani",
    // Ensemble
    "String Ensemble 1",
    "String Ensemble 2",
    "SynthStrings 1",
    "SynthStrings 2",
    "Choir Aahs",
    "Voice Oohs",
    "Synth Voice",
    "Orchestra Hit",
    // Brass
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "SynthBrass 1",
    "SynthBrass 2",
    // Reed
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    // Pipe
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Blown Bottle",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    // Synth Lead
    "Lead 1 (square)",
    "Lead 2 (sawtooth)",
    "Lead 3 (calliope)",
    "Lead 4 (chiff)",
    "Lead 5 (charang)",
    "Lead 6 (voice)",
    "Lead 7 (fifths)",
    "Lead 8 (bass + lead)",
    // Synth Pad
    "Pad 1 (new age)",
    "Pad 2 (warm)",
    "Pad 3 (polysynth)",
    "Pad 4 (choir)",
    "Pad 5 (bowed)",
    "Pad 6 (metallic)",
    "Pad 7 (halo)",
    "Pad 8 (sweep)",
    // Synth Effects
    "FX 1 (rain)",
    "FX 2 (soundtrack)",
    "FX 3 (crystal)",
    "FX 4 (atmosphere)",
    "FX 5 (brightness)",
    "FX 6 (goblins)",
    "FX 7 (echoes)",
    "FX 8 (sci-fi)",
    // Ethnic
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bag pipe",
    "Fiddle",
    "Shanai",
    // Percussive
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko Drum",
    "Melodic Tom",
    "Synth Drum",
    "Reverse Cymbal",
    // Sound Effects
    "Guitar Fret Noise",
    "Breath Noise",
    "Seashore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
};

constexpr int kFirstPercussion = 35;
// Sized by its entries. Key 38 is at 38 - 35 = 3, Acoustic Snare.
constexpr const char* kPercussion[] = {
    "Acoustic Bass Drum", // 35
    "Bass Drum 1", "Side Stick", "Acoustic Snare", "Hand Clap", "Electric Snare", // 36-40
    "Low Floor Tom", "Closed Hi Hat", "High Floor Tom", "Pedal Hi-Hat", "Low Tom", // 41-45
    "Open Hi-Hat", "Low-Mid Tom", "Hi-Mid Tom", "Crash Cymbal 1", "High Tom", // 46-50
    "Ride Cymbal 1", "Chinese Cymbal", "Ride Bell", "Tambourine", "Splash Cymbal", // 51-55
    "Cowbell", "Crash Cymbal 2", "Vibraslap", "Ride Cymbal 2", "Hi Bongo", // 56-60
    "Low Bongo", "Mute Hi Conga", "Open Hi Conga", "Low Conga", "High Timbale", // 61-65
    "Low Timbale", "High Agogo", "Low Agogo", "Cabasa", "Maracas", // 66-70
    "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro", "Claves", // 71-75
    "Hi Wood Block", "Low Wood Block", "Mute Cuica", "Open Cuica", "Mute Triangle", // 76-80
    "Open Triangle", // 81
};
// An int rather than a size_t, so that the lookup compares signed values.
constexpr int kPercussionCount = static_cast<int>(sizeof kPercussion / sizeof kPercussion[0]);
// 35 + 47 - 1 = 81: a name dropped or added stops the build. Two names swapped would still pass.
static_assert(kFirstPercussion + kPercussionCount - 1 == 81);

} // namespace

// The name is a string literal: it lasts as long as the program and is not to be freed. Callers
// must test for nullptr before making a string of it.
const char* gmProgramName(int program)
{
    return program >= 0 && program < 128 ? kPrograms[program] : nullptr;
}

const char* gmPercussionName(int key)
{
    // Key 35 gives 0 and key 81 gives 46, the last entry. Key 34 gives -1 and key 82 gives 47,
    // which the two tests below turn into nullptr.
    const int i = key - kFirstPercussion;
    return i >= 0 && i < kPercussionCount ? kPercussion[i] : nullptr;
}

} // namespace sdx::music
