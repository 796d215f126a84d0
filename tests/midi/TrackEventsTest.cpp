// The events the length's walk keeps for the music details and the signature: the
// fast path and the pieces of long tracks must keep exactly what a careful reading of
// each track, event by event, finds.
#include "midi/SmfBuilder.h"

#include "midi/ChunkBytes.h"
#include "midi/FileEvents.h"
#include "midi/SequenceLength.h"
#include "midi/TrackParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace sdx::midi;
using namespace sdx::test;

namespace {

// What a track kept, its pieces joined, the ticks counted from its start.
struct Kept
{
    std::vector<std::tuple<std::uint64_t, std::uint32_t>> notes;
    // Each event with the number of the track's notes before it.
    std::vector<std::tuple<std::uint64_t, std::uint32_t, std::size_t>> events;
    std::vector<std::tuple<std::uint64_t, std::size_t, std::uint32_t, std::uint8_t>> metas;
    bool operator==(const Kept&) const = default;
};

void PrintTo(const Kept& k, std::ostream* os)
{
    *os << "notes:";
    for (const auto& [tick, channelKey] : k.notes)
        *os << " " << tick << "/" << channelKey;
    *os << " events:";
    for (const auto& [tick, word, before] : k.events)
        *os << " " << tick << "/" << std::hex << word << std::dec << "/" << before;
    *os << " metas:";
    for (const auto& [tick, body, length, type] : k.metas)
        *os << " " << tick << "/" << body << "/" << length << "/" << int { type };
}

Kept keptOf(const detail::TrackNotes& first)
{
    Kept k;
    std::uint64_t offset = 0;
    for (const detail::TrackNotes* piece = &first; piece; piece = piece->next) {
        const std::size_t notesBefore = k.notes.size();
        for (const auto& n : piece->notes())
            k.notes.emplace_back(offset + n.tick, n.channelKey);
        for (const auto& e : piece->events())
            k.events.emplace_back(offset + e.tick, e.word, notesBefore + e.notesBefore);
        for (const auto& m : piece->metas())
            k.metas.emplace_back(offset + m.tick, m.body, m.length, m.type);
        offset += piece->nextOffset;
    }
    return k;
}

TEST(TrackEvents, KindsOfEventsAreKeptInTheTracksOrder)
{
    TrackBuilder t;
    t.raw(0, { 0xB2, 0, 5 }) // bank select MSB
        .raw(0, { 32, 6 }) // LSB, running status
        .raw(0, { 0xB2, 7, 100 }) // volume
        .raw(3, { 0xC2, 19 })
        .raw(0, { 0x92, 60, 90 })
        .raw(4, { 60, 0 }) // a note-on of velocity 0 ends the note
        .meta(1, 0x05, text("la"))
        .meta(0, 0x01, text("not kept")) // no meta event the details read
        .sysex(2, { 0x7E, 0x7F, 0x09, 0x01, 0xF7 })
        .raw(1, { 0x82, 61, 64 })
        .end(0);
    const Bytes file = smf(0, 96, { t });
    Kept expected;
    expected.notes = { { 3, 2 << 7 | 60 } };
    using N = detail::TrackNotes;
    expected.events = { { 0, N::eventWord(0xB2, 0, 5), 0 }, { 0, N::eventWord(0xB2, 32, 6), 0 },
        { 0, N::eventWord(0xB2, 7, 100), 0 }, { 3, N::eventWord(0xC2, 19, 0), 0 }, { 7, N::eventWord(0x92, 60, 0), 1 },
        { 11, N::eventWord(0x82, 61, 64), 1 } };
    // What each is, as the details read them.
    const std::vector<std::tuple<bool, bool, bool>> kinds = { { false, false, true }, { false, false, true },
        { false, false, false }, { false, true, false }, { true, false, false }, { true, false, false } };
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::uint32_t word = std::get<1>(expected.events[i]);
        EXPECT_EQ(std::make_tuple(N::isNoteOff(word), N::isProgram(word), N::isBankSelect(word)), kinds[i]) << i;
    }
    EXPECT_EQ(N::secondOf(std::get<1>(expected.events[1])), 6);
    EXPECT_EQ(N::channelOf(std::get<1>(expected.events[1])), 2u);
    const std::size_t lyric
        = std::search(file.begin(), file.end(), std::begin("la"), std::end("la") - 1) - file.begin();
    const std::size_t sysex = lyric + 2 + 12 + 3; // behind the text event: delta, F0, length
    expected.metas = { { 8, lyric, 2, 0x05 }, { 10, sysex, 5, 0xF0 } };

    for (const bool careful : { false, true }) {
        detail::TrackNotes notes;
        detail::Damage damage;
        const detail::TrackResult r = careful ? detail::parseTrackEventsCarefully(file, 22, file.size(), damage, notes)
                                              : detail::parseTrackEvents(file, 22, file.size(), damage, notes);
        EXPECT_TRUE(r.endOfTrack);
        EXPECT_EQ(keptOf(notes), expected) << (careful ? "careful" : "fast");
    }
}

// Tracks of events of every kind and damage, read from several starts: block ends and
// the careful ending meet at every offset, and damage ends both readings alike.
TEST(TrackEvents, FastReadingKeepsWhatTheCarefulReadingKeeps)
{
    std::mt19937 random(3);
    for (unsigned seed = 0; seed < 60; ++seed) {
        Bytes file = seed % 2 ? smf(0, 96, { mixedTrack(random, 50 + seed * 40) }) : musicFile(seed, 1, seed % 6 == 0);
        if (seed % 3 == 0)
            damage(file, random, 2);
        for (const std::size_t start : { std::size_t { 22 }, std::size_t { 23 }, file.size() / 3 }) {
            if (start > file.size())
                continue;
            detail::TrackNotes fast;
            detail::TrackNotes careful;
            detail::Damage fastDamage;
            detail::Damage carefulDamage;
            const detail::TrackResult a = detail::parseTrackEvents(file, start, file.size(), fastDamage, fast);
            const detail::TrackResult b
                = detail::parseTrackEventsCarefully(file, start, file.size(), carefulDamage, careful);
            EXPECT_EQ(a.lastTick, b.lastTick) << seed;
            EXPECT_EQ(a.stop, b.stop) << seed;
            EXPECT_EQ(fastDamage.error, carefulDamage.error) << seed;
            EXPECT_EQ(keptOf(fast), keptOf(careful)) << seed << " from " << start;
        }
    }
}

// Each track's events as the walk kept them against a careful reading of that track
// alone, with where the track starts (format 2: after the tracks before it).
void expectEveryTrackKeptAsCarefully(const Bytes& file, const std::string& what)
{
    MusicFingerprint music;
    FileEvents events;
    const SequenceMeasure m = measureSequence(file, 120, music, events);
    ASSERT_TRUE(events.read) << what;
    EXPECT_EQ(events.format, m.format);
    EXPECT_EQ(events.division, m.division);
    ASSERT_EQ(events.tracks.size(), static_cast<std::size_t>(m.tracksRead)) << what;
    std::size_t pos = 14;
    std::uint64_t offset = 0;
    for (const FileEvents::Track& track : events.tracks) {
        const std::size_t end = pos + 8 + detail::be32(file, pos + 4);
        detail::TrackNotes careful;
        detail::Damage damage;
        const detail::TrackResult r = detail::parseTrackEventsCarefully(file, pos + 8, end, damage, careful);
        EXPECT_EQ(keptOf(*track.events), keptOf(careful)) << what << ", track at " << pos;
        EXPECT_EQ(track.lastTick, r.lastTick) << what;
        EXPECT_EQ(track.offset, offset) << what;
        if (m.format == 2)
            offset += r.lastTick;
        pos = end;
    }
}

// The walk keeps each track's events as the careful reading of that track alone finds
// them, with where the track starts: long tracks read in pieces, tracks side by side,
// format 2 tracks one after another.
TEST(TrackEvents, TheLengthsWalkKeepsEveryTracksEvents)
{
    for (unsigned seed = 0; seed < 24; ++seed) {
        const std::uint16_t format = seed % 4 == 3 ? 2 : 1;
        expectEveryTrackKeptAsCarefully(musicFile(seed, format, seed % 2 == 0), "seed " + std::to_string(seed));
    }
}

// Notes of one channel under one running status with delta times of one to four
// bytes, a meta event now and then: a long one is read in pieces that meet.
TrackBuilder steadyTrack(std::mt19937& random, std::size_t events)
{
    const std::uint32_t limits[] = { 128, 16384, 2097152, 268435456 };
    TrackBuilder t;
    t.noteOn(0, 60, 64, 3);
    for (std::size_t i = 0; i < events; ++i) {
        const std::uint32_t delta = static_cast<std::uint32_t>(random() % limits[random() % 4]);
        const auto key = static_cast<std::uint8_t>(random() % 128);
        if (i % 50 == 49)
            t.meta(delta, 0x05, text("la"));
        else
            t.raw(delta, { key, static_cast<std::uint8_t>(i % 2 ? 0 : 1 + random() % 127) });
    }
    return t.end(0);
}

// Tracks of events of every kind (delta times of one to four bytes, running status,
// messages of one and two data bytes, metas, sysex) read side by side in as many lanes
// as the walk has and more, long ones in pieces: the ticks each lane sums and the
// events it buffers between two foldings come out as the careful reading's.
TEST(TrackEvents, TracksReadSideBySideAndInPiecesKeepTheirEvents)
{
    struct Case
    {
        const char* name;
        std::size_t steady; // tracks of steadyTrack
        std::size_t mixed; // tracks of mixedTrack
        std::size_t events; // of each track
    };
    const Case cases[] = {
        { "one long track in pieces", 1, 0, 4000 },
        { "two long tracks in pieces", 2, 0, 3000 },
        { "a long track in pieces beside a mixed one", 1, 1, 3000 },
        { "three lanes", 1, 2, 900 },
        { "four lanes", 2, 2, 1200 },
        { "more tracks than lanes", 3, 4, 700 },
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        std::vector<TrackBuilder> tracks;
        for (std::size_t t = 0; t < c.steady + c.mixed; ++t)
            tracks.push_back(
                t < c.steady ? steadyTrack(random, c.events + t * 97) : mixedTrack(random, c.events + t * 97));
        for (const std::uint16_t format : { std::uint16_t { 1 }, std::uint16_t { 2 } })
            expectEveryTrackKeptAsCarefully(
                smf(format, 96, tracks), std::string(c.name) + ", format " + std::to_string(format));
    }
}

TEST(TrackEvents, ChunksThatDoNotLieWhereTheirLengthsSayAreNotKept)
{
    Bytes shortLength = musicFile(1);
    shortLength[14 + 6] = 0;
    shortLength[14 + 7] = 4;
    Bytes junk = musicFile(2);
    junk.insert(junk.begin() + 14, { 'j', 'u', 'n', 'k' });
    for (const Bytes& file : { shortLength, junk, text("not a MIDI file") }) {
        MusicFingerprint music;
        FileEvents events;
        (void)measureSequence(file, 120, music, events);
        EXPECT_FALSE(events.read);
        EXPECT_TRUE(events.tracks.empty());
    }
}

} // namespace
