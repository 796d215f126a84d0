/*
 * Checks the figures `stats` gives, as JSON and as a table. CliStatsTest and the ordering test put
 * records straight into a temporary catalogue, which suits counts of plain fields.
 * CliStatsMusicTest writes MIDI files and lets `scan` read them, because instruments, drums and
 * karaoke come from the files' contents. The expected numbers all follow from the few records each
 * setup makes, so a change to a setup changes the figures in its tests.
 */
#include "CliTestSupport.h"

#include "catalogue/Database.h"
#include "support/TempCatalogue.h"

#include <QDir>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

namespace sdx::cli::test {
namespace {

// A play time as the catalogue keeps it: the fraction of a day.
double playTime(int minutes, int seconds)
{
    // For 3:25 this is 205 / 86400, about 0.00237.
    return (minutes * 60 + seconds) / 86400.0;
}

// Two of the three records share each volume, format, key and time signature, but not the same two
// each time, so each breakdown has one group of 2 and one of 1.
class CliStatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        catalogue.addRecord({ { "DiskVolume", "MIDI_CD" }, { "MidiFormat", 1 }, { "KeySign", "C major" },
            { "TimeSign", " 4 / 4" }, { "Lyrics", true }, { "LengthTime", playTime(3, 25) } });
        catalogue.addRecord({ { "DiskVolume", "MIDI_CD" }, { "MidiFormat", 0 }, { "KeySign", "A minor" },
            { "TimeSign", " 4 / 4" }, { "LengthTime", playTime(59, 40) } });
        // No LengthTime and no Lyrics here: the record counts in `records` but adds nothing to the
        // play time or the lyrics.
        catalogue.addRecord(
            { { "DiskVolume", "USB_STICK" }, { "MidiFormat", 1 }, { "KeySign", "C major" }, { "TimeSign", " 3 / 4" } });
    }
    // Always names the fixture's own catalogue, so a test of another catalogue has to call
    // runCli() itself.
    CliResult stats(const QStringList& args) const
    {
        return runCli(QStringList { QStringLiteral("stats"), QStringLiteral("--catalogue"), catalogue.path() } + args,
            home.path());
    }

    sdx::test::TempCatalogue catalogue;
    QTemporaryDir home;
};

TEST_F(CliStatsTest, JsonCountsEveryBreakdown)
{
    const CliResult r = stats({ QStringLiteral("--format"), QStringLiteral("json") });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    // Text that cannot be parsed gives an empty object, whose numbers all read as 0. Stopping here
    // shows the real cause.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    EXPECT_EQ(object.value(QStringLiteral("records")).toInt(), 3);
    EXPECT_EQ(object.value(QStringLiteral("withLyrics")).toInt(), 1);
    // 205 + 3580 = 3785 seconds, which is one hour, 3 minutes and 5 seconds.
    EXPECT_EQ(object.value(QStringLiteral("totalPlaySeconds")).toInt(), 3 * 60 + 25 + 59 * 60 + 40);
    EXPECT_EQ(object.value(QStringLiteral("totalPlayTime")).toString(), QStringLiteral("1:03:05"));
    const QJsonArray volumes = object.value(QStringLiteral("volumes")).toArray();
    ASSERT_EQ(volumes.size(), 2);
    EXPECT_EQ(volumes[0].toObject().value(QStringLiteral("value")).toString(), QStringLiteral("MIDI_CD"));
    EXPECT_EQ(volumes[0].toObject().value(QStringLiteral("count")).toInt(), 2);
    const QJsonArray formats = object.value(QStringLiteral("formats")).toArray();
    ASSERT_EQ(formats.size(), 2);
    // Format 1 comes before format 0, so the groups are ordered by their count and not by their
    // value.
    EXPECT_EQ(formats[0].toObject().value(QStringLiteral("value")).toInt(), 1);
    EXPECT_EQ(formats[0].toObject().value(QStringLiteral("count")).toInt(), 2);
    EXPECT_EQ(object.value(QStringLiteral("keys")).toArray().size(), 2);
    EXPECT_EQ(object.value(QStringLiteral("timeSignatures")).toArray().size(), 2);
}

TEST_F(CliStatsTest, TableIsReadable)
{
    const CliResult r = stats({});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Pins the wording and the alignment of the head lines, with the same figures as in the JSON
    // test.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("records:         3\nwith lyrics:     1\n"
                                                "total play time: 1:03:05\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Volumes:\n         2  MIDI_CD\n         1  USB_STICK\n")))
        << r.out.toStdString();
}

TEST_F(CliStatsTest, BadUsageAndAMissingCatalogue)
{
    // Exit code 2 is for a command line that is refused, 1 for a good one whose catalogue does not
    // exist.
    EXPECT_EQ(stats({ QStringLiteral("--format"), QStringLiteral("xml") }).exitCode, 2);
    EXPECT_EQ(stats({ QStringLiteral("--bogus") }).exitCode, 2);
    const CliResult missing
        = runCli({ QStringLiteral("stats"), QStringLiteral("--catalogue"), home.path() + QStringLiteral("/none.mdb") },
            home.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.mdb"))) << missing.err.toStdString();
}

// Groups of one size come in one order on either kind of catalogue: the records
// without a value first, then the values in order.
TEST(CliStatsOrder, GroupsOfOneSizeStartWithTheRecordsWithoutAValue)
{
    // Three groups of two records each, added in mixed order with C major first. Neither the
    // counts nor the order of adding can give the expected result by chance.
    sdx::test::TempCatalogue catalogue;
    // The list's type is spelled out because it cannot be deduced from strings mixed with nullptr.
    // A nullptr becomes a null value, that is, a record without a key.
    for (const char* key :
        std::initializer_list<const char*> { "C major", nullptr, "A minor", nullptr, "C major", "A minor" })
        catalogue.addRecord({ { "KeySign", key ? QVariant(QString::fromLatin1(key)) : QVariant() } });
    QTemporaryDir home;
    const CliResult r = runCli({ QStringLiteral("stats"), QStringLiteral("--catalogue"), catalogue.path(),
                                   QStringLiteral("--format"), QStringLiteral("json") },
        home.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray keys = QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("keys")).toArray();
    QStringList shown;
    for (const QJsonValue& group : keys) {
        const QJsonValue value = group.toObject().value(QStringLiteral("value"));
        // The + binds tighter than the <<, so each group becomes one entry such as "A minor:2". A
        // JSON null is written out as "null", since toString() would turn it into an empty text.
        shown << (value.isNull() ? QStringLiteral("null") : value.toString())
                + QStringLiteral(":%1").arg(group.toObject().value(QStringLiteral("count")).toInt());
    }
    EXPECT_EQ(shown, (QStringList { "null:2", "A minor:2", "C major:2" }));
}

// A melody in a program on a channel, and optionally a drum kit on channel 10 and a
// lyric.
sdx::test::TrackBuilder& melody(sdx::test::TrackBuilder& track, std::uint8_t program, int channel)
{
    // 0xC0 is the status of a MIDI program change and its low four bits are the channel, counted
    // from 0: channel 2 gives 0xC2.
    track.raw(0, { static_cast<std::uint8_t>(0xC0 | channel), program });
    // Six notes one after the other, keys 60 to 65. A note-on with velocity 0 ends a note in MIDI,
    // here 240 ticks after its start.
    for (std::uint8_t key = 60; key < 66; ++key)
        track.noteOn(0, key, 0x40, channel).noteOn(240, key, 0, channel);
    // The track is left open so that the caller can add more events. The caller has to call end().
    return track;
}

// Three scanned files with music details and one record without. Piano has drums and a lyric,
// organ has drums and two programs, strings has neither drums nor lyric.
class CliStatsMusicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString music = home.path() + QStringLiteral("/music");
        QDir().mkpath(music);
        catalogue = home.path() + QStringLiteral("/Sonduvex.mdb");
        using sdx::test::TrackBuilder;
        TrackBuilder piano; // with drums and a lyric
        // Meta event 0x05 is a lyric, which makes this the one karaoke file. Channel index 9 is
        // MIDI channel 10, the drum channel.
        melody(piano, 0, 0).meta(0, 0x05, sdx::test::text("la")).noteOn(0, 36, 0x40, 9).noteOn(120, 36, 0, 9).end();
        TrackBuilder organ; // the drum kit's program is no instrument
        // Program 0 on channel index 1 makes this the second file with a piano. 0xC9 changes the
        // program of the drum channel, so 25 must not show up among the instruments.
        melody(melody(organ, 19, 0), 0, 1).raw(0, { 0xC9, 25 }).noteOn(0, 38, 0x40, 9).noteOn(120, 38, 0, 9).end();
        TrackBuilder strings;
        melody(strings, 48, 2).end();
        writeFile(music + QStringLiteral("/piano.mid"), toByteArray(sdx::test::smf(0, 480, { piano })));
        writeFile(music + QStringLiteral("/organ.mid"), toByteArray(sdx::test::smf(0, 480, { organ })));
        writeFile(music + QStringLiteral("/strings.mid"), toByteArray(sdx::test::smf(0, 480, { strings })));
        // The scan also makes the catalogue file, so it has to run before the record below can be
        // inserted.
        const CliResult scan = runCli({ QStringLiteral("scan"), music, QStringLiteral("--catalogue"), catalogue,
                                          QStringLiteral("--assume-volume-label"), QStringLiteral("DISK1") },
            home.path());
        ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
        // Catalogued before details were kept, its disk not mounted now.
        const auto db = catalogue::Database::open(catalogue);
        db->execute(QStringLiteral(
            "INSERT INTO \"tabData\" (\"LongName\", \"DiskVolume\") VALUES ('/nowhere/old.mid', 'OLD')"));
        db->close();
    }
    CliResult stats(const QStringList& args) const
    {
        return runCli(
            QStringList { QStringLiteral("stats"), QStringLiteral("--catalogue"), catalogue } + args, home.path());
    }

    QTemporaryDir home;
    // This has the name of the namespace `catalogue`. In `catalogue::Database` the compiler looks
    // only for a scope before the `::`, so the namespace is still found there, while the bare name
    // means this path.
    QString catalogue;
};

TEST_F(CliStatsMusicTest, JsonCountsFilesPerInstrumentAndTheSharesWithDrumsAndKaraoke)
{
    const CliResult r = stats({ QStringLiteral("--format"), QStringLiteral("json") });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject object = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(object.value(QStringLiteral("records")).toInt(), 4);
    EXPECT_EQ(object.value(QStringLiteral("withMusicDetails")).toInt(), 3);
    EXPECT_EQ(object.value(QStringLiteral("withoutMusicDetails")).toInt(), 1);
    EXPECT_EQ(object.value(QStringLiteral("withDrums")).toInt(), 2);
    // The shares are of the 3 files with details and not of all 4 records: 2 / 3 is 66.7 and 1 / 3
    // is 33.3, rounded to one decimal.
    EXPECT_DOUBLE_EQ(object.value(QStringLiteral("drumsPercent")).toDouble(), 66.7);
    EXPECT_EQ(object.value(QStringLiteral("withKaraoke")).toInt(), 1);
    EXPECT_DOUBLE_EQ(object.value(QStringLiteral("karaokePercent")).toDouble(), 33.3);
    // Each instrument is put into one text of count, program and name, so that a single comparison
    // checks the values and the order.
    QStringList instruments;
    for (const QJsonValue& value : object.value(QStringLiteral("instruments")).toArray()) {
        const QJsonObject instrument = value.toObject();
        instruments << QStringLiteral("%1 %2 %3")
                           .arg(instrument.value(QStringLiteral("count")).toInt())
                           .arg(instrument.value(QStringLiteral("program")).toInt())
                           .arg(instrument.value(QStringLiteral("name")).toString());
    }
    // Most files first, then by program; 25 is only the drum kit of channel 10.
    EXPECT_EQ(instruments, (QStringList { "2 0 Acoustic Grand Piano", "1 19 Church Organ", "1 48 String Ensemble 1" }));
    EXPECT_TRUE(r.err.contains(QStringLiteral("left out: 1 records without music details whose files are not present")))
        << r.err.toStdString();
}

TEST_F(CliStatsMusicTest, TableShowsTheSameFigures)
{
    const CliResult r = stats({});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The figures in brackets are the ones of the JSON test, from the same setup.
    EXPECT_TRUE(r.out.contains(QStringLiteral("music details:   3 (without: 1)\nwith drums:      2 (66.7 %)\n"
                                              "karaoke:         1 (33.3 %)\n")))
        << r.out.toStdString();
    // The program number stands between the count and the name.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Instruments (files, channel 10 left out):\n"
                                              "         2    0 Acoustic Grand Piano\n"
                                              "         1   19 Church Organ\n")))
        << r.out.toStdString();
}

TEST_F(CliStatsMusicTest, OlderRecordsWhoseDiskIsAbsentAreCountedWithoutDetails)
{
    // As a catalogue from before: the scanned files' details are gone. Their disk's label
    // is DISK1 only by the scan's word, so the run finds them on another disk.
    {
        // Both tables are emptied, and the connection is closed before the command opens the
        // catalogue.
        const auto db = catalogue::Database::open(catalogue);
        db->execute(QStringLiteral("DELETE FROM \"tabMusic\""));
        db->execute(QStringLiteral("DELETE FROM \"tabMusicProgram\""));
        db->close();
    }
    const CliResult r = stats({ QStringLiteral("--format"), QStringLiteral("json") });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject object = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // The three scanned records now count with the old one, so all 4 are without details and no
    // instrument is left to list.
    EXPECT_EQ(object.value(QStringLiteral("withoutMusicDetails")).toInt(), 4);
    EXPECT_EQ(object.value(QStringLiteral("instruments")).toArray().size(), 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("left out: 4 records without music details whose files are not present")))
        << r.err.toStdString();
}

} // namespace
} // namespace sdx::cli::test
