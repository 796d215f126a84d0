/*
 * Runs the update, the comparison and the two readers over records that name a network share as
 * their volume and a path relative to it. The share is an ordinary folder, mnt, in the temporary
 * catalogue folder; a mount table written by the test decides whether it counts as mounted. Each
 * record therefore has to be resolved through that table before its file can be found. One record
 * has a file and the other has none, which separates a missing file from a missing share.
 */
#include "FoundSetFixture.h"

#include "maintenance/CompareRun.h"
#include "maintenance/DuplicateFinder.h"
#include "maintenance/SimilarFinder.h"
#include "maintenance/UpdateRun.h"
#include "platform/MountTable.h"

namespace sdx::maintenance {
namespace {

// Records of files on a share, kept below the share; the mount table is fed.
class ShareRunTest : public test::FoundSetFixture
{
protected:
    // X.MID exists below mnt and GONE.MID is only a record. X.MID is added first, and the reader
    // test relies on finding it at index 0.
    void SetUp() override
    {
        FoundSetFixture::SetUp();
        write(QStringLiteral("mnt/Jazz/X.MID"), midiFile(10));
        for (const char* name : { "Jazz/X.MID", "Jazz/GONE.MID" }) {
            m_catalogue.addRecord({ { QStringLiteral("LongName"), QString::fromLatin1(name) },
                { QStringLiteral("DiskVolume"), kShare }, { QStringLiteral("Title"), QStringLiteral("Kept") } });
        }
    }
    // The mount table's path is global and points into this test's temporary folder, so it must
    // not outlast the test.
    void TearDown() override { setMountInfoFile({}); }

    // Writes a table in the layout of Linux's mountinfo: the root disk in any case, the share's
    // line only if atAll is true. The folder and X.MID stay on the disk either way; only the table
    // changes. The mount point is written as a canonical path, with symbolic links resolved.
    void mounted(bool atAll)
    {
        QByteArray text = "21 1 254:1 / / rw - ext4 /dev/vda1 rw\n";
        if (atAll)
            text += "40 21 0:52 / " + QFileInfo(pathOf(QStringLiteral("mnt"))).canonicalFilePath().toUtf8()
                + " rw - nfs4 nas:/export/midi rw\n";
        QFile table(pathOf(QStringLiteral("mountinfo")));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
        table.write(text);
        table.close();
        setMountInfoFile(table.fileName());
    }

    // The log's lines without their dates ("PREFIX: date, time, share/name" as
    // "PREFIX: share/name").
    QStringList logNames() const
    {
        // The base helper cuts the date only before a path starting with a slash, so lines naming
        // the share reach this loop with their dates. The colon inside "nas:/export/midi" has no
        // space after it and is not taken for the end of the prefix.
        QStringList lines = logLines();
        for (QString& line : lines) {
            const qsizetype colon = line.indexOf(QStringLiteral(": "));
            const qsizetype name = line.indexOf(QStringLiteral(", ") + kShare, colon);
            if (colon >= 0 && name > colon)
                line = line.left(colon + 2) + line.mid(name + 2);
        }
        return lines;
    }

    const QString kShare = QStringLiteral("nas:/export/midi");
    // A member, so that the runs' callbacks, which capture this, hand out whichever set is open at
    // the time.
    std::unique_ptr<catalogue::Recordset> m_set;
};

TEST_F(ShareRunTest, UpdateAndCompareFindTheFilesOfAMountedShareAndNameTheMissingOnes)
{
    mounted(true);
    m_set = openFoundSet();
    UpdateRun update([this] { return m_set.get(); }, m_observer);
    update.UpdateMidi_Init();
    EXPECT_EQ(update.counts().rewritten, 1);
    EXPECT_EQ(update.counts().missing, 1);
    // Rewritten from the file, and still kept below the share.
    EXPECT_EQ(stored(QStringLiteral("Jazz/X.MID"), kShare).value(QStringLiteral("Tempo")), 120);
    // The title is not taken from the file, so it survives while the tempo is filled in.
    EXPECT_EQ(stored(QStringLiteral("Jazz/X.MID"), kShare).value(QStringLiteral("Title")), QStringLiteral("Kept"));

    // Starts the log afresh, so that the lines compared below come from the second run alone.
    QFile::remove(logFilePath());
    m_set = openFoundSet();
    CompareRun compare([this] { return m_set.get(); }, m_observer);
    compare.UpdCompare_Init();
    EXPECT_EQ(compare.counts().missing, 1);
    // X.MID was just rewritten and gives no line. With the share mounted, the missing file is
    // logged under its local path.
    EXPECT_EQ(logLines(), QStringList({ entry(kLogCompareNotFound, pathOf("mnt/Jazz/GONE.MID")) }));
}

TEST_F(ShareRunTest, AShareThatIsNotMountedIsAnAbsentDiskAndTheLogNamesTheShare)
{
    mounted(false);
    m_set = openFoundSet();
    CompareRun compare([this] { return m_set.get(); }, m_observer);
    compare.UpdCompare_Init();
    // Both count as missing, although X.MID still lies in the mnt folder: without a mount entry
    // its record leads nowhere.
    EXPECT_EQ(compare.counts().missing, 2);
    EXPECT_EQ(logNames(),
        QStringList({ entry(kLogCompareNotFound, "nas:/export/midi/Jazz/X.MID"),
            entry(kLogCompareNotFound, "nas:/export/midi/Jazz/GONE.MID") }));

    QFile::remove(logFilePath());
    m_set = openFoundSet();
    UpdateRun update([this] { return m_set.get(); }, m_observer);
    update.UpdateMidi_Init();
    EXPECT_EQ(update.counts().missing, 2);
    EXPECT_EQ(logNames(),
        QStringList({ entry(kLogUpdateNotFound, "nas:/export/midi/Jazz/X.MID"),
            entry(kLogUpdateNotFound, "nas:/export/midi/Jazz/GONE.MID") }));
}

TEST_F(ShareRunTest, FingerprintsAndSignaturesAreReadFromTheShareWhereItIsMounted)
{
    const QString local = QFileInfo(pathOf(QStringLiteral("mnt/Jazz/X.MID"))).canonicalFilePath();
    // The record as its file is (a signature is read only for a file as catalogued).
    QSqlQuery query(m_db->connection());
    ASSERT_TRUE(query.prepare(
        QStringLiteral("UPDATE \"tabData\" SET \"FileSize\" = ?, \"LastDate\" = NULL WHERE \"LongName\" = ?")));
    query.addBindValue(QFileInfo(local).size());
    query.addBindValue(QStringLiteral("Jazz/X.MID"));
    ASSERT_TRUE(query.exec());
    // Unmounted has to come first: its reads fail and store nothing, so the second pass still
    // finds two records in each list. The other way round, X.MID would already be read.
    for (const bool atAll : { false, true }) {
        SCOPED_TRACE(atAll ? "mounted" : "not mounted");
        mounted(atAll);
        // The signature first: the fingerprints' read takes one from the same bytes too.
        std::vector<UnprintedRecord> unsigned_ = recordsWithoutSignatures(*m_db);
        ASSERT_EQ(unsigned_.size(), 2u);
        SignatureReader signatures(*m_db);
        EXPECT_EQ(signatures.read(unsigned_[0]), atAll);

        std::vector<UnprintedRecord> unprinted = recordsWithoutFingerprints(*m_db);
        ASSERT_EQ(unprinted.size(), 2u);
        // The list carries the resolved local path, which is empty while the share is not mounted.
        EXPECT_EQ(unprinted[0].longName, atAll ? local : QString());
        FingerprintReader prints(*m_db);
        EXPECT_EQ(prints.read(unprinted[0]), atAll);
        // GONE.MID fails in both passes, as a mounted share does not bring back a file that is not
        // there.
        EXPECT_FALSE(prints.read(unprinted[1]));
    }
    // Read once: fresh from now on.
    EXPECT_EQ(recordsWithoutFingerprints(*m_db).size(), 1u);
    // Only GONE.MID is left. The single note of X.MID is too little for a signature, but the
    // record counts as read all the same.
    EXPECT_EQ(recordsWithoutSignatures(*m_db).size(), 1u);
}

} // namespace
} // namespace sdx::maintenance
