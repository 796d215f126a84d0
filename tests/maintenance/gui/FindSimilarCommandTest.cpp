/*
 * Runs the find-similar command of the main window over nine small MIDI files and checks which
 * records it shows, in which order and with which figures. addTunes writes the files, catalogues
 * them and empties the signature table; a test then opens the window, queues the answers for the
 * message boxes and clicks the menu item. The expected figures are computed from the bytes in
 * memory, so they do not depend on what the command stores. Results are read back from the window,
 * the recorded boxes and the tables tabSimilarity and tabData. The reading of files can be
 * interrupted at a chosen yield, to cancel it or to close the window in the middle.
 */
#include "DiskWindowFixture.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "maintenance/FileToRecord.h"
#include "maintenance/SimilarFinder.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "records/RecordLine.h"
#include "records/ui/NavigationBar.h"
#include "records/ui/RecordGridModel.h"
#include "records/ui/RecordPage.h"
#include "shell/ClosePolicy.h"
#include "similarity/Signature.h"
#include "similarity/TuneSet.h"
#include "support/FakeVolumeLabels.h"
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <map>

using namespace sdx;
using namespace sdx::test::tunes;
using sdx::test::Bytes;

namespace {

// Number by which clickMenuItem finds the command under test. The tests also click 215 to leave
// find mode, 207 to copy the current record and 214 to delete the found records.
constexpr int kFindSimilar = 217;

// Remembers what it wrote for each file name, so that a test can work out figures even after the
// file on disk is removed.
class FindSimilarCommandTest : public test::DiskWindowFixture
{
protected:
    // The base tune first, so that it is the current record when the window opens;
    // versions of it from the same notes (100) to a third of them changed (below 60),
    // another tune of its style with a version of its own, and drums alone.
    void addTunes()
    {
        const Tune base = makeTune(styles()[0], 11);
        const Tune other = makeTune(styles()[0], 12);
        // The order of these calls is relied on: moveNext from base.mid must reach changed 20.mid,
        // moveLast must reach drums.mid, and the tests that interrupt the reading count files in
        // this order.
        add(QStringLiteral("base.mid"), write(base));
        add(QStringLiteral("changed 20.mid"), write(withNotesChanged(base, 0.2, 9)));
        add(QStringLiteral("transposed.mid"), write(transposed(base, 3)));
        add(QStringLiteral("other.mid"), write(other));
        add(QStringLiteral("changed 10.mid"), write(withNotesChanged(base, 0.1, 7)));
        add(QStringLiteral("changed 30.mid"), write(withNotesChanged(base, 0.3, 9)));
        add(QStringLiteral("changed 5.mid"), write(withNotesChanged(base, 0.05, 6)));
        add(QStringLiteral("other slower.mid"), write(retimed(other, 192, 700000)));
        // Forty notes, all on channel 9 counted from 0, the percussion channel of General MIDI:
        // the file has notes but no melody to compare.
        test::TrackBuilder drums;
        for (int i = 0; i < 40; ++i)
            drums.noteOn(240, 36, 100, 9);
        add(QStringLiteral("drums.mid"), test::smf(0, 480, { drums.end() }));
        // Catalogued before signatures were kept: the command offers to read them.
        catalogue.open()->execute(QStringLiteral("DELETE FROM \"tabSimilarity\""));
    }
    // Hides the add of the base class to keep the bytes as well. Adding a name a second time
    // replaces its bytes, which lets addTunes run twice in one test.
    QString add(const QString& name, const Bytes& bytes)
    {
        m_bytes[name] = bytes;
        return DiskWindowFixture::add(name, bytes);
    }
    // The figure of each file with the base tune (or another), computed here from the
    // bytes written.
    int figureWithBase(const QString& name, const QString& from = QStringLiteral("base.mid"))
    {
        // Both names must have been added before, since at() throws for an unknown one.
        return similarity::similarity(
            similarity::signatureOf(m_bytes.at(from)), similarity::signatureOf(m_bytes.at(name)));
    }
    // The files at or above minimum, most similar first, as "name=figure".
    QStringList expectedAtLeast(int minimum, const QString& from = QStringLiteral("base.mid"))
    {
        // The figure stands first in the pair because it decides the order, the name settling
        // ties: (72, b), (90, c), (72, a) come out as c=90, a=72, b=72. The file compared from is
        // skipped, as the command does not list a record as similar to itself.
        std::vector<std::pair<int, QString>> found;
        for (const auto& [name, bytes] : m_bytes)
            if (name != from && figureWithBase(name, from) >= minimum)
                found.push_back({ figureWithBase(name, from), name });
        // Equal figures by name.
        std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
        QStringList out;
        for (const auto& [figure, name] : found)
            out << name + QLatin1Char('=') + QString::number(figure);
        return out;
    }
    qint64 keyOf(const QString& name)
    {
        // Declared before the query so that the connection outlives it. LongName holds the full
        // path, hence the folder in front of the name. If no record matches, the expectation fails
        // and the value read is 0.
        const std::shared_ptr<catalogue::Database> db = catalogue.open();
        QSqlQuery query(db->connection());
        query.prepare(QStringLiteral("SELECT \"RecordKey\" FROM \"tabData\" WHERE \"LongName\" = ?"));
        query.addBindValue(catalogue.folder() + QStringLiteral("/disk/") + name);
        EXPECT_TRUE(query.exec() && query.next()) << name.toStdString();
        return query.value(0).toLongLong();
    }
    QString currentName()
    {
        return QFileInfo(window().recordPage().recordset()->value(QStringLiteral("LongName")).toString()).fileName();
    }
    // Runs step at the given yield of the reading, passing it the progress window. The tests set
    // toolkit.onDoEvents to null after the command returns, while the local variables a step
    // refers to still exist.
    void atYield(int yield, std::function<void(QWidget* progress)> step)
    {
        atYieldOf(QStringLiteral("frmSignatures"), yield, std::move(step));
    }

    // Bytes by file name, as they were when added.
    std::map<QString, Bytes> m_bytes;
};

// The order of the names is first checked against the computed figures, so a change in the tune
// generator fails there and is not mistaken for a fault of the command.
TEST_F(FindSimilarCommandTest, TheVersionsOfTheCurrentTuneAreShownMostSimilarFirstWithTheirFigures)
{
    addTunes();
    records::RecordPage& page = openMainWindow().recordPage();
    ASSERT_EQ(currentName(), QStringLiteral("base.mid"));
    const QStringList expected = expectedAtLeast(maintenance::kDefaultSimilarMinimum);
    QStringList versions = expected;
    // Cuts the figure off again: "transposed.mid=100" becomes "transposed.mid".
    for (QString& v : versions)
        v = v.section(QLatin1Char('='), 0, 0);
    ASSERT_EQ(versions, (QStringList { "transposed.mid", "changed 5.mid", "changed 10.mid", "changed 20.mid" }))
        << "the tunes themselves order them: " << expected.join('|').toStdString();

    // Must be queued before the click, because the box opens and is answered while clickMenuItem
    // is still running.
    toolkit.answerBox(answer::Yes);
    ASSERT_TRUE(clickMenuItem(kFindSimilar));
    EXPECT_TRUE(toolkit.allAnswersUsed());
    ASSERT_EQ(toolkit.boxes().size(), 1) << toolkit.boxTexts().join('|').toStdString();
    // Nine records are without a signature, yet eight are offered: the file of the current record
    // is read before the question is asked.
    EXPECT_EQ(toolkit.boxes()[0].text,
        QStringLiteral("8 records have no similarity signatures yet. Read the files that are present now?"))
        << toolkit.boxes()[0].text.toStdString();
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Find similar"));
    // The nine rows include one for drums.mid. A file without a melody is stored too, so that it
    // does not count as unread at the next search.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabSimilarity\"")), 9) << "every signature read is stored";

    EXPECT_TRUE(gbFindMode);
    EXPECT_EQ(shown(), expected);
    for (int i = 0; i < expected.size(); ++i) {
        // The lone percent sign is no place marker and stays in the text as it is.
        EXPECT_EQ(page.navigationCaption(),
            QStringLiteral(" Record: %1 of 4 found records, %2 % similar")
                .arg(i + 1)
                .arg(expected[i].section(QLatin1Char('='), 1)));
        page.navigationBar()->moveNext();
    }

    // List View shows the figures first.
    const int column = 19; // DuplicateTitle
    // Guards the fixed number 19: if the columns were rearranged, the checks below would look at
    // another field.
    ASSERT_EQ(page.gridModel()->headerData(column, Qt::Horizontal).toString(), QStringLiteral("DuplicateTitle"));
    page.tabAnsicht()->setCurrentIndex(1);
    EXPECT_FALSE(page.grdTable()->isColumnHidden(column));
    // The column is moved to the front in the header only. Its logical index stays 19, which is
    // why the model is still asked for that column.
    EXPECT_EQ(page.grdTable()->horizontalHeader()->visualIndex(column), 0);
    EXPECT_EQ(page.gridModel()->data(page.gridModel()->index(3, column)).toString(),
        expected[3].section(QLatin1Char('='), 1));
    page.tabAnsicht()->setCurrentIndex(0);

    // From another record of the set: its own similar records, the base among them.
    page.navigationBar()->moveFirst();
    // This is transposed.mid, the most similar one. The second search starts while find mode is
    // still on and must replace the found set.
    const QString from = currentName();
    toolkit.clear();
    ASSERT_TRUE(clickMenuItem(kFindSimilar));
    EXPECT_TRUE(toolkit.boxes().isEmpty()) << "nothing left to read";
    EXPECT_FALSE(shown().join('|').contains(from + QLatin1Char('=')));
    EXPECT_TRUE(shown().join('|').contains(QStringLiteral("base.mid=")));

    // Leaving find mode shows the whole catalogue without figures.
    ASSERT_TRUE(clickMenuItem(215));
    EXPECT_FALSE(gbFindMode);
    // Compared as a whole, so a figure left in the caption would fail here.
    EXPECT_EQ(page.navigationCaption(), QStringLiteral(" Record: 1 of 9"));
}

// The threshold is the setting SimilarMinimum (a value out of range counts as the
// default): a record exactly at it is found, one below it is not.
TEST_F(FindSimilarCommandTest, TheSettingIsTheThreshold)
{
    addTunes();
    openMainWindow();
    const int changed10 = figureWithBase(QStringLiteral("changed 10.mid"));
    const int changed20 = figureWithBase(QStringLiteral("changed 20.mid"));
    // The second case needs this gap: with equal figures, raising the setting by one would drop
    // both files and leave one record, not two.
    ASSERT_LT(changed10, figureWithBase(QStringLiteral("changed 5.mid")));
    const struct
    {
        QString setting;
        QStringList expected;
    } cases[] = {
        { QString::number(changed10), expectedAtLeast(changed10) },
        { QString::number(changed10 + 1), expectedAtLeast(changed10 + 1) },
        { QString::number(changed20), expectedAtLeast(changed20) },
        { QStringLiteral("101"), expectedAtLeast(60) },
        { QStringLiteral("1"), expectedAtLeast(1) },
    };
    // The three are transposed.mid, changed 5.mid and changed 10.mid. One point more drops changed
    // 10.mid and leaves two; lowering the setting to the figure of changed 20.mid makes four.
    ASSERT_EQ(cases[0].expected.size(), 3);
    ASSERT_EQ(cases[1].expected.size(), 2);
    ASSERT_EQ(cases[2].expected.size(), 4);
    ASSERT_GT(cases[4].expected.size(), 4) << "the versions below 60 too";
    toolkit.answerBox(answer::Yes); // the first time only: the files read stay read
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        // Changed while the window stays open, so the command has to read the setting at each run.
        settings.m_values[QStringLiteral("SimilarMinimum")] = c.setting;
        ASSERT_TRUE(clickMenuItem(kFindSimilar));
        EXPECT_EQ(shown(), c.expected);
        // A search starts from the current record. Leaving find mode must bring base.mid back, or
        // the next case would be measured against another tune.
        ASSERT_TRUE(clickMenuItem(215));
        ASSERT_EQ(currentName(), QStringLiteral("base.mid"));
    }
    EXPECT_TRUE(toolkit.allAnswersUsed());
}

// A record with nothing similar enough says so and leaves find mode as it was.
TEST_F(FindSimilarCommandTest, NothingSimilarEnoughSaysSo)
{
    addTunes();
    records::RecordPage& page = openMainWindow().recordPage();
    page.navigationBar()->moveNext();
    ASSERT_EQ(currentName(), QStringLiteral("changed 20.mid"));
    // Both checks are needed: the record does have similar ones at 60, so it is the setting of 100
    // that empties the result.
    ASSERT_FALSE(expectedAtLeast(60, QStringLiteral("changed 20.mid")).isEmpty());
    ASSERT_TRUE(expectedAtLeast(100, QStringLiteral("changed 20.mid")).isEmpty());
    settings.m_values[QStringLiteral("SimilarMinimum")] = QStringLiteral("100");
    // Yes accepts the reading of the files, Ok closes the message that nothing was found.
    toolkit.answerBox(answer::Yes);
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(clickMenuItem(kFindSimilar));
    // The second box, after the offer to read. value() gives an empty string if there was none, so
    // the test fails without reading past the end.
    EXPECT_EQ(toolkit.boxTexts().value(1), QStringLiteral("No records found at least 100 % similar"));
    EXPECT_FALSE(gbFindMode);
    EXPECT_EQ(page.navigationCaption(), QStringLiteral(" Record: 2 of 9"));
    // DuplicateTitle carries the figure of a found record; a value other than 0 would be a mark
    // left by the failed search.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabData\" WHERE \"DuplicateTitle\" <> 0")), 0);
}

// The whole text has to be an integer, apart from spaces around it: " 80 " gives 80, but "70%" and
// "65.5" give 60 and not 70 or 65. The limits 1 and 100 are themselves valid, while 0 and 101 fall
// back to the default.
TEST(SimilarMinimumTest, AWholeNumberFrom1To100ElseTheDefault)
{
    const struct
    {
        const char* setting;
        int minimum;
    } cases[] = {
        { "", 60 },
        { "75", 75 },
        { " 80 ", 80 },
        { "1", 1 },
        { "100", 100 },
        { "0", 60 },
        { "101", 60 },
        { "-5", 60 },
        { "abc", 60 },
        { "70%", 60 },
        { "65.5", 60 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(maintenance::similarMinimumOf(QString::fromLatin1(c.setting)), c.minimum) << c.setting;
}

// A current record that cannot be compared says why: without a signature and its
// file gone, or a file with no melodic line (drums alone). Nothing is offered, find
// mode stays as it was.
TEST_F(FindSimilarCommandTest, ARecordThatCannotBeComparedSaysWhy)
{
    addTunes();
    // Removed after addTunes has emptied the signature table, so base.mid has neither a signature
    // nor a file to make one from.
    QFile::remove(catalogue.folder() + QStringLiteral("/disk/base.mid"));
    records::RecordPage& page = openMainWindow().recordPage();
    const struct
    {
        // Whether to go to the last record first; the first case uses the record the window opens
        // on.
        bool last;
        const char* name;
        const char* message;
    } cases[] = {
        { false, "base.mid", "The music of this record cannot be compared: its file is not present" },
        { true, "drums.mid", "The music of this record has no melody to compare" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.last)
            page.navigationBar()->moveLast();
        ASSERT_EQ(currentName(), QString::fromLatin1(c.name));
        // Drops the box of the previous case, so that the count below is for this click alone.
        toolkit.clear();
        toolkit.answerBox(answer::Ok);
        ASSERT_TRUE(clickMenuItem(kFindSimilar));
        // One box means that the offer to read the other files was not made: the current record is
        // checked first.
        ASSERT_EQ(toolkit.boxes().size(), 1);
        EXPECT_TRUE(toolkit.boxes()[0].text.startsWith(QString::fromLatin1(c.message)))
            << toolkit.boxes()[0].text.toStdString();
        EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Find similar"));
        EXPECT_FALSE(gbFindMode);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabData\" WHERE \"DuplicateTitle\" <> 0")), 0);
    }
}

// A stored signature is enough, the file gone since; No to the offer leaves the other
// records out and says how many.
TEST_F(FindSimilarCommandTest, AStoredSignatureIsUsedAndRecordsNotReadAreLeftOut)
{
    addTunes();
    openMainWindow();
    toolkit.answerBox(answer::Yes);
    ASSERT_TRUE(clickMenuItem(kFindSimilar));
    const QStringList expected = shown();
    ASSERT_EQ(expected.size(), 4);
    ASSERT_TRUE(clickMenuItem(215));
    ASSERT_EQ(currentName(), QStringLiteral("base.mid"));
    // Removed only after the first search has stored its signature, unlike in the test before.
    QFile::remove(catalogue.folder() + QStringLiteral("/disk/base.mid"));
    toolkit.clear();
    // No answer is queued here, as no box may appear.
    ASSERT_TRUE(clickMenuItem(kFindSimilar));
    EXPECT_TRUE(toolkit.boxes().isEmpty()) << toolkit.boxTexts().join('|').toStdString();
    EXPECT_EQ(shown(), expected);
    ASSERT_TRUE(clickMenuItem(215));

    // Signatures of the others gone (as when their files change), and not read again.
    {
        // The braces end the query and release this hold on the database before the command runs
        // again.
        const std::shared_ptr<catalogue::Database> db = catalogue.open();
        QSqlQuery query(db->connection());
        query.prepare(QStringLiteral("DELETE FROM \"tabSimilarity\" WHERE \"RecordKey\" <> ?"));
        query.addBindValue(keyOf(QStringLiteral("base.mid")));
        ASSERT_TRUE(query.exec());
    }
    toolkit.clear();
    toolkit.answerBox(answer::No);
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(clickMenuItem(kFindSimilar));
    // Only base.mid still has a signature, and it is not compared with itself, so nothing is found
    // and the other eight are reported in the same box. The 60 is the default, as no setting was
    // made.
    EXPECT_EQ(toolkit.boxTexts().value(1),
        QStringLiteral("No records found at least 60 % similar\n8 records were left out: their files are not present "
                       "or were not read."));
    EXPECT_FALSE(gbFindMode);
}

// Cancel stops the reading; what was read stays stored and is compared.
TEST_F(FindSimilarCommandTest, CancellingTheReadingKeepsWhatWasRead)
{
    addTunes();
    openMainWindow();
    // The first yield passes untouched and one of the eight offered files is read before the
    // second, where the Cancel comes.
    atYield(2, [](QWidget* progress) {
        // Leaves just the lambda when it fails. The reading would then run to its end and the
        // counts below would fail as well.
        ASSERT_TRUE(progress);
        static_cast<QProgressDialog*>(progress)->cancel();
    });
    toolkit.answerBox(answer::Yes);
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(clickMenuItem(kFindSimilar));
    toolkit.onDoEvents = nullptr;
    // The current record and the one read before the Cancel.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabSimilarity\"")), 2);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM \"tabSimilarity\" WHERE \"RecordKey\" = (SELECT \"RecordKey\" FROM "
                             "\"tabData\" WHERE \"LongName\" LIKE '%/transposed.mid')")),
        0);
    EXPECT_FALSE(gbBusy);
    // Nine records less base.mid and changed 20.mid. Since something was found, the box holds this
    // sentence alone, without the one about no records found.
    EXPECT_EQ(toolkit.boxTexts().value(1),
        QStringLiteral("7 records were left out: their files are not present or were not read."));
    EXPECT_EQ(shown(),
        (QStringList { QStringLiteral("changed 20.mid=%1").arg(figureWithBase(QStringLiteral("changed 20.mid"))) }));
}

// The step runs in the middle of the reading and notes what holds only then; most of the checks
// follow once the command has returned.
TEST_F(FindSimilarCommandTest, WhileReadingTheMainWindowIsBusyAndAClosingIsRefused)
{
    addTunes();
    shell::frmtabData& w = openMainWindow();
    // Each flag starts at the opposite of what is expected, so the test fails if the step is never
    // run.
    bool busy = false;
    bool minimized = false;
    bool commandOffered = true;
    bool progressShown = false;
    atYield(2, [&](QWidget* progress) {
        busy = gbBusy;
        // The window system may take a while to minimize the window, so the state is waited for.
        // The same goes for restoring it below.
        minimized = test::waitUntil([&] { return w.isMinimized(); });
        commandOffered = clickMenuItem(kFindSimilar);
        progressShown = progress && progress->isVisible();
        // Closing by the user asks the exit question first and refuses after the Yes, which uses
        // up the second and third answers while the command is still running.
        EXPECT_FALSE(w.requestClose(shell::closeReason::User));
    });
    toolkit.answerBox(answer::Yes); // read the files
    toolkit.answerBox(answer::Yes); // "Exit Sonduvex32?"
    toolkit.answerBox(answer::Ok); // refused while busy
    ASSERT_TRUE(clickMenuItem(kFindSimilar));
    toolkit.onDoEvents = nullptr;

    EXPECT_TRUE(busy);
    EXPECT_TRUE(minimized);
    EXPECT_FALSE(commandOffered) << "the Edit menu is disabled while the files are read";
    EXPECT_TRUE(progressShown);
    ASSERT_EQ(toolkit.boxes().size(), 3) << toolkit.boxTexts().join('|').toStdString();
    EXPECT_EQ(toolkit.boxes()[1].text, QString::fromLatin1(shell::kExitQuestion));
    EXPECT_EQ(toolkit.boxes()[2].text, QString::fromLatin1(shell::kBusyRefusal));
    EXPECT_EQ(endProgramCalls(), 0);
    EXPECT_FALSE(gbBusy);
    EXPECT_FALSE(gbRunning);
    EXPECT_TRUE(test::waitUntil([&] { return !w.isMinimized(); }));
    // A refused closing must not cut the reading short: all nine signatures are there, the current
    // record's among them.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabSimilarity\"")), 9) << "the reading went on";
    EXPECT_EQ(shown().size(), 4);
}

// Unlike a closing by the user, these two reasons are accepted during the reading without a
// question. The command must then stop, keep what it has stored and leave the records unmarked.
TEST_F(FindSimilarCommandTest, TheSystemEndingTheProgramStopsTheReadingAndShowsNothingMore)
{
    for (int reason : { shell::closeReason::TaskManager, shell::closeReason::SessionEnd }) {
        SCOPED_TRACE(reason);
        // The second round starts from an empty catalogue; addTunes would otherwise add the same
        // files to those of the first. It empties the signature table itself.
        catalogue.open()->execute(QStringLiteral("DELETE FROM \"tabData\""));
        addTunes();
        // A mark that would not survive the command: writing figures or resetting them to 0 would
        // change some of the nine sevens counted at the end.
        catalogue.open()->execute(QStringLiteral("UPDATE \"tabData\" SET \"DuplicateTitle\" = 7"));
        toolkit.clear();
        shell::frmtabData& w = openMainWindow();
        // The counter runs on through both rounds, so the difference is checked.
        const int endsBefore = endProgramCalls();
        bool progressHidden = false;
        atYield(3, [&](QWidget* progress) {
            EXPECT_TRUE(w.requestClose(reason));
            // Noted inside the step, because the progress window need not exist any more once the
            // command has returned.
            progressHidden = progress && !progress->isVisible();
        });
        toolkit.answerBox(answer::Yes);
        ASSERT_TRUE(clickMenuItem(kFindSimilar));
        toolkit.onDoEvents = nullptr;

        // The offer to read is the only box: no exit question, no refusal and no report of records
        // left out.
        EXPECT_EQ(toolkit.boxes().size(), 1) << toolkit.boxTexts().join('|').toStdString();
        EXPECT_EQ(endProgramCalls() - endsBefore, 1);
        EXPECT_TRUE(w.programEnded());
        EXPECT_TRUE(progressHidden) << "the progress window went with the main window";
        EXPECT_FALSE(gbBusy);
        EXPECT_FALSE(gbRunning);
        // The current record's and the two read before the end are stored; nothing
        // was marked afterwards.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabSimilarity\"")), 3);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabData\" WHERE \"DuplicateTitle\" = 7")), 9);
    }
}

// An empty catalogue has no current record: nothing to compare.
TEST_F(FindSimilarCommandTest, NoCurrentRecordIsReported)
{
    // addTunes is not called, so the window opens on a catalogue without records.
    shell::frmtabData& w = openMainWindow();
    ASSERT_TRUE(loaded());
    ASSERT_EQ(w.recordPage().recordset()->recordCount(), 0);
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(clickMenuItem(kFindSimilar));
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_TRUE(toolkit.boxes()[0].text.contains(QStringLiteral("No current record.")))
        << toolkit.boxes()[0].text.toStdString();
    EXPECT_FALSE(gbFindMode);
}

// Copy, sort and bulk delete, reached as the user reaches them, work on the similar
// records as on the records of any find.
TEST_F(FindSimilarCommandTest, LaterCommandsWorkOnTheSimilarRecordsAsOnAnyFoundSet)
{
    addTunes();
    records::RecordPage& page = openMainWindow().recordPage();
    toolkit.answerBox(answer::Yes);
    ASSERT_TRUE(clickMenuItem(kFindSimilar));
    const QStringList found = shown();
    ASSERT_EQ(found.size(), 4);

    // Sorting must keep the found set and its figures and change just the order.
    QTest::mouseDClick(page.lblLabels(8), Qt::LeftButton); // "LongName:", sorted by it
    QStringList sorted = found;
    // Sorts the entries as text, which matches the order by path because the files share one
    // folder: changed 10.mid, changed 20.mid, changed 5.mid, transposed.mid. The 5 comes after the
    // 20, since characters are compared and not numbers.
    sorted.sort();
    EXPECT_EQ(shown(), sorted);
    EXPECT_TRUE(page.navigationCaption().startsWith(QStringLiteral(" Record: 1 of 4 found records, ")));

    ASSERT_TRUE(clickMenuItem(207));
    EXPECT_EQ(toolkit.clipboard(), records::recordLine(*page.recordset()));

    // Forgets the offer to read from the search, so that box 0 is the question about deleting.
    toolkit.clear();
    toolkit.answerBox(answer::Yes);
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(clickMenuItem(214));
    EXPECT_EQ(toolkit.boxes().value(0).text, QStringLiteral("Delete all selected 4 records, are You sure?"));
    // Nine records less the four found.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabData\"")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabData\" WHERE \"LongName\" LIKE '%base.mid'")), 1)
        << "the record compared is not in the set";
    // The command deletes records of the catalogue; the file of a deleted record stays on disk.
    EXPECT_TRUE(QFile::exists(catalogue.folder() + QStringLiteral("/disk/changed 20.mid")));
}

} // namespace
