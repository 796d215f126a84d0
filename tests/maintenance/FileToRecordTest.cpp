/*
 * Runs OpenFileForMidiInfo on small generated files and checks the outcome it returns, the record
 * it stores, the message boxes it raises and the log it writes. The fixture tests add through m_rs
 * and read back through a freshly opened record set, so what counts is what reached the store.
 * Globals such as the disk volume and the log flag belong to the whole process and are therefore
 * reset around each test. The last test needs no catalogue: it feeds MidiRecordValues from memory
 * and records the order of the fields.
 */
#include "maintenance/FileToRecord.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/MidiRecordValues.h"
#include "midi/Failure.h"
#include "midi/SmfBuilder.h"
#include "platform/Globals.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace sdx;
using namespace sdx::maintenance;
using sdx::test::Bytes;

namespace {

// A format 0 file at tempo 120 (or the given microseconds per quarter) whose sequence
// is `sixteenths` long at 480 ticks per quarter.
Bytes midiFile(std::int32_t sixteenths, std::uint32_t microsPerQuarter = 500000)
{
    test::TrackBuilder track;
    track.copyright(0, "\xA9 1997 M\xFCller")
        .timeSignature(0, 3, 2)
        .keySignature(0, 0xFE, 0)
        .tempo(0, microsPerQuarter);
    // A sixteenth is 480 / 4 = 120 ticks, so 1440 of them end the note at tick 172800. The bytes {
    // 60, 0 } have no status byte: they rely on the running status of the note-on just before, and
    // velocity 0 switches the note off.
    track.noteOn(0, 60).raw(static_cast<std::uint32_t>(sixteenths) * 120, { 60, 0 }).end();
    return test::smf(0, 480, { track });
}

// Gives each test its own folder with an empty catalogue and one record set open for adding.
// Message boxes are collected in m_toolkit, where a test can count and read them.
class FileToRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset has to come first, or it would wipe the disk volume set on the next line.
        resetGlobals();
        gsDiskVolume = QStringLiteral("MIDIDISK");
        m_rs = catalogue::Recordset::open(m_catalogue.open(), QStringLiteral("tabData"));
    }
    void TearDown() override { resetGlobals(); }

    QString write(const QString& name, const Bytes& bytes) const
    {
        const QString path = m_catalogue.folder() + QLatin1Char('/') + name;
        // Creates the folders in names like "midi/SONG.MID"; opening a file for writing does not
        // make them.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // EXPECT and not ASSERT, since this function returns a value. The file is closed as f goes
        // out of scope, so its bytes are written by the time the caller uses the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }
    // The records of the catalogue as a fresh record set sees them.
    std::unique_ptr<catalogue::Recordset> stored() const
    {
        // Opens the catalogue anew and does not reuse m_rs, whose own state could hide that a
        // record was never saved.
        auto rs = catalogue::Recordset::open(m_catalogue.open(), QStringLiteral("tabData"));
        // Going to the last record makes recordCount cover the whole set. An empty set is at its
        // end from the start and is not moved.
        if (!rs->eof())
            rs->moveLast();
        if (rs->recordCount() > 0)
            rs->moveFirst();
        return rs;
    }
    QByteArray log() const
    {
        // A missing log and an empty one both give an empty array, so tests that need the log to
        // be absent ask QFile::exists.
        QFile f(logFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    test::TempCatalogue m_catalogue; // also the program folder, so the log lands here
    test::ScriptedToolkit m_toolkit;
    // Declared last and so destroyed first, while the toolkit and the catalogue folder still
    // exist.
    std::unique_ptr<catalogue::Recordset> m_rs;
};

TEST_F(FileToRecordTest, ProperFileBecomesOneRecord)
{
    const QString path = write(QStringLiteral("midi/SONG.MID"), midiFile(1440));
    EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Added);
    EXPECT_TRUE(m_toolkit.boxes().isEmpty()) << m_toolkit.boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QFile::exists(logFilePath()));
    EXPECT_FALSE(gbLogWritten);

    auto rs = stored();
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->value(QStringLiteral("LongName")).toString(), path);
    EXPECT_EQ(rs->value(QStringLiteral("DiskVolume")).toString(), QStringLiteral("MIDIDISK"));
    EXPECT_EQ(rs->value(QStringLiteral("FileSize")).toInt(), QFileInfo(path).size());
    // Compared in whole seconds, so a fraction in the file system's time stamp plays no part.
    EXPECT_EQ(rs->value(QStringLiteral("LastDate")).toDateTime().toSecsSinceEpoch(),
        QFileInfo(path).lastModified().toSecsSinceEpoch());
    EXPECT_EQ(rs->value(QStringLiteral("MidiFormat")).toInt(), 0);
    EXPECT_EQ(rs->value(QStringLiteral("NumberOfTracks")).toInt(), 1);
    EXPECT_EQ(rs->value(QStringLiteral("KeySign")).toString(), QStringLiteral("B/H major"));
    EXPECT_EQ(rs->value(QStringLiteral("Tempo")).toInt(), 120);
    EXPECT_EQ(rs->value(QStringLiteral("TimeSign")).toString(), QStringLiteral(" 3 / 4"));
    EXPECT_EQ(rs->value(QStringLiteral("Length")).toInt(), 1440);
    EXPECT_EQ(rs->value(QStringLiteral("CopyrightNotice")).toString(), QString::fromUtf8("© 1997 Müller"));
    // 1440 sixteenths are 360 quarters; at 120 quarters a minute that makes 3 minutes.
    EXPECT_EQ(rs->value(QStringLiteral("LengthTime")).toDateTime().time(), QTime(0, 3, 0));
    EXPECT_EQ(rs->value(QStringLiteral("Lyrics")).toBool(), false);
    // The descriptive fields stay as the store makes them.
    EXPECT_FALSE(
        rs->value(QStringLiteral("Title")).isValid() && !rs->value(QStringLiteral("Title")).toString().isEmpty());
}

// The lyrics flag comes from a .TXT file with the same base name. The folder name has a dot as
// well, so a path cut at its first dot would look for the wrong file.
TEST_F(FileToRecordTest, LyricsFileBesideIt)
{
    const QString path = write(QStringLiteral("my.songs/SONG.MID"), midiFile(100));
    write(QStringLiteral("my.songs/SONG.TXT"), test::text("la la"));
    EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Added);
    EXPECT_TRUE(stored()->value(QStringLiteral("Lyrics")).toBool());
}

TEST_F(FileToRecordTest, TextFileIsAddedWithDefaultsAndLogged)
{
    // The name is nothing but an extension, which also makes the file hidden; it is added all the
    // same.
    const QString path = write(QStringLiteral(".mid"), test::text("This is a text file and no MIDI file.\r\n"));
    EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Added);
    EXPECT_TRUE(m_toolkit.boxes().isEmpty());
    auto rs = stored();
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->value(QStringLiteral("MidiFormat")).toInt(), 0);
    EXPECT_EQ(rs->value(QStringLiteral("NumberOfTracks")).toInt(), 1);
    EXPECT_EQ(rs->value(QStringLiteral("Tempo")).toInt(), 120);
    EXPECT_EQ(rs->value(QStringLiteral("TimeSign")).toString(), QStringLiteral(" 4 / 4"));
    EXPECT_EQ(rs->value(QStringLiteral("KeySign")).toString(), QStringLiteral("C (no KeySign)"));
    EXPECT_EQ(rs->value(QStringLiteral("CopyrightNotice")).toString(), QStringLiteral("no Copyright found"));
    EXPECT_EQ(rs->value(QStringLiteral("Length")).toInt(), 0);
    // A length of 0 at the default tempo is a valid play time of zero, unlike the invalid value a
    // zero tempo leaves behind.
    EXPECT_EQ(rs->value(QStringLiteral("LengthTime")).toDateTime().time(), QTime(0, 0, 0));

    const QByteArray content = log();
    // The entry is one quoted line that ends in CR LF. Start and end are checked separately
    // because the date in between changes with each run.
    EXPECT_TRUE(content.startsWith("\"OPEN - MAYBE NO MIDIFILE: ")) << content.toStdString();
    EXPECT_TRUE(content.endsWith((path + QStringLiteral("\"\r\n")).toUtf8())) << content.toStdString();
    EXPECT_EQ(content.count('\n'), 1);
    EXPECT_TRUE(gbLogWritten);
}

TEST_F(FileToRecordTest, SecondAddOfTheSamePathIsADuplicateSilently)
{
    const QString path = write(QStringLiteral("SONG.MID"), midiFile(1440));
    EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Added);
    EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Duplicate);
    EXPECT_TRUE(m_toolkit.boxes().isEmpty());
    // The refused record must not stay pending in m_rs, or the add of OTHER.MID below would start
    // in the middle of an edit.
    EXPECT_EQ(m_rs->editMode(), catalogue::dbEditNone);
    EXPECT_EQ(stored()->recordCount(), 1);
    // The record set goes on working after the refusal.
    const QString other = write(QStringLiteral("OTHER.MID"), midiFile(10));
    EXPECT_EQ(OpenFileForMidiInfo(other, *m_rs), AddOutcome::Added);
    EXPECT_EQ(stored()->recordCount(), 2);
}

TEST_F(FileToRecordTest, UnreadableFileIsReportedOnceAndAddsNothing)
{
    // The folder "gone" is never created, so opening the file fails before there is anything to
    // analyse.
    const QString path = m_catalogue.folder() + QStringLiteral("/gone/SONG.MID");
    EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Failed);
    EXPECT_EQ(m_toolkit.boxTexts(),
        QStringList { QStringLiteral("No such file or directory( modSonduvex.(Allgemein)_OpenFileForMidiInfo)") });
    EXPECT_EQ(m_toolkit.boxes()[0].title, QStringLiteral("Sonduvex32"));
    EXPECT_EQ(m_toolkit.boxes()[0].code, 0);
    EXPECT_EQ(stored()->recordCount(), 0);
    EXPECT_FALSE(QFile::exists(logFilePath()));
    EXPECT_FALSE(gbLogWritten);

    // A folder given for a file is unreadable too.
    m_toolkit.clear();
    EXPECT_EQ(OpenFileForMidiInfo(m_catalogue.folder(), *m_rs), AddOutcome::Failed);
    EXPECT_EQ(m_toolkit.boxTexts(),
        QStringList { QStringLiteral("Is a directory( modSonduvex.(Allgemein)_OpenFileForMidiInfo)") });
    EXPECT_EQ(stored()->recordCount(), 0);
}

TEST_F(FileToRecordTest, LogThatCannotBeWrittenIsReportedAndTheFileIsNotAdded)
{
    // A folder with the log's name makes opening the log fail. The text file needs a log entry,
    // and the failure to write it ends the add without a record.
    QDir(m_catalogue.folder()).mkdir(QStringLiteral("Sonduvex.log"));
    const QString path = write(QStringLiteral("NOTMIDI.MID"), test::text("plain words"));
    EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Failed);
    ASSERT_EQ(m_toolkit.boxes().size(), 1);
    EXPECT_TRUE(m_toolkit.boxes()[0].text.endsWith(QStringLiteral("( modSonduvex.(Allgemein)_OpenFileForMidiInfo)")));
    EXPECT_EQ(stored()->recordCount(), 0);
    // The flag reports entries really written, so a failed attempt leaves it false.
    EXPECT_FALSE(gbLogWritten);
}

TEST_F(FileToRecordTest, ValueTheStoreRefusesEndsWithoutARecord)
{
    // A sparse file larger than the 32-bit size field.
    const QString path = write(QStringLiteral("HUGE.MID"), midiFile(1440));
    // Extends the file without writing data: 3,000,000,000 bytes exceed the signed 32-bit maximum
    // of 2,147,483,647, while the MIDI data at the start stays intact.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 3'000'000'000LL), 0);
    EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Failed);
    ASSERT_EQ(m_toolkit.boxes().size(), 1);
    const QString text = m_toolkit.boxes()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Overflow"))) << qPrintable(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral("( modSonduvex.(Allgemein)_OpenFileForMidiInfo)"))) << qPrintable(text);
    // The record already begun is given up along with the refused value, leaving m_rs ready for
    // the next file.
    EXPECT_EQ(m_rs->editMode(), catalogue::dbEditNone);
    EXPECT_EQ(stored()->recordCount(), 0);
}

TEST_F(FileToRecordTest, AnalysisFailuresAppearInFieldOrderAndTheirFallbacksAreStored)
{
    // A zero tempo early in the file, "MTh" in the last three prefix positions.
    const Bytes file
        = test::filledFile(6144, 0, { { 10, { 0xFF, 0x51, 0x03, 0, 0, 0 } }, { 6142, { 'M', 'T', 'h' } } });
    const QString path = write(QStringLiteral("BROKEN.MID"), file);
    EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Added);
    // GetBPM reports first although Tempo is stored after the format, the tracks and the key. It
    // appears only once, even though the play time depends on the tempo too.
    EXPECT_EQ(m_toolkit.boxTexts(),
        (QStringList { QStringLiteral("Division by zero( modSonduvex.GetBPM)"),
            QStringLiteral("Subscript out of range( modSonduvex.(Allgemein)_GetMidiType)"),
            QStringLiteral("Subscript out of range( modSonduvex.(Allgemein)_GetTracks)"),
            QStringLiteral("Division by zero( modSonduvex.(Allgemein)_ConvertTime)") }));
    auto rs = stored();
    ASSERT_EQ(rs->recordCount(), 1);
    // The fallback 0 is stored as the tempo and is also the divisor of the play time, hence the
    // second division by zero from ConvertTime.
    EXPECT_EQ(rs->value(QStringLiteral("Tempo")).toInt(), 0);
    EXPECT_EQ(rs->value(QStringLiteral("MidiFormat")).toInt(), 0);
    EXPECT_EQ(rs->value(QStringLiteral("NumberOfTracks")).toInt(), 0);
    EXPECT_FALSE(rs->value(QStringLiteral("LengthTime")).isValid()); // no play time
    EXPECT_TRUE(log().startsWith("\"OPEN - MAYBE NO MIDIFILE: "));
}

// The key signature event fills positions 6141 to 6144, counted from 1, so its last byte, major or
// minor, would lie at 6145, beyond the data.
TEST_F(FileToRecordTest, KeySignatureFailureComesBeforeThePlayTime)
{
    const Bytes file
        = test::filledFile(6144, 0, { { 10, { 0xFF, 0x51, 0x03, 0, 0, 0 } }, { 6141, { 0xFF, 0x59, 0x02, 0x01 } } });
    const QString path = write(QStringLiteral("KEY.MID"), file);
    EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Added);
    EXPECT_EQ(m_toolkit.boxTexts(),
        (QStringList { QStringLiteral("Division by zero( modSonduvex.GetBPM)"),
            QStringLiteral("6143 * 9Subscript out of range( modSonduvex.(Allgemein)_GetKeySign)"),
            QStringLiteral("Division by zero( modSonduvex.(Allgemein)_ConvertTime)") }));
    // A failed key leaves the field empty, whereas a file without any key signature gets "C (no
    // KeySign)". The comparison treats null and empty strings alike.
    EXPECT_EQ(stored()->value(QStringLiteral("KeySign")).toString(), QString());
}

TEST_F(FileToRecordTest, ExactlySixtyMinutesIsStoredAsOneHour)
{
    // 28800 / (4 x 120) = 60 minutes, the limit at which the time still comes out exactly;
    // MidiInfoJsonTest shows 60.5 minutes becoming 23:59:59.
    const QString path = write(QStringLiteral("LONG.MID"), midiFile(28800));
    EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Added);
    EXPECT_EQ(stored()->value(QStringLiteral("LengthTime")).toDateTime().time(), QTime(1, 0, 0));
}

TEST(MidiRecordValuesTest, ThirteenFieldsInTheRecordsOrder)
{
    MidiFileRead file;
    file.bytes = midiFile(1440);
    // Set by hand because no file is read here; FileSize has no other source in this test.
    file.size = static_cast<qint64>(file.bytes.size());
    midi::CollectingSink sink;
    MidiRecordValues values(file, sink);
    EXPECT_EQ(values.tempo(), 120);
    EXPECT_EQ(values.length(), 1440);
    // The callback takes the place of the record set and keeps the names only, in the order they
    // are handed over.
    QStringList order;
    values.setNewRecordFields(QStringLiteral("/m/a.mid"), QStringLiteral("VOL"),
        [&order](const QString& field, const QVariant&) { order << field; });
    EXPECT_EQ(order,
        (QStringList { "LongName", "DiskVolume", "FileSize", "LastDate", "MidiFormat", "NumberOfTracks", "KeySign",
            "Tempo", "TimeSign", "Length", "CopyrightNotice", "LengthTime", "Lyrics" }));
    // Checked at the end, so a failure from the constructor, the getters or the pass over the
    // fields would show.
    EXPECT_TRUE(sink.failures.empty());
}

} // namespace
