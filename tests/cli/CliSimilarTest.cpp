/*
 * Checks which records `similar` lists for a file or a record, and in what order. The fixture
 * writes six small MIDI files, lets the real `scan` catalogue them, and then stores their
 * signatures from inside the test process. The tests run the command as a separate process and
 * take its JSON lines apart with listed() and names(). Where a test alters the catalogue, it does
 * so through its own connection and closes that before the command starts.
 */
#include "CliTestSupport.h"

#include "similarity/TuneSet.h"

#include "catalogue/Database.h"
#include "maintenance/SimilarFinder.h"

#include <QFile>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace sdx::cli::test {
namespace {

using namespace sdx::test::tunes;
using sdx::test::smf;
using sdx::test::TrackBuilder;

// The scan in SetUp() has to come before the signatures are stored, since these are attached to
// the records it makes. A fatal failure in SetUp() keeps the test body from running.
class CliSimilarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_music = m_home.path() + QStringLiteral("/music");
        QDir().mkpath(m_music);
        // The path is asked of the store and not built here, because in a server run the catalogue
        // is not the file named in this call.
        m_store = std::make_unique<CommandCatalogue>(m_home.path() + QStringLiteral("/Sonduvex.mdb"));
        m_catalogue = m_store->path();
        // Two tunes of one style that differ only in the second argument. The tests count versions
        // of the first as similar to each other and keep the second out of their list, so sharing
        // a style must not be enough.
        const Tune base = makeTune(styles()[0], 11);
        const Tune sameStyle = makeTune(styles()[0], 12);
        put(QStringLiteral("base.mid"), base);
        put(QStringLiteral("transposed.mid"), transposed(base, 3));
        put(QStringLiteral("cut.mid"), withStartCut(base, 0.2));
        put(QStringLiteral("other.mid"), sameStyle);
        put(QStringLiteral("other slower.mid"), retimed(sameStyle, 192, 700000));
        // Forty hits on channel index 9, which is MIDI channel 10, and no note on another channel.
        // The file still gets a record, so it counts among the six that the tests below reckon
        // with.
        TrackBuilder drums;
        for (int i = 0; i < 40; ++i)
            drums.noteOn(240, 36, 100, 9);
        writeFile(m_music + QStringLiteral("/drums.mid"), toByteArray(smf(0, 480, { drums.end() })));
        // Outside the catalogue: a version the scan never saw.
        m_outside = m_home.path() + QStringLiteral("/changed.mid");
        writeFile(m_outside, toByteArray(write(withNotesChanged(base, 0.05, 3))));
        // The label given here becomes the DiskVolume of the records, which listed() checks. It
        // holds only for this run: a later `similar` does not find the files on a disk called
        // DISK1.
        const CliResult scan = runCli({ QStringLiteral("scan"), m_music, QStringLiteral("--catalogue"), m_catalogue,
                                          QStringLiteral("--assume-volume-label"), QStringLiteral("DISK1") },
            m_home.path());
        ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
        storeSignaturesOfScannedFiles();
    }
    // A scan stores no signatures; `similar` reads them from files on a disk with the
    // record's label, and the label of the test's folder may not be readable (hence
    // --assume-volume-label above). So they are stored here as `similar` would.
    void storeSignaturesOfScannedFiles() const
    {
        const auto db = catalogue::Database::open(m_catalogue);
        // Directly after the scan no record has a signature, so this goes through all six. The
        // stored LongName is the full path and can be opened as it stands.
        for (const maintenance::UnprintedRecord& record : maintenance::recordsWithoutSignatures(*db)) {
            QFile file(record.longName);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << record.longName.toStdString();
            const QByteArray bytes = file.readAll();
            // The signature is computed from the raw bytes of the whole file, so `bytes` has to
            // live until the call returns: the span only points into it.
            maintenance::storeSignature(*db, record.recordKey,
                similarity::signatureOf(std::span(
                    reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()))));
        }
        db->close();
    }
    void put(const QString& name, const Tune& tune)
    {
        writeFile(m_music + QLatin1Char('/') + name, toByteArray(write(tune)));
    }
    CliResult similar(const QStringList& more) const
    {
        // The extra arguments follow the catalogue, so a test can pass a file name, options or
        // nothing.
        return runCli(QStringList { QStringLiteral("similar"), QStringLiteral("--catalogue"), m_catalogue } + more,
            m_home.path());
    }
    qint64 keyOf(const QString& name) const
    {
        const auto db = catalogue::Database::open(m_catalogue);
        QSqlQuery query(db->connection());
        query.prepare(QStringLiteral("SELECT \"RecordKey\" FROM \"tabData\" WHERE \"LongName\" = ?"));
        query.addBindValue(m_music + QLatin1Char('/') + name);
        // ASSERT cannot be used in a method that returns a value. A name without a record
        // therefore fails the test but still returns 0 as its key.
        EXPECT_TRUE(query.exec() && query.next()) << name.toStdString();
        const qint64 key = query.value(0).toLongLong();
        // The statement is finished before the connection it belongs to is closed.
        query.finish();
        db->close();
        return key;
    }
    // (LongName without the folder, similarity) of each JSON line, checking each has the
    // record's fields.
    std::vector<std::pair<QString, int>> listed(const CliResult& r) const
    {
        std::vector<std::pair<QString, int>> out;
        for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The raw text is checked because a parsed object no longer shows which field came
            // first.
            EXPECT_TRUE(line.startsWith(QStringLiteral("{\"similarity\":"))) << line.toStdString();
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            EXPECT_EQ(object.value(QStringLiteral("DiskVolume")).toString(), QStringLiteral("DISK1"));
            EXPECT_TRUE(object.contains(QStringLiteral("Title")) && object.contains(QStringLiteral("FileSize")));
            // Cuts the folder and its slash, so "<music>/base.mid" becomes "base.mid". A
            // similarity that is absent or no whole number turns into -1, which fails the check
            // against 80.
            out.push_back({ object.value(QStringLiteral("LongName")).toString().mid(m_music.size() + 1),
                object.value(QStringLiteral("similarity")).toInt(-1) });
        }
        return out;
    }
    std::vector<QString> names(const std::vector<std::pair<QString, int>>& found) const
    {
        std::vector<QString> out;
        for (const auto& [name, figure] : found)
            out.push_back(name);
        return out;
    }

    // Members are destroyed in reverse order, so the folder is removed only after the store
    // declared below it is gone.
    QTemporaryDir m_home;
    std::unique_ptr<CommandCatalogue> m_store;
    QString m_music;
    QString m_catalogue;
    QString m_outside;
};

TEST_F(CliSimilarTest, AFileOutsideTheCatalogueFindsItsVersionsMostSimilarFirst)
{
    const CliResult r = similar({ m_outside });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    const auto found = listed(r);
    ASSERT_EQ(found.size(), 3u) << r.out.toStdString();
    std::vector<QString> versions = names(found);
    // Sorted by name because the order among the three versions is not fixed in advance. The loop
    // below checks the order by similarity on the unsorted list.
    std::sort(versions.begin(), versions.end());
    EXPECT_EQ(versions,
        (std::vector<QString> {
            QStringLiteral("base.mid"), QStringLiteral("cut.mid"), QStringLiteral("transposed.mid") }));
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_GE(found[i].second, 80) << found[i].first.toStdString();
        // The first entry has none before it, and with an unsigned i the index i - 1 would wrap
        // round.
        if (i) {
            EXPECT_LE(found[i].second, found[i - 1].second);
        }
    }
}

TEST_F(CliSimilarTest, ARecordFindsTheOthersButNotItself)
{
    const qint64 other = keyOf(QStringLiteral("other.mid"));
    const CliResult r = similar(
        { QStringLiteral("--record"), QString::number(other), QStringLiteral("--format"), QStringLiteral("text") });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The whole output is compared, so neither other.mid itself nor base.mid of the same style may
    // appear. Both values go into one arg() call, which leaves a "%1" within the path alone.
    EXPECT_EQ(r.out,
        QStringLiteral("100\t%1\tDISK1\t%2/other slower.mid\n")
            .arg(QString::number(keyOf(QStringLiteral("other slower.mid"))), m_music));
}

TEST_F(CliSimilarTest, MinimumAndLimitNarrowTheList)
{
    // A minimum of 0 gives the longest list, and its head is the yardstick for the two narrower
    // calls.
    const auto all = listed(similar({ m_outside, QStringLiteral("--min"), QStringLiteral("0") }));
    ASSERT_GE(all.size(), 3u);
    const auto one = listed(similar({ m_outside, QStringLiteral("--limit"), QStringLiteral("1") }));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], all[0]);
    const int top = all[0].second;
    // No figure is above `top`, so a minimum of `top` can leave only records with exactly that
    // figure.
    for (const auto& [name, figure] : listed(similar({ m_outside, QStringLiteral("--min"), QString::number(top) })))
        EXPECT_EQ(figure, top) << name.toStdString();
}

// The signatures go with their records, and a record whose file changed since it was
// read has none until its file is read again.
TEST_F(CliSimilarTest, DeletedAndChangedRecordsAreNotListed)
{
    {
        const auto db = catalogue::Database::open(m_catalogue);
        db->execute(QStringLiteral("DELETE FROM \"tabData\" WHERE \"LongName\" LIKE '%/cut.mid'"));
        QSqlQuery query(db->connection());
        // Reads two counts: all signatures, and those whose record no longer exists. Only tabData
        // was deleted from, so 5 of the 6 signatures and no orphan show that the signature went
        // along with its record.
        ASSERT_TRUE(query.exec(QStringLiteral(
                        "SELECT (SELECT COUNT(*) FROM \"tabSimilarity\"), (SELECT COUNT(*) FROM "
                        "\"tabSimilarity\" WHERE \"RecordKey\" NOT IN (SELECT \"RecordKey\" FROM \"tabData\"))"))
            && query.next());
        EXPECT_EQ(query.value(0).toInt(), 5);
        EXPECT_EQ(query.value(1).toInt(), 0);
        query.finish();
        // The record of transposed.mid changed since its file was read.
        db->execute(QStringLiteral(
            "UPDATE \"tabData\" SET \"FileSize\" = \"FileSize\" + 1 WHERE \"LongName\" LIKE '%/transposed.mid'"));
        db->close();
    }
    const CliResult r = similar({ m_outside });
    EXPECT_EQ(r.exitCode, 0);
    // Of the three versions, cut.mid is deleted and transposed.mid has lost its valid signature,
    // which leaves base.mid.
    EXPECT_EQ(names(listed(r)), std::vector<QString> { QStringLiteral("base.mid") });
    // Its file is on a disk without the label DISK1 now, so it is not read again.
    EXPECT_EQ(r.err, QStringLiteral("left out: 1 records whose files are not present\n"));
}

TEST_F(CliSimilarTest, OlderCataloguesGetTheTablesAndSignaturesOfPresentFilesOnly)
{
    SDX_SKIP_ON_SERVER("a catalogue from before the similarity table is a file; a server's has it from its making");
    {
        const auto db = catalogue::Database::open(m_catalogue);
        // Without the table the command has to make it itself, or it could not end with exit code
        // 0 below.
        db->execute(QStringLiteral("DROP TABLE \"tabSimilarity\""));
        db->close();
    }
    // The files' volume has no label here: none can be read, none is listed.
    const CliResult r = similar({ m_outside });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString());
    // All six scanned files are counted, the drums among them.
    EXPECT_EQ(r.err, QStringLiteral("left out: 6 records whose files are not present\n"));
}

TEST_F(CliSimilarTest, BadArgumentsAndUnreadableFiles)
{
    // In turn: nothing to compare with, a minimum above 100, both a file and a record, a limit of
    // 0, and a format and an option that are refused.
    for (const QStringList& args : { QStringList {}, QStringList { QStringLiteral("--min"), QStringLiteral("101") },
             QStringList { m_outside, QStringLiteral("--record"), QStringLiteral("1") },
             QStringList { m_outside, QStringLiteral("--limit"), QStringLiteral("0") },
             QStringList { m_outside, QStringLiteral("--format"), QStringLiteral("csv") },
             QStringList { m_outside, QStringLiteral("--near") } }) {
        const CliResult r = similar(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: sonduvex-cli similar FILE|--record KEY")))
            << r.err.toStdString();
    }
    // These arguments are well formed, so a file or record that cannot be found gives exit code 1
    // and not the 2 of bad usage.
    const CliResult missing = similar({ m_home.path() + QStringLiteral("/none.mid") });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("sonduvex-cli similar: "))) << missing.err.toStdString();
    const CliResult noRecord = similar({ QStringLiteral("--record"), QStringLiteral("999") });
    EXPECT_EQ(noRecord.exitCode, 1);
}

} // namespace
} // namespace sdx::cli::test
