/*
 * Checks copying, moving and renaming at the level of files, below the commands that ask the user
 * and update records. Copying may replace its target, while moving and renaming refuse a name that
 * is taken. Within one file system a move is a rename; across two it copies first and removes the
 * original last, whereas a plain rename is refused there. The tests read the error number of a
 * failed call and then look at both folders, since a failure must leave the original, any older
 * target and no stray copy.
 */
#include "fileops/FileTransfer.h"

#include "TestVolumes.h"
#include "catalogue/Database.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "support/TempCatalogue.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace sdx::fileops {
namespace {

using test::folderEntries;
using test::patternBytes;
using test::readBytes;
using test::writeBytes;

// Gives 0 when the step ends normally, so comparing with 0 checks for success. Exceptions other
// than AppError pass through and fail the test.
int errorNumberOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const AppError& error) {
        return error.number();
    }
    return 0;
}

class FileTransferTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    void SetUp() override
    {
        // Folders a and b lie in one temporary folder and so on one file system; tests that need a
        // second one bring it themselves.
        ASSERT_TRUE(QDir().mkpath(path("a")));
        ASSERT_TRUE(QDir().mkpath(path("b")));
    }

    QTemporaryDir dir;
};

TEST_F(FileTransferTest, CopyReplacesTheTargetWithTheWholeFileAndLeavesNoTemporaryFile)
{
    const QByteArray original = patternBytes(600 * 1024); // more than one read chunk
    writeBytes(path("a/song.mid"), original);
    writeBytes(path("b/song.mid"), "older and longer file of the same name, to be replaced entirely");
    // The mode 0640 differs from the 0644 a new file usually gets, and the date below lies far in
    // the past, so both match afterwards only if the copy took them over.
    ASSERT_EQ(::chmod(QFile::encodeName(path("a/song.mid")).constData(), 0640), 0);
    const QDateTime date(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        QFile f(path("a/song.mid"));
        // Opening with WriteOnly would empty the file; ReadWrite keeps its bytes. The block closes
        // the file before it is copied, so no later write changes the date.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(date, QFileDevice::FileModificationTime));
    }

    copyFile(path("a/song.mid"), path("b/song.mid"));

    EXPECT_EQ(readBytes(path("b/song.mid")), original);
    EXPECT_EQ(readBytes(path("a/song.mid")), original);
    // Hidden files are listed too, so a temporary copy left behind would appear as a second entry.
    EXPECT_EQ(folderEntries(path("b")), QStringList { "song.mid" });
    EXPECT_EQ(QFileInfo(path("b/song.mid")).lastModified(), date);
    EXPECT_EQ(QFileInfo(path("b/song.mid")).permissions(), QFileInfo(path("a/song.mid")).permissions());
}

TEST_F(FileTransferTest, ACopyThatCannotBeReadLeavesTheTargetFolderAsItWas)
{
    writeBytes(path("b/song.mid"), "kept");
    // This source exists, unlike missing.mid, but is a folder and cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(path("a/folder.mid")));

    // Only the failure counts here, not its number.
    EXPECT_NE(errorNumberOf([&] { copyFile(path("a/missing.mid"), path("b/song.mid")); }), 0);
    EXPECT_NE(errorNumberOf([&] { copyFile(path("a/folder.mid"), path("b/song.mid")); }), 0);

    EXPECT_EQ(readBytes(path("b/song.mid")), QByteArray("kept"));
    EXPECT_EQ(folderEntries(path("b")), QStringList { "song.mid" });
}

// The link b/link.mid points to nothing, so a check that follows links, such as QFileInfo::exists,
// would call that name free. The refusal has to look at the entry itself.
TEST_F(FileTransferTest, MoveAndRenameNeverReplaceAnotherFile)
{
    writeBytes(path("a/song.mid"), "moving");
    writeBytes(path("b/song.mid"), "already there");
    ::symlink("nowhere", QFile::encodeName(path("b/link.mid")).constData());

    EXPECT_EQ(errorNumberOf([&] { moveFile(path("a/song.mid"), path("b/song.mid")); }), err::FileAlreadyExists);
    EXPECT_EQ(errorNumberOf([&] { renameFile(path("a/song.mid"), path("b/song.mid")); }), err::FileAlreadyExists);
    // A dangling link is an entry of that name too.
    EXPECT_EQ(errorNumberOf([&] { renameFile(path("a/song.mid"), path("b/link.mid")); }), err::FileAlreadyExists);

    EXPECT_EQ(readBytes(path("a/song.mid")), QByteArray("moving"));
    EXPECT_EQ(readBytes(path("b/song.mid")), QByteArray("already there"));
}

TEST_F(FileTransferTest, RenameMovesWithinTheFileSystemAndRefusesAnEmptyTarget)
{
    writeBytes(path("a/song.mid"), "bytes");

    // The refused call comes first and must leave the song in place, because the next line renames
    // it.
    EXPECT_EQ(errorNumberOf([&] { renameFile(path("a/song.mid"), QString()); }), err::FileNotFound);
    renameFile(path("a/song.mid"), path("b/new name.mid"));

    EXPECT_FALSE(QFileInfo::exists(path("a/song.mid")));
    EXPECT_EQ(readBytes(path("b/new name.mid")), QByteArray("bytes"));
}

// Two hard links are one file, so nothing would be lost and the call must not report an existing
// file. POSIX rename may leave both names in that case, which is why the old name is not checked.
TEST_F(FileTransferTest, RenamingOntoAnotherNameOfTheSameFileIsNoReplacement)
{
    writeBytes(path("a/song.mid"), "bytes");
    ASSERT_EQ(::link(QFile::encodeName(path("a/song.mid")).constData(),
                  QFile::encodeName(path("a/hard link.mid")).constData()),
        0);

    renameFile(path("a/song.mid"), path("a/hard link.mid"));

    EXPECT_EQ(readBytes(path("a/hard link.mid")), QByteArray("bytes"));
}

// Two file systems without root: the temporary folder and the shared-memory one.
class CrossFileSystemTest : public FileTransferTest
{
protected:
    void SetUp() override
    {
        FileTransferTest::SetUp();
        struct stat here
        {
        };
        struct stat there
        {
        };
        // Equal st_dev values mean one file system, where a move would be a plain rename and these
        // tests would prove nothing. Skipping in SetUp also keeps the test body from running. The
        // validity check comes first, because without /dev/shm there is no folder to look at.
        if (!other.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0
            || ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
            GTEST_SKIP() << "no second file system at /dev/shm";
    }

    QTemporaryDir other { "/dev/shm/sdx-fileops-XXXXXX" };
};

TEST_F(CrossFileSystemTest, MoveCopiesCompletelyBeforeTheOriginalIsRemoved)
{
    const QByteArray original = patternBytes(300 * 1024, 7);
    writeBytes(path("a/song.mid"), original);
    const QString target = other.path() + "/song.mid";
    // Shows that the callback ran; otherwise the checks inside it could be left out unnoticed.
    bool checked = false;

    // The callback runs between the finished copy and the removal of the original, the one moment
    // when both files must be whole.
    moveFile(path("a/song.mid"), target, [&] {
        checked = true;
        EXPECT_EQ(readBytes(target), original);
        EXPECT_EQ(readBytes(path("a/song.mid")), original);
    });

    EXPECT_TRUE(checked);
    EXPECT_EQ(readBytes(target), original);
    EXPECT_FALSE(QFileInfo::exists(path("a/song.mid")));
    EXPECT_EQ(folderEntries(other.path()), QStringList { "song.mid" });
}

TEST_F(CrossFileSystemTest, AMoveThatFailsAfterTheCopyKeepsTheOriginalAndRemovesTheCopy)
{
    writeBytes(path("a/song.mid"), "original");
    const QString target = other.path() + "/song.mid";

    EXPECT_EQ(errorNumberOf([&] {
        // An error thrown at this point stands for a disk lost after copying. The move has to
        // remove its copy and pass the error on with its number unchanged.
        moveFile(path("a/song.mid"), target, [] { throw AppError(err::DiskNotReady, "unplugged"); });
    }),
        err::DiskNotReady);

    EXPECT_EQ(readBytes(path("a/song.mid")), QByteArray("original"));
    EXPECT_EQ(folderEntries(other.path()), QStringList());
}

TEST_F(CrossFileSystemTest, RenameDoesNotCrossFileSystems)
{
    writeBytes(path("a/song.mid"), "original");

    // Unlike moveFile, renameFile does not fall back to copying; it fails and makes nothing at the
    // target.
    EXPECT_EQ(errorNumberOf([&] { renameFile(path("a/song.mid"), other.path() + "/song.mid"); }), err::DifferentDrive);
    EXPECT_EQ(readBytes(path("a/song.mid")), QByteArray("original"));
    EXPECT_EQ(folderEntries(other.path()), QStringList());
}

TEST_F(FileTransferTest, AMoveOutOfAReadOnlyFolderKeepsTheFileWhereItIs)
{
    // An 8 MiB image; -F lets mkfs work on a plain file. Mounting needs root, so beyond the skip
    // below the test runs as root.
    test::LoopVolume target(dir.path(), "target", "mkfs.ext4", { "-q", "-F" }, 8 << 20);
    if (!target.mounted())
        GTEST_SKIP() << target.skipReason().toStdString();
    writeBytes(path("a/song.mid"), "original");
    // Made after the song is written, since nothing can be written to the folder from here on.
    // Being declared last, it is released first, before the volume is unmounted and the temporary
    // folder removed.
    test::ReadOnlyFolder readOnly(path("a"));
    if (!readOnly.done())
        GTEST_SKIP() << readOnly.skipReason().toStdString();

    // Across file systems: copied, then the original cannot be removed.
    EXPECT_EQ(errorNumberOf([&] { moveFile(path("a/song.mid"), target.path() + "/song.mid"); }), err::PermissionDenied);

    EXPECT_EQ(readBytes(path("a/song.mid")), QByteArray("original"));
    EXPECT_FALSE(QFileInfo::exists(target.path() + "/song.mid"));
    // A new ext4 volume has a lost+found folder, but folderEntries lists files only, so an empty
    // list is right.
    EXPECT_EQ(folderEntries(target.path()), QStringList());
}

} // namespace
} // namespace sdx::fileops

namespace sdx::fileops {
namespace {

// The open catalogue under a MIDI name (a hard link in the tree): a copy would read it
// and close a descriptor of it, dropping the locks of its connections; a copy onto it
// would replace it.
TEST(FileTransferCatalogueTest, TheOpenCatalogueIsNeitherReadNorReplaced)
{
    SDX_SKIP_ON_SERVER("only a catalogue file lies among the files");
    test::TempCatalogue catalogue;
    // Kept open to the end, so that the refusals are tested while a connection is in use.
    const std::shared_ptr<catalogue::Database> open = catalogue.open();
    const QString linked = catalogue.folder() + QStringLiteral("/song.mid");
    // The link is a second name for the same inode, so comparing paths would not reveal that
    // song.mid is the catalogue.
    ASSERT_EQ(::link(QFile::encodeName(catalogue.path()).constData(), QFile::encodeName(linked).constData()), 0);
    const QString other = catalogue.folder() + QStringLiteral("/other.mid");
    test::writeBytes(other, test::patternBytes(100));
    struct stat before
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(catalogue.path()).constData(), &before), 0);

    // The catalogue comes once as source by its link, once as target by its link and once as
    // target by its own path.
    for (const auto& [source, target] : { std::pair { linked, catalogue.folder() + QStringLiteral("/copy.mid") },
             std::pair { other, linked }, std::pair { other, catalogue.path() } }) {
        SCOPED_TRACE((source + " -> " + target).toStdString());
        EXPECT_EQ(errorNumberOf([&] { copyFile(source, target); }), err::PermissionDenied);
    }
    EXPECT_EQ(errorNumberOf([&] { moveFile(linked, catalogue.folder() + QStringLiteral("/moved.mid")); }), 0)
        << "a rename on the same file system opens nothing and is allowed";
    // The catalogue is looked at only by stat and through SQLite here, for the same reason.
    struct stat after
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(catalogue.path()).constData(), &after), 0);
    // A copy that replaced the file by renaming a new one over it would leave another inode under
    // this path.
    EXPECT_EQ(after.st_ino, before.st_ino);
    QSqlQuery check(open->connection());
    // SQLite answers with the single row "ok" when it finds no damage.
    ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
    EXPECT_FALSE(QFileInfo::exists(catalogue.folder() + QStringLiteral("/copy.mid")));
    EXPECT_TRUE(open->isOpen());
}

} // namespace
} // namespace sdx::fileops
