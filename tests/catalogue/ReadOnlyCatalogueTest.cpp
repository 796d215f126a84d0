/*
 * Runs a separate program as a user who may only read the catalogue, and compares the lines it
 * prints with what reading and refused changes should give. The fixture builds the catalogue as
 * its owner and takes the write permissions away last. The parameterised test then also checks
 * that the folder listing is unchanged and, when no writer is open, the file's hash. Two more
 * tests cover the log of a killed writer and, for contrast, a writable catalogue.
 */
#include "CatalogueFixture.h"

#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "support/ReadOnlyUser.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sdx::catalogue {
namespace {

using test::folderListing;
using test::ReaderUser;
using test::setMode;

struct ReadOnlyCase
{
    const char* name;
    // With 0555 the reader cannot create files beside the catalogue; with 0777 it could, and the
    // folder listing would show them.
    mode_t folderMode;
    bool olderCatalogue; // made before fingerprints were kept
    bool writerOpen; // the owner has it open, the last commit still in the log
    const char* folderName = "media"; // characters that mean something in an SQLite URI
};

// GoogleTest finds this overload through the argument's type and prints the name for a failed case
// instead of the struct's raw bytes.
void PrintTo(const ReadOnlyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joined into one string, so that a failed comparison prints readable lines.
std::string text(const QStringList& list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

// The lines of the reading program (ReadOnlyChild.cpp) run as the reader on path.
QStringList runReader(const ReaderUser& reader, const QString& path)
{
    QProcess child;
    test::runAsReader(child, reader);
    child.start(QStringLiteral(SDX_READ_ONLY_CHILD), { path });
    EXPECT_TRUE(child.waitForFinished(60000));
    const QStringList lines
        = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The exit code must agree with the first line: 0 after a successful open, otherwise 1. With
    // no output at all, value(0) is an empty string and 1 is expected.
    EXPECT_EQ(child.exitCode(), lines.value(0).startsWith(QLatin1String("open 0")) ? 0 : 1)
        << child.readAllStandardError().toStdString();
    return lines;
}

// A catalogue the reading user may only read (0444), in a folder of the case's mode.
class ReadOnlyCatalogueTest : public ::testing::TestWithParam<ReadOnlyCase>
{
protected:
    void SetUp() override
    {
        m_reader = test::readerUser();
        // Skipping here leaves the test body out, but TearDown still runs, with no folder and no
        // writer.
        if (!m_reader.available)
            GTEST_SKIP() << m_reader.whyNot.toStdString();
        ASSERT_TRUE(m_dir.isValid());
        // The reader must reach the folder: QTemporaryDir makes it for its owner only.
        ASSERT_TRUE(setMode(m_dir.path(), 0755));
        m_folder = m_dir.filePath(QString::fromUtf8(GetParam().folderName));
        ASSERT_TRUE(QDir().mkdir(m_folder));
        // The folder must exist by now, as canonicalFilePath gives an empty string for a missing
        // one. The expected refusals quote this path exactly.
        m_path = QFileInfo(m_folder).canonicalFilePath() + QStringLiteral("/Sonduvex.mdb");
        Database::createEmpty(m_path);
        m_writer = Database::open(m_path);
        BulkInsert insert(m_writer, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("LongName"), QStringLiteral("DiskVolume") });
        for (const QString& title : { QStringLiteral("Allemande"), QStringLiteral("Bolero") })
            insert.add({ title, QStringLiteral("/midi/%1.mid").arg(title), QStringLiteral("CD") });
        insert.commit();
        // Without the table the reader is expected to print "fingerprints 0 0" instead of
        // "fingerprints 0 1".
        if (GetParam().olderCatalogue) {
            m_writer->execute(QStringLiteral("DROP TRIGGER \"trgFingerprintRecordGone\""));
            m_writer->execute(QStringLiteral("DROP TABLE \"tabFingerprint\""));
        }
        // This third record makes the expected count 3 rather than 2, and the writer stays open
        // until TearDown.
        if (GetParam().writerOpen) {
            auto set = Recordset::open(m_writer, QStringLiteral("tabData"));
            set->addNew();
            set->setValue(QStringLiteral("LongName"), QStringLiteral("/midi/Courante.mid"));
            set->setValue(QStringLiteral("DiskVolume"), QStringLiteral("CD"));
            set->setValue(QStringLiteral("Title"), QStringLiteral("Courante"));
            set->update();
        } else {
            m_writer->close();
            m_writer.reset();
        }
        // Comes after all the writing: in a folder without write permission SQLite could not
        // create its log files. A writer that is already open keeps its open files.
        ASSERT_TRUE(setMode(m_path, 0444));
        ASSERT_TRUE(setMode(m_folder, GetParam().folderMode));
    }

    void TearDown() override
    {
        // Write permission comes back first, because closing the writer may remove log files and
        // QTemporaryDir has to empty the folder afterwards.
        setMode(m_folder, 0755);
        if (m_writer)
            m_writer->close();
    }

    // Only while no connection of this process has the file open.
    QByteArray fileHash() const
    {
        // Closing any descriptor of a file drops all POSIX locks the process holds on it, so
        // reading it beside an open connection would take SQLite's locks away.
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    ReaderUser m_reader;
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_path;
    // Null once SetUp is done, except in the cases that keep the writer open.
    std::shared_ptr<Database> m_writer;
};

TEST_P(ReadOnlyCatalogueTest, ReadsEverythingRefusesEveryChangeAndLeavesNoFileBeside)
{
    const ReadOnlyCase& c = GetParam();
    const QStringList before = folderListing(m_folder);
    const QByteArray hashBefore = c.writerOpen ? QByteArray() : fileHash();

    const QStringList lines = runReader(m_reader, m_path);

    // The path goes in with a single arg call; a further one could take the "%20" in one of the
    // folder names for a place marker.
    const QString refused = QStringLiteral(" 70 The catalogue %1 is read-only.").arg(m_path);
    // Each line holds the operation, an error number with 0 for none, and the result or message,
    // as in "find 0 Bolero". The order counts, since the whole text is compared.
    QStringList expected { QStringLiteral("open 0 1"), QStringLiteral("count 0 %1").arg(c.writerOpen ? 3 : 2),
        QStringLiteral("find 0 Bolero"), QStringLiteral("updatable 0 0"),
        QStringLiteral("fingerprints 0 %1").arg(c.olderCatalogue ? 0 : 1) };
    for (const char* change :
        { "edit", "addNew", "delete", "transaction", "bulkInsert", "batch", "fingerprint", "statement", "compact" })
        expected << QLatin1String(change) + refused;
    EXPECT_EQ(text(lines), text(expected));

    EXPECT_EQ(text(folderListing(m_folder)), text(before));
    if (!c.writerOpen) {
        EXPECT_EQ(fileHash(), hashBefore);
    }
}

// Put into a URI unescaped, the last two folder names would be cut at the "#", leaving a path that
// ends in "CD ". The case names become part of the test names, so they must be unique and without
// spaces.
INSTANTIATE_TEST_SUITE_P(Media, ReadOnlyCatalogueTest,
    ::testing::Values(ReadOnlyCase { "ReadOnlyFolder", 0555, false, false },
        ReadOnlyCase { "WritableFolder", 0777, false, false },
        ReadOnlyCase { "OlderCatalogueInWritableFolder", 0777, true, false },
        ReadOnlyCase { "OwnerWritingMeanwhile", 0555, false, true },
        ReadOnlyCase { "FolderNameLikeAnAddress", 0555, false, false, "CD #1?mode=rw&x=100%" },
        ReadOnlyCase { "LogInFolderNameLikeAnAddress", 0555, false, true, "CD #2?immutable=0%20" }),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& param) { return std::string(param.param.name); });

// A writer killed with commits in the log leaves the log and its index: a reader sees
// those commits. Without the index the log cannot be read, and the reader says so.
TEST(ReadOnlyCatalogue, KilledWritersLogIsReadOrTheMissingIndexIsNamed)
{
    const ReaderUser reader = test::readerUser();
    if (!reader.available)
        GTEST_SKIP() << reader.whyNot.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(setMode(dir.path(), 0755));
    const QString folder = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/media");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/Sonduvex.mdb");
    Database::createEmpty(path);

    QProcess writer;
    writer.start(QStringLiteral(SDX_CRASH_WRITER), { path });
    int reported = 0;
    QByteArray output;
    // One read may bring several lines or part of one, so the line ends are counted over all
    // output so far, and the count may pass 5.
    while (reported < 5) {
        ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().toStdString();
        output += writer.readAllStandardOutput();
        reported = static_cast<int>(output.count('\n'));
    }
    // The kill gives the writer no chance to close its connection, which would fold the log into
    // the file and remove it.
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(5000));
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-shm")));
    ASSERT_TRUE(setMode(path, 0444));
    ASSERT_TRUE(setMode(folder, 0555));

    const QStringList before = folderListing(folder);
    const QStringList lines = runReader(reader, path);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].toStdString(), "open 0 1");
    ASSERT_TRUE(lines[1].startsWith(QLatin1String("count 0 "))) << lines[1].toStdString();
    // Skips the 8 characters of "count 0 ". The writer may have committed once more before the
    // kill without its line being read, so 5 lines and a count of 6 are fine.
    EXPECT_GE(lines[1].mid(8).toInt(), reported) << "every commit in the log is seen";
    EXPECT_EQ(text(folderListing(folder)), text(before));

    // Removing the index needs a writable folder; afterwards the permission goes again, so that
    // the reader cannot create a new index.
    ASSERT_TRUE(setMode(folder, 0755));
    ASSERT_TRUE(QFile::remove(path + QStringLiteral("-shm")));
    ASSERT_TRUE(setMode(folder, 0555));
    const QStringList without = runReader(reader, path);
    // This is the whole output: after a failed open the reader prints nothing more.
    EXPECT_EQ(text(without),
        QStringLiteral("open 70 The catalogue %1 is read-only, and the changes in its write-ahead log cannot be read "
                       "without its index file %1-shm.")
            .arg(path)
            .toStdString());
    {
        // The refusal leaves no connection behind in the process that asked.
        test::ActingAsReader acting(reader);
        ASSERT_FALSE(acting.failed());
        // Qt keeps connection names for the whole process, so a connection left by the failed open
        // would appear as an extra name.
        const QStringList connections = QSqlDatabase::connectionNames();
        EXPECT_EQ(test::errorNumberOf([&] { Database::open(path); }), 70);
        EXPECT_EQ(text(QSqlDatabase::connectionNames()), text(connections));
    }
    // QTemporaryDir could not delete the folder's contents without write permission on it.
    setMode(folder, 0755);
}

// The same user, a writable catalogue: nothing of the above applies.
TEST(ReadOnlyCatalogue, WritableCatalogueOpensForWriting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Sonduvex.mdb"));
    Database::createEmpty(path);
    const auto db = Database::open(path);
    // The counterpart of the refusals above: the same recordset that is "updatable 0 0" for the
    // reader can be changed here.
    EXPECT_FALSE(db->isReadOnly());
    EXPECT_NO_THROW(db->requireWritable());
    EXPECT_TRUE(Recordset::open(db, QStringLiteral("tabData"))->updatable());
}

} // namespace
} // namespace sdx::catalogue
