/*
 * Tests the duplicates command on a folder of small MIDI files that a scan has entered into a
 * catalogue. The first fixture groups files by equal bytes or equal music and tests what happens
 * when files vanish or change after the scan. The second groups them by similarity: it stores
 * signatures itself, works out the expected figures and groups with the similarity functions, and
 * compares them with what the command prints. In both, SetUp writes the files, scans them and
 * leaves the catalogue path in m_catalogue, which duplicates() then passes on.
 */
#include "CliTestSupport.h"

#include "catalogue/Database.h"
#include "maintenance/SimilarFinder.h"
#include "platform/AppError.h"
#include "platform/VolumeLabel.h"
#include "similarity/Signature.h"
#include "similarity/TuneSet.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <functional>
#include <map>
#include <set>

namespace sdx::cli::test {
namespace {

using sdx::test::Bytes;
using sdx::test::TrackBuilder;

// Two notes, key and then 67, of 480 ticks each. The raw bytes repeat the note with velocity 0
// under running status, which MIDI reads as note-off. Equal arguments give equal bytes, so the
// tests get exact copies by calling this again.
Bytes tune(std::uint16_t format, std::uint8_t key = 60)
{
    TrackBuilder notes;
    notes.noteOn(0, key).raw(480, { key, 0 }).noteOn(0, 67).raw(480, { 67, 0 }).end();
    if (format == 0)
        return sdx::test::smf(0, 480, { notes });
    // The tempo event goes into the two-track form alone, so format 0 and format 1 differ in more
    // than their layout, and still have to count as the same music.
    TrackBuilder conductor;
    conductor.tempo(0, 400000).end();
    return sdx::test::smf(1, 480, { conductor, notes });
}

class CliDuplicatesTest : public ::testing::Test
{
protected:
    // Makes six files: three with the same bytes, one with the same notes in format 0, and a pair
    // starting on key 62. By bytes that gives groups of 3 and 2, with format0.mid on its own; by
    // music it gives 4 and 2.
    void SetUp() override
    {
        m_music = m_home.path() + QStringLiteral("/music");
        QDir().mkpath(m_music + QStringLiteral("/sub"));
        m_store = std::make_unique<CommandCatalogue>(m_home.path() + QStringLiteral("/Sonduvex.mdb"));
        m_catalogue = m_store->path();
        for (const QString& name :
            { QStringLiteral("a.mid"), QStringLiteral("sub/a copy.mid"), QStringLiteral("b.mid") })
            writeFile(m_music + QLatin1Char('/') + name, toByteArray(tune(1)));
        writeFile(m_music + QStringLiteral("/format0.mid"), toByteArray(tune(0)));
        writeFile(m_music + QStringLiteral("/other.mid"), toByteArray(tune(1, 62)));
        writeFile(m_music + QStringLiteral("/other copy.mid"), toByteArray(tune(1, 62)));
        // The assumed label DISK1 goes into the records whatever the disk is really called. The
        // output can be checked against it, but files on a disk without that label count as not
        // present when they have to be read again.
        const CliResult scan = runCli({ QStringLiteral("scan"), m_music, QStringLiteral("--catalogue"), m_catalogue,
                                          QStringLiteral("--assume-volume-label"), QStringLiteral("DISK1") },
            m_home.path());
        ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    }
    CliResult duplicates(const QStringList& more) const
    {
        return runCli(QStringList { QStringLiteral("duplicates"), QStringLiteral("--catalogue"), m_catalogue } + more,
            m_home.path());
    }

    QTemporaryDir m_home;
    std::unique_ptr<CommandCatalogue> m_store;
    QString m_music;
    // A copy of m_store->path(), so a test that replaces m_store has to set it again.
    QString m_catalogue;
};

TEST_F(CliDuplicatesTest, ListsTheGroupsLargestFirst)
{
    const CliResult bytes = duplicates({ QStringLiteral("--by"), QStringLiteral("bytes") });
    EXPECT_EQ(bytes.exitCode, 0) << bytes.err.toStdString();
    const QStringList lines = bytes.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << bytes.out.toStdString();
    const QString size = QString::number(tune(1).size());
    // One line per group: the count, then size, volume and path for each file, in order of path.
    // Both texts go into one arg() call, which fills the marks in a single pass, so a path that
    // contained a mark would stay as it is.
    EXPECT_EQ(lines[0],
        QStringLiteral("3 files\t%1\tDISK1\t%2/a.mid\t%1\tDISK1\t%2/b.mid\t%1\tDISK1\t%2/sub/a copy.mid")
            .arg(size, m_music));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2 files\t"))) << lines[1].toStdString();

    const CliResult music = duplicates(
        { QStringLiteral("--by"), QStringLiteral("music"), QStringLiteral("--format"), QStringLiteral("json") });
    EXPECT_EQ(music.exitCode, 0);
    const QStringList objects = music.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(objects.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(objects[0].toUtf8()).object();
    EXPECT_EQ(first.value(QStringLiteral("count")).toInt(), 4) << "the format 0 file is the same music";
    // Index 1 is b.mid, as the files come in path order: a.mid, b.mid, format0.mid, sub/a
    // copy.mid.
    const QJsonObject file = first.value(QStringLiteral("files")).toArray().at(1).toObject();
    EXPECT_EQ(file.value(QStringLiteral("LongName")).toString(), m_music + QStringLiteral("/b.mid"));
    EXPECT_EQ(file.value(QStringLiteral("DiskVolume")).toString(), QStringLiteral("DISK1"));
    EXPECT_EQ(file.value(QStringLiteral("FileSize")).toInt(), static_cast<int>(tune(1).size()));
}

TEST_F(CliDuplicatesTest, RecordsWhoseFilesAreNotThereAreCountedAsLeftOut)
{
    {
        const auto db = catalogue::Database::open(m_catalogue);
        // Without stored fingerprints the command has to go back to the files, which is where it
        // finds them missing.
        db->execute(QStringLiteral("DELETE FROM \"tabFingerprint\""));
        db->close();
    }
    QFile::remove(m_music + QStringLiteral("/b.mid"));
    const CliResult r = duplicates({});
    EXPECT_EQ(r.exitCode, 0);
    // The files lie on a volume without the label DISK1 now: none is read.
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QStringLiteral("left out: 6 records whose files are not present\n"));
    const auto db = catalogue::Database::open(m_catalogue);
    QSqlQuery query(db->connection());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM \"tabData\"")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 6);
}

// A file that grew after its fingerprints were taken is no twin with its old size; a
// record whose FileSize and LastDate were edited keeps the fingerprints of its file.
TEST_F(CliDuplicatesTest, FileChangedSinceItWasReadIsNoStaleTwin)
{
    // Where this disk has a label, the catalogue names it, so that the changed file is
    // read again; without one, it is left out as changed.
    QString label;
    // label() can throw where the disk has no readable label. The string then stays empty, and the
    // test goes on with the DISK1 catalogue from SetUp.
    try {
        label = SystemVolumeLabels().label(m_music);
    } catch (const AppError&) {
    }
    if (!label.isEmpty()) {
        m_store = std::make_unique<CommandCatalogue>(m_home.path() + QStringLiteral("/Labelled.mdb"));
        m_catalogue = m_store->path();
        const CliResult scan = runCli({ QStringLiteral("scan"), m_music, QStringLiteral("--catalogue"), m_catalogue,
                                          QStringLiteral("--assume-volume-label"), label },
            m_home.path());
        ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    }
    // Four more bytes change the size and contents of b.mid. If the fingerprint from the scan were
    // still trusted, b.mid would wrongly make the first group three files.
    writeFile(m_music + QStringLiteral("/b.mid"), toByteArray(tune(1)) + QByteArray("junk"));
    {
        const auto db = catalogue::Database::open(m_catalogue);
        // Edits the record but not the file. The command should still list it as the twin of a.mid
        // and print the real size, not the 1 stored here.
        db->execute(QStringLiteral(
            "UPDATE \"tabData\" SET \"FileSize\" = 1, \"LastDate\" = \"LastDate\" - 400 WHERE \"LongName\" = '%1'")
                        .arg(m_music + QStringLiteral("/sub/a copy.mid")));
        db->close();
    }
    // Without --by the files are grouped by bytes; by music, format0.mid would join the first
    // group and make it three.
    const CliResult r = duplicates({ QStringLiteral("--format"), QStringLiteral("json") });
    EXPECT_EQ(r.exitCode, 0);
    const QStringList objects = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(objects.size(), 2) << r.out.toStdString();
    const QJsonArray files
        = QJsonDocument::fromJson(objects[0].toUtf8()).object().value(QStringLiteral("files")).toArray();
    ASSERT_EQ(files.size(), 2) << objects[0].toStdString();
    EXPECT_EQ(files.at(0).toObject().value(QStringLiteral("LongName")).toString(), m_music + QStringLiteral("/a.mid"));
    const QJsonObject edited = files.at(1).toObject();
    EXPECT_EQ(edited.value(QStringLiteral("LongName")).toString(), m_music + QStringLiteral("/sub/a copy.mid"));
    EXPECT_EQ(edited.value(QStringLiteral("FileSize")).toInt(), static_cast<int>(tune(1).size())) << "its file's size";
    EXPECT_FALSE(r.out.contains(QStringLiteral("/b.mid")));
    if (label.isEmpty())
        EXPECT_EQ(r.err,
            QStringLiteral(
                "left out: 1 records whose files changed since they were read and could not be read again\n"));
    else
        EXPECT_EQ(r.err, QString()) << "read again";
}

TEST_F(CliDuplicatesTest, BadArgumentsPrintTheUsage)
{
    for (const QStringList& args : { QStringList { QStringLiteral("--by"), QStringLiteral("name") },
             QStringList { QStringLiteral("--format") }, QStringList { QStringLiteral("extra") } }) {
        const CliResult r = duplicates(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral(
            "usage: sonduvex-cli duplicates [--catalogue FILE] [--by bytes|music|similar] [--min PERCENT]\n")));
    }
    // The arguments are well formed here and the catalogue is what is missing, so the exit code is
    // 1 and not the 2 of a usage error.
    const CliResult missing = runCli(
        { QStringLiteral("duplicates"), QStringLiteral("--catalogue"), m_home.path() + QStringLiteral("/none.mdb") },
        m_home.path());
    EXPECT_EQ(missing.exitCode, 1);
}

// A tune with three versions, another with one, a third alone; the signatures stored
// as `duplicates` would read them (the label of the test's folder may not be readable).
class CliSimilarDuplicatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace sdx::test::tunes;
        m_music = m_home.path() + QStringLiteral("/music");
        QDir().mkpath(m_music);
        m_store = std::make_unique<CommandCatalogue>(m_home.path() + QStringLiteral("/Sonduvex.mdb"));
        m_catalogue = m_store->path();
        // Tunes a and b share a style and differ in the last argument, so the two groups also test
        // that tunes of one style are kept apart. The tune in c.mid has no variant and must not
        // show up in a listing.
        const Tune a = makeTune(styles()[0], 21);
        const Tune b = makeTune(styles()[0], 22);
        put(QStringLiteral("a.mid"), write(a));
        put(QStringLiteral("a transposed.mid"), write(transposed(a, -2)));
        put(QStringLiteral("a changed.mid"), write(withNotesChanged(a, 0.1, 4)));
        put(QStringLiteral("a cut.mid"), write(withStartCut(a, 0.2)));
        put(QStringLiteral("b.mid"), write(b));
        put(QStringLiteral("b slower.mid"), write(retimed(b, 96, 800000)));
        put(QStringLiteral("c.mid"), write(makeTune(styles()[2], 23)));
        const CliResult scan = runCli({ QStringLiteral("scan"), m_music, QStringLiteral("--catalogue"), m_catalogue,
                                          QStringLiteral("--assume-volume-label"), QStringLiteral("DISK1") },
            m_home.path());
        ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
        const auto db = catalogue::Database::open(m_catalogue);
        // Fills in the signature of each record that lacks one. The bytes are looked up in m_bytes
        // by file name without its folder, so names must be unique within the test.
        for (const maintenance::UnprintedRecord& record : maintenance::recordsWithoutSignatures(*db))
            maintenance::storeSignature(*db, record.recordKey, signatureOf(QFileInfo(record.longName).fileName()));
        db->close();
    }
    // Keeps the bytes as well as writing the file, so a signature can still be worked out after a
    // test has removed the file. A file put after SetUp needs another scan before the catalogue
    // has a record of it.
    void put(const QString& name, const sdx::test::Bytes& bytes)
    {
        m_bytes[name] = bytes;
        writeFile(m_music + QLatin1Char('/') + name, toByteArray(bytes));
    }
    similarity::Signature signatureOf(const QString& name) const { return similarity::signatureOf(m_bytes.at(name)); }
    // A file's highest figure with the others named.
    int bestFigure(const QString& name, const QStringList& group) const
    {
        int best = 0;
        for (const QString& other : group)
            if (other != name)
                best = std::max(best, similarity::similarity(signatureOf(name), signatureOf(other)));
        return best;
    }
    CliResult duplicates(const QStringList& more) const
    {
        return runCli(QStringList { QStringLiteral("duplicates"), QStringLiteral("--catalogue"), m_catalogue,
                          QStringLiteral("--by"), QStringLiteral("similar") }
                + more,
            m_home.path());
    }

    QTemporaryDir m_home;
    std::unique_ptr<CommandCatalogue> m_store;
    QString m_music;
    QString m_catalogue;
    std::map<QString, sdx::test::Bytes> m_bytes;
};

TEST_F(CliSimilarDuplicatesTest, ListsTheGroupsLargestFirstWithEachFilesFigure)
{
    // The names stand in the order the command prints them: a space sorts before a full stop, so
    // "a changed.mid" comes before "a.mid".
    const QStringList a { "a changed.mid", "a cut.mid", "a transposed.mid", "a.mid" };
    const QStringList b { "b slower.mid", "b.mid" };
    const auto expectedLine = [&](const QStringList& group) {
        QString line = QStringLiteral("%1 files").arg(group.size());
        for (const QString& name : group)
            line += QStringLiteral("\t%1\t%2\tDISK1\t%3/%4")
                        .arg(bestFigure(name, group))
                        .arg(m_bytes.at(name).size())
                        .arg(m_music, name);
        return line;
    };
    const CliResult text = duplicates({});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(text.err, QString());
    EXPECT_EQ(
        text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), (QStringList { expectedLine(a), expectedLine(b) }));

    const CliResult json = duplicates({ QStringLiteral("--format"), QStringLiteral("json") });
    EXPECT_EQ(json.exitCode, 0);
    const QStringList objects = json.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(objects.size(), 2);
    const QJsonObject second = QJsonDocument::fromJson(objects[1].toUtf8()).object();
    EXPECT_EQ(second.value(QStringLiteral("count")).toInt(), 2);
    const QJsonObject file = second.value(QStringLiteral("files")).toArray().at(0).toObject();
    EXPECT_EQ(file.value(QStringLiteral("LongName")).toString(), m_music + QStringLiteral("/b slower.mid"));
    // A missing field would read as -1, which bestFigure() cannot return because it starts from 0.
    EXPECT_EQ(file.value(QStringLiteral("similarity")).toInt(-1), bestFigure(QStringLiteral("b slower.mid"), b));
    EXPECT_EQ(file.value(QStringLiteral("DiskVolume")).toString(), QStringLiteral("DISK1"));
    // Checked on the raw text, because the parsed object does not tell in which order the keys
    // were printed.
    EXPECT_TRUE(objects[1].startsWith(QStringLiteral("{\"count\":2,\"files\":[{\"similarity\":")));

    // -0: one line per file with its group's number and figure.
    const CliResult nul = duplicates({ QStringLiteral("-0") });
    const QStringList records = nul.out.split(QLatin1Char('\0'), Qt::SkipEmptyParts);
    // Four files of the first group and two of the second make 6 records, so index 5 is b.mid in
    // group 2.
    ASSERT_EQ(records.size(), 6) << nul.out.toStdString();
    EXPECT_EQ(records[5],
        QStringLiteral("2\t%1\t%2\tDISK1\t%3/b.mid")
            .arg(bestFigure(QStringLiteral("b.mid"), b))
            .arg(m_bytes.at(QStringLiteral("b.mid")).size())
            .arg(m_music));
}

// --min sets the threshold: the groups listed are those of all pairs at or above it.
TEST_F(CliSimilarDuplicatesTest, TheThresholdIsTheMinimumGiven)
{
    put(QStringLiteral("a changed 15.mid"),
        sdx::test::tunes::write(sdx::test::tunes::withNotesChanged(
            sdx::test::tunes::makeTune(sdx::test::tunes::styles()[0], 21), 0.15, 5)));
    const CliResult scan = runCli({ QStringLiteral("scan"), m_music, QStringLiteral("--catalogue"), m_catalogue,
                                      QStringLiteral("--assume-volume-label"), QStringLiteral("DISK1") },
        m_home.path());
    ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    {
        const auto db = catalogue::Database::open(m_catalogue);
        for (const maintenance::UnprintedRecord& record : maintenance::recordsWithoutSignatures(*db))
            maintenance::storeSignature(*db, record.recordKey, signatureOf(QFileInfo(record.longName).fileName()));
        db->close();
    }
    // The groups of all pairs at or above minimum: each file's name, the groups by
    // their smallest name.
    const auto expected = [&](int minimum) {
        // root links each name to another in its group, or to itself at the top. At first every
        // name is its own group.
        std::map<QString, QString> root;
        for (const auto& [name, bytes] : m_bytes)
            root[name] = name;
        const std::function<QString(const QString&)> find
            = [&](const QString& n) { return root[n] == n ? n : find(root[n]); };
        // The test x < y takes each pair once. A match links the larger top name to the smaller,
        // so a group is led by its smallest name. Groups chain: if x matches y and y matches z,
        // the three join even when x and z are below the minimum.
        for (const auto& [x, bx] : m_bytes)
            for (const auto& [y, by] : m_bytes)
                if (x < y && similarity::similarity(signatureOf(x), signatureOf(y)) >= minimum)
                    root[std::max(find(x), find(y))] = std::min(find(x), find(y));
        std::map<QString, QStringList> groups;
        for (const auto& [name, bytes] : m_bytes)
            groups[find(name)] << name;
        // Files without a partner are dropped, as the command lists groups. A set ignores the
        // order of the groups, but the names within one are in map order and must come out of the
        // command the same way.
        std::set<QStringList> out;
        for (const auto& [r, members] : groups)
            if (members.size() > 1)
                out.insert(members);
        return out;
    };
    const auto listed = [&](int minimum) {
        const CliResult r = duplicates({ QStringLiteral("--min"), QString::number(minimum) });
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        std::set<QStringList> out;
        for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList names;
            const QStringList fields = line.split(QLatin1Char('\t'));
            // Field 0 is the count, then come figure, size, volume and path for each file. The
            // paths are thus at 4, 8 and so on; a line with two files has 9 fields.
            for (qsizetype i = 4; i < fields.size(); i += 4)
                names << QFileInfo(fields[i]).fileName();
            out.insert(names);
        }
        return out;
    };
    // If both thresholds gave the same groups, a command that ignored --min could pass.
    ASSERT_NE(expected(60), expected(100)) << "the set has figures between the two";
    // (Far below the default the look-up compares too few of the pairs to say.)
    for (const int minimum : { 50, 60, 90, 100 }) {
        SCOPED_TRACE(minimum);
        EXPECT_EQ(listed(minimum), expected(minimum));
    }
}

TEST_F(CliSimilarDuplicatesTest, RecordsWithoutSignaturesWhoseFilesAreNotReadAreLeftOut)
{
    QFile::remove(m_music + QStringLiteral("/b slower.mid"));
    const auto db = catalogue::Database::open(m_catalogue);
    // With the signature gone the command has to read the file, and the file was removed above.
    // That leaves b.mid without a partner, so one group remains.
    db->execute(QStringLiteral(
        "DELETE FROM \"tabSimilarity\" WHERE \"RecordKey\" = (SELECT \"RecordKey\" FROM \"tabData\" WHERE "
        "\"LongName\" LIKE '%b slower.mid')"));
    db->close();
    const CliResult r = duplicates({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QStringLiteral("left out: 1 records whose files are not present\n"));
    EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1) << r.out.toStdString();
}

TEST_F(CliSimilarDuplicatesTest, BadMinimumsPrintTheUsage)
{
    // 0 and 101 lie just outside the percentages, and the next two cases are a word and no value
    // at all. The last one has a valid number, refused because --min goes with similar and not
    // with bytes.
    for (const QStringList& args : { QStringList { QStringLiteral("--min"), QStringLiteral("0") },
             QStringList { QStringLiteral("--min"), QStringLiteral("101") },
             QStringList { QStringLiteral("--min"), QStringLiteral("sixty") }, QStringList { QStringLiteral("--min") },
             QStringList {
                 QStringLiteral("--by"), QStringLiteral("bytes"), QStringLiteral("--min"), QStringLiteral("60") } }) {
        const CliResult r = duplicates(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: sonduvex-cli duplicates"))) << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
    }
}

} // namespace
} // namespace sdx::cli::test
