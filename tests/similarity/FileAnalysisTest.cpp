#include "midi/SmfBuilder.h"

#include "midi/MusicFingerprint.h"
#include "midi/SequenceLength.h"
#include "music/MusicDetails.h"
#include "music/RollThumbnail.h"
#include "similarity/FileAnalysis.h"
#include "similarity/Signature.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace sdx::similarity;
using namespace sdx::test;

namespace {

bool sameMeasure(const sdx::midi::SequenceMeasure& a, const sdx::midi::SequenceMeasure& b)
{
    return a.sixteenths == b.sixteenths && a.ticks == b.ticks && a.format == b.format
        && a.declaredTracks == b.declaredTracks && a.tracksRead == b.tracksRead && a.division == b.division
        && a.error == b.error && a.errorOffset == b.errorOffset;
}

// Clean files, damage inside tracks, and chunk layouts that only the walks of their
// own read (a length too short, junk between chunks, a cut file, no header).
std::vector<std::pair<std::string, Bytes>> files()
{
    std::vector<std::pair<std::string, Bytes>> out;
    for (unsigned seed = 0; seed < 30; ++seed) {
        out.emplace_back("music " + std::to_string(seed), musicFile(seed, seed % 3 == 2 ? 2 : 1, seed % 5 == 0));
        out.emplace_back("typical " + std::to_string(seed), typicalFile(2000 + 3000 * seed, seed));
        std::mt19937 random(seed);
        Bytes damaged = musicFile(seed + 100, 1, seed % 2 == 1);
        damage(damaged, random, 1 + seed % 3);
        out.emplace_back("damaged " + std::to_string(seed), damaged);
    }
    Bytes shortLength = musicFile(7);
    shortLength[14 + 7] = 4;
    out.emplace_back("chunk length too short", shortLength);
    Bytes junk = musicFile(8);
    junk.insert(junk.begin() + 14, { 'j', 'u', 'n', 'k' });
    out.emplace_back("junk before the tracks", junk);
    out.emplace_back("rmid", rmid(musicFile(9)));
    TrackBuilder smpte;
    smpte.tempo(0, 500000).noteOn(100, 60).raw(1000, { 60, 0 }).noteOn(10, 64).noteOn(30, 67).noteOn(40, 72).end(25);
    out.emplace_back("smpte", smf(0, 0xE728, { smpte, smpte }));
    out.emplace_back("no header", text("not a midi file"));
    return out;
}

// The signature from the events the length's walk kept is that of the walk of its own.
TEST(FileAnalysis, SignatureFromTheLengthsWalkIsThatOfTheWalkOfItsOwn)
{
    std::size_t withSignature = 0;
    for (const auto& [name, file] : files()) {
        sdx::midi::MusicFingerprint music;
        sdx::midi::FileEvents events;
        (void)sdx::midi::measureSequence(file, 120, music, events);
        const Signature plain = detail::signatureOfPlainly(file);
        if (events.read) {
            EXPECT_EQ(signatureOf(events), plain) << name;
        }
        EXPECT_EQ(signatureOf(file), plain) << name;
        withSignature += plain.empty() ? 0 : 1;
    }
    EXPECT_GT(withSignature, 60u); // the comparison is between real signatures
}

// The one pass gives what each analysis gives on its own, for every kind of file.
TEST(FileAnalysis, OnePassGivesWhatEachAnalysisGivesAlone)
{
    for (const auto& [name, file] : files()) {
        for (const int tempo : { 0, 90 }) {
            const FileAnalysis a = analyseEvents(file, tempo);
            EXPECT_TRUE(sameMeasure(a.measure, sdx::midi::measureSequence(file, tempo))) << name;
            const sdx::midi::MusicFingerprint music = sdx::midi::musicFingerprint(file);
            EXPECT_EQ(a.music.hash, music.hash) << name;
            EXPECT_EQ(a.music.notes, music.notes) << name;
            EXPECT_EQ(a.details, sdx::music::detail::collectMusicDetailsPlainly(file)) << name;
            EXPECT_EQ(a.signature, detail::signatureOfPlainly(file)) << name;
            EXPECT_EQ(a.picture, sdx::music::rollThumbnail(std::span<const std::uint8_t>(file))) << name;
        }
    }
}

} // namespace
