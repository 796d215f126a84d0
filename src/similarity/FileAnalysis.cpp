#include "similarity/FileAnalysis.h"

#include "midi/FileEvents.h"
#include "music/RollThumbnail.h"

namespace sdx::similarity {

FileAnalysis analyseEvents(std::span<const std::uint8_t> file, int tempoForSmpte)
{
    thread_local midi::FileEvents kept; // its room is kept from file to file
    midi::FileEvents& events = kept;
    FileAnalysis out;
    out.measure = midi::measureSequence(file, tempoForSmpte, out.music, events);
    if (events.read) {
        out.details = music::musicDetailsOf(events, out.picture);
        out.signature = signatureOf(events);
    } else { // chunks that not every analysis reads alike: each by its own rules
        out.details = music::detail::collectMusicDetailsPlainly(file);
        out.signature = detail::signatureOfPlainly(file);
        out.picture = music::rollThumbnail(file);
    }
    return out;
}

} // namespace sdx::similarity
