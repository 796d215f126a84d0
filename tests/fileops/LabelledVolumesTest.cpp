// File commands on real labelled file systems: images made by mkfs, mounted through
// loop devices, their labels read by the system's own look-up. Needs root.
#include "FileCommandsFixture.h"
#include "fileops/FileCommands.h"

#include <QFileInfo>

#include <cerrno>

namespace sdx::fileops {
namespace {

using test::folderEntries;
using test::LoopVolume;
using test::patternBytes;
using test::readBytes;
using test::writeBytes;

class LabelledVolumesTest : public test::FileCommandsBase
{
};

TEST_F(LabelledVolumesTest, AMoveAcrossTwoLabelledFileSystemsCopiesCompletelyBeforeRemovingTheOriginal)
{
    LoopVolume source(root(), "source", "mkfs.ext4", { "-q", "-F", "-L", "SDX SOURCE" }, 16 << 20);
    if (!source.mounted())
        GTEST_SKIP() << source.skipReason().toStdString();
    LoopVolume target(root(), "target", "mkfs.ext2", { "-q", "-F", "-L", "SDXTARGET" }, 16 << 20);
    if (!target.mounted())
        GTEST_SKIP() << target.skipReason().toStdString();
    const QByteArray bytes = patternBytes(3 << 20, 5);
    ASSERT_TRUE(QDir().mkpath(source.path() + "/MIDI"));
    ASSERT_TRUE(QDir().mkpath(target.path() + "/Backup"));
    const QString song = source.path() + "/MIDI/Song One.mid";
    writeBytes(song, bytes);
    catalogue.addRecord({ { "LongName", song }, { "DiskVolume", "SDX SOURCE" }, { "Title", "One" } });
    const QString moved = target.path() + "/Backup/Song One.mid";
    toolkit.answerFolder(target.path() + "/Backup");
    bool sawCompleteCopy = false;

    p_FileMove(host(), [&] {
        sawCompleteCopy = true;
        EXPECT_EQ(readBytes(moved), bytes);
        EXPECT_EQ(readBytes(song), bytes); // the original is still there
    });

    EXPECT_TRUE(sawCompleteCopy);
    EXPECT_FALSE(QFileInfo::exists(song));
    EXPECT_EQ(readBytes(moved), bytes);
    EXPECT_EQ(folderEntries(target.path() + "/Backup"), QStringList { "Song One.mid" });
    EXPECT_EQ(host().records(), QStringList { moved + "|SDXTARGET" });
    EXPECT_EQ(current("Title"), QStringLiteral("One"));
    EXPECT_EQ(toolkit.boxTexts(), QStringList { "Song One.mid  moved to  " + moved });
}

// A disk that fills up in the middle: the original stays whole, the target folder
// keeps what it had (a copy keeps the older file of that name), nothing half-written
// is left, and the record is not touched.
TEST_F(LabelledVolumesTest, ADiskThatFillsUpDuringTheCopyLosesNothing)
{
    LoopVolume small(root(), "small", "mkfs.ext4", { "-q", "-F", "-L", "SDXSMALL" }, 2 << 20);
    if (!small.mounted())
        GTEST_SKIP() << small.skipReason().toStdString();
    const QByteArray bytes = patternBytes(2 << 20, 9);
    const QString song = cataloguedFile("music/BIG.MID", "MIDIDISK", bytes);
    writeBytes(small.path() + "/BIG.MID", "older copy");
    const QStringList before = host().records();
    const QString diskFull = test::systemText(ENOSPC);

    toolkit.answerFolder(small.path());
    p_FileCopy(host());
    EXPECT_EQ(toolkit.boxTexts(), QStringList { diskFull + kFileCopyTag });
    EXPECT_EQ(readBytes(small.path() + "/BIG.MID"), QByteArray("older copy"));

    QFile::remove(small.path() + "/BIG.MID");
    toolkit.clear();
    toolkit.answerFolder(small.path());
    p_FileMove(host());
    EXPECT_EQ(toolkit.boxTexts(), QStringList { diskFull + kFileMoveTag });
    EXPECT_TRUE(folderEntries(small.path()).isEmpty()) << folderEntries(small.path()).join(", ").toStdString();

    EXPECT_EQ(readBytes(song), bytes);
    EXPECT_EQ(host().records(), before);
}

} // namespace
} // namespace sdx::fileops
