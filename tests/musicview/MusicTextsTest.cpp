/*
 * Checks the texts and the row arithmetic behind the music view without opening a window or
 * reading a MIDI file. Each test fills a MusicDetails or RollNotes by hand, passes it to the
 * functions under test and compares the strings or row numbers that come back. The tests share no
 * state, but within a test later steps may reuse a structure that earlier steps filled.
 */
#include "musicview/MusicTexts.h"
#include "musicview/RollLayout.h"

#include <gtest/gtest.h>

namespace sdx::musicview {
namespace {

TEST(MusicTextsTest, KeyNamesCountMiddleCAsC4)
{
    // The octave is key / 12 - 1 and the remainder picks the letter: 59 is 4 * 12 + 11, so B3. 0
    // and 127 are the ends of the MIDI key range; -1 and 128 lie just outside it.
    const struct
    {
        int key;
        const char* name;
    } cases[] = { { 0, "C-1" }, { 59, "B3" }, { 60, "C4" }, { 61, "C#4" }, { 69, "A4" }, { 127, "G9" }, { 128, "" },
        { -1, "" } };
    for (const auto& c : cases)
        EXPECT_EQ(keyName(c.key), QString::fromLatin1(c.name)) << c.key;
}

TEST(MusicTextsTest, FileTextsAreCutAndKeptOnOneLine)
{
    EXPECT_EQ(shownText("Piano"), QStringLiteral("Piano"));
    EXPECT_EQ(shownText(std::string(kMaxShownChars, 'a')), QString(kMaxShownChars, u'a'));
    // The ellipsis comes on top of the limit, so a cut text is one character longer than the
    // longest uncut one.
    EXPECT_EQ(shownText(std::string(kMaxShownChars + 1, 'a')), QString(kMaxShownChars, u'a') + QChar(0x2026));
    EXPECT_EQ(shownText("one\ntwo\rthree"), QStringLiteral("one two three"));
    // A character outside the basic plane counts once and is never split.
    std::string clefs;
    for (int i = 0; i < kMaxShownChars + 3; ++i)
        clefs += "\xF0\x9D\x84\x9E"; // U+1D11E
    const QString shown = shownText(clefs);
    // QString counts UTF-16 units: two for each clef kept, one for the ellipsis.
    EXPECT_EQ(shown.size(), 2 * kMaxShownChars + 1);
    // A high surrogate here would mean the last clef was cut in half.
    EXPECT_TRUE(shown.at(shown.size() - 2).isLowSurrogate());
}

TEST(MusicTextsTest, ChannelRowsNameTheProgramsAndTheDrumKit)
{
    music::MusicDetails d;
    // Channels count from 1 here, programs from 0.
    d.channels = {
        { 1, { { 0, 0, 0 }, { 19, 0, 0 } }, 12, 48, 72 },
        { 10, { { 0, 0, 0 }, { 25, 0, 0 }, { 3, 0, 0 } }, 40, 35, 81 },
        { 16, {}, 1, 60, 60 },
    };
    const std::vector<ChannelRow> rows = channelRows(d);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].channel, QStringLiteral("1"));
    EXPECT_EQ(rows[0].instrument, QStringLiteral("Acoustic Grand Piano, Church Organ"));
    EXPECT_EQ(rows[0].notes, QStringLiteral("12"));
    EXPECT_EQ(rows[0].range, QStringLiteral("C3 \u2013 C5"));
    // On channel 10 a program selects a drum kit. Program 0 adds nothing to the name, and one
    // without a known name shows its number counted from 1, so 3 gives kit 4.
    EXPECT_EQ(rows[1].instrument, QStringLiteral("Drums, Drums (TR-808 kit), Drums (kit 4)"));
    EXPECT_EQ(rows[2].instrument, QStringLiteral("Acoustic Grand Piano")); // the default program
}

TEST(MusicTextsTest, FiguresAndNamesAsLines)
{
    music::MusicDetails d;
    d.notes = 1234;
    d.polyphony = 9;
    d.standard = music::Standard::XG;
    d.drums = true;
    d.lyrics = 5;
    d.markers = 2;
    d.tempoChanges = 3;
    d.timeSignatureChanges = 1;
    EXPECT_EQ(figureLines(d),
        QStringList({ QStringLiteral("Notes: 1234"), QStringLiteral("Polyphony: 9"), QStringLiteral("Standard: XG"),
            QStringLiteral("Drums: yes"), QStringLiteral("Lyrics: 5"), QStringLiteral("Markers: 2"),
            QStringLiteral("Tempo changes: 3"), QStringLiteral("Time signature changes: 1") }));
    d.standard = music::Standard::None;
    EXPECT_EQ(figureLines(d)[2], QStringLiteral("Standard: none"));

    d.trackNames = { "Intro", "Bass" };
    d.instrumentNames = { "Moog" };
    EXPECT_EQ(nameLines(d),
        QStringList(
            { QStringLiteral("Track: Intro"), QStringLiteral("Track: Bass"), QStringLiteral("Instrument: Moog") }));
    d.trackNames.assign(kMaxShownNames + 5, "t");
    const QStringList many = nameLines(d);
    // The shown tracks, one line for the rest, and the instrument name still set from above.
    EXPECT_EQ(many.size(), kMaxShownNames + 2);
    EXPECT_EQ(many[kMaxShownNames], QStringLiteral("Track: \u2026 (5 more)"));
}

TEST(RollLayoutTest, KeysFromTheHighestDownThenAGapThenTheDrumKeys)
{
    music::RollNotes roll;
    // Channels count from 0 in a RollNote, so 9 is the drum channel.
    auto note = [](int channel, int key, double start, double end) {
        music::RollNote n;
        n.channel = static_cast<std::uint8_t>(channel);
        n.key = static_cast<std::uint8_t>(key);
        n.start = start;
        n.end = end;
        return n;
    };
    roll.notes = { note(0, 60, 0, 1), note(9, 42, 0, 0.1), note(3, 67, 1, 4), note(9, 36, 2, 2.1) };
    const RollLayout layout = layOutRoll(roll);
    EXPECT_EQ(layout.highestKey, 67);
    // Both ends count: 67 - 60 + 1.
    EXPECT_EQ(layout.keyRows, 8);
    EXPECT_EQ(layout.drumKeys, (std::vector<std::uint8_t> { 36, 42 }));
    // In the order of the notes. Key 60 is at 67 - 60 = 7; drum rows begin at 8 + 1 = 9 after the
    // gap, so key 36 gets 9 and key 42 gets 10.
    EXPECT_EQ(layout.rows, (std::vector<int> { 7, 10, 0, 9 }));
    EXPECT_EQ(layout.totalRows(), 11);
    EXPECT_DOUBLE_EQ(layout.longestNote, 3.0);
    EXPECT_EQ(layout.keyRow(59), -1);
    // Between two drum keys in use, but never struck, so it has no row.
    EXPECT_EQ(layout.drumRow(38), -1);

    // Drums alone: the lane starts at the top.
    music::RollNotes drums;
    drums.notes = { note(9, 36, 0, 1) };
    const RollLayout drumsOnly = layOutRoll(drums);
    EXPECT_EQ(drumsOnly.keyRows, 0);
    EXPECT_EQ(drumsOnly.rows, (std::vector<int> { 0 }));
}

} // namespace
} // namespace sdx::musicview
