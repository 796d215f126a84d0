#pragma once

#include "midi/MusicFingerprint.h"
#include "midi/SequenceLength.h"
#include "music/MusicDetails.h"
#include "similarity/Signature.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sdx::similarity {

// Everything the analysis of a file takes from its events, from one walk over them:
// the sequence length (measureSequence), the music fingerprint, the music details and
// the similarity signature, and the small picture of its piano roll. Each is what its
// own function gives for the same bytes.
struct FileAnalysis
{
    midi::SequenceMeasure measure;
    midi::MusicFingerprint music;
    music::MusicDetails details;
    Signature signature;
    std::vector<std::uint8_t> picture; // music::rollThumbnail
};

// tempoForSmpte as for measureSequence (the file's GetBPM).
FileAnalysis analyseEvents(std::span<const std::uint8_t> file, int tempoForSmpte);

} // namespace sdx::similarity
