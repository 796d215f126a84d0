#include "TuneSet.h"

#include "similarity/Signature.h"

#include <gtest/gtest.h>

using namespace sdx::similarity;
using namespace sdx::test;
using namespace sdx::test::tunes;

namespace {

Tune tune(unsigned seed = 7)
{
    return makeTune(styles()[0], seed);
}

TEST(Signature, FilesWithoutALineHaveNoneAndAreSimilarToNothing)
{
    TrackBuilder drums;
    for (int i = 0; i < 50; ++i)
        drums.noteOn(120, static_cast<std::uint8_t>(36 + i % 5), 100, 9);
    drums.end();
    TrackBuilder fewNotes;
    fewNotes.noteOn(0, 60).noteOn(120, 62).noteOn(120, 64).end();
    TrackBuilder silentNotes; // note-ons of velocity 0 are note-offs
    for (int i = 0; i < 50; ++i)
        silentNotes.noteOn(120, static_cast<std::uint8_t>(50 + i % 7), 0);
    silentNotes.end();
    Bytes badDivision = write(tune());
    badDivision[12] = badDivision[13] = 0;
    const std::vector<std::pair<const char*, Bytes>> cases {
        { "no bytes", {} },
        { "no header", text("RIFF----not a midi file at all") },
        { "header only", headerChunk(1, 0, 480) },
        { "zero division", badDivision },
        { "drums only", smf(0, 480, { drums }) },
        { "too few notes", smf(0, 480, { fewNotes }) },
        { "silent note-ons", smf(0, 480, { silentNotes }) },
    };
    const Signature some = signatureOf(write(tune()));
    ASSERT_FALSE(some.empty());
    for (const auto& [name, bytes] : cases) {
        const Signature s = signatureOf(bytes);
        EXPECT_TRUE(s.empty()) << name;
        EXPECT_EQ(similarity(s, some), 0) << name;
        EXPECT_EQ(similarity(s, s), 0) << name;
    }
}

// The same notes with everything around them changed give the very same signature.
TEST(Signature, EventsAroundTheNotesAndTheWrappingChangeNothing)
{
    const Tune t = tune();
    const Bytes plain = write(t);
    const Signature expected = signatureOf(plain);

    // Pitch bend, controllers, aftertouch, sysex and meta events between the notes of
    // every track, and an alien chunk before the tracks.
    Tune busy = t;
    Bytes cluttered = write(busy);
    {
        TrackBuilder noise;
        noise.meta(0, 0x03, text("Noise")).sysex(10, { 0x7E, 0x7F, 0x09, 0x01, 0xF7 });
        for (int i = 0; i < 40; ++i)
            noise.raw(30, { 0xE0, 0x00, static_cast<std::uint8_t>(i) })
                .raw(0, { 0xB0, 10, static_cast<std::uint8_t>(i) })
                .raw(5, { 0xD0, 40 })
                .meta(0, 0x05, text("la"));
        noise.end();
        Bytes withNoise = headerChunk(1, 0, t.division);
        append(withNoise, text("XFIH"));
        withNoise.insert(withNoise.end(), { 0, 0, 0, 2, 'h', 'i' });
        // The tracks of the plain file behind the alien chunk, then the noise track.
        append(withNoise, Bytes(plain.begin() + 14, plain.end()));
        append(withNoise, trackChunk(noise.events()));
        const auto tracks = static_cast<std::uint16_t>(plain[11] + 1);
        withNoise[10] = static_cast<std::uint8_t>(tracks >> 8);
        withNoise[11] = static_cast<std::uint8_t>(tracks);
        cluttered = withNoise;
    }
    Tune oneTrack = t;
    oneTrack.format = 0;
    const std::vector<std::pair<const char*, Bytes>> cases {
        { "RMID wrapped", rmid(plain) },
        { "junk behind the tracks",
            [&] {
                Bytes b = plain;
                append(b, text("garbage after the last track"));
                return b;
            }() },
        { "other events and chunks", cluttered },
        { "format 0", write(oneTrack) },
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(signatureOf(bytes), expected) << name;
}

// A file cut short is read up to the damage: what is left still sounds like the tune.
TEST(Signature, ADamagedFileKeepsTheNotesBeforeTheDamage)
{
    Tune t = tune();
    t.format = 0;
    const Bytes whole = write(t);
    Bytes cut = whole;
    cut.resize(whole.size() * 9 / 10);
    const Signature s = signatureOf(cut);
    ASSERT_FALSE(s.empty());
    EXPECT_GE(similarity(s, signatureOf(whole)), 80);
    Bytes badLength = whole;
    badLength[18] = 0x7F; // a track length running past the end
    EXPECT_EQ(signatureOf(badLength), signatureOf(whole));
}

// Accompaniment counts in a file that holds nothing else.
TEST(Signature, AFileOfAccompanimentOnlyStillHasASignature)
{
    const Tune bassOnly = withTrackDropped(withTrackDropped(tune(), kMelody), kChords);
    const Signature s = signatureOf(write(bassOnly));
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(similarity(s, signatureOf(write(transposed(bassOnly, 2)))), 100);
    // ...but the bass of a tune with a melody is not what makes it that tune.
    EXPECT_LE(similarity(s, signatureOf(write(tune()))), 20);
}

TEST(Signature, StoredFormRoundTripsAndRejectsOtherLengths)
{
    const Signature s = signatureOf(write(tune()));
    const std::vector<std::uint8_t> bytes = toBytes(s);
    ASSERT_EQ(bytes.size(), kStoredSize);
    EXPECT_EQ(fromBytes(bytes), s);
    EXPECT_EQ(fromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)), std::nullopt);
    EXPECT_EQ(fromBytes({}), std::nullopt);
    EXPECT_EQ(bandKeys(*fromBytes(bytes)), bandKeys(s));
}

TEST(Signature, FigureIsSymmetricAndFullForItself)
{
    const Signature a = signatureOf(write(tune(7)));
    const Signature b = signatureOf(write(withStartCut(tune(7), 0.5)));
    EXPECT_EQ(similarity(a, a), 100);
    EXPECT_EQ(similarity(a, b), similarity(b, a));
}

} // namespace
