// The fast reading of the event stream (blocks without bounds checks, several tracks
// side by side) against the plain byte-by-byte walk, over generated and damaged files.
#include "midi/SequenceMeasureCheck.h"
#include "midi/SmfBuilder.h"

#include "midi/SequenceLength.h"
#include "midi/TrackParser.h"

#include <gtest/gtest.h>

#include <random>

using namespace sdx::midi;
using namespace sdx::test;

namespace {

void expectSameAsCareful(const Bytes& file, const std::string& what)
{
    SCOPED_TRACE(what);
    const SequenceMeasure careful = detail::measureSequenceCarefully(file, 120);
    for (const SequenceMeasure& m : { measureSequence(file, 120), detail::measureSequenceTrackByTrack(file, 120) })
        expectSameMeasure(m, careful);
}

TEST(SequenceLengthFastPathTest, GeneratedFilesMeasureAsTheCarefulWalk)
{
    std::mt19937 random(31);
    for (unsigned seed = 0; seed < 40; ++seed) {
        expectSameAsCareful(typicalFile(500 + seed * 700, seed, static_cast<std::uint16_t>(24 + seed * 37)),
            "typical " + std::to_string(seed));
        std::vector<TrackBuilder> tracks;
        for (unsigned n = 1 + random() % 7; n > 0; --n)
            tracks.push_back(mixedTrack(random, random() % 900));
        const auto format = static_cast<std::uint16_t>(seed % 3);
        expectSameAsCareful(smf(format, 480, tracks), "mixed " + std::to_string(seed));
        expectSameAsCareful(rmid(smf(format, 0xE728, tracks)), "mixed smpte rmid " + std::to_string(seed));
    }
}

TEST(SequenceLengthFastPathTest, DamagedFilesMeasureAsTheCarefulWalk)
{
    // Overwritten bytes, cuts, lost and doubled bytes: new statuses appear, numbers
    // grow past four bytes, events run past their track or the file, chunk lengths
    // stop fitting.
    std::mt19937 random(77);
    for (unsigned round = 0; round < 300; ++round) {
        std::vector<TrackBuilder> tracks;
        for (unsigned n = 1 + random() % 6; n > 0; --n)
            tracks.push_back(mixedTrack(random, 50 + random() % 400));
        Bytes file = round % 2 ? smf(1, 96, tracks) : typicalFile(3000 + random() % 6000, round);
        const Bytes good = file;
        const unsigned edits = 1 + random() % 6;
        damage(file, random, edits);
        expectSameAsCareful(file, "damaged " + std::to_string(round));
        if (HasFailure())
            return;
    }
}

// A long track of notes with running status, as sequencers write them.
TrackBuilder noteStream(std::mt19937& random, std::size_t bytes, std::uint32_t longestDelta = 240)
{
    TrackBuilder t;
    t.raw(0, { 0xC0, 5 }).noteOn(0, 60);
    while (t.events().size() < bytes) {
        const auto key = static_cast<std::uint8_t>(36 + random() % 48);
        t.raw(random() % longestDelta, { key, 90 }).raw(random() % longestDelta, { key, 0 });
    }
    return t.end(random() % 480);
}

TEST(SequenceLengthFastPathTest, LongTracksReadInTwoHalvesMeasureAsTheCarefulWalk)
{
    // Few long tracks are read as two halves each; the second half counts only where
    // the first ends exactly at its start with the same running status. Here the
    // halves meet, miss each other (a status in every event, a change of running
    // status on the way) or one of them is damaged.
    std::mt19937 random(12);
    for (unsigned round = 0; round < 120; ++round) {
        std::vector<Bytes> tracks { TrackBuilder().tempo(0, 500000).end(0).events() };
        const unsigned longOnes = 1 + round % 3;
        for (unsigned n = 0; n < longOnes; ++n) {
            switch ((round / 3 + n) % 4) {
            case 0:
                tracks.push_back(noteStream(random, 9000 + random() % 30000).events());
                break;
            case 1:
                tracks.push_back(noteStream(random, 9000 + random() % 30000, 300000).events());
                break;
            case 2: {
                // The byte behind the middle that looks like the start of a number is a
                // status.
                TrackBuilder t;
                for (int i = 0; i < 4000; ++i)
                    t.raw(random() % 100, { static_cast<std::uint8_t>(0x80 | (random() % 2) << 4), 60, 64 });
                tracks.push_back(t.end(0).events());
                break;
            }
            default: {
                // Notes, then channel pressure (one data byte instead of two) with running
                // status from somewhere in the first half on.
                Bytes events = noteStream(random, 3000 + random() % 6000).events();
                events.resize(events.size() - 4); // its End of Track
                TrackBuilder more;
                more.raw(10, { 0xD0, 100 });
                for (int i = 0; i < 4000; ++i)
                    more.raw(200 + random() % 100, { static_cast<std::uint8_t>(random() % 120) });
                append(events, more.end(0).events());
                tracks.push_back(events);
                break;
            }
            }
        }
        Bytes file = headerChunk(1, static_cast<std::uint16_t>(tracks.size()), 480);
        for (const Bytes& events : tracks)
            append(file, trackChunk(events));
        for (unsigned e = round % 4; e > 0; --e) {
            const std::size_t at = 14 + random() % (file.size() - 14);
            if (random() % 3 == 0)
                file.resize(at);
            else
                file[at] = static_cast<std::uint8_t>(random());
        }
        expectSameAsCareful(file, "long " + std::to_string(round));
        if (HasFailure())
            return;
    }
}

TEST(SequenceLengthFastPathTest, EveryStartAndLimitReadsAsTheCarefulWalk)
{
    // One track read from every start to limits around the end, so that the end of the
    // fast blocks and the careful ending meet at every offset.
    std::mt19937 random(5);
    const Bytes events = mixedTrack(random, 300).events();
    for (std::size_t start = 0; start < 64; ++start) {
        for (std::size_t limit = events.size() - 40; limit <= events.size(); ++limit) {
            detail::Damage fast;
            detail::Damage careful;
            const detail::TrackResult a = detail::parseTrack(events, start, limit, fast);
            const detail::TrackResult b = detail::parseTrackCarefully(events, start, limit, careful);
            ASSERT_EQ(a.lastTick, b.lastTick) << start << " " << limit;
            ASSERT_EQ(a.stop, b.stop) << start << " " << limit;
            ASSERT_EQ(a.endOfTrack, b.endOfTrack) << start << " " << limit;
            ASSERT_EQ(fast.error, careful.error) << start << " " << limit;
            ASSERT_EQ(fast.offset, careful.offset) << start << " " << limit;
        }
    }
}

struct LaneMix
{
    const char* name;
    int tracks;
    int longestEvery; // every n-th event the longest the fast path takes, 0 for none
};

void PrintTo(const LaneMix& c, std::ostream* os)
{
    *os << c.name;
}

class UnequalLanes : public ::testing::TestWithParam<LaneMix>
{
};

// Tracks of different lengths read side by side: the lanes run for as many rounds as
// the lane nearest its block end allows, with the longest event the fast path takes
// (a four-byte delta time, a new status and two data bytes) counted as the worst
// case. Here events of that length come in runs and mixed with the shortest ones,
// and the tracks end one after another, each in a different place of its block.
TEST_P(UnequalLanes, TicksAreExactAndMeasureAsTheCarefulWalk)
{
    const LaneMix& c = GetParam();
    std::mt19937 random(static_cast<unsigned>(c.tracks * 100 + c.longestEvery));
    std::vector<TrackBuilder> tracks;
    std::uint64_t longest = 0;
    for (int t = 0; t < c.tracks; ++t) {
        TrackBuilder track;
        const auto status = static_cast<std::uint8_t>(0x90 | t);
        track.raw(0, { status, 60, 64 });
        std::uint64_t ticks = 0;
        const int events = 700 + t * 523 + static_cast<int>(random() % 97);
        for (int i = 0; i < events; ++i) {
            const bool longOne = c.longestEvery > 0 && i % c.longestEvery == 0;
            const std::uint32_t delta = longOne ? 0x0FFFFFFFu - static_cast<std::uint32_t>(random() % 1000)
                                                : static_cast<std::uint32_t>(random() % 128);
            const auto key = static_cast<std::uint8_t>(random() % 128);
            if (longOne)
                track.raw(delta, { status, key, 64 }); // the status repeated: seven bytes
            else
                track.raw(delta, { key, 64 }); // running status: three bytes
            ticks += delta;
        }
        track.end(static_cast<std::uint32_t>(t));
        ticks += static_cast<std::uint64_t>(t);
        longest = std::max(longest, ticks);
        tracks.push_back(track);
    }
    const Bytes file = smf(1, 96, tracks);
    const SequenceMeasure m = measureSequence(file, 120);
    EXPECT_EQ(m.ticks, longest);
    EXPECT_EQ(m.error, SequenceError::None);
    expectSameAsCareful(file, c.name);
    // Every track without its End of Track event and cut a few bytes shorter, its
    // chunk length still right: the chunks lie cleanly, so the tracks are still read
    // side by side, and each lane meets the end of its track mid-block, some with an
    // event cut off there.
    for (std::size_t cut : { 0, 1, 2, 5 }) {
        Bytes cutFile = headerChunk(1, static_cast<std::uint16_t>(tracks.size()), 96);
        for (const TrackBuilder& t : tracks) {
            Bytes events = t.events();
            events.resize(events.size() - 4 - cut); // the End of Track event takes 4 bytes here
            append(cutFile, trackChunk(events));
        }
        expectSameAsCareful(cutFile, std::string(c.name) + " cut " + std::to_string(cut));
    }
}

INSTANTIATE_TEST_SUITE_P(FastPath, UnequalLanes,
    ::testing::Values(LaneMix { "TwoShortest", 2, 0 }, LaneMix { "ThreeAllLongest", 3, 1 },
        LaneMix { "FourMixed", 4, 3 }, LaneMix { "FiveAllLongest", 5, 1 }, LaneMix { "SixMixed", 6, 7 }),
    [](const ::testing::TestParamInfo<LaneMix>& p) { return std::string(p.param.name); });

struct DenseCase
{
    const char* name;
    std::uint32_t delta;
    std::uint8_t status; // of every event, 0 for running status (a program change)
    int events;
};

void PrintTo(const DenseCase& c, std::ostream* os)
{
    *os << c.name;
}

class DenseTrack : public ::testing::TestWithParam<DenseCase>
{
};

// Long runs of the shortest events with the largest digits: the sums of the delta
// times' digits that the fast path keeps must not overflow between two foldings.
TEST_P(DenseTrack, TicksAreExact)
{
    const DenseCase& c = GetParam();
    TrackBuilder t;
    t.raw(0, { 0xC0, 1 });
    for (int i = 0; i < c.events; ++i)
        if (c.status)
            t.raw(c.delta, { c.status, 7 });
        else
            t.raw(c.delta, { 5 });
    t.end(0);
    const std::uint64_t ticks = std::uint64_t { c.delta } * static_cast<std::uint64_t>(c.events);
    // Two tracks to read them side by side as well as alone.
    const Bytes file = smf(1, 1, { t, t });
    const SequenceMeasure m = measureSequence(file, 120);
    EXPECT_EQ(m.ticks, ticks);
    EXPECT_EQ(m.error, SequenceError::None);
    EXPECT_EQ(detail::measureSequenceTrackByTrack(smf(0, 1, { t }), 120).ticks, ticks);
    expectSameAsCareful(file, c.name);
}

INSTANTIATE_TEST_SUITE_P(FastPath, DenseTrack,
    ::testing::Values(DenseCase { "OneByteDeltas", 127, 0, 3000 }, DenseCase { "TwoByteDeltas", 16383, 0, 3000 },
        DenseCase { "ThreeByteDeltas", 2097151, 0, 3000 }, DenseCase { "FourByteDeltas", 268435455, 0, 3000 },
        DenseCase { "NewStatusEachTime", 127, 0xD3, 3000 }),
    [](const ::testing::TestParamInfo<DenseCase>& p) { return std::string(p.param.name); });

} // namespace
