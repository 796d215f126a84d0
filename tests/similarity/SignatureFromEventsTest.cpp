// The signature read in passes from the kept events against the note-by-note reading,
// on the layouts each pass treats apart, and the rhythm class without a division
// against the division the stored signatures were made with.
#include "TuneSet.h"

#include "midi/FileEvents.h"
#include "midi/MusicFingerprint.h"
#include "midi/SequenceLength.h"
#include "midi/TrackParser.h"
#include "similarity/RhythmClass.h"
#include "similarity/Signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace sdx::similarity;
using namespace sdx::test;

namespace {

using detail::rhythmClass;
using detail::rhythmClassByDivision;

TEST(RhythmClass, SmallStepsAreClassedAsByTheDivision)
{
    for (std::uint64_t before = 1; before <= 400; ++before)
        for (std::uint64_t now = 1; now <= 1300; ++now)
            ASSERT_EQ(rhythmClass(before, now), rhythmClassByDivision(before, now)) << before << " " << now;
}

// Near each bound with steps of up to 53 bits, where the rounded quotient may reach a
// bound that the exact ratio stays below; and steps too long for exact doubles.
TEST(RhythmClass, StepsAtTheBoundsAreClassedAsByTheDivision)
{
    std::mt19937_64 random(5);
    std::size_t roundedOntoABound = 0;
    std::vector<std::uint64_t> befores { 3, 1000, 4096, 999999937, (1ull << 40) + 12345, (1ull << 52) - 1,
        (1ull << 52) + 1, (1ull << 53) - 1 };
    for (int i = 0; i < 3000; ++i)
        befores.push_back((random() >> (11 + random() % 40)) | 1);
    for (const std::uint64_t before : befores)
        for (const double bound : detail::kRhythmBounds) {
            const auto near = static_cast<std::uint64_t>(static_cast<long double>(bound) * before);
            for (std::uint64_t now = near > 3 ? near - 3 : 1; now <= near + 3; ++now) {
                if (now >> 53)
                    continue;
                ASSERT_EQ(rhythmClass(before, now), rhythmClassByDivision(before, now)) << before << " " << now;
                const bool reached = static_cast<double>(now) / static_cast<double>(before) >= bound;
                const bool exactlyReached = static_cast<long double>(now) >= static_cast<long double>(bound) * before;
                roundedOntoABound += reached && !exactlyReached;
            }
        }
    EXPECT_GT(roundedOntoABound, 0u); // the cases an exact comparison of the ratio gets wrong

    const std::vector<std::pair<std::uint64_t, std::uint64_t>> longSteps { { 1ull << 53, 1ull << 53 },
        { 1ull << 60, (1ull << 60) / 3 }, { 3, 1ull << 62 }, { ~0ull, 1 }, { 1, ~0ull }, { ~0ull, ~0ull } };
    for (const auto& [before, now] : longSteps)
        EXPECT_EQ(rhythmClass(before, now), rhythmClassByDivision(before, now)) << before << " " << now;
}

// A line of notes on one channel: key and delta time of each note-on, each note ended
// by a note-on of velocity 0 right after it.
TrackBuilder line(int channel, const std::vector<std::pair<int, std::uint32_t>>& notes)
{
    TrackBuilder t;
    for (const auto& [key, delta] : notes)
        t.noteOn(delta, static_cast<std::uint8_t>(key), 90, channel)
            .noteOn(0, static_cast<std::uint8_t>(key), 0, channel);
    return t.end();
}

// A melody of n notes on a channel, keys and steps from a seed.
std::vector<std::pair<int, std::uint32_t>> melody(unsigned seed, std::size_t n)
{
    std::mt19937 random(seed);
    const std::uint32_t steps[] = { 120, 240, 480, 60, 360, 720, 0 };
    std::vector<std::pair<int, std::uint32_t>> out;
    for (std::size_t i = 0; i < n; ++i)
        out.emplace_back(40 + static_cast<int>(random() % 40), steps[random() % 7]);
    return out;
}

// Two tracks' events merged by time into one track (the channels kept).
TrackBuilder together(const std::vector<std::pair<int, std::vector<std::pair<int, std::uint32_t>>>>& lines)
{
    struct At
    {
        std::uint64_t tick;
        int channel;
        int key;
    };
    std::vector<At> all;
    for (const auto& [channel, notes] : lines) {
        std::uint64_t tick = 0;
        for (const auto& [key, delta] : notes)
            all.push_back({ tick += delta, channel, key });
    }
    std::stable_sort(all.begin(), all.end(), [](const At& a, const At& b) { return a.tick < b.tick; });
    TrackBuilder t;
    std::uint64_t at = 0;
    for (const At& n : all) {
        t.noteOn(static_cast<std::uint32_t>(n.tick - at), static_cast<std::uint8_t>(n.key), 90, n.channel)
            .noteOn(0, static_cast<std::uint8_t>(n.key), 0, n.channel);
        at = n.tick;
    }
    return t.end();
}

struct Layout
{
    std::string name;
    Bytes file;
};

std::vector<Layout> layouts()
{
    const auto a = melody(1, 120);
    const auto b = melody(2, 150);
    const auto c = melody(3, 90);
    const auto drums = melody(4, 200);
    std::vector<Layout> out;
    out.push_back({ "a channel per track", smf(1, 480, { TrackBuilder().end(), line(0, a), line(1, b), line(2, c) }) });
    out.push_back({ "two channels in one track", smf(1, 480, { together({ { 0, a }, { 3, b } }), line(1, c) }) });
    // Channel 0 in two tracks, their notes interleaved in time: read sorted.
    out.push_back({ "a channel over two tracks", smf(1, 480, { line(0, a), line(0, b), line(1, c) }) });
    out.push_back({ "melody and drums in one track", smf(1, 480, { together({ { 0, a }, { 9, drums } }) }) });
    out.push_back({ "drums in a track of their own", smf(1, 480, { line(9, drums), line(4, a) }) });
    out.push_back({ "format 0", smf(0, 480, { together({ { 0, a }, { 1, b }, { 2, c }, { 9, drums } }) }) });
    out.push_back({ "format 2, one after another", smf(2, 480, { line(0, a), line(0, b), line(5, c) }) });
    // Chords struck together and spread within a thirty-second (60 ticks), an onset
    // closing only behind its first note's window.
    std::vector<std::pair<int, std::uint32_t>> chords;
    for (int i = 0; i < 60; ++i)
        for (const auto& [key, delta] : std::vector<std::pair<int, std::uint32_t>> {
                 { 60 + i % 7, 240u }, { 64 + i % 5, 0u }, { 55, 30u }, { 72 - i % 3, 29u }, { 50, 1u } })
            chords.emplace_back(key, delta);
    out.push_back({ "chords and spread chords", smf(1, 480, { line(0, chords), line(1, a) }) });
    // Steps on both sides of each bound of the rhythm class, after steps of 480.
    std::vector<std::pair<int, std::uint32_t>> bounds;
    for (const std::uint32_t step : { 169u, 170u, 339u, 340u, 678u, 679u, 1357u, 1358u })
        for (int i = 0; i < 4; ++i)
            bounds.insert(bounds.end(), { { 60 + i, 480u }, { 62 + i, 480u }, { 67 - i, step }, { 65, 480u } });
    out.push_back({ "steps at the bounds", smf(1, 480, { line(0, bounds) }) });
    // One long track, which the walk reads in pieces (the second half read ahead).
    out.push_back({ "one long track", smf(0, 96, { line(2, melody(5, 6000)) }) });
    // So many notes that the room they took is given back; the files after it are read
    // with fresh room.
    out.push_back({ "a very large file", smf(1, 480, { line(3, melody(6, 70000)), line(4, a) }) });
    out.push_back({ "smpte time", smf(1, 0xE728, { line(0, a), line(1, b) }) });
    return out;
}

TEST(SignatureFromEvents, EachLayoutGivesTheNoteByNoteSignature)
{
    bool piecesRead = false;
    for (const Layout& layout : layouts()) {
        sdx::midi::MusicFingerprint music;
        sdx::midi::FileEvents events;
        (void)sdx::midi::measureSequence(layout.file, 120, music, events);
        ASSERT_TRUE(events.read) << layout.name;
        for (const sdx::midi::FileEvents::Track& track : events.tracks)
            piecesRead = piecesRead || (track.events && track.events->next);
        const Signature plain = detail::signatureOfPlainly(layout.file);
        EXPECT_FALSE(plain.empty()) << layout.name;
        EXPECT_EQ(signatureOf(events), plain) << layout.name;
    }
    EXPECT_TRUE(piecesRead); // a track read in pieces was among them
}

// The stored form of signatures already in catalogues (the hashes of what the first
// reading stored): both readings must keep it.
TEST(SignatureFromEvents, StoredSignaturesStayAsTheyWere)
{
    const auto fnv = [](const std::vector<std::uint8_t>& bytes) {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (const std::uint8_t b : bytes)
            h = (h ^ b) * 0x100000001B3ull;
        return h;
    };
    const std::vector<std::pair<Bytes, std::uint64_t>> files {
        { tunes::write(tunes::makeTune(tunes::styles()[0], 7)), 0xAFBF2A1589819EBCull },
        { typicalFile(30000, 3), 0xF96179B1E8D8D3B9ull },
        { musicFile(11, 1, true), 0x44B6CFF7957CFCBEull },
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [file, expected] = files[i];
        EXPECT_EQ(fnv(toBytes(signatureOf(file))), expected) << i;
        EXPECT_EQ(fnv(toBytes(detail::signatureOfPlainly(file))), expected) << i;
    }
}

} // namespace
