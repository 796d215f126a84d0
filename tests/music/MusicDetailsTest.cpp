#include "midi/SmfBuilder.h"

#include "midi/SequenceLength.h"
#include "music/MusicDetails.h"
#include "music/RollThumbnail.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace sdx::music;
using namespace sdx::test;

namespace {

// Channel messages on channels counted from 1, as the user sees them.
std::uint8_t status(std::uint8_t kind, int channel)
{
    return static_cast<std::uint8_t>(kind | (channel - 1));
}
TrackBuilder& on(TrackBuilder& t, std::uint32_t delta, int channel, std::uint8_t key, std::uint8_t velocity = 90)
{
    return t.raw(delta, { status(0x90, channel), key, velocity });
}
TrackBuilder& off(TrackBuilder& t, std::uint32_t delta, int channel, std::uint8_t key)
{
    return t.raw(delta, { status(0x80, channel), key, 0x40 });
}
TrackBuilder& program(TrackBuilder& t, std::uint32_t delta, int channel, std::uint8_t value)
{
    return t.raw(delta, { status(0xC0, channel), value });
}
TrackBuilder& bank(TrackBuilder& t, std::uint32_t delta, int channel, std::uint8_t msb, std::uint8_t lsb)
{
    t.raw(delta, { status(0xB0, channel), 0, msb });
    return t.raw(0, { status(0xB0, channel), 32, lsb });
}

const ChannelMusic* channel(const MusicDetails& d, int number)
{
    for (const ChannelMusic& c : d.channels)
        if (c.channel == number)
            return &c;
    return nullptr;
}

std::vector<ProgramUse> programsOf(const MusicDetails& d, int number)
{
    const ChannelMusic* c = channel(d, number);
    return c ? c->programs : std::vector<ProgramUse> {};
}

TEST(MusicDetails, ProgramsInForceAtEachNoteListedOnceInOrderOfFirstUseWithTheirBank)
{
    TrackBuilder t;
    on(t, 0, 1, 60); // program 0 before any program change
    off(t, 10, 1, 60);
    bank(t, 0, 1, 1, 2);
    program(t, 0, 1, 5);
    on(t, 10, 1, 62);
    off(t, 10, 1, 62);
    program(t, 0, 1, 0); // back to 0: already listed with the bank it first had
    on(t, 10, 1, 64);
    program(t, 0, 1, 7);
    program(t, 0, 1, 9); // never sounds
    on(t, 10, 1, 65);
    // Channel 3: a program change at the same tick after its note does not reach it.
    on(t, 0, 3, 40);
    program(t, 0, 3, 33);
    on(t, 5, 3, 41);
    // Channel 5: only a bank select, no program change.
    bank(t, 0, 5, 8, 0);
    on(t, 0, 5, 70);
    t.end(100);
    const MusicDetails d = collectMusicDetails(smf(0, 96, { t }));

    const std::vector<ProgramUse> ch1 { { 0, 0, 0 }, { 5, 1, 2 }, { 9, 1, 2 } };
    EXPECT_EQ(programsOf(d, 1), ch1);
    const std::vector<ProgramUse> ch3 { { 0, 0, 0 }, { 33, 0, 0 } };
    EXPECT_EQ(programsOf(d, 3), ch3);
    const std::vector<ProgramUse> ch5 { { 0, 8, 0 } };
    EXPECT_EQ(programsOf(d, 5), ch5);
    ASSERT_EQ(d.channels.size(), 3u);
    EXPECT_EQ(d.channels[0].channel, 1);
    EXPECT_EQ(d.channels[1].channel, 3);
    EXPECT_EQ(d.channels[2].channel, 5);
    EXPECT_EQ(d.channels[0].notes, 4u);
    EXPECT_EQ(d.channels[0].lowest, 60);
    EXPECT_EQ(d.channels[0].highest, 65);
    EXPECT_EQ(d.notes, 7u);
}

TEST(MusicDetails, ProgramChangesOfOtherTracksCountInTimeOrder)
{
    // The conductor track sets channel 2 at tick 0 and again at tick 200; the notes
    // lie in another track before and after that. A program change in a later track
    // at the same tick as a note comes after the note's track.
    TrackBuilder conductor;
    program(conductor, 0, 2, 24);
    program(conductor, 200, 2, 40);
    conductor.end(0);
    TrackBuilder notes;
    on(notes, 100, 2, 60);
    on(notes, 100, 2, 61); // tick 200: the conductor's change came first
    on(notes, 100, 4, 50); // tick 300, channel 4
    notes.end(0);
    TrackBuilder later;
    program(later, 300, 4, 56); // same tick as channel 4's note, later track
    on(later, 10, 4, 51);
    later.end(0);
    const MusicDetails d = collectMusicDetails(smf(1, 96, { conductor, notes, later }));

    const std::vector<ProgramUse> ch2 { { 24, 0, 0 }, { 40, 0, 0 } };
    EXPECT_EQ(programsOf(d, 2), ch2);
    const std::vector<ProgramUse> ch4 { { 0, 0, 0 }, { 56, 0, 0 } };
    EXPECT_EQ(programsOf(d, 4), ch4);
}

TEST(MusicDetails, DrumsAreTheNotesOfChannel10)
{
    TrackBuilder t;
    program(t, 0, 10, 25); // a drum kit
    on(t, 0, 10, 36);
    on(t, 0, 10, 42);
    on(t, 10, 10, 36);
    on(t, 0, 10, 0, 0); // velocity 0: no note
    on(t, 0, 2, 60);
    t.end(10);
    const MusicDetails d = collectMusicDetails(smf(0, 96, { t }));
    EXPECT_TRUE(d.drums);
    EXPECT_EQ(d.drumKeys.count(), 2u);
    EXPECT_TRUE(d.drumKeys.test(36));
    EXPECT_TRUE(d.drumKeys.test(42));
    const ChannelMusic* drums = channel(d, kDrumChannel);
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->notes, 3u);
    EXPECT_EQ(d.notes, 4u);

    TrackBuilder without;
    on(without, 0, 9, 36);
    on(without, 0, 11, 36);
    without.end(0);
    const MusicDetails none = collectMusicDetails(smf(0, 96, { without }));
    EXPECT_FALSE(none.drums);
    EXPECT_EQ(none.drumKeys.count(), 0u);
}

struct PolyphonyCase
{
    const char* name;
    std::uint16_t format;
    std::vector<TrackBuilder> tracks;
    std::uint32_t polyphony;
};

std::vector<PolyphonyCase> polyphonyCases()
{
    std::vector<PolyphonyCase> cases;
    {
        TrackBuilder t; // two notes of one key overlap
        on(t, 0, 1, 60);
        on(t, 10, 1, 60);
        off(t, 10, 1, 60);
        off(t, 10, 1, 60);
        cases.push_back({ "same key twice", 0, { t.end(0) }, 2 });
    }
    {
        TrackBuilder t; // the next note begins at the tick the first ends, written first
        on(t, 0, 1, 60);
        on(t, 10, 1, 62);
        off(t, 0, 1, 60);
        on(t, 10, 1, 64);
        off(t, 0, 1, 62);
        cases.push_back({ "ends before begins", 0, { t.end(5) }, 1 });
    }
    {
        TrackBuilder t; // note-on with velocity 0 ends the note
        on(t, 0, 1, 60);
        on(t, 10, 1, 60, 0);
        on(t, 10, 1, 62);
        cases.push_back({ "velocity 0 ends", 0, { t.end(5) }, 1 });
    }
    {
        TrackBuilder t; // note-offs without a note, or of another channel, end nothing
        off(t, 0, 1, 62);
        on(t, 0, 1, 60);
        off(t, 5, 2, 60);
        on(t, 5, 1, 64);
        cases.push_back({ "stray offs", 0, { t.end(5) }, 2 });
    }
    {
        TrackBuilder held; // never ended: sounds to the end of its track at 1000
        on(held, 0, 1, 60);
        held.end(1000);
        TrackBuilder other;
        on(other, 500, 2, 64);
        off(other, 100, 2, 64);
        cases.push_back({ "unmatched to track end", 1, { held, other.end(0) }, 2 });
    }
    {
        TrackBuilder shortTrack; // ends at 100, its note with it
        on(shortTrack, 0, 1, 60);
        shortTrack.end(100);
        TrackBuilder other;
        on(other, 100, 2, 64); // begins when the other ends
        on(other, 100, 2, 65); // 3 if the first note still sounded
        cases.push_back({ "unmatched ends with its track", 1, { shortTrack, other.end(50) }, 2 });
    }
    {
        TrackBuilder a; // an off in another track does not end the note
        on(a, 0, 1, 60);
        a.end(300);
        TrackBuilder b;
        off(b, 10, 1, 60);
        on(b, 10, 1, 62);
        cases.push_back({ "matching within the track", 1, { a, b.end(10) }, 2 });
    }
    {
        TrackBuilder t;
        on(t, 0, 1, 60);
        on(t, 0, 1, 64);
        off(t, 100, 1, 60);
        off(t, 0, 1, 64);
        t.end(0);
        cases.push_back({ "format 1 tracks together", 1, { t, t }, 4 });
        cases.push_back({ "format 2 tracks one after another", 2, { t, t }, 2 });
    }
    cases.push_back({ "no notes", 0, { TrackBuilder().end(10) }, 0 });
    return cases;
}

TEST(MusicDetails, PolyphonyMatchesNotesFirstInFirstOutWithinTheirTrack)
{
    for (const PolyphonyCase& c : polyphonyCases())
        EXPECT_EQ(collectMusicDetails(smf(c.format, 96, c.tracks)).polyphony, c.polyphony) << c.name;
}

Bytes sysex(std::initializer_list<std::uint8_t> bytes)
{
    return Bytes(bytes);
}

TEST(MusicDetails, TheDeclaredStandardComesFromTheResetSysEx)
{
    const Bytes gm = sysex({ 0x7E, 0x7F, 0x09, 0x01, 0xF7 });
    const Bytes gm2 = sysex({ 0x7E, 0x7F, 0x09, 0x03, 0xF7 });
    const Bytes gmOff = sysex({ 0x7E, 0x7F, 0x09, 0x02, 0xF7 });
    const Bytes gs = sysex({ 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7 });
    const Bytes gsMode = sysex({ 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x00, 0x01, 0xF7 });
    const Bytes gsOther = sysex({ 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x00, 0x0F, 0xF7 }); // reverb
    const Bytes xg = sysex({ 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 });
    const Bytes xgOtherDevice = sysex({ 0x43, 0x30, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 });
    const Bytes cut = sysex({ 0x43, 0x10, 0x4C });
    struct Case
    {
        const char* name;
        std::vector<Bytes> messages;
        Standard standard;
    };
    const std::vector<Case> cases {
        { "none", {}, Standard::None },
        { "GM", { gm }, Standard::GM },
        { "GM 2", { gm2 }, Standard::GM },
        { "GM off", { gmOff }, Standard::None },
        { "GS reset", { gs }, Standard::GS },
        { "GS mode set", { gsMode }, Standard::GS },
        { "GS parameter only", { gsOther }, Standard::None },
        { "XG", { xg }, Standard::XG },
        { "XG, not an XG device", { xgOtherDevice }, Standard::None },
        { "cut short", { cut }, Standard::None },
        { "GM then GS", { gm, gs }, Standard::GS },
        { "XG then GM", { xg, gm }, Standard::XG },
        { "GS then XG: the first", { gs, xg }, Standard::GS },
    };
    for (const Case& c : cases) {
        TrackBuilder t;
        for (const Bytes& m : c.messages)
            t.sysex(10, m);
        on(t, 0, 1, 60);
        EXPECT_EQ(collectMusicDetails(smf(0, 96, { t.end(0) })).standard, c.standard) << c.name;
    }
}

TEST(MusicDetails, TextsAndCountsOfTheMetaEvents)
{
    TrackBuilder conductor;
    conductor.meta(0, 0x03, text("Conductor"))
        .tempo(0, 500000)
        .timeSignature(0, 4, 2)
        .meta(0, 0x06, text("Intro"))
        .tempo(960, 400000)
        .timeSignature(0, 3, 2)
        .meta(0, 0x06, text("Verse"))
        .end(0);
    TrackBuilder words;
    words
        .meta(0, 0x03, { 'K', 'l', 'a', 'v', 'i', 'e', 'r', ' ', 'f', 0xFC, 'r', ' ', 0x80 }) // Windows-1252
        .meta(0, 0x04, text("Fl\xC3\xBCgel")) // UTF-8
        .meta(0, 0x04, { 'P', 'i', 'a', 'n', 'o', 0, 0, 0 }) // padded with NULs
        .meta(0, 0x05, text("Hel"))
        .meta(10, 0x05, text("lo "))
        .meta(10, 0x05, text("world"))
        .meta(0, 0x01, text("@not a lyric"));
    on(words, 0, 1, 60);
    words.end(0);
    const MusicDetails d = collectMusicDetails(smf(1, 480, { conductor, words }));
    EXPECT_EQ(d.trackNames, (std::vector<std::string> { "Conductor", "Klavier f\xC3\xBCr \xE2\x82\xAC" }));
    EXPECT_EQ(d.instrumentNames, (std::vector<std::string> { "Fl\xC3\xBCgel", "Piano" }));
    EXPECT_EQ(d.lyrics, 3u);
    EXPECT_EQ(d.markers, 2u);
    EXPECT_EQ(d.tempoChanges, 2u);
    EXPECT_EQ(d.timeSignatureChanges, 2u);
}

TEST(MusicDetails, NamesAreKeptWithinTheirLimits)
{
    TrackBuilder t;
    for (std::size_t i = 0; i < kMaxNames + 5; ++i)
        t.meta(0, 0x03, Bytes(400, 'x'));
    const MusicDetails d = collectMusicDetails(smf(0, 96, { t.end(0) }));
    ASSERT_EQ(d.trackNames.size(), kMaxNames);
    EXPECT_EQ(d.trackNames.front(), std::string(kMaxNameBytes, 'x'));
}

// A file whose details the damage cases are compared with.
Bytes sampleFile()
{
    TrackBuilder a;
    a.meta(0, 0x03, text("A"));
    program(a, 0, 1, 19);
    on(a, 0, 1, 60);
    off(a, 10, 1, 60);
    a.end(0);
    TrackBuilder b;
    on(b, 0, 10, 38);
    on(b, 5, 10, 42);
    b.end(0);
    return smf(1, 96, { a, b });
}

TEST(MusicDetails, RmidWrapperIsUnwrapped)
{
    const MusicDetails bare = collectMusicDetails(sampleFile());
    const MusicDetails wrapped = collectMusicDetails(rmid(sampleFile()));
    EXPECT_EQ(bare.notes, 3u);
    EXPECT_EQ(wrapped.notes, bare.notes);
    EXPECT_EQ(wrapped.trackNames, bare.trackNames);
    EXPECT_EQ(programsOf(wrapped, 1), programsOf(bare, 1));
    EXPECT_TRUE(wrapped.drums);
}

TEST(MusicDetails, DamageEndsTheReadingWhereItStarts)
{
    const Bytes good = sampleFile();
    struct Case
    {
        const char* name;
        Bytes file;
        std::uint64_t notes;
        bool drums;
    };
    std::vector<Case> cases;
    cases.push_back({ "no header", text("not a midi file at all"), 0, false });
    cases.push_back({ "empty", {}, 0, false });
    const Bytes wrapped = rmid(good);
    cases.push_back({ "RMID without data", Bytes(wrapped.begin(), wrapped.begin() + 26), 0, false });
    Bytes cut = good;
    cut.resize(cut.size() - 6); // the second track loses its last note-on and its end
    cases.push_back({ "cut in the last track", cut, 2, true });
    {
        // The first track's length is too short: it is read on to its End of Track.
        Bytes shortLength = good;
        shortLength[14 + 7] = 4;
        cases.push_back({ "chunk length too short", shortLength, 3, true });
    }
    {
        TrackBuilder t;
        on(t, 0, 1, 60);
        t.raw(0, { 0x3C, 0x40 }); // running status
        Bytes broken = smf(0, 96, { t.end(0) });
        broken[14 + 8 + 1] = 0x3C; // the first event's status becomes a data byte
        cases.push_back({ "data without status", broken, 0, false });
    }
    {
        // Junk between the chunks is searched through for the next track.
        Bytes junk(good.begin(), good.begin() + 14);
        const Bytes tracks(good.begin() + 14, good.end());
        append(junk, text("garbage!!"));
        append(junk, tracks);
        cases.push_back({ "junk before the tracks", junk, 3, true });
    }
    {
        // A velocity byte with the top bit set strikes the note, as the length reads it.
        TrackBuilder t;
        t.raw(0, { 0x90, 60, 0x80 });
        cases.push_back({ "velocity byte 0x80", smf(0, 96, { t.end(0) }), 1, false });
    }
    for (const Case& c : cases) {
        const MusicDetails d = collectMusicDetails(c.file);
        EXPECT_EQ(d.notes, c.notes) << c.name;
        EXPECT_EQ(d.drums, c.drums) << c.name;
    }
}

// Files whose chunks lie cleanly are read once, by the length's walk; what it keeps
// must give exactly the details of the walk of their own, also where damage inside
// a track ends its reading, for tracks read in pieces, and for format 2. The walk that
// makes the roll's picture as well gives the same details and the picture of the bytes.
TEST(MusicDetails, TheLengthsWalkGivesWhatTheWalkOfItsOwnGives)
{
    std::vector<std::pair<std::string, Bytes>> files;
    files.emplace_back("sample", sampleFile());
    files.emplace_back("rmid", rmid(sampleFile()));
    for (unsigned seed = 0; seed < 40; ++seed) {
        files.emplace_back("music " + std::to_string(seed), musicFile(seed));
        files.emplace_back("format 2 " + std::to_string(seed), musicFile(seed, 2));
        if (seed % 4 == 0)
            files.emplace_back("long track " + std::to_string(seed), musicFile(seed, 1, true));
        files.emplace_back("typical " + std::to_string(seed), typicalFile(3000 + 2000 * seed, seed));
        std::mt19937 random(seed);
        Bytes damaged = musicFile(seed, 1, seed % 2 == 0);
        damage(damaged, random, 1 + seed % 4);
        files.emplace_back("damaged " + std::to_string(seed), damaged);
    }
    std::size_t read = 0;
    for (const auto& [name, file] : files) {
        sdx::midi::MusicFingerprint music;
        sdx::midi::FileEvents events;
        (void)sdx::midi::measureSequence(file, 120, music, events);
        const MusicDetails plain = detail::collectMusicDetailsPlainly(file);
        if (events.read) {
            ++read;
            EXPECT_EQ(musicDetailsOf(events), plain) << name;
            std::vector<std::uint8_t> picture(3, 0xFF); // what a file before left
            EXPECT_EQ(musicDetailsOf(events, picture), plain) << name;
            EXPECT_EQ(picture, rollThumbnail(std::span<const std::uint8_t>(file))) << name;
        }
        EXPECT_EQ(collectMusicDetails(file), plain) << name;
    }
    // Damage may leave a chunk that is not read by the single walk; the others are.
    EXPECT_GE(read, files.size() - 40);
}

// The walk keeps its counts per thread from file to file: what one file leaves (notes
// of many channels and keys, notes never ended, in several tracks) must not reach the
// next. Each file is read after all the others on this thread and alone on a thread
// of its own.
TEST(MusicDetails, AFileReadAfterOthersGivesWhatItGivesAlone)
{
    std::vector<Bytes> files;
    for (unsigned seed = 0; seed < 12; ++seed)
        files.push_back(seed % 3 == 0 ? typicalFile(8000, seed) : musicFile(seed, seed % 4 == 1 ? 2 : 1));
    std::vector<MusicDetails> afterOthers;
    std::vector<MusicDetails> withPictureAfterOthers;
    std::vector<std::vector<std::uint8_t>> picturesAfterOthers;
    for (const Bytes& file : files) {
        sdx::midi::MusicFingerprint music;
        sdx::midi::FileEvents events;
        (void)sdx::midi::measureSequence(file, 120, music, events);
        ASSERT_TRUE(events.read);
        afterOthers.push_back(musicDetailsOf(events));
        withPictureAfterOthers.push_back(musicDetailsOf(events, picturesAfterOthers.emplace_back()));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        MusicDetails alone;
        std::vector<std::uint8_t> pictureAlone;
        std::thread([&] {
            alone = collectMusicDetails(files[i]);
            pictureAlone = rollThumbnail(std::span<const std::uint8_t>(files[i]));
        }).join();
        EXPECT_EQ(afterOthers[i], alone) << i;
        EXPECT_EQ(withPictureAfterOthers[i], alone) << i;
        EXPECT_EQ(picturesAfterOthers[i], pictureAlone) << i;
        EXPECT_GT(alone.notes, 0u) << i;
    }
}

// Times past 31 bits (a long way into a file) are kept in full: notes on both sides of
// 2^31 ticks keep their order, and an end at one tick still comes before a begin, which
// times cut to 32 bits (a begin or end doubled plus one) would not keep.
TEST(MusicDetails, PolyphonyHoldsForTimesBeyondThirtyOneBits)
{
    constexpr std::uint32_t kLongest = 0x0FFFFFFF; // the longest delta time
    auto farAway = [&](TrackBuilder& t) -> TrackBuilder& {
        for (int i = 0; i < 8; ++i) // to 8 ticks before 2^31, the notes across it
            t.raw(kLongest, { 0xB0, 7, 100 });
        return t;
    };
    TrackBuilder a;
    farAway(a).noteOn(0, 60).raw(100, { 0x80, 60, 0 }).end(0);
    TrackBuilder b;
    farAway(b)
        .noteOn(50, 62)
        .noteOn(50, 64) // where the note of the other track ends
        .raw(50, { 0x80, 62, 0 })
        .raw(10, { 0x80, 64, 0 })
        .end(0);
    const Bytes file = smf(1, 96, { a, b });
    sdx::midi::MusicFingerprint music;
    sdx::midi::FileEvents events;
    (void)sdx::midi::measureSequence(file, 120, music, events);
    ASSERT_TRUE(events.read);
    const MusicDetails d = musicDetailsOf(events);
    EXPECT_EQ(d.polyphony, 2u);
    EXPECT_EQ(d, detail::collectMusicDetailsPlainly(file));
    std::vector<std::uint8_t> picture;
    EXPECT_EQ(musicDetailsOf(events, picture), d);
    EXPECT_EQ(picture, rollThumbnail(std::span<const std::uint8_t>(file)));
}

} // namespace
