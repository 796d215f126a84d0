/*
 * Writes small files to a temporary folder, runs the command line's info on them and checks the
 * JSON line printed for each. The builders at the top make MIDI data whose tempo, length, key and
 * channels can be worked out by hand; linesOf and parseLine then take the output apart. The exit
 * code is 0 when all files were read without failures, 1 when at least one was not, and 2 for
 * wrong usage. A file can give a line, a message on standard error, or both.
 */
#include "CliTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimeZone>

namespace sdx::cli::test {
namespace {

using sdx::test::Bytes;

// Every key an info line carries, no more and no fewer.
const QSet<QString> kKeys { "LongName", "FileSize", "LastDate", "MidiFormat", "NumberOfTracks", "KeySign", "Tempo",
    "TimeSign", "Length", "CopyrightNotice", "LengthTime", "Lyrics", "failures" };

// Parse errors are reported but do not stop the test; the caller then gets an empty object, and
// its checks on the values fail in turn.
QJsonObject parseLine(const QString& line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    EXPECT_TRUE(doc.isObject()) << line.toStdString();
    return doc.object();
}

QSet<QString> keysOf(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// Lines of the standard output; each must end with a line break.
QStringList linesOf(const QString& out)
{
    EXPECT_TRUE(out.isEmpty() || out.endsWith(QLatin1Char('\n'))) << out.toStdString();
    QStringList lines = out.split(QLatin1Char('\n'));
    // Splitting after the final line break leaves one empty piece at the end, which is dropped
    // here. Empty output also splits into one empty piece and so gives no lines.
    lines.removeLast();
    return lines;
}

// Format 0, 480 ticks per quarter, C minor, 3/4, 120 beats per minute, a copyright, and
// a note held for 360 quarters: 1440 sixteenths, three minutes.
Bytes threeMinuteSong()
{
    sdx::test::TrackBuilder track;
    // 500000 microseconds per quarter make 120 beats per minute. The 2 in the time signature is a
    // power of two, so 3 and 2 mean 3/4. The key byte 0xFD is -3, three flats, and the 1 after it
    // means minor: C minor.
    track.copyright(0, "(c)97").tempo(0, 500000).timeSignature(0, 3, 2).keySignature(0, 0xFD, 1);
    // The raw bytes have no status byte and so repeat the note-on; velocity 0 makes it a release.
    // The wait is 480 * 360 = 172800 ticks, 360 quarters of half a second each, which gives 180
    // seconds.
    track.noteOn(0, 60).raw(480 * 360, { 60, 0 }).end();
    return sdx::test::smf(0, 480, { track });
}

// A file whose tempo event gives zero microseconds per quarter and whose header lies
// across the end of the part that is analysed.
Bytes zeroTempoFile()
{
    // FF 51 03 is the tempo event, and its three data bytes are the microseconds per quarter. With
    // all of them 0, working out the beats per minute divides by zero.
    return sdx::test::filledFile(6144, 0, { { 10, { 0xFF, 0x51, 0x03, 0, 0, 0 } }, { 6142, { 'M', 'T', 'h' } } });
}

class CliInfoTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    // The time zone affects how LastDate is printed, so it is fixed to UTC unless a test asks for
    // another.
    CliResult info(const QStringList& files, const QString& timeZone = QStringLiteral("UTC")) const
    {
        return runCli(QStringList { QStringLiteral("info") } + files, home.path(), timeZone);
    }

    QTemporaryDir dir;
    QTemporaryDir home;
};

TEST_F(CliInfoTest, PrintsTheValuesOfAMidiFileAsOneCompactJsonLine)
{
    const QByteArray song = toByteArray(threeMinuteSong());
    writeFile(path("song.mid"), song);
    // The extension is in upper case while the song's is in lower case, and Lyrics is still
    // expected to be true.
    writeFile(path("song.TXT"), "la la la\n"); // the lyrics beside it
    {
        // The inner block closes the file before the command reads it. 12:03:22 UTC is 14:03:22 in
        // Berlin in July, the LastDate expected below.
        QFile file(path("song.mid"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(
            QDateTime(QDate(1997, 7, 12), QTime(12, 3, 22), QTimeZone::utc()), QFileDevice::FileModificationTime));
    }
    // The path is printed as given, not made canonical.
    const QString given = dir.path() + QStringLiteral("/./song.mid");

    const CliResult r = info({ given }, QStringLiteral("Europe/Berlin"));

    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    const QStringList lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
    const QJsonObject o = parseLine(lines[0]);
    EXPECT_EQ(lines[0], QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))); // compact
    EXPECT_EQ(keysOf(o), kKeys);
    EXPECT_EQ(o.value("LongName").toString(), given);
    // The default of -1 makes a missing or wrongly typed number fail. Without it, a lost
    // MidiFormat would read as 0 and pass.
    EXPECT_EQ(o.value("FileSize").toInteger(-1), song.size());
    EXPECT_EQ(o.value("LastDate").toString(), QStringLiteral("1997-07-12T14:03:22+02:00")); // summer time
    EXPECT_EQ(o.value("MidiFormat").toInt(-1), 0);
    EXPECT_EQ(o.value("NumberOfTracks").toInt(-1), 1);
    EXPECT_EQ(o.value("KeySign").toString(), QStringLiteral("C minor"));
    EXPECT_EQ(o.value("Tempo").toInt(-1), 120);
    EXPECT_EQ(o.value("TimeSign").toString(), QStringLiteral(" 3 / 4"));
    EXPECT_EQ(o.value("Length").toInt(-1), 1440);
    EXPECT_EQ(o.value("CopyrightNotice").toString(), QStringLiteral("(c)97"));
    EXPECT_EQ(o.value("LengthTime").toString(), QStringLiteral("00:03:00"));
    EXPECT_EQ(o.value("Lyrics"), QJsonValue(true));
    EXPECT_EQ(o.value("failures"), QJsonValue(QJsonArray()));
}

TEST_F(CliInfoTest, FailuresInTheOrderTheAnalysisMeetsThemAndNoPlayTime)
{
    writeFile(path("zero.mid"), toByteArray(zeroTempoFile()));

    // The file can be read, so its line is printed in full and nothing keeps the values back; the
    // failures alone turn the exit code into 1.
    const CliResult r = info({ path("zero.mid") });

    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString(); // read, but adding it would report failures
    const QStringList lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject o = parseLine(lines[0]);
    EXPECT_EQ(keysOf(o), kKeys);
    // Compared as a JSON value, so the key must be present and null. A missing key would be
    // undefined and not equal.
    EXPECT_EQ(o.value("LengthTime"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(o.value("Tempo").toInt(-1), 0);
    // Arrays compare element by element, so the order of the messages is tested along with their
    // text.
    EXPECT_EQ(o.value("failures"),
        QJsonValue(QJsonArray { "Division by zero( modSonduvex.GetBPM)",
            "Subscript out of range( modSonduvex.(Allgemein)_GetMidiType)",
            "Subscript out of range( modSonduvex.(Allgemein)_GetTracks)",
            "Division by zero( modSonduvex.(Allgemein)_ConvertTime)",
            "OPEN - MAYBE NO MIDIFILE: " + path("zero.mid") }));
}

TEST_F(CliInfoTest, AFileThatIsNoMidiFileIsReportedAsTheAnalysisWouldAndExitsWithOne)
{
    writeFile(path("hostname"), "buildhost\n");

    const CliResult r = info({ path("hostname") });

    // The same problem is reported twice in different words: on standard error for the user, and
    // under failures in the line.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "sonduvex-cli: " + path("hostname") + ": no MIDI sequence could be read (not a MIDI file?)\n");
    const QStringList lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject o = parseLine(lines[0]);
    EXPECT_EQ(o.value("Length").toInt(-1), 0);
    EXPECT_EQ(o.value("failures"), QJsonValue(QJsonArray { "OPEN - MAYBE NO MIDIFILE: " + path("hostname") }));
}

TEST_F(CliInfoTest, AFileThatCannotBeReadIsReportedTheOthersAreStillPrintedInOrder)
{
    writeFile(path("a.mid"), toByteArray(threeMinuteSong()));
    // This text has 26 bytes, 14 and 10 characters and two line breaks, which is the FileSize
    // expected below.
    writeFile(path("x.mid"), "just some text\nnot a song\n");
    const QString missing = path("missing.mid");

    // The missing file stands in the middle to show that the run goes on after it. It gives a
    // message but no line, so two lines come from three files, while x.mid gives both.
    const CliResult r = info({ path("a.mid"), missing, path("x.mid") });

    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
        "sonduvex-cli: " + missing + ": No such file or directory\nsonduvex-cli: " + path("x.mid")
            + ": no MIDI sequence could be read (not a MIDI file?)\n");
    const QStringList lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    const QJsonObject a = parseLine(lines[0]);
    const QJsonObject x = parseLine(lines[1]);
    EXPECT_EQ(a.value("LongName").toString(), path("a.mid"));
    EXPECT_EQ(x.value("LongName").toString(), path("x.mid"));
    EXPECT_EQ(keysOf(x), kKeys);
    // A text file is read: the defaults of a file without those events, no sequence.
    EXPECT_EQ(x.value("FileSize").toInteger(-1), 26);
    EXPECT_EQ(x.value("KeySign").toString(), QStringLiteral("C (no KeySign)"));
    EXPECT_EQ(x.value("TimeSign").toString(), QStringLiteral(" 4 / 4"));
    EXPECT_EQ(x.value("CopyrightNotice").toString(), QStringLiteral("no Copyright found"));
    EXPECT_EQ(x.value("Tempo").toInt(-1), 120);
    EXPECT_EQ(x.value("Length").toInt(-1), 0);
    // Without a sequence the play time is zero and not null: the default tempo of 120 allows the
    // calculation, unlike a tempo of 0.
    EXPECT_EQ(x.value("LengthTime").toString(), QStringLiteral("00:00:00"));
    EXPECT_EQ(x.value("Lyrics"), QJsonValue(false));
    EXPECT_EQ(x.value("failures"), QJsonValue(QJsonArray { "OPEN - MAYBE NO MIDIFILE: " + path("x.mid") }));
}

TEST_F(CliInfoTest, AFolderCannotBeReadEither)
{
    const CliResult r = info({ dir.path() });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_TRUE(r.err.startsWith("sonduvex-cli: " + dir.path() + ": ")) << r.err.toStdString();
}

TEST_F(CliInfoTest, WithoutAFileItPrintsItsUsage)
{
    const CliResult r = info({});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, QString());
    EXPECT_TRUE(r.err.startsWith(
        QStringLiteral("sonduvex-cli info: no file given\nusage: sonduvex-cli info [--music] FILE...\n")))
        << r.err.toStdString();
}

// Two tracks: a GS reset, a track name in Windows-1252, lyrics and a marker; channel 1
// with a program change in the middle under a bank select, and drums.
Bytes bandFile()
{
    // Note 60 starts before any program change and so counts for program 0 in bank 0. Controller 0
    // then selects bank 8 and the next event program 19, under which note 64 starts. That gives
    // channel 1 two programs and two banks.
    sdx::test::TrackBuilder first;
    first.sysex(0, { 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7 })
        .meta(0, 0x03, { 'G', 'r', 0xFC, 0xDF, 'e' })
        .meta(0, 0x06, sdx::test::text("Intro"))
        .meta(0, 0x05, sdx::test::text("Hel"))
        .meta(0, 0x05, sdx::test::text("lo"))
        .noteOn(0, 60)
        .raw(0, { 0xB0, 0, 8 })
        .raw(0, { 0xC0, 19 })
        .noteOn(0, 64)
        .raw(100, { 0x80, 60, 0 })
        .raw(0, { 0x80, 64, 0 })
        .end(0);
    sdx::test::TrackBuilder drums;
    // Channel 9 counts from 0 and is channel 10 in the output. Both drum notes start at tick 50,
    // while 60 and 64 sound until tick 100, so four notes are held at once: the polyphony of 4
    // expected below.
    drums.meta(0, 0x04, sdx::test::text("Kit")).noteOn(50, 36, 100, 9).noteOn(0, 42, 100, 9).end(10);
    return sdx::test::smf(1, 96, { first, drums });
}

TEST_F(CliInfoTest, MusicAddsWhatTheFilesMusicHolds)
{
    writeFile(path("band.mid"), toByteArray(bandFile()));
    writeFile(path("none.mid"), "not a MIDI file");
    const CliResult r = info({ QStringLiteral("--music"), path("band.mid"), path("none.mid") });
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString(); // none.mid holds no MIDI sequence
    const QStringList lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject band = parseLine(lines[0]);
    EXPECT_EQ(keysOf(band), kKeys + QSet<QString> { "music" });
    EXPECT_EQ(band["LongName"].toString(), path("band.mid"));
    // The escapes stand in a raw string, so the JSON parser decodes them. The name was written in
    // the file as the single bytes FC and DF and must come out as the same letters.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "notes": 4, "drums": true, "polyphony": 4, "standard": "GS", "lyrics": 2, "markers": 1,
        "trackNames": ["Gr\u00fc\u00dfe"], "instrumentNames": ["Kit"],
        "channels": [
            { "channel": 1, "programs": [0, 19], "banks": [[0, 0], [8, 0]], "notes": 2, "lowest": 60, "highest": 64 },
            { "channel": 10, "programs": [0], "banks": [[0, 0]], "notes": 2, "lowest": 36, "highest": 42 }
        ] })")
                                     .object();
    EXPECT_EQ(band["music"].toObject(), expected) << lines[0].toStdString();

    const QJsonObject none = parseLine(lines[1]);
    // A file without a sequence still gets a complete music object, with zero counts, empty lists
    // and null for the standard, so a reader finds the same keys for each file.
    const QJsonObject empty = QJsonDocument::fromJson(R"({ "notes": 0, "drums": false, "polyphony": 0,
        "standard": null, "lyrics": 0, "markers": 0, "trackNames": [], "instrumentNames": [], "channels": [] })")
                                  .object();
    EXPECT_EQ(none["music"].toObject(), empty) << lines[1].toStdString();

    // Without the option the line is as it always was; the option may stand anywhere.
    const CliResult plain = info({ path("band.mid") });
    // value(0) gives an empty string if nothing was printed, so the test fails in parseLine
    // instead of reading past the end of the list.
    EXPECT_EQ(keysOf(parseLine(linesOf(plain.out).value(0))), kKeys);
    const CliResult after = info({ path("band.mid"), QStringLiteral("--music") });
    EXPECT_EQ(parseLine(linesOf(after.out).value(0))["music"].toObject(), expected);
}

} // namespace
} // namespace sdx::cli::test
