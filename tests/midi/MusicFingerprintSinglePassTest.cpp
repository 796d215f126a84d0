// The music fingerprint collected by the length parser's walk (tracks side by side,
// long tracks read in pieces, the unchecked fast path) against the walk of its own it
// replaced: catalogues keep the values that walk gave, so every file must still give
// exactly those.
#include "midi/MusicFingerprintReference.h"
#include "midi/SequenceMeasureCheck.h"
#include "midi/SmfBuilder.h"

#include "midi/MusicFingerprint.h"
#include "midi/SequenceLength.h"

#include <gtest/gtest.h>

#include <random>

using namespace sdx::midi;
using namespace sdx::test;

namespace {

void expectFingerprintKept(const Bytes& file, const std::string& what)
{
    SCOPED_TRACE(what);
    const MusicFingerprint before = reference::musicFingerprint(file);
    const MusicFingerprint now = musicFingerprint(file);
    EXPECT_EQ(now.hash, before.hash);
    EXPECT_EQ(now.notes, before.notes);

    // The same walk measures the sequence as it does without the notes.
    MusicFingerprint music;
    const SequenceMeasure withNotes = measureSequence(file, 120, music);
    const SequenceMeasure plain = measureSequence(file, 120);
    EXPECT_EQ(music.hash, before.hash);
    expectSameMeasure(withNotes, plain);
}

// A track of note-ons and note-offs only, long enough to be read in pieces.
TrackBuilder notesTrack(std::mt19937& random, std::size_t events, int channel)
{
    TrackBuilder t;
    t.noteOn(0, 60, 64, channel);
    for (std::size_t i = 0; i < events; ++i) {
        const auto key = static_cast<std::uint8_t>(random() % 128);
        t.raw(
            random() % 3 == 0 ? random() % 20000 : random() % 100, { key, static_cast<std::uint8_t>(random() % 128) });
    }
    return t.end(random() % 480);
}

TEST(MusicFingerprintSinglePass, GeneratedFilesKeepTheirFingerprints)
{
    // Divisions with and without a whole factor to 960, SMPTE with 25 and 29.97 frames.
    const std::uint16_t divisions[] = { 480, 96, 1000, 7, 0xE728, 0xE328 };
    std::mt19937 random(5);
    for (unsigned seed = 0; seed < 60; ++seed) {
        const std::uint16_t division = divisions[seed % std::size(divisions)];
        const std::string name = std::to_string(seed);
        expectFingerprintKept(typicalFile(500 + seed * 900, seed, division), "typical " + name);

        std::vector<TrackBuilder> tracks;
        for (unsigned n = 1 + random() % 9; n > 0; --n)
            tracks.push_back(mixedTrack(random, random() % 900));
        const auto format = static_cast<std::uint16_t>(seed % 3);
        expectFingerprintKept(smf(format, division, tracks), "mixed " + name);
        expectFingerprintKept(rmid(smf(format, division, tracks)), "mixed rmid " + name);

        // One to five long tracks: pieces read ahead, for four lanes and more.
        std::vector<TrackBuilder> longTracks;
        for (unsigned n = 1 + seed % 5; n > 0; --n)
            longTracks.push_back(notesTrack(random, 2000 + random() % 6000, static_cast<int>(random() % 16)));
        expectFingerprintKept(smf(format, division, longTracks), "long tracks " + name);
    }
}

TEST(MusicFingerprintSinglePass, DamagedFilesKeepTheirFingerprints)
{
    // Overwritten, lost and doubled bytes and cuts: statuses appear where the pieces
    // read ahead start, chunk lengths stop fitting, events run past their track.
    std::mt19937 random(41);
    for (unsigned round = 0; round < 400; ++round) {
        Bytes file;
        if (round % 3 == 0) {
            file = typicalFile(3000 + random() % 9000, round);
        } else {
            std::vector<TrackBuilder> tracks;
            for (unsigned n = 1 + random() % 5; n > 0; --n)
                tracks.push_back(round % 3 == 1 ? mixedTrack(random, 50 + random() % 600)
                                                : notesTrack(random, 1500 + random() % 3000, 1));
            file = smf(static_cast<std::uint16_t>(round % 3 == 1 ? round % 3 : 2), 480, tracks);
        }
        const unsigned edits = 1 + random() % 6;
        damage(file, random, edits);
        expectFingerprintKept(file, "round " + std::to_string(round));
    }
}

TEST(MusicFingerprintSinglePass, EveryCutAndWrongTrackLengthKeepsItsFingerprint)
{
    std::mt19937 random(9);
    std::vector<TrackBuilder> tracks { notesTrack(random, 900, 0), notesTrack(random, 40, 3) };
    const Bytes whole = smf(1, 480, tracks);
    for (std::size_t size = 0; size <= whole.size(); ++size)
        expectFingerprintKept(
            Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)), "cut at " + std::to_string(size));
    // The first track's length byte by byte: too short, too long, beyond the file.
    for (unsigned value = 0; value < 256; ++value) {
        Bytes wrong = whole;
        wrong[14 + 6] = static_cast<std::uint8_t>(value);
        expectFingerprintKept(wrong, "length byte " + std::to_string(value));
    }
}

TEST(MusicFingerprintSinglePass, VeryLongTracksAndTheFilesAfterThem)
{
    // More notes than the room kept from file to file, in one track (read in pieces)
    // and in several; the next files start from fresh room.
    std::mt19937 random(23);
    expectFingerprintKept(smf(0, 480, { notesTrack(random, 700000, 2) }), "one very long track");
    std::vector<TrackBuilder> tracks;
    for (int i = 0; i < 6; ++i)
        tracks.push_back(notesTrack(random, 120000, i));
    expectFingerprintKept(smf(1, 480, tracks), "six long tracks");
    expectFingerprintKept(typicalFile(20000, 4), "a file after them");
    expectFingerprintKept(smf(0, 96, { notesTrack(random, 3000, 5) }), "a short track after them");
}

TEST(MusicFingerprintSinglePass, StoredValuesStay)
{
    // Values catalogues already keep for these files.
    struct Case
    {
        Bytes file;
        std::uint64_t hash;
        std::uint32_t notes;
    };
    const Case cases[] = {
        { typicalFile(30000, 1), 0xea7422af65b5ddbfull, 4320 },
        { typicalFile(5000, 2, 96), 0x1a1e427037a54cd0ull, 719 },
        { typicalFile(8000, 3, 0xE328), 0xb8ebcb8a1eb4cb90ull, 1156 },
    };
    for (const Case& c : cases) {
        const MusicFingerprint f = musicFingerprint(c.file);
        EXPECT_EQ(f.hash, c.hash);
        EXPECT_EQ(f.notes, c.notes);
    }
}

} // namespace
