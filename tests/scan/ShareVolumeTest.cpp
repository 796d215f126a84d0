/*
 * Checks that records catalogued from a network share are found again wherever a workstation
 * mounts that share. The fixture writes a mount table that names A or B as the mount point and
 * hands it over through setMountInfoFile; scan() and filesFound() then depend on the table in
 * force, so mountTable() has to come before them. CheckVolume works through globals: it takes the
 * folder from gsSearchPath and leaves its result in gbVolumeOk and gsDiskVolume. Records hold the
 * share's name and a path below the share, without the mount point.
 */
#include "FakeMainHost.h"
#include "QtPrinters.h"
#include "RecordingObserver.h"
#include "ScanTestTree.h"

#include "maintenance/FileExists.h"
#include "platform/Globals.h"
#include "platform/MountTable.h"
#include "platform/VolumeLabel.h"
#include "scan/ScanRun.h"
#include "scan/VolumeCheck.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace sdx::scan {
namespace {

using test::FakeMainHost;
using test::RecordingObserver;
using test::ScanTestTree;
using test::ScriptedToolkit;
using test::TempCatalogue;

// One share, seen by two workstations: the same files under A/ and B/ of the tree,
// each workstation's mount table fed in turn, with the system's own label look-up.
class ShareVolumeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        setVolumeLabels(nullptr);
        for (const char* side : { "A/", "B/" }) {
            for (const char* file : { "Jazz/x.mid", "Jazz/Old/y.mid", "top.mid" })
                tree.file(QLatin1String(side) + QLatin1String(file));
        }
        tree.folder(QStringLiteral("local"));
        tree.file(QStringLiteral("local/z.mid"));
    }
    void TearDown() override
    {
        // The table lies in this fixture's temporary tree, which is deleted after the test, so its
        // path must not stay set for later tests.
        setMountInfoFile({});
        resetGlobals();
    }

    // A folder of the tree as the mount table lists it (no symbolic links).
    QString real(const QString& relative) const { return QFileInfo(tree.path(relative)).canonicalFilePath(); }

    // The share mounted at side ("A" or "B"), if at all, over a local root.
    void mountTable(const QByteArray& typeAndSource, const QString& side)
    {
        // The lines have the layout of /proc/self/mountinfo: entry 40 names entry 21, the root, as
        // its parent. File system type and source follow the lone hyphen, which is why both arrive
        // as one string such as "cifs //nas/midi".
        QByteArray text = "21 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n";
        if (!side.isEmpty())
            text += "40 21 0:52 / " + real(side).toUtf8() + " rw,relatime shared:2 - " + typeAndSource
                + " rw,addr=10.0.0.2\n";
        QFile table(tree.path(QStringLiteral("mountinfo")));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
        table.write(text);
        // QFile buffers what it writes, so the table is closed before the program is pointed at
        // it.
        table.close();
        setMountInfoFile(table.fileName());
    }

    // Returns a value, so it checks with EXPECT: the ASSERT macros compile only in functions that
    // return void.
    ScanCounts scan(const QString& folder)
    {
        gsSearchPath = folder;
        CheckVolume();
        EXPECT_TRUE(gbVolumeOk) << folder.toStdString();
        ScanRun run(observer, ScanRun::addingTo(*host.dattabData().recordset()));
        EXPECT_TRUE(run.prepare(folder));
        EXPECT_FALSE(run.walk());
        return run.counts();
    }

    // Where this workstation finds each record's file; "-" for none.
    QStringList filesFound()
    {
        QSqlQuery query(host.dattabData().recordset()->database()->connection());
        query.exec(QStringLiteral("SELECT \"LongName\", \"DiskVolume\" FROM \"tabData\" ORDER BY \"LongName\""));
        QStringList found;
        while (query.next()) {
            // The same record gives a different path under each table: "Jazz/x.mid" on
            // "nas:/export/midi" is sought below A or below B, wherever the share is mounted now.
            const QString path = recordFilePath(query.value(0).toString(), query.value(1).toString());
            found << (maintenance::fFileExists(path) ? path : QStringLiteral("-"));
        }
        return found;
    }

    // The order of these members matters: observer is built from tree.root() and host from
    // catalogue.path().
    ScanTestTree tree;
    TempCatalogue catalogue;
    ScriptedToolkit toolkit;
    RecordingObserver observer { tree.root() };
    FakeMainHost host { catalogue.path() };
};

TEST_F(ShareVolumeTest, EachWorkstationFindsTheSameRecordsWhereverItMountsTheShare)
{
    // Each row spells one share in two ways that must give one name: nfs4 and nfs count alike, a
    // slash at the end is dropped, and //NAS/Midi becomes //nas/midi.
    const struct
    {
        QByteArray typeAndSourceA;
        QByteArray typeAndSourceB;
        QString share;
    } cases[] = {
        { "nfs4 nas:/export/midi", "nfs nas:/export/midi/", QStringLiteral("nas:/export/midi") },
        { "cifs //nas/midi", "smb3 //NAS/Midi", QStringLiteral("//nas/midi") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share.toStdString());
        // Both cases use one catalogue; records left from the first would show up in the lists of
        // the second.
        host.dattabData().recordset()->database()->execute(QStringLiteral("DELETE FROM \"tabData\""));

        mountTable(c.typeAndSourceA, QStringLiteral("A"));
        EXPECT_EQ(scan(tree.path(QStringLiteral("A/Jazz"))).added, 2);
        EXPECT_EQ(gsDiskVolume, c.share);
        EXPECT_EQ(host.records(), QStringList({ "Jazz/Old/y.mid|" + c.share, "Jazz/x.mid|" + c.share }));
        EXPECT_EQ(filesFound(), QStringList({ real("A/Jazz/Old/y.mid"), real("A/Jazz/x.mid") }));

        // No scan comes between this table and the check: the records written from A must resolve
        // below B unchanged.
        mountTable(c.typeAndSourceB, QStringLiteral("B"));
        EXPECT_EQ(filesFound(), QStringList({ real("B/Jazz/Old/y.mid"), real("B/Jazz/x.mid") }));
        // The same files: a scan of the whole share from here adds only the one not yet
        // catalogued.
        const ScanCounts counts = scan(tree.path(QStringLiteral("B")));
        EXPECT_EQ(counts.added, 1);
        EXPECT_EQ(counts.duplicates, 2);
        EXPECT_EQ(host.records(),
            QStringList({ "Jazz/Old/y.mid|" + c.share, "Jazz/x.mid|" + c.share, "top.mid|" + c.share }));

        mountTable(c.typeAndSourceB, QString()); // not mounted: an absent disk
        EXPECT_EQ(filesFound(), QStringList({ "-", "-", "-" }));
        EXPECT_TRUE(toolkit.boxes().isEmpty());
    }
}

TEST_F(ShareVolumeTest, AShareNameLongerThanTheVolumeFieldIsRefusedWithItsMessage)
{
    // "nas:" has 4 characters, "/export/" 8 and the rest 250, together 262, which is over the
    // limit of 255.
    const QByteArray folder = "/export/" + QByteArray(250, 'm');
    mountTable("nfs4 nas:" + folder, QStringLiteral("A"));
    gsSearchPath = tree.path(QStringLiteral("A/Jazz"));
    // A refused share must leave the earlier volume name in place.
    gsDiskVolume = QStringLiteral("before");

    CheckVolume();

    EXPECT_FALSE(gbVolumeOk);
    EXPECT_EQ(gsDiskVolume, QStringLiteral("before"));
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, shareNameTooLongText("nas:" + QString::fromLatin1(folder), 255));
    EXPECT_TRUE(toolkit.boxes()[0].text.contains(QStringLiteral("has a name of 262 characters")));
}

} // namespace
} // namespace sdx::scan
