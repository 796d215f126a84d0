/*
 * Writes one fixed list of notes as MIDI files in many different layouts and checks that the
 * fingerprint follows the notes and nothing else. save() turns the notes and a Layout into file
 * bytes, and hashOf() takes the hash of those bytes, which the tests compare with that of the
 * default layout. Further tests build small tracks by hand for SMPTE and format 2 timing, expect
 * zero from files without notes, and cut or overwrite a file to see which notes survive. The
 * random generators have fixed seeds, so each run sees the same data.
 */
#include "midi/SmfBuilder.h"

#include "midi/MusicFingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace sdx::midi;
using namespace sdx::test;

namespace {

// One note of a piece: start and length in 1/480 quarter notes.
struct Note
{
    std::uint32_t start;
    std::uint32_t length;
    // Must stay within 0 to 15, as save() ORs it into the status byte.
    std::uint8_t channel;
    std::uint8_t key;
    // Must not be 0, or the note-on would be read as a note-off and the note would not count.
    std::uint8_t velocity = 90;
};

// How a sequencer saves the piece.
struct Layout
{
    // The defaults form the reference layout, so a test case names just what differs from it.
    // Designated initialisers must follow the order of these fields.
    std::uint16_t format = 1;
    std::uint16_t division = 480;
    bool runningStatus = true;
    bool noteOffAsVelocityZero = true;
    bool trackPerChannel = true; // otherwise channels 0-7 and 8-15 share a track
    std::uint32_t tempo = 500000;
    std::string copyright = "(c) Sonduvex";
    bool controllers = false; // programs and volume on every track
};

std::vector<Note> piece()
{
    std::vector<Note> notes;
    std::mt19937 random(7);
    for (std::uint32_t i = 0; i < 60; ++i) {
        // Channels repeat as 9, 1, 2, so splitting at channel 8 later gives two tracks that both
        // hold notes.
        const std::uint8_t channel = static_cast<std::uint8_t>(i % 3 == 0 ? 9 : i % 3);
        // Notes start in pairs on multiples of 120, which every division used here can express
        // exactly: at 96 ticks per quarter, 120 becomes 24. Other starts could be truncated and
        // change the hash.
        notes.push_back({ (i / 2) * 120, 100 + static_cast<std::uint32_t>(random() % 200), channel,
            static_cast<std::uint8_t>(40 + random() % 40) });
    }
    notes.push_back({ 0, 480, 1, 60 }); // two notes at one time on one channel
    notes.push_back({ 0, 240, 1, 64 });
    return notes;
}

// The bytes a sequencer would write for the notes.
Bytes save(const std::vector<Note>& notes, const Layout& layout)
{
    struct Event
    {
        std::uint32_t time;
        std::vector<std::uint8_t> bytes;
    };
    std::map<int, std::vector<Event>> byTrack;
    // Whole-number division drops any fraction. That can shorten a note slightly, which does not
    // matter because lengths are not part of the fingerprint.
    auto ticks = [&](std::uint32_t at480) { return at480 * layout.division / 480; };
    for (const Note& n : notes) {
        const int track = layout.format == 0 ? 0 : layout.trackPerChannel ? n.channel : n.channel / 8;
        const auto on = static_cast<std::uint8_t>(0x90 | n.channel);
        // With velocity-zero note-offs, the on and off events of a channel share one status byte,
        // so running status can span both.
        const auto off = static_cast<std::uint8_t>((layout.noteOffAsVelocityZero ? 0x90 : 0x80) | n.channel);
        byTrack[track].push_back({ ticks(n.start), { on, n.key, n.velocity } });
        byTrack[track].push_back({ ticks(n.start + n.length), { off, n.key, 0 } });
        if (layout.controllers) {
            byTrack[track].push_back({ ticks(n.start), { static_cast<std::uint8_t>(0xB0 | n.channel), 7, 100 } });
            byTrack[track].push_back({ 0, { static_cast<std::uint8_t>(0xC0 | n.channel), 12 } });
        }
    }
    std::vector<TrackBuilder> tracks;
    TrackBuilder conductor;
    conductor.copyright(0, layout.copyright).tempo(0, layout.tempo).timeSignature(0, 4, 2);
    // In format 0 the conductor track stays open, and the notes are appended to it below.
    // Otherwise it is closed at once and stands as a track of its own.
    if (layout.format == 0)
        tracks.push_back(conductor);
    else
        tracks.push_back(conductor.end(0));
    for (auto& [track, events] : byTrack) {
        // Events were added note by note, so they must be put in time order first: the unsigned
        // difference e.time - now would wrap if time went backwards. A stable sort keeps events of
        // equal time in the order they were added.
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
        TrackBuilder& t = layout.format == 0 ? tracks.front() : tracks.emplace_back();
        t.meta(0, 0x03, text("Track " + std::to_string(track)));
        std::uint32_t now = 0;
        // 0 matches no status, so the first event of a track is written with its status byte.
        std::uint8_t running = 0;
        for (const Event& e : events) {
            Bytes bytes(e.bytes);
            if (layout.runningStatus && bytes[0] == running)
                bytes.erase(bytes.begin());
            // Taken from the untouched event, because the first byte of the shortened copy may be
            // the key.
            running = e.bytes[0];
            t.raw(e.time - now, bytes);
            now = e.time;
        }
        t.end(0);
    }
    return smf(layout.format, layout.division, tracks);
}

std::uint64_t hashOf(const Bytes& file)
{
    // A file without notes hashes to 0, so two unreadable files would compare as equal. The check
    // on the count exposes that.
    const MusicFingerprint f = musicFingerprint(file);
    EXPECT_GT(f.notes, 0u);
    return f.hash;
}

TEST(MusicFingerprint, SameNotesSavedDifferentlyAreTheSameMusic)
{
    const std::vector<Note> notes = piece();
    const std::uint64_t reference = hashOf(save(notes, {}));
    // 62 notes: the note-offs written as note-ons of velocity 0 must not be counted.
    EXPECT_EQ(musicFingerprint(save(notes, {})).notes, notes.size());

    struct Case
    {
        const char* what;
        Layout layout;
    };
    const Case cases[] = {
        { "format 0", { .format = 0 } },
        { "other track split", { .trackPerChannel = false } },
        { "96 ticks per quarter", { .division = 96 } },
        { "384 ticks per quarter", { .division = 384 } },
        { "1920 ticks per quarter", { .division = 1920 } },
        { "other tempo and texts", { .tempo = 700000, .copyright = "Another sequencer, 1994" } },
        { "no running status", { .runningStatus = false } },
        { "note-off events", { .noteOffAsVelocityZero = false } },
        { "controllers and programs", { .controllers = true } },
        { "format 0, 96 ticks, no running status", { .format = 0, .division = 96, .runningStatus = false } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hashOf(save(notes, c.layout)), reference) << c.what;

    std::vector<Note> louder = notes;
    for (Note& n : louder) {
        n.velocity = 127;
        n.length /= 2;
    }
    EXPECT_EQ(hashOf(save(louder, {})), reference) << "velocities and note lengths";
    EXPECT_EQ(hashOf(rmid(save(notes, { .format = 0 }))), reference) << "RIFF RMID";
    Bytes withJunk = save(notes, {});
    append(withJunk, text("junk behind the tracks"));
    EXPECT_EQ(hashOf(withJunk), reference) << "junk";
}

TEST(MusicFingerprint, OtherNotesAreOtherMusic)
{
    const std::vector<Note> notes = piece();
    const std::uint64_t reference = hashOf(save(notes, {}));

    // Each change works on a fresh copy, so the changes do not add up from one check to the next.
    auto changed = [&](auto change) {
        std::vector<Note> other = notes;
        change(other);
        return hashOf(save(other, {}));
    };
    EXPECT_NE(changed([](auto& n) { n[10].key += 2; }), reference) << "one note changed";
    EXPECT_NE(changed([](auto& n) {
        for (Note& note : n)
            ++note.key;
    }),
        reference)
        << "transposed";
    EXPECT_NE(changed([](auto& n) { n[20].start += 120; }), reference) << "one note a sixteenth later";
    EXPECT_NE(changed([](auto& n) { n[5].channel = 4; }), reference) << "other channel";
    EXPECT_NE(changed([](auto& n) { n.pop_back(); }), reference) << "one note less";
    // The doubled note is identical in time, channel and key, so a hash that merged or cancelled
    // equal notes would fail here.
    EXPECT_NE(changed([](auto& n) { n.push_back(n.back()); }), reference) << "a note doubled";
    EXPECT_NE(changed([](auto& n) {
        for (Note& note : n)
            note.start *= 2;
    }),
        reference)
        << "half the speed";
}

TEST(MusicFingerprint, SmpteTimesAreSecondsAndFormatTwoPlaysTracksInTurn)
{
    auto oneTrack = [](std::uint32_t delta) {
        TrackBuilder t;
        // The two raw events carry no status and rely on the running status of the note-on, giving
        // notes at 0, delta and 2 x delta.
        t.noteOn(0, 60).raw(delta, { 62, 80 }).raw(delta, { 64, 80 }).end(0);
        return t;
    };
    // 25 frames of 40 ticks and 25 frames of 80 ticks: 100 ms is 100 or 200 ticks.
    const std::uint64_t smpte = hashOf(smf(0, 0xE728, { oneTrack(100) }));
    EXPECT_EQ(hashOf(smf(0, 0xE750, { oneTrack(200) })), smpte);
    EXPECT_NE(hashOf(smf(0, 0xE728, { oneTrack(110) })), smpte);
    EXPECT_NE(hashOf(smf(0, 1000, { oneTrack(100) })), smpte) << "ticks per quarter never meet seconds";
    EXPECT_GT(musicFingerprint(smf(0, 0xE328, { oneTrack(100) })).notes, 0u) << "29.97 frames";

    // Format 2: the second track starts where the first ends.
    TrackBuilder first;
    // The track's only note is at 0, but its End of Track comes at 480, and that is the time at
    // which the next track must start.
    first.noteOn(0, 60).end(480);
    TrackBuilder second;
    second.noteOn(0, 67).end(0);
    TrackBuilder inTurn;
    inTurn.noteOn(0, 60).noteOn(480, 67).end(0);
    EXPECT_EQ(hashOf(smf(2, 480, { first, second })), hashOf(smf(0, 480, { inTurn })));
    // In format 1 both tracks start at 0, so the second note sounds 480 ticks earlier.
    EXPECT_NE(hashOf(smf(1, 480, { first, second })), hashOf(smf(0, 480, { inTurn })));
}

TEST(MusicFingerprint, FilesWithoutNotesHaveNone)
{
    TrackBuilder silent;
    silent.tempo(0, 500000).noteOn(0, 60, 0).end(0); // a note-on of velocity 0 is a note-off
    // In turn: no bytes, a bare chunk name, a header with no track behind it, a division of 0, a
    // track with only a silent note-on, and plain text.
    const Bytes cases[] = { {}, text("MThd"), headerChunk(1, 1, 480), smf(1, 0, { silent }), smf(1, 480, { silent }),
        text("no MIDI file at all, only text") };
    for (const Bytes& file : cases) {
        EXPECT_EQ(musicFingerprint(file).notes, 0u);
        EXPECT_EQ(musicFingerprint(file).hash, 0u);
    }
}

TEST(MusicFingerprint, DamagedFilesKeepTheNotesBeforeTheDamage)
{
    const Bytes whole = save(piece(), { .format = 0 });
    // Every cut of the file reads without fault, and the notes counted never grow
    // as the cut moves forward... nor exceed the whole.
    std::uint32_t before = 0;
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        const MusicFingerprint f = musicFingerprint(std::span(whole.data(), size));
        EXPECT_GE(f.notes, before) << size;
        before = f.notes;
    }
    EXPECT_EQ(before, piece().size());

    // A track length that is too long or too short still reads the track.
    Bytes tooLong = whole;
    // The header chunk takes 14 bytes and the track's name 4, so this is the highest byte of the
    // track length, which now points far beyond the file.
    tooLong[14 + 4] = 0x7F;
    EXPECT_EQ(musicFingerprint(tooLong).hash, musicFingerprint(whole).hash);
    Bytes tooShort = whole;
    // The low two bytes of the length become 3. The higher two are already 0 in so short a track,
    // so the declared end falls among the first events.
    tooShort[14 + 6] = 0;
    tooShort[14 + 7] = 3;
    EXPECT_EQ(musicFingerprint(tooShort).hash, musicFingerprint(whole).hash);

    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i) {
        Bytes damaged = whole;
        for (int j = 0; j < 5; ++j)
            damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        (void)musicFingerprint(damaged); // no fault under the sanitizers
    }
}

} // namespace
