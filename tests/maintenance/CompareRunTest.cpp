/*
 * Checks the run that looks on disk for the file of each found record and logs those it cannot
 * find. A test adds its records, opens the found set into m_set, calls UpdCompare_Init and then
 * reads the outcome from four places: the observer's steps, the log file, the toolkit's message
 * boxes and the run's counts. The observer's onYield hook lets a test act in the middle of a run,
 * at a chosen number of finished records, to cancel it, move or replace the set, or delete a
 * record.
 */
#include "FoundSetFixture.h"

#include "maintenance/CompareRun.h"

namespace sdx::maintenance {
namespace {

class CompareRunTest : public test::FoundSetFixture
{
protected:
    // Stands for the main window's set. A yield hook may replace it during a run, which destroys
    // the old set.
    std::unique_ptr<catalogue::Recordset> m_set;
    // The run gets a function that looks up m_set at each call, not a pointer taken once, so it
    // reaches the new set after a replacement. The function captures this fixture, so the run must
    // not outlive it.
    CompareRun run()
    {
        return CompareRun([this] { return m_set.get(); }, m_observer);
    }

    // Every stored record, field by field, to show that the run changed none.
    QList<QVariantMap> everything(const QStringList& paths) const
    {
        QList<QVariantMap> rows;
        for (const QString& path : paths)
            rows << stored(path);
        return rows;
    }
};

TEST_F(CompareRunTest, FourRecordsWithTheFirstAndLastMissing)
{
    // A and D are only named, B and C are written to disk, so the missing files sit at both ends
    // of the set, where a loop that starts or stops one record off would lose one.
    const QStringList paths { pathOf(QStringLiteral("A.MID")), write(QStringLiteral("B.MID"), midiFile(10)),
        write(QStringLiteral("C.MID"), midiFile(10)), pathOf(QStringLiteral("D.MID")) };
    for (const QString& path : paths)
        addStaleRecord(path);
    const QList<QVariantMap> before = everything(paths);
    m_set = openFoundSet();

    CompareRun compare = run();
    compare.UpdCompare_Init();

    EXPECT_EQ(
        m_observer.steps, QStringList({ "start 4", "progress 1", "progress 2", "progress 3", "progress 4", "finish" }));
    EXPECT_EQ(logLines(), QStringList({ entry(kLogCompareNotFound, paths[0]), entry(kLogCompareNotFound, paths[3]) }));
    EXPECT_TRUE(gbLogWritten);
    EXPECT_EQ(compare.counts().missing, 2);
    EXPECT_TRUE(compare.counts().completed());
    EXPECT_TRUE(m_toolkit.boxes().isEmpty());
    EXPECT_EQ(everything(paths), before);
    // The user's set still stands on its first record after the run.
    EXPECT_EQ(m_set->absolutePosition(), 0);
}

// Existing on disk is not enough: a dot file and a folder with a MIDI name are both logged, and
// only the plain visible file passes.
TEST_F(CompareRunTest, HiddenFilesAndFoldersCountAsMissing)
{
    const QString hidden = write(QStringLiteral(".HIDDEN.MID"), midiFile(10));
    const QString folder = pathOf(QStringLiteral("FOLDER.MID"));
    QDir().mkpath(folder);
    const QString present = write(QStringLiteral("PRESENT.MID"), midiFile(10));
    for (const QString& path : { hidden, folder, present })
        addStaleRecord(path);
    m_set = openFoundSet();

    CompareRun compare = run();
    compare.UpdCompare_Init();

    EXPECT_EQ(logLines(), QStringList({ entry(kLogCompareNotFound, hidden), entry(kLogCompareNotFound, folder) }));
}

TEST_F(CompareRunTest, AllFilesPresentLogsNothing)
{
    for (int i = 0; i < 3; ++i)
        addStaleRecord(write(QStringLiteral("S%1.MID").arg(i), midiFile(10)));
    m_set = openFoundSet();

    CompareRun compare = run();
    compare.UpdCompare_Init();

    // The log is not even created when there is nothing to report.
    EXPECT_FALSE(QFile::exists(logFilePath()));
    EXPECT_FALSE(gbLogWritten);
    EXPECT_EQ(compare.counts().done, 3);
}

TEST_F(CompareRunTest, CancelFinishesTheRecordBeingTestedAndStops)
{
    for (int i = 0; i < 6; ++i)
        addStaleRecord(pathOf(QStringLiteral("GONE%1.MID").arg(i)));
    m_set = openFoundSet();
    // Clearing gbRunning is the cancel. It happens in the yield of the third record, whose log
    // line is already due, so three lines are expected and "progress 4" never comes, while
    // "finish" still does.
    m_observer.onYield = [](int done) {
        if (done == 3)
            gbRunning = false;
    };

    CompareRun compare = run();
    compare.UpdCompare_Init();

    EXPECT_EQ(m_observer.steps, QStringList({ "start 6", "progress 1", "progress 2", "progress 3", "finish" }));
    EXPECT_EQ(logLines().size(), 3);
    EXPECT_TRUE(compare.counts().cancelled());
    EXPECT_EQ(m_set->absolutePosition(), 0);
}

TEST_F(CompareRunTest, EmptyFoundSetEndsAtOnce)
{
    m_set = openFoundSet();
    CompareRun compare = run();
    compare.UpdCompare_Init();
    EXPECT_EQ(m_observer.steps, QStringList({ "start 0", "finish" }));
    EXPECT_TRUE(m_toolkit.boxes().isEmpty());
    // No records is a completed run, not a cancelled or failed one.
    EXPECT_TRUE(compare.counts().completed());
}

// Whatever the user does with the main window's set during the yields, every found
// record is tested once: moves, and a sort, which replaces the set.
TEST_F(CompareRunTest, TheUsersMovesDuringTheYieldsNeitherSkipNorRepeatRecords)
{
    struct Case
    {
        const char* name;
        std::function<void(std::unique_ptr<catalogue::Recordset>& main)> atSecondYield;
    };
    const std::vector<Case> cases {
        { "first", [](auto& main) { main->moveFirst(); } },
        { "last", [](auto& main) { main->moveLast(); } },
        { "sorted, which replaces the set",
            [](auto& main) {
                // The sort is set on the old set, then the set opened from it takes its place and
                // the old one is destroyed.
                main->setSort(QStringLiteral("[LongName] Desc"));
                main = main->openRecordset();
            } },
    };
    QStringList entries;
    for (int i = 0; i < 4; ++i) {
        addStaleRecord(pathOf(QStringLiteral("GONE%1.MID").arg(i)));
        entries << entry(kLogCompareNotFound, pathOf(QStringLiteral("GONE%1.MID").arg(i)));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without a log, so that the lines compared below come from this run
        // alone.
        QFile::remove(logFilePath());
        m_set = openFoundSet();
        m_observer.onYield = [&](int done) {
            if (done == 2)
                c.atSecondYield(m_set);
        };

        CompareRun compare = run();
        compare.UpdCompare_Init();

        EXPECT_TRUE(m_toolkit.boxes().isEmpty());
        // The order stays GONE0 to GONE3 even when the set is sorted descending halfway, so the
        // run must not follow the new order.
        EXPECT_EQ(logLines(), entries);
        EXPECT_TRUE(compare.counts().completed());
    }
}

// A record deleted by another program before the run reads it is passed over: it has
// no file to look for and nothing is logged for it. More records than the run reads at
// a time, so that the deleted one is read after its deletion.
TEST_F(CompareRunTest, ARecordDeletedMeanwhileIsPassedOverAndCounted)
{
    constexpr int kRecords = 300;
    QStringList paths;
    for (int i = 0; i < kRecords; ++i) {
        paths << pathOf(QStringLiteral("GONE%1.MID").arg(i));
        addStaleRecord(paths.last());
    }
    m_set = openFoundSet();
    m_observer.onYield = [&](int done) {
        // The last but one is deleted, so a record still follows it and shows that the run goes on
        // after the gap.
        if (done == 1)
            deleteElsewhere(paths[kRecords - 2]);
    };

    CompareRun compare = run();
    compare.UpdCompare_Init();

    EXPECT_TRUE(m_toolkit.boxes().isEmpty());
    // The deleted record counts as done: 300 done are 299 missing and 1 deleted.
    EXPECT_EQ(compare.counts().done, kRecords);
    EXPECT_EQ(compare.counts().deleted, 1);
    EXPECT_EQ(compare.counts().missing, kRecords - 1);
    EXPECT_TRUE(compare.counts().completed());
    const QStringList lines = logLines();
    EXPECT_EQ(lines.size(), kRecords - 1);
    EXPECT_FALSE(lines.contains(entry(kLogCompareNotFound, paths[kRecords - 2])));
}

// A log that cannot be written stops the run at the first missing file; the message
// comes after the finishing steps.
TEST_F(CompareRunTest, LogThatCannotBeWrittenStopsTheRun)
{
    struct Case
    {
        const char* name;
        std::function<void()> blockLog;
        QString text;
        int code;
    };
    // Both cases put something at the log's path that cannot be opened as a file for writing, but
    // the errors differ, and so do the expected text and code of the box.
    const std::vector<Case> cases {
        { "a folder", [] { QDir().mkpath(logFilePath()); },
            QStringLiteral("Is a directory( modSonduvex.UpdCompare_Init)"), 0 },
        { "a device", [] { test::makeSocketAt(logFilePath()); }, QStringLiteral("Drive not ready"), mb::Critical },
    };
    addStaleRecord(write(QStringLiteral("HERE.MID"), midiFile(10)));
    addStaleRecord(pathOf(QStringLiteral("GONE1.MID")));
    addStaleRecord(pathOf(QStringLiteral("GONE2.MID")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_toolkit.clear();
        m_observer.steps.clear();
        c.blockLog();
        m_set = openFoundSet();
        QStringList stepsWhenShown;
        // Copies the steps at the moment the box appears; "finish" among them proves that the
        // message came after the finishing steps.
        m_toolkit.onBox = [&](const test::ScriptedToolkit::Box&) { stepsWhenShown = m_observer.steps; };

        CompareRun compare = run();
        compare.UpdCompare_Init();

        ASSERT_EQ(m_toolkit.boxes().size(), 1);
        EXPECT_EQ(m_toolkit.boxes()[0].text, c.text);
        EXPECT_EQ(m_toolkit.boxes()[0].code, c.code);
        EXPECT_EQ(m_toolkit.boxes()[0].title, QStringLiteral("Sonduvex32"));
        // HERE.MID is present and needs no log, so it gives "progress 1". GONE1.MID is the first
        // to need the log and fails before its own progress step, and GONE2.MID is not reached.
        EXPECT_EQ(stepsWhenShown, QStringList({ "start 3", "progress 1", "finish" }));
        EXPECT_TRUE(compare.counts().runFailed);
        EXPECT_EQ(compare.counts().done, 1); // the second could not be handled
        EXPECT_EQ(m_set->absolutePosition(), 0);
        // Clears the path for the next case: the first call removes the socket, the second the
        // folder, and each leaves the other kind alone.
        QFile::remove(logFilePath());
        QDir().rmdir(logFilePath());
    }
}

} // namespace
} // namespace sdx::maintenance
