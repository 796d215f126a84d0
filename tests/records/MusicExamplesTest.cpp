/*
 * Checks how command-line examples about music select records, from the text of an example to the
 * titles found. The fixture stores hand-made music details for a few titled records, then each
 * case turns its arguments into a condition, filters the table by it and compares the sorted
 * titles. Further tests look at the compiled SQL, the refusal messages, the count of records
 * without usable details and the matching of program names. The expected titles follow from the
 * values stored in SetUp, so a changed or added record there can alter many rows of the tables.
 */
#include "records/MusicExamples.h"

#include "catalogue/Database.h"
#include "catalogue/FilterCompiler.h"
#include "catalogue/MusicTable.h"
#include "catalogue/Recordset.h"
#include "catalogue/Schema.h"
#include "platform/AppError.h"
#include "records/MusicDetailsNeeded.h"
#include "records/QueryGrammar.h"
#include "support/TempCatalogue.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <ostream>

// Readable Qt strings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace sdx;
using records::commandLineCondition;

namespace {

// Builds one channel with its programs and note count. The pitch limits are the same for each
// channel because no example here searches by them.
music::ChannelMusic channel(int number, std::initializer_list<std::uint8_t> programs, std::uint32_t notes)
{
    music::ChannelMusic c;
    c.channel = number;
    for (const std::uint8_t p : programs)
        c.programs.push_back({ p, 0, 0 });
    c.notes = notes;
    c.lowest = 40;
    c.highest = 80;
    return c;
}

// Takes the total of notes as given and does not add up the channels, so the caller keeps the two
// in step: Organ Band passes 800 for channels of 600 and 200.
music::MusicDetails details(
    std::uint64_t notes, std::vector<music::ChannelMusic> channels, music::Standard standard, std::uint32_t lyrics)
{
    music::MusicDetails d;
    d.notes = notes;
    d.channels = std::move(channels);
    // Reads d.channels because the parameter has just been moved from. One drum channel is enough
    // to set the flag, as channel 10 does for Organ Band.
    for (const music::ChannelMusic& c : d.channels)
        d.drums = d.drums || c.channel == music::kDrumChannel;
    d.standard = standard;
    d.lyrics = lyrics;
    return d;
}

// Records whose stored music tells the examples apart; one without details and one
// whose details were read before its file changed, which no music example finds.
class MusicExamplesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The records start with the same size and date, so that only the title and the music
        // stored below tell them apart. No Details gets no store call.
        for (const char* title : { "Organ Solo", "Organ Band", "Piano Song", "Kit Only", "No Details", "Stale" })
            m_catalogue.addRecord({ { QStringLiteral("Title"), QString::fromLatin1(title) },
                { QStringLiteral("FileSize"), 1000 }, { QStringLiteral("LastDate"), 40000.5 } });
        m_db = m_catalogue.open();
        using music::Standard;
        store("Organ Solo", details(300, { channel(1, { 19 }, 300) }, Standard::GS, 0));
        store("Organ Band", details(800, { channel(1, { 16 }, 600), channel(10, { 0 }, 200) }, Standard::None, 5));
        store("Piano Song", details(100, { channel(1, { 0 }, 60), channel(2, { 33 }, 40) }, Standard::XG, 3));
        // Program 19 on channel 10 selects a drum kit, not the church organ.
        store("Kit Only", details(500, { channel(10, { 19 }, 500) }, Standard::GM, 0));
        store("Stale", details(300, { channel(1, { 19 }, 300) }, Standard::GS, 4));
        // Must come after the store call for Stale: the details are kept while the file size was
        // 1000, and changing it to 2000 is what makes them out of date.
        QSqlQuery changed(m_db->connection());
        ASSERT_TRUE(
            changed.exec(QStringLiteral("UPDATE \"tabData\" SET \"FileSize\" = 2000 WHERE \"Title\" = 'Stale'")));
    }
    void TearDown() override
    {
        if (m_db) // not when the test was skipped
            m_db->close();
    }

    // Finds the record by its title, so the titles must stay unique. A failed assertion returns
    // only from this helper; SetUp goes on, but the test body is then not run.
    void store(const char* title, const music::MusicDetails& d)
    {
        QSqlQuery query(m_db->connection());
        query.prepare(QStringLiteral("SELECT \"RecordKey\" FROM \"tabData\" WHERE \"Title\" = ?"));
        query.addBindValue(QString::fromLatin1(title));
        ASSERT_TRUE(query.exec() && query.next());
        catalogue::storeMusic(*m_db, query.value(0).toLongLong(), d);
    }

    // Runs arguments the way a search does and returns the titles in alphabetical order, which is
    // the order the expected lists must have. The lookup callback offers no rows, and the C locale
    // keeps the reading of numbers independent of the machine.
    QStringList find(const QStringList& arguments)
    {
        const QString condition = commandLineCondition(
            arguments, [](const QString&) { return QList<records::FindExample::LookupRow>(); }, QLocale::c());
        const auto all = catalogue::Recordset::open(m_db, QStringLiteral("tabData"));
        all->setFilter(condition);
        const auto found = all->openRecordset();
        QStringList titles;
        // A set that is at both ends at once is empty, so moveFirst is skipped and the list stays
        // empty, as for Instrument=16 together with Instrument=19.
        if (!(found->bof() && found->eof())) {
            for (found->moveFirst(); !found->eof(); found->moveNext())
                titles << found->value(QStringLiteral("Title")).toString();
        }
        found->close();
        all->close();
        titles.sort();
        return titles;
    }

    test::TempCatalogue m_catalogue;
    // Declared after m_catalogue and so destroyed before it; TearDown has closed the connection by
    // then.
    std::shared_ptr<catalogue::Database> m_db;
};

struct FindCase
{
    QStringList arguments;
    QStringList titles; // sorted
};

// Ranges include both ends: Notes=100..500 takes Piano Song at 100 and Kit Only at 500, but not
// Organ Band at 800. A negated example still needs fresh details, so Notes!=300 leaves out No
// Details and Stale too. Karaoke follows the lyrics count, which is 5 for Organ Band and 3 for
// Piano Song.
TEST_F(MusicExamplesTest, EachKindOfExampleFindsTheRecordsWhoseMusicHoldsIt)
{
    const QList<FindCase> cases {
        { { "Instrument=*Organ*" }, { "Organ Band", "Organ Solo" } },
        { { "instrument=church" }, { "Organ Solo" } }, // from the beginning, any letter case
        { { "Instrument=Acoustic?Grand*" }, { "Piano Song" } },
        { { "Instrument=19" }, { "Organ Solo" } }, // numbered 0-127; channel 10 left out
        { { "Instrument=0" }, { "Piano Song" } },
        { { "Instrument=16..19" }, { "Organ Band", "Organ Solo" } },
        { { "Instrument=..1" }, { "Piano Song" } },
        { { "Instrument!=*Organ*" }, { "Kit Only", "Piano Song" } },
        { { "Instrument=*Organ*", "Drums=no" }, { "Organ Solo" } },
        // Two instruments: both sound in the file, not one program that is both.
        { { "Instrument=0", "Instrument=33" }, { "Piano Song" } },
        { { "Instrument=16", "Instrument=19" }, {} },
        { { "Notes>=100", "Notes<=300", "Channels=2" }, { "Piano Song" } },
        { { "Drums=yes" }, { "Kit Only", "Organ Band" } },
        { { "Drums=FALSE" }, { "Organ Solo", "Piano Song" } },
        { { "Drums!=1" }, { "Organ Solo", "Piano Song" } },
        { { "Notes=300" }, { "Organ Solo" } },
        { { "Notes=100..500" }, { "Kit Only", "Organ Solo", "Piano Song" } },
        { { "Notes=..300" }, { "Organ Solo", "Piano Song" } },
        { { "Notes=500.." }, { "Kit Only", "Organ Band" } },
        { { "Notes>300" }, { "Kit Only", "Organ Band" } },
        { { "Notes<=300" }, { "Organ Solo", "Piano Song" } },
        { { "Notes!=100..500" }, { "Organ Band" } },
        { { "Notes!=300" }, { "Kit Only", "Organ Band", "Piano Song" } },
        { { "Channels=1" }, { "Kit Only", "Organ Solo" } },
        { { "Channels>=2" }, { "Organ Band", "Piano Song" } },
        { { "Karaoke=yes" }, { "Organ Band", "Piano Song" } },
        { { "Karaoke=0" }, { "Kit Only", "Organ Solo" } },
        { { "Standard=gs" }, { "Organ Solo" } },
        { { "Standard=none" }, { "Organ Band" } },
        { { "Standard!=GS" }, { "Kit Only", "Organ Band", "Piano Song" } },
        { { "Standard!=none" }, { "Kit Only", "Organ Solo", "Piano Song" } },
        // With the record page's examples: all must hold.
        { { "Title=Organ", "Karaoke=yes" }, { "Organ Band" } },
        { { "Title=Organ", "Notes<500" }, { "Organ Solo" } },
        { { "Title=Stale" }, { "Stale" } },
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(find(c.arguments), c.titles) << c.arguments.join(u' ').toStdString();
    }
}

TEST_F(MusicExamplesTest, ValuesReachTheStoreBoundNeverSpliced)
{
    const QString condition = commandLineCondition(
        { QStringLiteral("Standard=GS"), QStringLiteral("Notes=1..5") },
        [](const QString&) { return QList<records::FindExample::LookupRow>(); }, QLocale::c());
    const catalogue::CompiledCondition compiled = catalogue::compileCondition(condition, catalogue::tabData());
    EXPECT_FALSE(compiled.sqlWhere.contains(QLatin1String("GS")));
    // Looks for the digit anywhere in the SQL, so a column name or constant holding a 5 would fail
    // here too.
    EXPECT_FALSE(compiled.sqlWhere.contains(u'5'));
    // One binding for GS and one for each end of the range, 1 and 5.
    EXPECT_EQ(compiled.bindings.size(), 3);
}

struct RefusalCase
{
    const char* argument;
    const char* message; // part of the refusal
};

// Several cases sit just past a limit: program 128 after 127, channel count 17 after 16.
// Instrument=Organ is refused because a name is matched from its beginning and no program name
// starts that way, while *Organ* is accepted above.
TEST_F(MusicExamplesTest, AnExampleTheFieldCannotTakeIsRefusedNamingTheField)
{
    const RefusalCase cases[] = {
        { "Instrument=Kazoo", "Instrument takes a General MIDI program name" },
        { "Instrument=Organ", "Instrument takes a General MIDI program name" },
        { "Instrument=128", "program number from 0 to 127, not \"128\"" },
        { "Instrument<5", "Instrument takes = or !=" },
        { "Drums=maybe", "Drums takes yes or no, not \"maybe\"" },
        { "Karaoke=ja", "Karaoke takes yes or no" },
        { "Drums>yes", "Drums takes = or !=" },
        { "Notes=-1", "Notes takes a whole number from 0, not \"-1\"" },
        { "Notes=1.5", "Notes takes a whole number" },
        { "Notes=500..100", "the range of Notes begins after its end" },
        { "Notes<1..5", "a range goes with = or !=" },
        { "Notes=..", "on at least one side of .." },
        { "Notes=", "an empty example for Notes would select every record" },
        { "Channels=17", "Channels takes a whole number from 0 to 16, not \"17\"" },
        { "Standard=GX", "Standard takes GM, GS, XG or none, not \"GX\"" },
        { "Standard>GM", "Standard takes = or !=" },
    };
    // An argument that is accepted is recorded as a failure and the loop goes on, so one run shows
    // each wrong case. An exception other than AppError would end the test.
    for (const RefusalCase& c : cases) {
        try {
            find({ QString::fromLatin1(c.argument) });
            ADD_FAILURE() << c.argument << " was taken";
        } catch (const AppError& error) {
            EXPECT_EQ(error.number(), 2) << c.argument;
            // The refusal opens with the argument as typed, for example "Channels=17: ", so the
            // user can tell which of several was refused.
            EXPECT_TRUE(error.description().startsWith(QString::fromLatin1(c.argument) + QStringLiteral(": ")))
                << error.description().toStdString();
            EXPECT_TRUE(error.description().contains(QString::fromLatin1(c.message)))
                << error.description().toStdString();
        }
    }
}

TEST_F(MusicExamplesTest, RecordsWithoutFreshDetailsAreCounted)
{
    EXPECT_EQ(records::recordsWithoutMusicDetails(*m_db), 2); // "No Details" and "Stale"
    EXPECT_EQ(records::missingMusicDetailsNote(2),
        QStringLiteral("2 records have no music details yet; the music examples could not find them."));
    // The 13 characters compared reach just past "has", enough to prove the singular form.
    EXPECT_EQ(records::missingMusicDetailsNote(1).left(13), QStringLiteral("1 record has "));
    EXPECT_TRUE(records::missingMusicDetailsNote(0).isEmpty());
}

// Numbers count from 0, so the organs are 16 to 20. In "lead #" the # stands for one digit, and
// the rest of a name such as "Lead 1 (square)" may follow. Lyrics is no music example although the
// details hold a lyrics count; that count is searched through Karaoke.
TEST(MusicExampleNames, ProgramsAreNamedByTheirGeneralMidiNames)
{
    EXPECT_EQ(records::programsNamed(QStringLiteral("*organ*")), (QList<int> { 16, 17, 18, 19, 20 }));
    EXPECT_EQ(records::programsNamed(QStringLiteral("lead #")), (QList<int> { 80, 81, 82, 83, 84, 85, 86, 87 }));
    EXPECT_EQ(records::programsNamed(QStringLiteral("Gunshot")), QList<int> { 127 });
    EXPECT_TRUE(records::programsNamed(QStringLiteral("Kazoo")).isEmpty());
    EXPECT_TRUE(records::isMusicExample(QStringLiteral("drums=yes")));
    EXPECT_TRUE(records::isMusicExample(QStringLiteral("Notes<5")));
    EXPECT_FALSE(records::isMusicExample(QStringLiteral("Lyrics=yes")));
}

} // namespace
