/*
 * Checks how a file on a network share gets a name that holds on every workstation, and how that
 * name becomes a local path again. The first tests call the mapping functions on entries built in
 * memory. The fixture's tests write a mount table as text, put it in force with setMountInfoFile
 * and then ask storedFileName and recordFilePath. The table in force outlives a single call, so
 * each of these tests feeds its own before asking, and TearDown resets it.
 */
#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sdx {
namespace {

// The root is the folder of the share that the mount shows: "/" for the whole share, "/Jazz" when
// only that subfolder is bound to the mount point.
MountEntry mount(
    const char* type, const char* source, const QString& mountPoint = QStringLiteral("/mnt/m"), const char* root = "/")
{
    MountEntry entry;
    entry.fsType = QString::fromLatin1(type);
    entry.source = QString::fromLatin1(source);
    entry.mountPoint = mountPoint;
    entry.root = QString::fromLatin1(root);
    return entry;
}

TEST(ShareNameTest, TheMountSourceIsTheShareNameTheSameOnEveryWorkstation)
{
    // Mount point and root stay at their defaults, so the expected name depends on type and source
    // alone. An empty name means that the file system is no share.
    const struct
    {
        const char* type;
        const char* source;
        const char* share;
    } cases[] = {
        { "nfs4", "nas:/export/midi", "nas:/export/midi" },
        { "nfs", "NAS.local:/export/midi/", "nas.local:/export/midi" }, // host without case, trailing '/' dropped
        { "nfs4", "nas:/", "nas:/" },
        { "nfs", "[FE80::1]:/Midi/", "[fe80::1]:/Midi" }, // the path keeps its case
        { "ceph", "10.0.0.1:6789,10.0.0.2:6789:/", "10.0.0.1:6789,10.0.0.2:6789:/" },
        { "cifs", "//NAS/Midi", "//nas/midi" }, // SMB share names have no case either
        { "smb3", "//nas/midi/Jazz/Old/", "//nas/midi/Jazz/Old" }, // the folders below the share keep theirs
        { "cifs", "\\\\Nas\\Midi", "//nas/midi" },
        { "fuse.sshfs", "Me@Host:/srv/midi", "Me@host:/srv/midi" },
        { "glusterfs", "gl1:/midivol", "gl1:/midivol" },
        { "9p", "hostshare", "9p:hostshare" }, // no host part: the type says what it is
        { "ext4", "/dev/sda1", "" },
        { "tmpfs", "tmpfs", "" },
        { "fuse.portal", "portal", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(shareNameOf(mount(c.type, c.source)), QString::fromLatin1(c.share)) << c.type << ' ' << c.source;
}

TEST(ShareNameTest, APathBelowTheShareMapsToAndFromEachMount)
{
    const MountEntry whole = mount("nfs4", "nas:/export/midi", QStringLiteral("/mnt/midi"));
    const MountEntry jazzBind = mount("nfs4", "nas:/export/midi", QStringLiteral("/home/u/jazz"), "/Jazz");
    // This mount point already ends in '/', so a prefix test that adds another one would look for
    // "//" and miss /Jazz/a.mid.
    const MountEntry atRoot = mount("nfs4", "nas:/export/midi", QStringLiteral("/"));

    EXPECT_EQ(pathBelowShare(whole, QStringLiteral("/mnt/midi/Jazz/a.mid")), QStringLiteral("Jazz/a.mid"));
    // The share's top folder gives an empty path, which is a result; only a path outside the mount
    // gives nullopt.
    EXPECT_EQ(pathBelowShare(whole, QStringLiteral("/mnt/midi")), QString());
    // "/mnt/midifiles" begins with the text "/mnt/midi", but a match has to end at a folder
    // boundary.
    EXPECT_EQ(pathBelowShare(whole, QStringLiteral("/mnt/midifiles/a.mid")), std::nullopt);
    EXPECT_EQ(pathBelowShare(jazzBind, QStringLiteral("/home/u/jazz/a.mid")), QStringLiteral("Jazz/a.mid"));
    EXPECT_EQ(pathBelowShare(jazzBind, QStringLiteral("/home/u/jazz")), QStringLiteral("Jazz"));
    EXPECT_EQ(pathBelowShare(atRoot, QStringLiteral("/Jazz/a.mid")), QStringLiteral("Jazz/a.mid"));

    EXPECT_EQ(pathOnMount(whole, QStringLiteral("Jazz/a.mid")), QStringLiteral("/mnt/midi/Jazz/a.mid"));
    EXPECT_EQ(pathOnMount(jazzBind, QStringLiteral("Jazz/a.mid")), QStringLiteral("/home/u/jazz/a.mid"));
    EXPECT_EQ(pathOnMount(jazzBind, QStringLiteral("Jazzy/a.mid")), QString()); // not shown there
    EXPECT_EQ(pathOnMount(jazzBind, QStringLiteral("Pop/a.mid")), QString());
    EXPECT_EQ(pathOnMount(atRoot, QStringLiteral("Jazz/a.mid")), QStringLiteral("/Jazz/a.mid"));
}

// Two workstations mount the same shares at other folders; the tests feed each one's
// mount table.
class FedMountTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The temporary folder may itself be reached through a link. With the canonical path, the
        // mount points in the table and the expected results have the same text as resolved file
        // paths.
        root = QDir(dir.path()).canonicalPath();
        // Nothing is really mounted: both workstations' mount points are plain folders in one
        // tree, and the table alone declares them to be shares.
        for (const char* folder : { "a/nfs/Jazz", "a/smb/Pop", "b/midi/Jazz", "b/music/Pop", "local" }) {
            ASSERT_TRUE(QDir().mkpath(root + '/' + folder));
        }
        for (const char* file : { "a/nfs/Jazz/x.mid", "b/midi/Jazz/x.mid", "a/smb/Pop/y.mid", "b/music/Pop/y.mid" }) {
            QFile out(root + '/' + file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        }
    }
    // The fed table lies in the temporary folder, which goes away with the fixture, so it must not
    // stay in force for a later test.
    void TearDown() override { setMountInfoFile({}); }

    // Each pair holds a mount point and "type source" in one string, because these two fields
    // stand side by side in a table line.
    void feed(const QList<std::pair<QString, QString>>& shares)
    {
        // The local root file system contains every path, so a file on a share lies below two
        // mounts and the share's entry has to win.
        QByteArray text = "21 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n";
        int id = 40;
        for (const auto& [mountPoint, typeAndSource] : shares) {
            ++id;
            text += QByteArray::number(id) + " 21 0:" + QByteArray::number(id) + " / " + mountPoint.toUtf8()
                + " rw,relatime shared:2 - " + typeAndSource.toUtf8() + " rw,addr=10.0.0.2\n";
        }
        QFile table(root + "/mountinfo");
        // A second feed in the same test overwrites the same file, so the new shares replace the
        // old ones.
        ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
        table.write(text);
        // Closing writes out the buffered text before the table is put in force.
        table.close();
        setMountInfoFile(table.fileName());
    }
    void workstationA()
    {
        feed({ { root + "/a/nfs", "nfs4 nas:/export/midi" }, { root + "/a/smb", "cifs //nas/music" } });
    }
    void workstationB()
    {
        // The same shares in another order, with other case and a trailing '/', so they match only
        // by their normalised names: //NAS/Music has to be found as //nas/music.
        feed({ { root + "/b/music", "cifs //NAS/Music" }, { root + "/b/midi", "nfs4 nas:/export/midi/" } });
    }

    QTemporaryDir dir;
    QString root;
};

TEST_F(FedMountTableTest, AFileOnAShareIsStoredBelowTheShareAndFoundWhereverItIsMounted)
{
    workstationA();
    const QString nfsName = storedFileName(root + "/a/nfs/Jazz/x.mid", QStringLiteral("nas:/export/midi"));
    const QString smbName = storedFileName(root + "/a/smb/Pop/y.mid", QStringLiteral("//nas/music"));
    EXPECT_EQ(nfsName, QStringLiteral("Jazz/x.mid"));
    EXPECT_EQ(smbName, QStringLiteral("Pop/y.mid"));
    EXPECT_EQ(storedFileName(root + "/a/nfs/Jazz/", QStringLiteral("nas:/export/midi")), QStringLiteral("Jazz/"));
    // Through a link to the share's folder; a link on the share is kept as that link.
    ASSERT_TRUE(QFile::link(root + "/a/nfs/Jazz", root + "/jazzlink"));
    // The link leads off the share. Resolving the file itself would give a path under local, so
    // only the folder part may be resolved.
    ASSERT_TRUE(QFile::link(root + "/local/z.mid", root + "/a/nfs/Jazz/z-link.mid"));
    EXPECT_EQ(storedFileName(root + "/jazzlink/x.mid", QStringLiteral("nas:/export/midi")), nfsName);
    EXPECT_EQ(storedFileName(root + "/a/nfs/Jazz/z-link.mid", QStringLiteral("nas:/export/midi")),
        QStringLiteral("Jazz/z-link.mid"));
    EXPECT_EQ(recordFilePath(nfsName, QStringLiteral("nas:/export/midi")), root + "/a/nfs/Jazz/x.mid");

    workstationB();
    EXPECT_EQ(recordFilePath(nfsName, QStringLiteral("nas:/export/midi")), root + "/b/midi/Jazz/x.mid");
    EXPECT_EQ(recordFilePath(smbName, QStringLiteral("//nas/music")), root + "/b/music/Pop/y.mid");
    EXPECT_EQ(storedFileName(root + "/b/music/Pop/y.mid", QStringLiteral("//nas/music")), smbName);
}

TEST_F(FedMountTableTest, AShareThatIsNotMountedHasNoFileHere)
{
    feed({ { root + "/a/smb", "cifs //nas/music" } });

    EXPECT_EQ(recordFilePath(QStringLiteral("Jazz/x.mid"), QStringLiteral("nas:/export/midi")), QString());
    // The host is the same as that of the mounted share, but another share on it must not match.
    EXPECT_EQ(recordFilePath(QStringLiteral("Jazz/x.mid"), QStringLiteral("//nas/other")), QString());
    // Without a readable table, even the share that was found under the last one counts as not
    // mounted.
    setMountInfoFile(root + "/no-such-table");
    EXPECT_EQ(recordFilePath(QStringLiteral("Pop/y.mid"), QStringLiteral("//nas/music")), QString());
}

TEST_F(FedMountTableTest, LocalVolumesKeepTheirPathsWhateverTheMountTableSays)
{
    workstationA();
    const QString local = root + "/local/z.mid";
    // Labels of local disks, one of them shaped like a share name, and a share name
    // given for a file that is not on that share.
    for (const char* label : { "MIDI_USB_2", "C:", "nas:/export/midi", "//nas/music" })
        EXPECT_EQ(storedFileName(local, QString::fromLatin1(label)), local) << label;
    // The label has to name the share the file really lies on; otherwise the full path is kept.
    EXPECT_EQ(storedFileName(root + "/a/nfs/Jazz/x.mid", QStringLiteral("//nas/music")), root + "/a/nfs/Jazz/x.mid");
    // An absolute LongName is a local file, even under a label that is a share's name.
    EXPECT_EQ(recordFilePath(local, QStringLiteral("nas:/export/midi")), local);
    EXPECT_EQ(recordFilePath(local, QStringLiteral("MIDI_USB_2")), local);
    // An empty name stays empty and does not turn into the share's own folder, although that share
    // is mounted.
    EXPECT_EQ(recordFilePath(QString(), QStringLiteral("nas:/export/midi")), QString());
}

} // namespace
} // namespace sdx
