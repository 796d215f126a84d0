#include "CatalogueFixture.h"

#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "support/ReadOnlyUser.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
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
    mode_t folderMode;
    bool olderCatalogue; // made before fingerprints were kept
    bool writerOpen; // the owner has it open, the last commit still in the log
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os)
{
    *os << c.name;
}

// A catalogue the reading user may only read (0444), in a folder of the case's mode.
class ReadOnlyCatalogueTest : public ::testing::TestWithParam<ReadOnlyCase>
{
protected:
    void SetUp() override
    {
        m_reader = test::readerUser();
        if (!m_reader.available)
            GTEST_SKIP() << m_reader.whyNot.toStdString();
        ASSERT_TRUE(m_dir.isValid());
        // The reader must reach the folder: QTemporaryDir makes it for its owner only.
        ASSERT_TRUE(setMode(m_dir.path(), 0755));
        m_folder = m_dir.filePath(QStringLiteral("media"));
        ASSERT_TRUE(QDir().mkdir(m_folder));
        m_path = QFileInfo(m_folder).canonicalFilePath() + QStringLiteral("/Sonduvex.mdb");
        Database::createEmpty(m_path);
        m_writer = Database::open(m_path);
        BulkInsert insert(m_writer, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("LongName"), QStringLiteral("DiskVolume") });
        for (const QString& title : { QStringLiteral("Allemande"), QStringLiteral("Bolero") })
            insert.add({ title, QStringLiteral("/midi/%1.mid").arg(title), QStringLiteral("CD") });
        insert.commit();
        if (GetParam().olderCatalogue) {
            m_writer->execute(QStringLiteral("DROP TRIGGER \"trgFingerprintRecordGone\""));
            m_writer->execute(QStringLiteral("DROP TABLE \"tabFingerprint\""));
        }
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
        ASSERT_TRUE(setMode(m_path, 0444));
        ASSERT_TRUE(setMode(m_folder, GetParam().folderMode));
    }

    void TearDown() override
    {
        setMode(m_folder, 0755);
        if (m_writer)
            m_writer->close();
    }

    // Only while no connection of this process has the file open.
    QByteArray fileHash() const
    {
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    QStringList runReader()
    {
        QProcess child;
        test::runAsReader(child, m_reader);
        child.start(QStringLiteral(SDX_READ_ONLY_CHILD), { m_path });
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    ReaderUser m_reader;
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_path;
    std::shared_ptr<Database> m_writer;
};

TEST_P(ReadOnlyCatalogueTest, ReadsEverythingRefusesEveryChangeAndLeavesNoFileBeside)
{
    const ReadOnlyCase& c = GetParam();
    const QStringList before = folderListing(m_folder);
    const QByteArray hashBefore = c.writerOpen ? QByteArray() : fileHash();

    const QStringList lines = runReader();

    const QString refused = QStringLiteral(" 70 The catalogue %1 is read-only.").arg(m_path);
    QStringList expected { QStringLiteral("open 0 1"), QStringLiteral("count 0 %1").arg(c.writerOpen ? 3 : 2),
        QStringLiteral("find 0 Bolero"), QStringLiteral("updatable 0 0"),
        QStringLiteral("fingerprints 0 %1").arg(c.olderCatalogue ? 0 : 1) };
    for (const char* change :
        { "edit", "addNew", "delete", "transaction", "bulkInsert", "batch", "fingerprint", "statement", "compact" })
        expected << QLatin1String(change) + refused;
    const auto text = [](const QStringList& list) { return list.join(QLatin1Char('\n')).toStdString(); };
    EXPECT_EQ(text(lines), text(expected));

    EXPECT_EQ(text(folderListing(m_folder)), text(before));
    if (!c.writerOpen) {
        EXPECT_EQ(fileHash(), hashBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Media, ReadOnlyCatalogueTest,
    ::testing::Values(ReadOnlyCase { "ReadOnlyFolder", 0555, false, false },
        ReadOnlyCase { "WritableFolder", 0777, false, false },
        ReadOnlyCase { "OlderCatalogueInWritableFolder", 0777, true, false },
        ReadOnlyCase { "OwnerWritingMeanwhile", 0555, false, true }),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& param) { return std::string(param.param.name); });

// The same user, a writable catalogue: nothing of the above applies.
TEST(ReadOnlyCatalogue, WritableCatalogueOpensForWriting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Sonduvex.mdb"));
    Database::createEmpty(path);
    const auto db = Database::open(path);
    EXPECT_FALSE(db->isReadOnly());
    EXPECT_NO_THROW(db->requireWritable());
    EXPECT_TRUE(Recordset::open(db, QStringLiteral("tabData"))->updatable());
}

} // namespace
} // namespace sdx::catalogue
