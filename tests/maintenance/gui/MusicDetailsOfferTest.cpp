/*
 * Runs the offer to read missing music details against a catalogue whose four records have had
 * their detail rows deleted. One test calls the offer directly and cancels, resumes and refuses
 * it; the other reaches it through a find that uses a music example. Answers for message boxes are
 * queued on the toolkit before the action that shows the box, and the texts are checked
 * afterwards. The generated tunes are kept in memory, so stored details can be compared with
 * details computed from the same bytes.
 */
#include "DiskWindowFixture.h"

#include "catalogue/Database.h"
#include "catalogue/MusicTable.h"
#include "maintenance/ui/BusyFileReading.h"
#include "music/MusicDetails.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "records/ui/FindMode.h"
#include "records/ui/MusicExampleFields.h"
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSqlQuery>
#include <QTest>

namespace sdx::maintenance {
namespace {

using test::Bytes;

// Builds a one-track tune on channel 0. The offsets i % 5 * 2 cycle through 0, 2, 4, 6, 8, so key
// 50 gives 50, 52, 54, 56, 58, 50 and so on, with lengths cycling through 240, 360 and 480 ticks.
// Program and key therefore tell the tunes apart.
Bytes tune(std::uint8_t program, std::uint8_t key)
{
    test::TrackBuilder track;
    track.tempo(0, 500000).raw(0, { 0xC0, program });
    for (int i = 0; i < 12; ++i)
        track.noteOn(0, static_cast<std::uint8_t>(key + i % 5 * 2)).noteOn(240 + 120 * (i % 3), key + i % 5 * 2, 0);
    return test::smf(0, 480, { track.end() });
}

class MusicDetailsOfferTest : public test::DiskWindowFixture
{
protected:
    // Four records catalogued before their details were kept, the last one's file gone.
    void olderRecords()
    {
        // Programs are 0, 10, 20, 30 and start keys 50 to 53, so an instrument number identifies
        // one record.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(tune(static_cast<std::uint8_t>(10 * i), static_cast<std::uint8_t>(50 + i)));
        for (int i = 0; i < 4; ++i)
            add(QStringLiteral("song%1.mid").arg(i), m_bytes[static_cast<std::size_t>(i)]);
        QFile::remove(catalogue.folder() + QStringLiteral("/disk/song3.mid"));
        const std::shared_ptr<catalogue::Database> db = catalogue.open();
        // The rows in tabData stay; losing just the derived rows is what makes these records count
        // as lacking details.
        for (const char* table : { "tabMusic", "tabMusicProgram", "tabSimilarity", "tabFingerprint" })
            db->execute(QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(table)));
    }
    OfferOutcome offer()
    {
        const std::shared_ptr<catalogue::Database> db = catalogue.open();
        return offerMusicDetails(window(), *db);
    }

    // Indexed in the order the records were added; the test relies on this when it pairs bytes
    // with ascending record keys.
    std::vector<Bytes> m_bytes;
};

TEST_F(MusicDetailsOfferTest, OneReadGivesEachPresentFileAllItLacksAndCancelKeepsWhatWasRead)
{
    olderRecords();
    openMainWindow();
    // Cancelled while the second file is read: the first one's values stay.
    atYieldOf(QStringLiteral("frmMusicDetails"), 2, [](QWidget* progress) {
        ASSERT_TRUE(progress);
        EXPECT_TRUE(gbBusy);
        static_cast<QProgressDialog*>(progress)->cancel();
    });
    toolkit.answerBox(answer::Yes);
    const OfferOutcome cancelled = offer();
    // Without this reset the cancelling hook could act on the resumed offer as well.
    toolkit.onDoEvents = nullptr;
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text,
        QStringLiteral("4 records have no music details yet. Read the files that are present now?"));
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Music details"));
    EXPECT_FALSE(cancelled.ending);
    // Four records less the one finished before the cancel.
    EXPECT_EQ(cancelled.leftOut, 3);
    EXPECT_FALSE(gbBusy);
    for (const char* table : { "tabMusic", "tabSimilarity", "tabFingerprint" })
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table))), 1) << table;

    // The next offer resumes with the others; the absent file is left out.
    toolkit.answerBox(answer::Yes);
    const OfferOutcome resumed = offer();
    EXPECT_EQ(toolkit.boxes().value(1).text,
        QStringLiteral("3 records have no music details yet. Read the files that are present now?"));
    // Of the three still open, song1 and song2 are read and song3 has no file.
    EXPECT_EQ(resumed.leftOut, 1);
    for (const char* table : { "tabMusic", "tabSimilarity", "tabFingerprint" })
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table))), 3) << table;
    const std::shared_ptr<catalogue::Database> db = catalogue.open();
    QSqlQuery keys(db->connection());
    ASSERT_TRUE(keys.exec(QStringLiteral("SELECT \"RecordKey\" FROM \"tabData\" ORDER BY \"RecordKey\"")));
    // Stops after three because the fourth record has no stored details to compare.
    for (std::size_t i = 0; i < 3 && keys.next(); ++i) {
        const std::optional<catalogue::StoredMusic> stored = catalogue::storedMusic(*db, keys.value(0).toLongLong());
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->fresh);
        const music::MusicDetails expected = music::collectMusicDetails(m_bytes[i]);
        EXPECT_EQ(stored->details.notes, expected.notes);
        // The tune uses a single channel, which also makes channels[0] the right one below.
        ASSERT_EQ(stored->details.channels.size(), 1u);
        EXPECT_EQ(stored->details.channels[0].programs, expected.channels[0].programs);
    }

    // Said No: nothing is read and every record without details is left out.
    toolkit.answerBox(answer::No);
    EXPECT_EQ(offer().leftOut, 1);
    EXPECT_TRUE(toolkit.allAnswersUsed());
}

TEST_F(MusicDetailsOfferTest, AFindWithAMusicExampleReadsTheMissingDetailsFirstWhenTheUserAgrees)
{
    olderRecords(); // programs 0, 10, 20 present; the file of program 30 gone
    openMainWindow();
    showAndActivate();
    ASSERT_TRUE(pressShortcut(QKeySequence(Qt::Key_F3)));
    records::MusicExampleFields* fields = window().recordPage().findMode().musicExamples();
    ASSERT_TRUE(fields && fields->isVisible());
    QTest::keyClick(&window(), Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == fields->txtInstrument(); }, 2000));
    // Matches song1, whose program is 10 * 1; songs 0 and 2 have programs 0 and 20.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10"));
    toolkit.answerBox(answer::Yes);
    ASSERT_TRUE(pressShortcut(QKeySequence(Qt::CTRL | Qt::Key_F)));

    // Offered before the find, which then finds the record read just now.
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text,
        QStringLiteral("4 records have no music details yet. Read the files that are present now?"));
    EXPECT_TRUE(toolkit.allAnswersUsed());
    EXPECT_FALSE(gbBusy);
    EXPECT_EQ(shown(), QStringList({ QStringLiteral("song1.mid=") }));
    // The offer read the three present files, not just the one the find shows.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabMusic\"")), 3);
}

} // namespace
} // namespace sdx::maintenance
