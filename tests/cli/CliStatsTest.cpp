/*
 * Checks the stats command on a catalogue of three records whose totals can be worked out by hand.
 * The same figures are read once from the JSON output and once from the default table, and the
 * last test covers the exit codes for bad usage and an absent catalogue.
 */
#include "CliTestSupport.h"

#include "support/TempCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

namespace sdx::cli::test {
namespace {

// A play time as the catalogue keeps it: the fraction of a day.
double playTime(int minutes, int seconds)
{
    // The divisor is a double on purpose: in whole numbers any time shorter than a day would come
    // out as 0. Three minutes and 25 seconds are 205 / 86400, about 0.00237.
    return (minutes * 60 + seconds) / 86400.0;
}

class CliStatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The values are spread so that each breakdown has two entries, one counted twice and one
        // once. The third record has no play time and adds nothing to the total; only the first
        // has lyrics.
        catalogue.addRecord({ { "DiskVolume", "MIDI_CD" }, { "MidiFormat", 1 }, { "KeySign", "C major" },
            { "TimeSign", " 4 / 4" }, { "Lyrics", true }, { "LengthTime", playTime(3, 25) } });
        catalogue.addRecord({ { "DiskVolume", "MIDI_CD" }, { "MidiFormat", 0 }, { "KeySign", "A minor" },
            { "TimeSign", " 4 / 4" }, { "LengthTime", playTime(59, 40) } });
        catalogue.addRecord(
            { { "DiskVolume", "USB_STICK" }, { "MidiFormat", 1 }, { "KeySign", "C major" }, { "TimeSign", " 3 / 4" } });
    }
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
    // The whole output is one document here, not one object per line.
    const QJsonObject object = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    EXPECT_EQ(object.value(QStringLiteral("records")).toInt(), 3);
    EXPECT_EQ(object.value(QStringLiteral("withLyrics")).toInt(), 1);
    // 205 and 3580 seconds make 3785, which is 1:03:05. The stored fractions of a day are not
    // exact, yet the sum must come out at the whole second.
    EXPECT_EQ(object.value(QStringLiteral("totalPlaySeconds")).toInt(), 3 * 60 + 25 + 59 * 60 + 40);
    EXPECT_EQ(object.value(QStringLiteral("totalPlayTime")).toString(), QStringLiteral("1:03:05"));
    const QJsonArray volumes = object.value(QStringLiteral("volumes")).toArray();
    ASSERT_EQ(volumes.size(), 2);
    EXPECT_EQ(volumes[0].toObject().value(QStringLiteral("value")).toString(), QStringLiteral("MIDI_CD"));
    EXPECT_EQ(volumes[0].toObject().value(QStringLiteral("count")).toInt(), 2);
    const QJsonArray formats = object.value(QStringLiteral("formats")).toArray();
    ASSERT_EQ(formats.size(), 2);
    // Format 1 comes before format 0 because it has more records, so the order follows the count
    // and not the value.
    EXPECT_EQ(formats[0].toObject().value(QStringLiteral("value")).toInt(), 1);
    EXPECT_EQ(formats[0].toObject().value(QStringLiteral("count")).toInt(), 2);
    EXPECT_EQ(object.value(QStringLiteral("keys")).toArray().size(), 2);
    EXPECT_EQ(object.value(QStringLiteral("timeSignatures")).toArray().size(), 2);
}

TEST_F(CliStatsTest, TableIsReadable)
{
    const CliResult r = stats({});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The labels are padded so that the values line up in one column.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("records:         3\nwith lyrics:     1\n"
                                                "total play time: 1:03:05\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Volumes:\n         2  MIDI_CD\n         1  USB_STICK\n")))
        << r.out.toStdString();
}

TEST_F(CliStatsTest, BadUsageAndAMissingCatalogue)
{
    // Bad usage gives 2, while a valid call on a catalogue that does not exist gives 1.
    EXPECT_EQ(stats({ QStringLiteral("--format"), QStringLiteral("xml") }).exitCode, 2);
    EXPECT_EQ(stats({ QStringLiteral("--bogus") }).exitCode, 2);
    const CliResult missing
        = runCli({ QStringLiteral("stats"), QStringLiteral("--catalogue"), home.path() + QStringLiteral("/none.mdb") },
            home.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.mdb"))) << missing.err.toStdString();
}

} // namespace
} // namespace sdx::cli::test
