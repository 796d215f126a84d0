/*
 * Checks how a path becomes a volume label, first in the text parsers, then in the look-up class,
 * then on real file system images. The mount table gives the mount that holds the path, its device
 * numbers name a udev record, and that record gives the label. Three results are kept apart
 * throughout: a label, an empty string for a volume without one, and an AppError when the look-up
 * itself fails. Tests that need mkfs or root skip where these are not available.
 */
#include "QtPrinters.h"

#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/MountPoint.h"
#include "platform/VolumeLabel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace sdx {
namespace {

// Builds one line in the layout of /proc/self/mountinfo: two ids, major:minor, root, mount point,
// options, an optional field, then a lone dash before type and source. The mount point goes in as
// given, so a caller must write a space as \040 itself.
QByteArray mountInfoLine(const char* numbers, const QByteArray& mountPoint, const char* type, const char* source)
{
    return QByteArray("36 25 ") + numbers + " / " + mountPoint + " rw,relatime shared:1 - " + type + ' ' + source
        + " rw\n";
}

TEST(MountInfoTest, FieldsAreReadWithTheirOctalEscapesUndone)
{
    // Four lines go in and three entries come out, because the garbage line is skipped and does
    // not end the parsing. \040 is a space, \011 a tab and \134 a backslash.
    const QByteArray text = mountInfoLine("8:17", "/media/u/My\\040Disk", "vfat", "/dev/sdb1") + "garbage line\n"
        + "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        + mountInfoLine("0:45", "/mnt/tab\\011and\\134back", "tmpfs", "tmpfs");

    const QList<MountEntry> mounts = parseMountInfo(text);

    ASSERT_EQ(mounts.size(), 3);
    EXPECT_EQ(mounts[0].major, 8u);
    EXPECT_EQ(mounts[0].minor, 17u);
    EXPECT_EQ(mounts[0].mountPoint, QStringLiteral("/media/u/My Disk"));
    EXPECT_EQ(mounts[0].fsType, QStringLiteral("vfat"));
    EXPECT_EQ(mounts[0].source, QStringLiteral("/dev/sdb1"));
    EXPECT_EQ(mounts[1].mountPoint, QStringLiteral("/proc")); // no optional fields
    EXPECT_EQ(mounts[2].mountPoint, QStringLiteral("/mnt/tab\tand\\back"));
    EXPECT_EQ(unescapeMountField("a\\04"), QStringLiteral("a\\04")); // cut short: kept as written
}

TEST(MountInfoTest, TheLongestMountHoldingThePathWinsAndTheLastOfEqualOnesIsOnTop)
{
    // The order matters: /dev/sda3 is listed after /dev/sda1 on the same folder and so covers it.
    // /mnt/a/b is longer than both and wins for paths below it, although it stands before the last
    // line.
    const QList<MountEntry> mounts = parseMountInfo(mountInfoLine("254:0", "/", "ext4", "/dev/vda")
        + mountInfoLine("8:1", "/mnt/a", "ext4", "/dev/sda1") + mountInfoLine("8:2", "/mnt/a/b", "vfat", "/dev/sda2")
        + mountInfoLine("8:3", "/mnt/a", "ext4", "/dev/sda3"));

    const std::pair<const char*, const char*> cases[] = {
        { "/", "/dev/vda" },
        { "/home/u", "/dev/vda" },
        { "/mnt/a", "/dev/sda3" }, // mounted over /dev/sda1
        { "/mnt/a/x/y.mid", "/dev/sda3" },
        { "/mnt/ab/y.mid", "/dev/vda" }, // not inside /mnt/a
        { "/mnt/a/b/c.mid", "/dev/sda2" },
    };
    for (const auto& [path, source] : cases) {
        const std::optional<MountEntry> mount = findMount(mounts, QString::fromLatin1(path));
        ASSERT_TRUE(mount) << path;
        EXPECT_EQ(mount->source, QString::fromLatin1(source)) << path;
    }
    // An empty table gives no mount at all, not an entry with empty fields.
    EXPECT_FALSE(findMount({}, QStringLiteral("/x")));
}

TEST(UdevLabelTest, TheEncodedLabelIsPreferredAndAProbedDeviceWithoutOneHasNone)
{
    // An empty string means that udev probed the file system and found no label; no value means
    // that the record holds no probe result, so it cannot settle the question. In the third record
    // the bytes c3 and a4 make one UTF-8 character, so the escapes must be turned into bytes
    // before the text is decoded.
    const std::pair<QByteArray, std::optional<QString>> cases[] = {
        { "E:ID_FS_TYPE=vfat\nE:ID_FS_LABEL=My_Disk\nE:ID_FS_LABEL_ENC=My\\x20Disk\n", QStringLiteral("My Disk") },
        { "E:ID_FS_TYPE=ext4\nE:ID_FS_LABEL=MIDI\n", QStringLiteral("MIDI") },
        { "E:ID_FS_LABEL_ENC=K\\xc3\\xa4se\\x2fW\n", QStringLiteral("K\u00e4se/W") },
        { "S:disk/by-uuid/1234\nE:ID_FS_TYPE=ext4\nE:ID_FS_UUID=1234\n", QString() },
        { "S:disk/by-path/pci\nE:ID_BUS=ata\n", std::nullopt },
    };
    for (const auto& [record, label] : cases)
        EXPECT_EQ(udevLabel(record), label) << record.toStdString();
    // An escape with only one hex digit stays as written.
    EXPECT_EQ(decodeUdevEncoded("a\\x2"), QStringLiteral("a\\x2"));
}

// A mount table and a udev folder of the test's own, so that the look-up order can be
// checked without devices: the mount is the test's folder, its numbers made up.
class SystemLabelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/udev"));
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/disk/sub"));
    }
    void writeFile(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Writes the whole table anew, so a second call replaces the first mount. The root line stands
    // for everything outside the disk folder, and a path below that folder must find the longer
    // entry.
    void mountDisk(const char* numbers, const char* type = "ext4", const char* source = "none")
    {
        writeFile(dir.path() + "/mountinfo",
            mountInfoLine("254:0", "/", "ext4", "rootdev") + mountInfoLine(numbers, disk().toUtf8(), type, source));
    }
    // Mount points are compared as resolved paths, so links in the temporary folder's own path are
    // resolved here. The folder must exist already, since canonicalPath() gives an empty string
    // otherwise; SetUp() makes it.
    QString disk() const { return QDir(dir.path() + "/disk").canonicalPath(); }
    SystemVolumeLabels labels() { return SystemVolumeLabels(dir.path() + "/mountinfo", dir.path() + "/udev"); }

    QTemporaryDir dir;
};

TEST_F(SystemLabelsTest, TheUdevRecordOfTheMountsDeviceGivesTheLabel)
{
    mountDisk("8:33");
    // The record's file name is "b" for a block device followed by major:minor, here the numbers
    // given to mountDisk().
    writeFile(dir.path() + "/udev/b8:33", "E:ID_FS_TYPE=vfat\nE:ID_FS_LABEL_ENC=MIDI\\x20DISK\n");

    SystemVolumeLabels source = labels();

    // The path asked for lies below the mount point, so the label is found only by way of the
    // mount table.
    EXPECT_EQ(source.label(disk() + "/sub"), QStringLiteral("MIDI DISK"));
    EXPECT_EQ(source.mountPoint(disk() + "/sub"), disk());
}

TEST_F(SystemLabelsTest, NoLabelWhenUdevProbedNoneOrThereIsNoDevice)
{
    mountDisk("8:33");
    writeFile(dir.path() + "/udev/b8:33", "E:ID_FS_TYPE=ext4\n");
    EXPECT_EQ(labels().label(disk()), QString());

    // No udev record is written for 0:52, and the answer is still an empty label and no error: a
    // tmpfs has no device that could carry one.
    mountDisk("0:52", "tmpfs", "tmpfs");
    EXPECT_EQ(labels().label(disk()), QString());
}

TEST_F(SystemLabelsTest, AFailingLookUpThrowsTheSystemsError)
{
    mountDisk("8:33");
    try {
        // The mount table is fine here; it is the path that does not exist, and the system's own
        // text must reach the caller.
        labels().label(dir.path() + "/missing");
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), err::FileNotFound);
        EXPECT_EQ(error.description(), QStringLiteral("No such file or directory"));
    }
    // An unreadable mount table is a failure too and must not pass for a volume without a label.
    SystemVolumeLabels noTable(dir.path() + "/no-mountinfo", dir.path() + "/udev");
    EXPECT_THROW(noTable.label(disk()), AppError);
}

// File system images made by the system's own tools; libblkid reads their labels
// straight from the image file, no mount needed.
class ImageLabelTest : public ::testing::Test
{
protected:
    // Makes an image with mkfs; false when the tool is not installed.
    bool makeImage(const QString& tool, const QStringList& args, qint64 bytes = 8 << 20)
    {
        // Only these folders are searched, as the sbin ones are often not in an ordinary user's
        // PATH.
        const QString program = QStandardPaths::findExecutable(tool, { "/usr/sbin", "/sbin", "/usr/bin" });
        if (program.isEmpty())
            return false;
        QFile file(image());
        // mkfs takes the size of the volume from the file, so the file is brought to its full
        // length first; the default 8 << 20 is 8 MiB.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
            return false;
        file.close();
        QProcess process;
        process.start(program, args + QStringList { image() });
        return process.waitForFinished(20000) && process.exitCode() == 0;
    }
    QString image() const { return dir.path() + "/volume.img"; }

    QTemporaryDir dir;
};

TEST_F(ImageLabelTest, BlkidReadsTheLabelOfExtAndFatImages)
{
    const struct
    {
        const char* tool;
        QStringList args;
        const char* label;
    } cases[] = {
        { "mkfs.ext4", { "-q", "-F", "-L", "MIDI 2026" }, "MIDI 2026" },
        { "mkfs.vfat", { "-n", "MIDIFAT" }, "MIDIFAT" },
        { "mkfs.ext4", { "-q", "-F" }, "" },
    };
    // A missing tool leaves out only its own cases. The test skips when no image could be made, so
    // that it cannot pass without having checked anything.
    int made = 0;
    for (const auto& c : cases) {
        if (!makeImage(QString::fromLatin1(c.tool), c.args))
            continue;
        ++made;
        EXPECT_EQ(probeDeviceLabel(image()), QString::fromLatin1(c.label)) << c.tool << ' ' << c.label;
    }
    if (made == 0)
        GTEST_SKIP() << "mkfs.ext4 and mkfs.vfat are not installed";
}

TEST_F(ImageLabelTest, ADeviceThatCannotBeOpenedThrowsAndNoFileSystemHasNoLabel)
{
    EXPECT_THROW(probeDeviceLabel(dir.path() + "/missing.img"), AppError);
    QFile file(image());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 64 KiB of zeros hold no file system signature, which counts as no label and not as an error.
    file.write(QByteArray(1 << 16, '\0'));
    file.close();
    EXPECT_EQ(probeDeviceLabel(image()), QString());
}

TEST_F(ImageLabelTest, TheIso9660VolumeIdComesFromThePrimaryVolumeDescriptor)
{
    // The descriptor lies in sector 16, so 16 * 2048 = 32768 zero bytes go before it. Type 1 marks
    // it as primary, "CD001" and version 1 follow, and the volume id takes 32 bytes from offset
    // 40, padded with spaces that must not show up in the result.
    QByteArray bytes(16 * 2048, '\0');
    QByteArray descriptor(2048, '\0');
    descriptor[0] = 1;
    descriptor.replace(1, 6, "CD001\x01");
    descriptor.replace(8, 32, QByteArray(32, ' '));
    descriptor.replace(40, 32, QByteArray("MIDI_CD_1").leftJustified(32, ' '));
    bytes += descriptor;
    QFile file(image());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    EXPECT_EQ(iso9660VolumeId(image()), QStringLiteral("MIDI_CD_1"));

    // Opening for writing empties the file. It gets the same length as before, 17 sectors, but
    // without the "CD001" mark, so the empty result comes from the content and not from a short
    // file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(17 * 2048, '\0'));
    file.close();
    EXPECT_EQ(iso9660VolumeId(image()), QString());
    EXPECT_THROW(iso9660VolumeId(dir.path() + "/missing.iso"), AppError);
}

// The whole road on a real mounted volume: a labelled ext4 image on a loop device,
// mounted at a folder whose name needs escaping in the mount table.
TEST_F(ImageLabelTest, ALabelledVolumeMountedThroughALoopDeviceIsRecognised)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a loop device needs root";
    if (!makeImage(QStringLiteral("mkfs.ext4"), { "-q", "-F", "-L", "SDX TEST" }))
        GTEST_SKIP() << "mkfs.ext4 is not installed";
    const QString mountPoint = dir.path() + "/mount point";
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    QProcess mount;
    mount.start(QStringLiteral("mount"), { "-o", "loop", image(), mountPoint });
    if (!mount.waitForFinished(20000) || mount.exitCode() != 0)
        GTEST_SKIP() << "mount -o loop does not work here: " << mount.readAllStandardError().toStdString();
    QDir().mkpath(mountPoint + "/MIDI/Jazz");

    SystemVolumeLabels system;
    // Both answers are taken while the volume is mounted and compared only after umount, so the
    // temporary folder can be removed whatever they turn out to be.
    const QString mountedAt = system.mountPoint(mountPoint + "/MIDI/Jazz");
    const QString label = system.label(mountPoint + "/MIDI/Jazz");

    QProcess::execute(QStringLiteral("umount"), { mountPoint });
    EXPECT_EQ(mountedAt, QDir(mountPoint).canonicalPath());
    EXPECT_EQ(label, QStringLiteral("SDX TEST"));
}

} // namespace
} // namespace sdx
