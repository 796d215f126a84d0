/*
 * Runs rename, move and delete on a plain local folder that a written mount table presents as an
 * NFS share, so no server is needed. The commands work on full local paths, while the record keeps
 * the path below the mount point and the share's name as its volume. The table stays in force
 * until TearDown resets it.
 */
#include "FileCommandsFixture.h"
#include "fileops/FileCommands.h"
#include "platform/MountTable.h"
#include "platform/VolumeLabel.h"

#include <QFile>
#include <QFileInfo>

namespace sdx::fileops {
namespace {

using test::readBytes;
using test::writeBytes;

// The folder "share" of the test is an NFS share as the fed mount table lists it; its
// records keep the path below the share.
class ShareFileCommandsTest : public test::FileCommandsBase
{
protected:
    void SetUp() override
    {
        FileCommandsBase::SetUp();
        setVolumeLabels(nullptr);
        ASSERT_TRUE(QDir().mkpath(path("share/Jazz")));
        ASSERT_TRUE(QDir().mkpath(path("share/Pop")));
        QFile table(path("mountinfo"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        // In the second row, mount 40 lies on mount 21 at the folder "share"; after the dash come
        // the type and the source, which must equal kShare for the record to find its file.
        table.write("21 1 254:1 / / rw - ext4 /dev/vda1 rw\n40 21 0:52 / " + path("share").toUtf8()
            + " rw - nfs4 nas:/export/midi rw\n");
        table.close();
        setMountInfoFile(table.fileName());
        writeBytes(path("share/Jazz/SONG.MID"), "bytes");
        catalogue.addRecord({ { "LongName", "Jazz/SONG.MID" }, { "DiskVolume", kShare }, { "Title", "A title" } });
    }
    void TearDown() override { setMountInfoFile({}); }

    const QString kShare = QStringLiteral("nas:/export/midi");
};

TEST_F(ShareFileCommandsTest, RenameAndMoveOnTheShareKeepTheRecordBelowTheShare)
{
    toolkit.answerInput(path("share/Jazz/Better.mid"));
    p_FileRename(host());
    EXPECT_EQ(readBytes(path("share/Jazz/Better.mid")), QByteArray("bytes"));
    // The mount point is cut off again when storing: ".../share/Jazz/Better.mid" becomes
    // "Jazz/Better.mid".
    EXPECT_EQ(host().records(), QStringList { "Jazz/Better.mid|" + kShare });
    // The input box offered the file where this machine has it.
    ASSERT_EQ(toolkit.inputs.size(), 1);
    EXPECT_EQ(toolkit.inputs[0].preset, path("share/Jazz/SONG.MID"));

    toolkit.clear();
    toolkit.answerFolder(path("share/Pop"));
    p_FileMove(host());
    EXPECT_EQ(readBytes(path("share/Pop/Better.mid")), QByteArray("bytes"));
    EXPECT_EQ(host().records(), QStringList { "Pop/Better.mid|" + kShare });
    EXPECT_EQ(toolkit.boxTexts(), QStringList { "Better.mid  moved to  " + path("share/Pop/Better.mid") });
}

TEST_F(ShareFileCommandsTest, AFileOfAShareThatIsNotMountedIsAbsentAndNothingIsAsked)
{
    // Rewrites the table in place, now without the share's row; the commands must notice this
    // without another setMountInfoFile.
    QFile table(path("mountinfo"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
    table.write("21 1 254:1 / / rw - ext4 /dev/vda1 rw\n");
    table.close();

    toolkit.answerInput(path("share/Jazz/Other.mid"));
    p_FileRename(host());
    p_FileDelete(host());

    EXPECT_TRUE(toolkit.inputs.isEmpty());
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    // The file was on disk all along, so only the mount table made it absent.
    EXPECT_TRUE(QFileInfo::exists(path("share/Jazz/SONG.MID")));
    EXPECT_EQ(host().records(), QStringList { "Jazz/SONG.MID|" + kShare });
}

} // namespace
} // namespace sdx::fileops
