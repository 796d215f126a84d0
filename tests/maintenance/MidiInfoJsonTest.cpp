/*
 * Hands midiInfoJson files that exist only in memory and checks the object it returns: values
 * under the record's field names, and a failures array holding the messages in the order they
 * arose. The cases are a proper file, one whose analysis fails and one that plays for more than an
 * hour.
 */
#include "maintenance/MidiInfoJson.h"

#include "midi/SmfBuilder.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace sdx::maintenance;
using sdx::test::Bytes;

namespace {

MidiFileRead inMemory(const Bytes& bytes)
{
    MidiFileRead file;
    file.bytes = bytes;
    file.size = static_cast<qint64>(bytes.size());
    // A fixed local time, so the text of LastDate is known up to the seconds; the test compares
    // only that beginning.
    file.lastChanged = QDateTime(QDate(1997, 7, 12), QTime(14, 3, 22));
    return file;
}

TEST(MidiInfoJsonTest, ValuesOfAProperFile)
{
    sdx::test::TrackBuilder track;
    // 1000000 microseconds per quarter are 60 quarters a minute, 6 and 3 mean 6 over 2^3 = 8, and
    // 3 sharps with mode 1 are F sharp minor, written "Fis".
    track.copyright(0, "\xA9 Fa\xE7on").tempo(0, 1000000).timeSignature(0, 6, 3).keySignature(0, 3, 1);
    track.noteOn(0, 60).raw(480 * 4 * 15, { 60, 0 }).end(); // 60 quarters: 240 sixteenths
    const Bytes bytes = sdx::test::smf(0, 480, { track });
    const QJsonObject o = midiInfoJson(QStringLiteral("/nowhere/a.mid"), inMemory(bytes));

    EXPECT_EQ(o.value("LongName").toString(), QStringLiteral("/nowhere/a.mid"));
    EXPECT_EQ(o.value("FileSize").toInteger(), static_cast<qint64>(bytes.size()));
    EXPECT_TRUE(o.value("LastDate").toString().startsWith(QStringLiteral("1997-07-12T14:03:22")));
    EXPECT_EQ(o.value("MidiFormat").toInt(), 0);
    EXPECT_EQ(o.value("NumberOfTracks").toInt(), 1);
    EXPECT_EQ(o.value("KeySign").toString(), QStringLiteral("Fis minor"));
    EXPECT_EQ(o.value("Tempo").toInt(), 60);
    EXPECT_EQ(o.value("TimeSign").toString(), QStringLiteral(" 6 / 8"));
    EXPECT_EQ(o.value("Length").toInt(), 240);
    EXPECT_EQ(o.value("CopyrightNotice").toString(), QString::fromUtf8("© Façon"));
    EXPECT_EQ(o.value("LengthTime").toString(), QStringLiteral("00:01:00")); // 240 / (4 x 60)
    // The default of true makes a missing or non-boolean value fail the test.
    EXPECT_EQ(o.value("Lyrics").toBool(true), false);
    EXPECT_TRUE(o.value("failures").toArray().isEmpty());
    // The record's thirteen fields without DiskVolume make the twelve values.
    EXPECT_EQ(o.keys().size(), 13); // twelve values and the failures
}

TEST(MidiInfoJsonTest, FailuresInOrderAndNoPlayTime)
{
    const Bytes bytes
        = sdx::test::filledFile(6144, 0, { { 10, { 0xFF, 0x51, 0x03, 0, 0, 0 } }, { 6142, { 'M', 'T', 'h' } } });
    const QJsonObject o = midiInfoJson(QStringLiteral("/nowhere/b.mid"), inMemory(bytes));
    // The key must be present and hold null: a missing key would be undefined, for which isNull is
    // false.
    EXPECT_TRUE(o.value("LengthTime").isNull());
    EXPECT_EQ(o.value("Tempo").toInt(), 0);
    EXPECT_EQ(o.value("Length").toInt(), 0);
    const QJsonArray failures = o.value("failures").toArray();
    ASSERT_EQ(failures.size(), 4);
    EXPECT_EQ(failures[0].toString(), QStringLiteral("Division by zero( modSonduvex.GetBPM)"));
    EXPECT_EQ(failures[1].toString(), QStringLiteral("Subscript out of range( modSonduvex.(Allgemein)_GetMidiType)"));
    EXPECT_EQ(failures[2].toString(), QStringLiteral("Subscript out of range( modSonduvex.(Allgemein)_GetTracks)"));
    EXPECT_EQ(failures[3].toString(), QStringLiteral("Division by zero( modSonduvex.(Allgemein)_ConvertTime)"));
}

TEST(MidiInfoJsonTest, OverAnHour)
{
    sdx::test::TrackBuilder track;
    track.end(480 * 7260); // 7260 quarters: 60.5 minutes at the default tempo 120
    const QJsonObject o = midiInfoJson(QStringLiteral("/x.mid"), inMemory(sdx::test::smf(0, 480, { track })));
    // 29040 sixteenths / (4 x 120) = 60.5 minutes, for which this fixed time appears and not
    // 01:00:30.
    EXPECT_EQ(o.value("LengthTime").toString(), QStringLiteral("23:59:59"));
}

} // namespace
