/*
 * Runs the command line's find on a temporary catalogue and checks how examples about a file's
 * music select records. The fixture stores hand-made music details for four of its five records,
 * so a music search also has to report the one without. Most tests go through the fixture's find
 * and compare exit code, standard output and standard error: accepted examples give 0, examples a
 * field cannot take give 2 and a message.
 */
#include "CliTestSupport.h"

#include "catalogue/Database.h"
#include "catalogue/MusicTable.h"
#include "support/TempCatalogue.h"

#include <QSqlQuery>

namespace sdx::cli::test {
namespace {

// Channels are numbered from 1 in the order of the programs, each with one program and 10 notes.
// The total in notes is set on its own and is not their sum: Church has 300 in all but 10 on its
// one channel. Notes=100..500 finding Church shows that the total is what counts.
music::MusicDetails withPrograms(std::uint64_t notes, std::initializer_list<std::uint8_t> programs, bool drums,
    music::Standard standard, std::uint32_t lyrics)
{
    music::MusicDetails details;
    details.notes = notes;
    int number = 1;
    for (const std::uint8_t program : programs) {
        music::ChannelMusic channel;
        channel.channel = number++;
        channel.programs = { { program, 0, 0 } };
        channel.notes = 10;
        details.channels.push_back(channel);
    }
    if (drums) {
        music::ChannelMusic kit;
        // The kit has the same number 19 as the melodic channel of Church, so the row
        // Instrument=19 passes only when the drum channel is left out of the search.
        kit.channel = music::kDrumChannel;
        kit.programs = { { 19, 0, 0 } }; // a drum kit, not the church organ
        kit.notes = 10;
        details.channels.push_back(kit);
        details.drums = true;
    }
    details.standard = standard;
    details.lyrics = lyrics;
    return details;
}

// A catalogue with stored music details for all records but one.
class CliFindMusicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* title : { "Church", "Organ Rock", "Piano Karaoke", "Drum Kit", "Unread" })
            catalogue.addRecord({ { QStringLiteral("Title"), QString::fromLatin1(title) },
                { QStringLiteral("LongName"), QStringLiteral("/m/%1.mid").arg(QString::fromLatin1(title)) },
                { QStringLiteral("FileSize"), 100 } });
        const std::shared_ptr<catalogue::Database> db = catalogue.open();
        using music::Standard;
        // With the drum channel counted, Organ Rock has three channels and the other three stored
        // records have one each, so Channels=1 finds three titles.
        store(*db, "Church", withPrograms(300, { 19 }, false, Standard::GS, 0));
        store(*db, "Organ Rock", withPrograms(900, { 18, 30 }, true, Standard::GM, 0));
        store(*db, "Piano Karaoke", withPrograms(150, { 0 }, false, Standard::GS, 40));
        store(*db, "Drum Kit", withPrograms(450, {}, true, Standard::XG, 0));
        db->close();
    }

    // The key is looked up by title, so titles must stay unique in the catalogue. ASSERT_TRUE
    // needs a function returning void, and a failure leaves this function but not SetUp.
    static void store(const catalogue::Database& db, const char* title, const music::MusicDetails& details)
    {
        QSqlQuery query(db.connection());
        query.prepare(QStringLiteral("SELECT \"RecordKey\" FROM \"tabData\" WHERE \"Title\" = ?"));
        query.addBindValue(QString::fromLatin1(title));
        ASSERT_TRUE(query.exec() && query.next());
        catalogue::storeMusic(db, query.value(0).toLongLong(), details);
    }

    CliResult find(const QStringList& args) const
    {
        // Must be set before the run. It is removed afterwards so that it does not reach later
        // calls of runCli.
        qputenv("LC_ALL", "C.UTF-8");
        const CliResult r
            = runCli(QStringList { QStringLiteral("find"), QStringLiteral("--catalogue"), catalogue.path() } + args,
                home.path());
        qunsetenv("LC_ALL");
        return r;
    }

    sdx::test::TempCatalogue catalogue;
    QTemporaryDir home;
};

// Compared with the whole of standard error. The count is 1 because Unread alone has no details;
// another such record in SetUp would change the text.
const QString kUnreadNote
    = QStringLiteral("sonduvex-cli find: 1 record has no music details yet; the music examples could not find them.\n");

TEST_F(CliFindMusicTest, MusicExamplesSelectWithTheOtherExamplesAndOptions)
{
    // All examples of a row must hold: Standard=GS finds two records, and Title=pi narrows them to
    // Piano Karaoke. For Notes=100..500 the totals 300, 150 and 450 lie inside and 900 outside.
    const struct
    {
        QStringList arguments;
        const char* titles; // the Title lines, NUL-ended
    } rows[] = {
        { { "Instrument=*Organ*", "Drums=no" }, "Church" },
        { { "Instrument=*Organ*" }, "Church|Organ Rock" },
        { { "Instrument=19" }, "Church" }, // the kit on channel 10 is no instrument
        { { "Notes=100..500" }, "Church|Piano Karaoke|Drum Kit" },
        { { "Channels=1" }, "Church|Piano Karaoke|Drum Kit" },
        { { "Karaoke=yes" }, "Piano Karaoke" },
        { { "Standard=GS" }, "Church|Piano Karaoke" },
        { { "Standard=GS", "Title=pi" }, "Piano Karaoke" },
        { { "Drums=true", "'Notes>500'" }, "Organ Rock" },
        { { "Instrument=Distortion*", "Standard=none" }, "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        QStringList arguments = row.arguments;
        // The arguments are passed as a list, so the quotes a shell would strip from 'Notes>500'
        // have to be taken off here.
        arguments.replaceInStrings(QStringLiteral("'"), QString());
        const CliResult r = find(arguments
            + QStringList { QStringLiteral("--format"), QStringLiteral("line"), QStringLiteral("--fields"),
                QStringLiteral("Title"), QStringLiteral("-0") });
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QString expected;
        // Each title becomes a quoted field and a NUL, the line end that -0 asks for. A row
        // without titles expects no output, yet still exit code 0 and the note.
        for (const QString& title : QString::fromLatin1(row.titles).split(u'|', Qt::SkipEmptyParts))
            expected += u'"' + title + u'"' + QChar(u'\0');
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, kUnreadNote);
    }
}

TEST_F(CliFindMusicTest, JsonOfAMusicFindIsTheRecordsAloneAndTheRecordFieldsAloneSayNothing)
{
    const CliResult music = find({ QStringLiteral("Karaoke=yes") });
    EXPECT_EQ(music.exitCode, 0);
    // One line break means one record, and it shows that the note about missing details stays out
    // of standard output.
    EXPECT_EQ(music.out.count(u'\n'), 1);
    EXPECT_TRUE(music.out.startsWith(QStringLiteral("{")));
    EXPECT_TRUE(music.out.contains(QStringLiteral("\"Title\":\"Piano Karaoke\"")));
    EXPECT_EQ(music.err, kUnreadNote);
    // Without a music example the missing details do not matter.
    const CliResult plain = find({ QStringLiteral("Title=Unread") });
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out.count(u'\n'), 1);
    EXPECT_EQ(plain.err, QString());
}

TEST_F(CliFindMusicTest, AMusicExampleTheFieldCannotTakeIsAUsageError)
{
    const struct
    {
        const char* example;
        const char* expected;
    } rows[] = {
        { "Instrument=Kazoo", "Instrument takes a General MIDI program name" },
        { "Drums=maybe", "Drums takes yes or no, not \"maybe\"" },
        { "Notes=lots", "Notes takes a whole number from 0, not \"lots\"" },
        { "Channels=0..17", "Channels takes a whole number from 0 to 16, not \"17\"" },
        { "Standard=MT32", "Standard takes GM, GS, XG or none, not \"MT32\"" },
        { "Karaoke<yes", "Karaoke takes = or != with yes or no" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.example);
        // A range is refused for the end that is out of bounds: 0..17 is reported for its 17,
        // while 0 is allowed.
        const CliResult r = find({ QString::fromLatin1(row.example) });
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("sonduvex-cli find: ") + QString::fromLatin1(row.example)
            + QStringLiteral(": ") + QString::fromLatin1(row.expected)))
            << r.err.toStdString();
    }
}

TEST_F(CliFindMusicTest, HelpNamesTheMusicExamples)
{
    const CliResult r = runCli({ QStringLiteral("find"), QStringLiteral("--help") }, home.path());
    EXPECT_EQ(r.exitCode, 0);
    for (const char* example :
        { "Instrument=", "Drums=yes|no", "Notes=", "Channels=", "Karaoke=yes|no", "Standard=GM|GS|XG|none" })
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(example))) << example;
}

} // namespace
} // namespace sdx::cli::test
