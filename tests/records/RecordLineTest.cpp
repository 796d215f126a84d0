/*
 * Checks recordLine(), which turns the current record of a set into one line of text with 19
 * values between semicolons. A test puts a record into a temporary catalogue, opens the data table
 * as a set through the fixture and compares the line made for a given locale. The record has to be
 * added before the set is opened, and the set is passed on without a move, so it must stand on its
 * first record after opening.
 */
#include "records/RecordLine.h"
#include "catalogue/Recordset.h"
#include "support/TempCatalogue.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace sdx::records {
namespace {

class RecordLineTest : public ::testing::Test
{
protected:
    std::unique_ptr<catalogue::Recordset> onlyRecord()
    {
        return catalogue::Recordset::open(catalogue.open(), QStringLiteral("tabData"));
    }
    void addBlueMoon()
    {
        // Comments is not set, which gives the empty eighth value of the expected line. LengthTime
        // holds the play time as the time part of 30 December 1899, so 0:03:25 stands for 205
        // seconds.
        catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Blue Moon") },
            { QStringLiteral("Lyrics"), true }, { QStringLiteral("Author"), QStringLiteral("Frank") },
            { QStringLiteral("StyleID"), 1 }, { QStringLiteral("ClassID"), 2 },
            { QStringLiteral("Style"), QStringLiteral("Jazz") }, { QStringLiteral("Class"), QStringLiteral("Live") },
            { QStringLiteral("LongName"), QStringLiteral("C:\\MIDI\\BLUE.MID") }, { QStringLiteral("FileSize"), 12345 },
            { QStringLiteral("LastDate"), QDateTime(QDate(1997, 7, 12), QTime(14, 33, 5)) },
            { QStringLiteral("Tempo"), 120 }, { QStringLiteral("Length"), 960 },
            { QStringLiteral("NumberOfTracks"), 5 }, { QStringLiteral("MidiFormat"), 1 },
            { QStringLiteral("KeySign"), QStringLiteral("C major") },
            { QStringLiteral("TimeSign"), QStringLiteral("4/4") },
            { QStringLiteral("LengthTime"), QDateTime(QDate(1899, 12, 30), QTime(0, 3, 25)) },
            { QStringLiteral("CopyrightNotice"), QStringLiteral("(c) 1997 Somebody") } });
    }

    test::TempCatalogue catalogue;
};

struct LocaleCase
{
    QLocale::Language language;
    QLocale::Territory territory;
    const char* dateAndTime; // LastDate as this locale writes it
};

TEST_F(RecordLineTest, BlueMoonInTheRegionalDateAndTimeFormat)
{
    addBlueMoon();
    auto rs = onlyRecord();
    // The AM or PM text comes from QLocale, so the expected line holds whatever the Qt in use
    // writes for it.
    const QString english = QLocale(QLocale::English, QLocale::UnitedStates).toString(QTime(14, 33, 5), "h:mm:ss AP");
    const LocaleCase cases[] = {
        { QLocale::German, QLocale::Germany, "12.07.1997 14:33:05" },
        { QLocale::English, QLocale::UnitedStates, nullptr }, // 7/12/1997 and the locale's own 2:33:05 PM
    };
    for (const LocaleCase& c : cases) {
        const QString dateAndTime
            = c.dateAndTime ? QString::fromUtf8(c.dateAndTime) : QStringLiteral("7/12/1997 ") + english;
        // Lyrics true is written as -1. Between the two cases only the LastDate part differs; the
        // play time stays 00:03:25 under both locales.
        const QString expected = QStringLiteral("\"Blue Moon\";-1;\"Frank\";1;2;\"Jazz\";\"Live\";\"\";"
                                                "\"C:\\MIDI\\BLUE.MID\";12345;")
            + dateAndTime + QStringLiteral(";120;960;5;1;\"C major\";\"4/4\";00:03:25;\"(c) 1997 Somebody\"");
        EXPECT_EQ(recordLine(*rs, QLocale(c.language, c.territory)), expected) << dateAndTime.toStdString();
    }
}

TEST_F(RecordLineTest, TextsAreCopiedUnchangedAndNullFieldsAreEmpty)
{
    // The quotes and semicolons inside the texts are neither doubled nor escaped, so splitting
    // such a line at semicolons does not give its fields back.
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Say \"Hi\"; now") },
        { QStringLiteral("Comments"), QStringLiteral("first line\nsecond; line\n") },
        { QStringLiteral("LongName"), QStringLiteral("/midi/hi.mid") } });
    auto rs = onlyRecord();
    // Lyrics is never null (No until set); every other field not set gives an empty text.
    EXPECT_EQ(recordLine(*rs, QLocale(QLocale::German, QLocale::Germany)),
        QStringLiteral("\"Say \"Hi\"; now\";0;\"\";;;\"\";\"\";\"first line\nsecond; line\n\";\"/midi/hi.mid\";"
                       ";;;;;;\"\";\"\";;\"\""));
}

TEST_F(RecordLineTest, NumbersHaveNoGroupSeparatorsAndTheLineNoEnd)
{
    catalogue.addRecord({ { QStringLiteral("FileSize"), 1234567 }, { QStringLiteral("Length"), -5 } });
    auto rs = onlyRecord();
    const QString line = recordLine(*rs, QLocale(QLocale::German, QLocale::Germany));
    // Splitting works here because no text of this record holds a semicolon. The 19 values follow
    // the field order, so FileSize is at index 9 and Length at 12.
    const QStringList values = line.split(QLatin1Char(';'));
    ASSERT_EQ(values.size(), 19);
    EXPECT_EQ(values[9], QStringLiteral("1234567"));
    EXPECT_EQ(values[12], QStringLiteral("-5"));
    EXPECT_FALSE(line.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(line.endsWith(QStringLiteral(";\"\"")));
}

} // namespace
} // namespace sdx::records
