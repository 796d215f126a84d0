/*
 * Checks `update`, which rewrites records from their files, and `compare`, which looks for missing
 * files, together with the activity log both write. The fixture builds a catalogue from existing
 * and missing files, runs its own copy of the program through cli(), and then reads the results
 * back with lengths() and logLines(). Records start with a Length of 1 and a file read by `update`
 * gives 16, so the Length shows whether a record was rewritten. The log grows from run to run
 * within one test.
 */
#include "CliTestSupport.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/WorkerThreads.h"
#include "platform/ProgramFolder.h"
#include "support/TempCatalogue.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace sdx::cli::test {
namespace {

// The companion copied into the catalogue's folder, which thereby becomes its program
// folder: the activity log it writes lands beside the catalogue.
class CliUpdateCompareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cli = m_catalogue.folder() + QStringLiteral("/sonduvex-cli");
        ASSERT_TRUE(QFile::copy(QStringLiteral(SDX_CLI_PATH), m_cli));
        // The copy is started as a program, so it needs the execute permission of the original.
        QFile::setPermissions(m_cli, QFile::permissions(QStringLiteral(SDX_CLI_PATH)));
    }

    // Stands in for runCli(), which starts the program from its built place and not the copy. It
    // also leaves the time zone as it is, so the times the program logs agree with those of the
    // test's own clock.
    CliResult cli(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(m_cli, args);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()) };
    }
    // Works on its own copy of the list and appends at the end. For { "compare", "--where" } the
    // word after --where is then "--catalogue".
    QStringList withCatalogue(QStringList args) const
    {
        return args << QStringLiteral("--catalogue") << m_catalogue.path();
    }

    // Makes a real file, with its folder if need be, and returns the path that goes into LongName.
    QString midi(const QString& name) const
    {
        const QString path = m_catalogue.folder() + QStringLiteral("/midi/") + name;
        QDir().mkpath(QFileInfo(path).path());
        sdx::test::TrackBuilder track;
        // The note on key 60 is ended 1920 ticks later. The two bytes 60 and 0 have no status
        // byte: MIDI running status repeats the note-on, and velocity 0 makes it the end of the
        // note.
        track.tempo(0, 500000).noteOn(0, 60).raw(480 * 4, { 60, 0 }).end();
        writeFile(path, toByteArray(sdx::test::smf(0, 480, { track })));
        return path;
    }
    // Only puts the path together; nothing is created, which is what makes the file missing.
    QString missing(const QString& name) const { return m_catalogue.folder() + QStringLiteral("/midi/") + name; }
    // Tempo and Length get 1 as a mark that the record is untouched.
    void add(const QString& path, const QString& title = QStringLiteral("Song")) const
    {
        m_catalogue.addRecord({ { QStringLiteral("LongName"), path }, { QStringLiteral("Title"), title },
            { QStringLiteral("Tempo"), 1 }, { QStringLiteral("Length"), 1 } });
    }
    // Opens the catalogue anew at each call and so sees what the program has written since. The
    // map is keyed by path, so two records with one LongName would show as one.
    QMap<QString, int> lengths() const
    {
        auto set = catalogue::Recordset::open(m_catalogue.open(), QStringLiteral("tabData"));
        QMap<QString, int> out;
        for (; !set->eof(); set->moveNext())
            out.insert(set->value(QStringLiteral("LongName")).toString(), set->value(QStringLiteral("Length")).toInt());
        return out;
    }
    // No readable log counts as no entries. The split leaves an empty piece after the last CR LF,
    // which is checked and dropped: "a\r\nb\r\n" gives the two lines a and b.
    QStringList logLines() const
    {
        QFile f(m_catalogue.folder() + QStringLiteral("/Sonduvex.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.last(), QString()); // every line ends with CR LF
        lines.removeLast();
        return lines;
    }

    sdx::test::TempCatalogue m_catalogue;
    QTemporaryDir m_home;
    QString m_cli;
};

TEST_F(CliUpdateCompareTest, UpdateRewritesTheWholeCatalogueAndLogsAsTheWindowDoes)
{
    const QString one = midi(QStringLiteral("ONE.MID"));
    const QString two = missing(QStringLiteral("TWO.MID"));
    const QString three = midi(QStringLiteral("THREE.MID"));
    for (const QString& path : { one, two, three })
        add(path);
    // The exact second of the log entry is not known. The window is one second wider at both ends,
    // and the loop below tries the text for each second in it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    const CliResult r = cli(withCatalogue({ QStringLiteral("update") }));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    // The elapsed time differs from run to run, so the comparison ends just before it. A missing
    // file does not make `update` fail: the exit code is 0.
    EXPECT_TRUE(
        r.out.startsWith(QStringLiteral("missing\t%1\ncatalogue:   %2\nrecords:     3\nrewritten:   2\nmissing:     1\n"
                                        "failed:      0\nlog entries: 1\nelapsed:     ")
                             .arg(two, m_catalogue.path())))
        << r.out.toStdString();
    // The record of the missing file keeps its 1 while the other two get the value from their
    // files.
    EXPECT_EQ(lengths(), (QMap<QString, int> { { one, 16 }, { two, 1 }, { three, 16 } }));
    // The entry is the window's: quoted prefix, the user's date and time, the path.
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    bool matched = false;
    for (QDateTime t = before; t <= after && !matched; t = t.addSecs(1))
        matched
            = lines[0] == QLatin1Char('"') + maintenance::logEntryText(maintenance::kLogUpdateNotFound, two, t) + u'"';
    // The text is built with the program's own logEntryText(), so this compares the path and the
    // time but does not spell out the wording.
    EXPECT_TRUE(matched) << lines[0].toStdString();
}

TEST_F(CliUpdateCompareTest, CompareOverTheRecordsAnExampleSelects)
{
    // All files are missing; the examples decide which records are compared.
    add(missing(QStringLiteral("a.mid")), QStringLiteral("Song1"));
    add(missing(QStringLiteral("b.mid")), QStringLiteral("SongA"));
    add(missing(QStringLiteral("c.mid")), QStringLiteral("song 2"));
    add(missing(QStringLiteral("d.mid")), QStringLiteral("Other"));
    struct Case
    {
        QStringList wheres;
        QStringList logged; // file names, in order
    };
    // A # stands for one digit: "Title=Song#" takes Song1, but not SongA or "song 2", where a
    // blank follows. A ? stands for one character and a * for a run of them. Two examples must
    // both hold, and a text matches as a beginning, so the path ending in "b" finds b.mid. No
    // record has lyrics, so the last case selects nothing.
    const QList<Case> cases {
        { { "Title=Song#" }, { "a.mid" } },
        { { "title=song" }, { "a.mid", "b.mid", "c.mid" } }, // like find mode: any case, text goes on
        { { "Title=S?ng#" }, { "a.mid" } },
        { { "Title=*2" }, { "c.mid" } },
        { { "Title=Song", "LongName=" + missing("b") }, { "b.mid" } },
        { { "Lyrics=yes" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wheres.join(QLatin1Char(' ')).toStdString());
        // Entries are appended to the log, so without this each case would also see those of the
        // cases before it.
        QFile::remove(m_catalogue.folder() + QStringLiteral("/Sonduvex.log"));
        QStringList args { QStringLiteral("compare") };
        for (const QString& where : c.wheres)
            args << QStringLiteral("--where") << where;

        const CliResult r = cli(withCatalogue(args));

        // Unlike `update`, `compare` reports a missing file through its exit code. An empty
        // selection is no failure and gives 0.
        EXPECT_EQ(r.exitCode, c.logged.isEmpty() ? 0 : 1) << r.err.toStdString(); // 1: a file is missing
        EXPECT_EQ(r.out.count(QStringLiteral("missing\t")), c.logged.size()) << r.out.toStdString();
        // All files are missing, so one number fits the three figures; arg() fills in each %1.
        EXPECT_TRUE(r.out.contains(
            QStringLiteral("\nrecords:     %1\nmissing:     %1\nlog entries: %1\n").arg(c.logged.size())))
            << r.out.toStdString();
        QStringList logged;
        for (const QString& line : logLines()) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("\"COMPARE - FILE NOT FOUND: "))) << line.toStdString();
            // The path stands at the end of the entry. With the closing quote cut off, the file
            // name is what follows the last slash.
            logged << QFileInfo(line.chopped(1)).fileName();
        }
        // Compares the order too, which is the order in which the records were added.
        EXPECT_EQ(logged, c.logged);
    }
}

// A record of a file on a network share keeps the path below the share; a share that is
// not mounted here leaves its files missing, and their lines name each by its share, so
// that the user can find it; a local record's line names its path as before.
TEST_F(CliUpdateCompareTest, AMissingFileOfAShareIsNamedByTheShare)
{
    const QString local = missing(QStringLiteral("LOCAL.MID"));
    add(local);
    // The two ways of writing a share, host:/path and //host/share. LongName is relative here, so
    // it names the file only together with DiskVolume.
    for (const char* share : { "nas:/export/midi", "//nas/midi" }) {
        m_catalogue.addRecord({ { QStringLiteral("LongName"), QStringLiteral("Jazz/a.mid") },
            { QStringLiteral("DiskVolume"), QString::fromLatin1(share) }, { QStringLiteral("Title"), "Song" } });
    }
    for (const char* command : { "update", "compare" }) {
        SCOPED_TRACE(command);
        const CliResult r = cli(withCatalogue({ QString::fromLatin1(command) }));
        // For the shares the printed name is DiskVolume, a slash and LongName. The local record
        // has no DiskVolume and is printed by its LongName alone.
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("missing\t%1\nmissing\tnas:/export/midi/Jazz/a.mid\n"
                                                    "missing\t//nas/midi/Jazz/a.mid\ncatalogue:   ")
                                         .arg(local)))
            << r.out.toStdString();
        // JSON keeps the record's own two fields.
        const CliResult json = cli(withCatalogue({ QString::fromLatin1(command), "--format", "json" }));
        EXPECT_TRUE(json.out.contains(
            QStringLiteral("{\"DiskVolume\":\"//nas/midi\",\"LongName\":\"Jazz/a.mid\",\"status\":\"missing\"}")))
            << json.out.toStdString();
    }
}

// With one worker, eight, as many as the machine gives, and the most --workers takes.
TEST_F(CliUpdateCompareTest, UpdateWithAnyNumberOfWorkersRewritesTheSameWay)
{
    QStringList paths;
    for (int i = 0; i < 30; ++i) {
        // i % 7 == 3 holds for 3, 10, 17 and 24, which gives 4 missing and 26 existing files
        // spread over the list.
        paths << (i % 7 == 3 ? missing(QStringLiteral("S%1.MID").arg(i)) : midi(QStringLiteral("S%1.MID").arg(i)));
        add(paths.last());
    }
    const QStringList workerCounts { QStringLiteral("1"), QStringLiteral("8"),
        QString::number(sdx::maintenance::defaultWorkers()), QString::number(sdx::maintenance::maxWorkers()) };
    for (const QString& workers : workerCounts) {
        SCOPED_TRACE(workers.toStdString());
        {
            // Sets the Length back to 1, since the run before left 16 and would hide a record that
            // this run skips. The block ends the connection before the program starts.
            const auto db = m_catalogue.open();
            QSqlQuery stale(db->connection());
            ASSERT_TRUE(stale.exec(QStringLiteral("UPDATE \"tabData\" SET \"Length\" = 1")));
        }
        const CliResult r = cli(withCatalogue({ QStringLiteral("update"), QStringLiteral("--workers"), workers }));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("records:     30\nrewritten:   26\nmissing:     4\n")))
            << r.out.toStdString();
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(lengths().value(paths[i]), i % 7 == 3 ? 1 : 16) << i;
    }
    // Each run logs its 4 missing files into the same log, so four runs leave 16 entries. Fewer
    // would mean that entries of parallel workers got lost.
    EXPECT_EQ(logLines().size(), workerCounts.size() * 4);
}

TEST_F(CliUpdateCompareTest, BadUsageExitsWithTwoAndTouchesNothing)
{
    add(missing(QStringLiteral("a.mid")));
    // This file exists and `update` would rewrite its record, so the Length still being 1 at the
    // end shows that no refused command went to work.
    const QString here = midi(QStringLiteral("HERE.MID"));
    add(here);
    // One more than the largest number accepted, so the test follows the limit if it changes.
    const QString tooMany = QString::number(sdx::maintenance::maxWorkers() + 1);
    const QList<QStringList> cases {
        { "compare", "--where" },
        { "compare", "--where", "Title" },
        { "compare", "--where", "=x" },
        { "update", "--where", "NoSuchField=1" },
        { "update", "--where", "Style=Pop" }, // a name the list does not hold
        { "compare", "--where", "Lyrics=perhaps" },
        { "compare", "--where", "StyleID=Unknown" },
        { "update", "--where", "LastDate=99.99.9999" }, // no date: it would select every record
        { "compare", "--where", "LastDate=yesterday" },
        { "update", "--where", "Tempo=abc" },
        { "update", "--where", "Title=" },
        { "compare", "--frobnicate" },
        { "update", "stray" },
        { "update", "--catalogue" },
        { "update", "--workers", "0" },
        { "update", "--workers", tooMany },
        { "update", "--workers", "x" },
        { "update", "--workers" },
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        // The case that tests --catalogue without a value runs as it stands, because
        // withCatalogue() would append a second --catalogue behind it.
        const CliResult r = args.contains(QStringLiteral("--catalogue")) ? cli(args) : cli(withCatalogue(args));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QString());
        // The message names the command that was given, `update` or `compare`.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("sonduvex-cli ") + args[0] + QStringLiteral(": ")))
            << r.err.toStdString();
    }
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_EQ(lengths().value(here), 1); // nothing rewritten

    // Here the command line is right and only the catalogue is absent, hence 1 and not 2.
    const CliResult noCatalogue
        = cli({ QStringLiteral("compare"), QStringLiteral("--catalogue"), m_catalogue.folder() + "/none.mdb" });
    EXPECT_EQ(noCatalogue.exitCode, 1);
    EXPECT_EQ(noCatalogue.err,
        QStringLiteral("sonduvex-cli compare: %1/none.mdb: no such catalogue\n").arg(m_catalogue.folder()));
}

TEST_F(CliUpdateCompareTest, ARecordThatCannotBeHandledExitsWithOneAndNamesItsFile)
{
    // The order of adding matters: a failing record, one that works, and another failing one. It
    // shows whether a run goes on after a failure.
    const QString gone = missing(QStringLiteral("GONE.MID"));
    const QString here = midi(QStringLiteral("HERE.MID"));
    const QString later = missing(QStringLiteral("LATER.MID")); // not the first record
    add(gone);
    add(here);
    add(later);
    // A folder with the log's name makes opening the log fail, so each missing file turns into an
    // error when its entry is written.
    QDir().mkpath(m_catalogue.folder() + QStringLiteral("/Sonduvex.log")); // the log cannot be written

    const CliResult update = cli(withCatalogue({ QStringLiteral("update") }));
    EXPECT_EQ(update.exitCode, 1);
    EXPECT_EQ(update.err,
        QStringLiteral("Sonduvex32: %1: Is a directory( modSonduvex.UpdateMidi_Do)\n"
                       "Sonduvex32: %2: Is a directory( modSonduvex.UpdateMidi_Do)\n")
            .arg(gone, later));
    // Records whose entry could not be written count as failed and not as missing.
    EXPECT_TRUE(update.out.contains(QStringLiteral("rewritten:   1\nmissing:     0\nfailed:      2\n")))
        << update.out.toStdString();
    EXPECT_EQ(lengths().value(gone), 1);
    EXPECT_EQ(lengths().value(here), 16); // the run went on
    EXPECT_EQ(lengths().value(later), 1);

    const CliResult compare = cli(withCatalogue({ QStringLiteral("compare") }));
    EXPECT_EQ(compare.exitCode, 1);
    // Only the first record is named: `compare` stops at its first error, where `update` went on
    // to the third record.
    EXPECT_EQ(compare.err, QStringLiteral("Sonduvex32: %1: Is a directory( modSonduvex.UpdCompare_Init)\n").arg(gone));

    // The run stops at a record after the first: its message, shown after the finishing
    // steps, names that record's file.
    const std::shared_ptr<catalogue::Database> db = m_catalogue.open();
    // With the first record gone the run starts at the existing file, which needs no log entry,
    // and meets its error only at the one after it.
    QSqlQuery remove(db->connection());
    ASSERT_TRUE(remove.prepare(QStringLiteral("DELETE FROM \"tabData\" WHERE \"LongName\" = ?")));
    remove.addBindValue(gone);
    ASSERT_TRUE(remove.exec());
    const CliResult stopsLater = cli(withCatalogue({ QStringLiteral("compare") }));
    EXPECT_EQ(stopsLater.exitCode, 1);
    EXPECT_EQ(
        stopsLater.err, QStringLiteral("Sonduvex32: %1: Is a directory( modSonduvex.UpdCompare_Init)\n").arg(later));
}

} // namespace
} // namespace sdx::cli::test
