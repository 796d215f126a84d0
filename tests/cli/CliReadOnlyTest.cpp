#include "CliTestSupport.h"

#include "catalogue/Database.h"
#include "support/ReadOnlyUser.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace sdx::cli::test {
namespace {

using sdx::test::Bytes;
using sdx::test::folderListing;
using sdx::test::setMode;

std::string lines(const QStringList& list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

Bytes tune(std::uint8_t key)
{
    sdx::test::TrackBuilder notes;
    notes.noteOn(0, key).raw(480, { key, 0 }).end();
    return sdx::test::smf(0, 480, { notes });
}

// A catalogue of three scanned files (two of them twins), made by its owner and then
// given mode 0444 in a folder of the case's mode; the commands run as a user who may
// only read it (see ReadOnlyUser.h).
class CliReadOnlyTest : public ::testing::TestWithParam<mode_t>
{
protected:
    void SetUp() override
    {
        m_reader = sdx::test::readerUser();
        if (!m_reader.available)
            GTEST_SKIP() << m_reader.whyNot.toStdString();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(setMode(m_dir.path(), 0755));
        m_music = QFileInfo(m_dir.path()).canonicalFilePath() + QStringLiteral("/music");
        m_media = QFileInfo(m_dir.path()).canonicalFilePath() + QStringLiteral("/media");
        m_readerHome = m_dir.filePath(QStringLiteral("home"));
        for (const QString& folder : { m_music, m_media, m_readerHome })
            ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(setMode(m_readerHome, 0777));
        m_catalogue = m_media + QStringLiteral("/Sonduvex.mdb");
        writeFile(m_music + QStringLiteral("/a.mid"), toByteArray(tune(60)));
        writeFile(m_music + QStringLiteral("/b.mid"), toByteArray(tune(60)));
        writeFile(m_music + QStringLiteral("/c.mid"), toByteArray(tune(64)));
        const CliResult scan = runCli({ QStringLiteral("scan"), m_music, QStringLiteral("--catalogue"), m_catalogue,
                                          QStringLiteral("--assume-volume-label"), QStringLiteral("CD1") },
            m_ownerHome.path());
        ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    }

    // Call once the owner has finished with the catalogue.
    void makeReadOnly()
    {
        ASSERT_TRUE(setMode(m_catalogue, 0444));
        ASSERT_TRUE(setMode(m_media, GetParam()));
        m_listing = folderListing(m_media);
        m_hash = hash();
    }

    void TearDown() override { setMode(m_media, 0755); }

    QByteArray hash() const { return QCryptographicHash::hash(readFile(m_catalogue), QCryptographicHash::Sha256); }

    // sonduvex-cli as the reader, in an environment as runCli gives it.
    CliResult runAsReader(const QStringList& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_readerHome);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_readerHome + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_readerHome + QStringLiteral("/data"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        QProcess process;
        process.setProcessEnvironment(env);
        sdx::test::runAsReader(process, m_reader);
        process.start(QStringLiteral(SDX_CLI_PATH), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()) };
    }

    // Nothing beside the catalogue, and the catalogue as it was.
    void expectUntouched() const
    {
        EXPECT_EQ(lines(folderListing(m_media)), lines(m_listing));
        EXPECT_EQ(hash(), m_hash);
    }

    QString refusal() const { return QStringLiteral("The catalogue %1 is read-only.").arg(m_catalogue); }

    sdx::test::ReaderUser m_reader;
    QTemporaryDir m_dir;
    QTemporaryDir m_ownerHome;
    QString m_music;
    QString m_media;
    QString m_readerHome;
    QString m_catalogue;
    QStringList m_listing;
    QByteArray m_hash;
};

TEST_P(CliReadOnlyTest, ReadingCommandsWorkAndLeaveNothingBeside)
{
    makeReadOnly();
    const QString catalogue = QStringLiteral("--catalogue");

    const CliResult find = runAsReader({ QStringLiteral("find"), catalogue, m_catalogue, QStringLiteral("--format"),
        QStringLiteral("line"), QStringLiteral("LongName=*b.mid") });
    EXPECT_EQ(find.exitCode, 0) << find.err.toStdString();
    EXPECT_TRUE(find.out.contains(m_music + QStringLiteral("/b.mid"))) << find.out.toStdString();
    EXPECT_FALSE(find.out.contains(QStringLiteral("a.mid"))) << find.out.toStdString();

    const CliResult stats = runAsReader({ QStringLiteral("stats"), catalogue, m_catalogue });
    EXPECT_EQ(stats.exitCode, 0) << stats.err.toStdString();
    EXPECT_TRUE(stats.out.contains(QStringLiteral("CD1"))) << stats.out.toStdString();

    const CliResult compare = runAsReader({ QStringLiteral("compare"), catalogue, m_catalogue });
    EXPECT_EQ(compare.exitCode, 0) << compare.err.toStdString();
    EXPECT_TRUE(compare.out.contains(QStringLiteral("records:     3\n"))) << compare.out.toStdString();
    EXPECT_TRUE(compare.out.contains(QStringLiteral("missing:     0\n"))) << compare.out.toStdString();

    const CliResult duplicates = runAsReader({ QStringLiteral("duplicates"), catalogue, m_catalogue });
    EXPECT_EQ(duplicates.exitCode, 0) << duplicates.err.toStdString();
    EXPECT_TRUE(duplicates.out.startsWith(QStringLiteral("2 files\t"))) << duplicates.out.toStdString();
    EXPECT_EQ(duplicates.out.count(QLatin1Char('\n')), 1) << duplicates.out.toStdString();
    EXPECT_EQ(duplicates.err, QString());

    expectUntouched();
}

TEST_P(CliReadOnlyTest, WritingCommandsSayReadOnlyAndChangeNothing)
{
    makeReadOnly();
    const QList<QStringList> commands {
        { QStringLiteral("update"), QStringLiteral("--catalogue"), m_catalogue },
        { QStringLiteral("scan"), m_music, QStringLiteral("--catalogue"), m_catalogue,
            QStringLiteral("--assume-volume-label"), QStringLiteral("CD2") },
        { QStringLiteral("create-catalogue"), m_catalogue },
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.first().toStdString());
        const CliResult r = runAsReader(command);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(refusal())) << r.err.toStdString();
    }
    expectUntouched();
}

// duplicates stores no fingerprints in a catalogue it may only read: records without
// them are left out and counted, and a catalogue without the table says what it needs.
TEST_P(CliReadOnlyTest, DuplicatesWithoutFingerprintsSaysWhatIsMissing)
{
    {
        const auto db = sdx::catalogue::Database::open(m_catalogue);
        db->execute(QStringLiteral("DELETE FROM \"tabFingerprint\" WHERE \"RecordKey\" = (SELECT \"RecordKey\" FROM "
                                   "\"tabData\" WHERE \"LongName\" LIKE '%b.mid')"));
    }
    makeReadOnly();
    const CliResult some = runAsReader({ QStringLiteral("duplicates"), QStringLiteral("--catalogue"), m_catalogue });
    EXPECT_EQ(some.exitCode, 0) << some.err.toStdString();
    EXPECT_EQ(some.out, QString()) << "a.mid's twin has no fingerprint";
    EXPECT_EQ(some.err, QStringLiteral("left out: 1 records without fingerprints (the catalogue is read-only)\n"));
    expectUntouched();

    setMode(m_media, 0755);
    setMode(m_catalogue, 0644);
    {
        const auto db = sdx::catalogue::Database::open(m_catalogue);
        db->execute(QStringLiteral("DROP TRIGGER \"trgFingerprintRecordGone\""));
        db->execute(QStringLiteral("DROP TABLE \"tabFingerprint\""));
    }
    makeReadOnly();
    const CliResult none = runAsReader({ QStringLiteral("duplicates"), QStringLiteral("--catalogue"), m_catalogue });
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("is read-only and has no fingerprints"))) << none.err.toStdString();
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(Media, CliReadOnlyTest, ::testing::Values(mode_t { 0555 }, mode_t { 0777 }),
    [](const ::testing::TestParamInfo<mode_t>& param) {
        return std::string(param.param == 0555 ? "ReadOnlyFolder" : "WritableFolder");
    });

} // namespace
} // namespace sdx::cli::test
