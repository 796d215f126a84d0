#include "CliTestSupport.h"

#include "catalogue/Database.h"
#include "platform/AppError.h"
#include "platform/VolumeLabel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace sdx::cli::test {
namespace {

using sdx::test::Bytes;
using sdx::test::TrackBuilder;

Bytes tune(std::uint16_t format, std::uint8_t key = 60)
{
    TrackBuilder notes;
    notes.noteOn(0, key).raw(480, { key, 0 }).noteOn(0, 67).raw(480, { 67, 0 }).end();
    if (format == 0)
        return sdx::test::smf(0, 480, { notes });
    TrackBuilder conductor;
    conductor.tempo(0, 400000).end();
    return sdx::test::smf(1, 480, { conductor, notes });
}

class CliDuplicatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_music = m_home.path() + QStringLiteral("/music");
        QDir().mkpath(m_music + QStringLiteral("/sub"));
        m_catalogue = m_home.path() + QStringLiteral("/Sonduvex.mdb");
        for (const QString& name :
            { QStringLiteral("a.mid"), QStringLiteral("sub/a copy.mid"), QStringLiteral("b.mid") })
            writeFile(m_music + QLatin1Char('/') + name, toByteArray(tune(1)));
        writeFile(m_music + QStringLiteral("/format0.mid"), toByteArray(tune(0)));
        writeFile(m_music + QStringLiteral("/other.mid"), toByteArray(tune(1, 62)));
        writeFile(m_music + QStringLiteral("/other copy.mid"), toByteArray(tune(1, 62)));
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
    QString m_music;
    QString m_catalogue;
};

TEST_F(CliDuplicatesTest, ListsTheGroupsLargestFirst)
{
    const CliResult bytes = duplicates({ QStringLiteral("--by"), QStringLiteral("bytes") });
    EXPECT_EQ(bytes.exitCode, 0) << bytes.err.toStdString();
    const QStringList lines = bytes.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << bytes.out.toStdString();
    const QString size = QString::number(tune(1).size());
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
    const QJsonObject file = first.value(QStringLiteral("files")).toArray().at(1).toObject();
    EXPECT_EQ(file.value(QStringLiteral("LongName")).toString(), m_music + QStringLiteral("/b.mid"));
    EXPECT_EQ(file.value(QStringLiteral("DiskVolume")).toString(), QStringLiteral("DISK1"));
    EXPECT_EQ(file.value(QStringLiteral("FileSize")).toInt(), static_cast<int>(tune(1).size()));
}

TEST_F(CliDuplicatesTest, RecordsWhoseFilesAreNotThereAreCountedAsLeftOut)
{
    {
        const auto db = catalogue::Database::open(m_catalogue);
        db->execute(QStringLiteral("DELETE FROM tabFingerprint"));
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
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM tabData")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 6);
}

// A file that grew after its fingerprints were taken is no twin with its old size; a
// record whose FileSize and LastDate were edited keeps the fingerprints of its file.
TEST_F(CliDuplicatesTest, FileChangedSinceItWasReadIsNoStaleTwin)
{
    // Where this disk has a label, the catalogue names it, so that the changed file is
    // read again; without one, it is left out as changed.
    QString label;
    try {
        label = SystemVolumeLabels().label(m_music);
    } catch (const AppError&) {
    }
    if (!label.isEmpty()) {
        m_catalogue = m_home.path() + QStringLiteral("/Labelled.mdb");
        const CliResult scan = runCli({ QStringLiteral("scan"), m_music, QStringLiteral("--catalogue"), m_catalogue,
                                          QStringLiteral("--assume-volume-label"), label },
            m_home.path());
        ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    }
    writeFile(m_music + QStringLiteral("/b.mid"), toByteArray(tune(1)) + QByteArray("junk"));
    {
        const auto db = catalogue::Database::open(m_catalogue);
        db->execute(QStringLiteral("UPDATE tabData SET FileSize = 1, LastDate = LastDate - 400 WHERE LongName = '%1'")
                        .arg(m_music + QStringLiteral("/sub/a copy.mid")));
        db->close();
    }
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
            "usage: sonduvex-cli duplicates [--catalogue FILE] [--by bytes|music] [--format json|text] [-0]\n")));
    }
    const CliResult missing = runCli(
        { QStringLiteral("duplicates"), QStringLiteral("--catalogue"), m_home.path() + QStringLiteral("/none.mdb") },
        m_home.path());
    EXPECT_EQ(missing.exitCode, 1);
}

} // namespace
} // namespace sdx::cli::test
