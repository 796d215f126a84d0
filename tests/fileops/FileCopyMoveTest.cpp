/*
 * Copying and moving the current record's file into a chosen folder is tested on real files in a
 * temporary folder, with made-up volume labels. A test catalogues its file before it first calls
 * host(), which builds the main window once and keeps it, then queues the folder answer and runs
 * the command. Afterwards the folders, the records and the boxes are compared with what was there
 * before. A copy leaves the record alone, while a move rewrites its path and volume. An error ends
 * in a box whose text closes with the tag of the routine that reports it.
 */
#include "FileCommandsFixture.h"
#include "catalogue/OwnerProcess.h"
#include "fileops/FileCommands.h"
#include "fileops/TargetFolder.h"
#include "platform/ErrorNumbers.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace sdx::fileops {
namespace {

using test::folderEntries;
using test::readBytes;
using test::systemText;
using test::writeBytes;

// Adds nothing of its own but a suite name; the base labels the whole temporary folder "MIDIDISK".
class CopyMoveTest : public test::FileCommandsTest
{
};

TEST_F(CopyMoveTest, CopyReplacesTheFileInTheTargetFolderLeavesTheRecordAloneAndShowsNothing)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK", "the song's bytes");
    writeBytes(path("backup/SONG.MID"), "an older copy");
    const QStringList before = host().records();
    toolkit.answerFolder(path("backup"));

    p_FileCopy(host());

    EXPECT_EQ(readBytes(path("backup/SONG.MID")), QByteArray("the song's bytes"));
    EXPECT_EQ(readBytes(song), QByteArray("the song's bytes"));
    // The listing includes hidden files, so this also shows that no temporary copy is left.
    EXPECT_EQ(folderEntries(path("backup")), QStringList { "SONG.MID" });
    EXPECT_EQ(host().records(), before);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    // The folder dialog was opened once, with an empty title.
    EXPECT_EQ(toolkit.folderTitles(), QStringList { QString() });
}

// A killed copy leaves its hidden temporary file behind, which no scan sees and
// nothing else removes: the next copy or move into that folder does, but never one
// of a program that is still running (here: this one).
TEST_F(CopyMoveTest, TheNextCopyOrMoveIntoAFolderRemovesTheTemporaryCopiesOfEndedPrograms)
{
    // Gives the number of a program that has surely ended. The child leaves through _exit, so it
    // does not run the test program's own clean-up a second time.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    // Until it is waited for, an ended child keeps its process number and would still look like an
    // existing process.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const catalogue::OwnerProcess self = catalogue::OwnerProcess::self();
    // The name carries the owner's process number and start time, here those of this test program,
    // so its owner counts as running.
    const QString running = QStringLiteral(".sdx-copy-%1-%2-Ab12Cd").arg(self.pid).arg(self.startTicks);
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK", "the song's bytes");

    for (const char* command : { "copy", "move" }) {
        SCOPED_TRACE(command);
        const QString left = QStringLiteral(".sdx-copy-%1-%2-Zy98Xw").arg(ended).arg(self.startTicks);
        writeBytes(path("backup/") + left, "half a copy");
        writeBytes(path("backup/") + running, "a copy being written");
        toolkit.clear();
        toolkit.answerFolder(path("backup"));
        if (QString(command) == "copy") {
            p_FileCopy(host());
        } else {
            // The copy of the first pass is still there, and a move does not replace a file of the
            // same name.
            QFile::remove(path("backup/SONG.MID"));
            toolkit.answerBox(answer::Ok);
            p_FileMove(host());
        }
        // The file of the ended program is gone, while the one of the running program has stayed,
        // after the copy as well as after the move.
        EXPECT_EQ(folderEntries(path("backup")), (QStringList { running, "SONG.MID" }));
    }
    EXPECT_EQ(host().records(), QStringList { path("backup/SONG.MID") + "|MIDIDISK" });
    (void)song;
}

TEST_F(CopyMoveTest, CopyOrMoveIntoTheFilesOwnFolderEndsSilently)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK", "bytes");
    // A link gives the same folder another path, so comparing the paths as text would not be
    // enough.
    ASSERT_EQ(::symlink(QFile::encodeName(path("music")).constData(), QFile::encodeName(path("alias")).constData()), 0);
    const QStringList before = host().records();
    // The folder as given, with a closing slash, and through a link to it.
    for (const QString& folder : { path("music"), path("music/"), path("alias") }) {
        // The list needs one type for both of its elements, and the cast names the form of
        // p_FileMove that takes just the host.
        for (auto command : { &p_FileCopy, static_cast<void (*)(catalogue::MainHost&)>(&p_FileMove) }) {
            toolkit.answerFolder(folder);
            command(host());
            // Writing a file onto itself could empty it, so the contents are checked and not just
            // that it exists.
            EXPECT_EQ(readBytes(song), QByteArray("bytes")) << folder.toStdString();
        }
    }
    EXPECT_EQ(folderEntries(path("music")), QStringList { "SONG.MID" });
    EXPECT_EQ(host().records(), before);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(CopyMoveTest, AnUnlabelledTargetVolumeIsWarnedAboutAndNothingIsCopiedOrMoved)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK");
    ASSERT_TRUE(QDir().mkpath(path("nolabel")));
    // A volume of its own with an empty label. Without this the folder would count as part of
    // "MIDIDISK".
    labels.addVolume(path("nolabel"), QString());
    const QStringList before = host().records();

    for (auto command : { &p_FileCopy, static_cast<void (*)(catalogue::MainHost&)>(&p_FileMove) }) {
        toolkit.clear();
        toolkit.answerFolder(path("nolabel"));
        command(host());
        ASSERT_EQ(toolkit.boxes().size(), 1);
        EXPECT_EQ(toolkit.boxes()[0].text, kNoTargetVolumeText);
        EXPECT_EQ(toolkit.boxes()[0].code, mb::OkOnly + mb::Exclamation);
        EXPECT_EQ(toolkit.boxes()[0].title, kAppTitle);
    }
    EXPECT_TRUE(QFileInfo::exists(song));
    EXPECT_EQ(folderEntries(path("nolabel")), QStringList());
    EXPECT_EQ(host().records(), before);
}

TEST_F(CopyMoveTest, MoveToAnotherLabelledVolumeRewritesLongNameAndDiskVolumeOnly)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK", "bytes");
    ASSERT_TRUE(QDir().mkpath(path("usb/midi")));
    // The target is a subfolder of this volume, so the label has to be found from the volume that
    // holds it. Only the labels differ: both folders are on the same file system.
    labels.addVolume(path("usb"), "USB STICK");
    toolkit.answerFolder(path("usb/midi"));

    p_FileMove(host());

    const QString target = path("usb/midi/SONG.MID");
    EXPECT_FALSE(QFileInfo::exists(song));
    EXPECT_EQ(readBytes(target), QByteArray("bytes"));
    EXPECT_EQ(host().records(), QStringList { target + "|USB STICK" });
    EXPECT_EQ(current("LongName"), target);
    EXPECT_EQ(current("Title"), QStringLiteral("A title"));
    // The edit of the record is finished and not left open.
    EXPECT_EQ(dattabData().editMode(), catalogue::dbEditNone);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, "SONG.MID  moved to  " + target);
    EXPECT_EQ(toolkit.boxes()[0].code, mb::OkOnly + mb::Information);
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 move file"));
}

TEST_F(CopyMoveTest, MoveNeverReplacesAFileOfThatNameInTheTargetFolder)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK", "moving");
    // Unlike a copy, which replaces such a file, a move stops with the system's "exists" error and
    // leaves both files and the record as they were.
    writeBytes(path("backup/SONG.MID"), "another song");
    const QStringList before = host().records();
    toolkit.answerFolder(path("backup"));

    p_FileMove(host());

    EXPECT_EQ(readBytes(song), QByteArray("moving"));
    EXPECT_EQ(readBytes(path("backup/SONG.MID")), QByteArray("another song"));
    EXPECT_EQ(host().records(), before);
    EXPECT_EQ(toolkit.boxTexts(), QStringList { systemText(EEXIST) + kFileMoveTag });
}

TEST_F(CopyMoveTest, AMovedFileWhoseRecordCannotBeStoredKeepsItsNewPlace)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK", "bytes");
    // A record of a file that was once at the target: the store refuses a second one.
    const QString target = path("backup/SONG.MID");
    // Only the record exists, not the file, so the move on disk succeeds and the failure comes
    // afterwards, when the new path is stored.
    catalogue.addRecord({ { "LongName", target }, { "DiskVolume", "MIDIDISK" } });
    const QStringList before = host().records();
    toolkit.answerFolder(path("backup"));

    p_FileMove(host());

    EXPECT_FALSE(QFileInfo::exists(song));
    EXPECT_EQ(readBytes(target), QByteArray("bytes"));
    EXPECT_EQ(host().records(), before);
    // The file is not moved back: it lies at the target while its record still names the old path.
    // The edit is given up, so the recordset is usable again.
    EXPECT_EQ(current("LongName"), song);
    EXPECT_EQ(dattabData().editMode(), catalogue::dbEditNone);
    EXPECT_EQ(toolkit.boxTexts(), QStringList { errorDescription(err::DuplicateKey) + kFileMoveTag });
}

TEST_F(CopyMoveTest, AVolumeLookUpThatFailsIsReportedWithTheCommandsTag)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK");
    labels.failWith(AppError(err::DiskNotReady, "Disk not ready"));
    // The tag is the only difference between the rows. The typed member also picks the right form
    // of p_FileMove, so no cast is needed here.
    const struct
    {
        void (*command)(catalogue::MainHost&);
        QString tag;
    } cases[] = { { &p_FileCopy, kFileCopyTag }, { &p_FileMove, kFileMoveTag } };
    for (const auto& c : cases) {
        toolkit.clear();
        toolkit.answerFolder(path("backup"));
        c.command(host());
        EXPECT_EQ(toolkit.boxTexts(), QStringList { "Disk not ready" + c.tag });
        // value(0) gives an empty entry if no box was shown, where an index would be out of range.
        EXPECT_EQ(toolkit.boxes().value(0).code, mb::OkOnly);
    }
    EXPECT_TRUE(QFileInfo::exists(song));
    EXPECT_EQ(folderEntries(path("backup")), QStringList());
}

TEST_F(CopyMoveTest, ACopyIntoAFolderThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    cataloguedFile("music/SONG.MID", "MIDIDISK");
    writeBytes(path("backup/SONG.MID"), "kept");
    test::ReadOnlyFolder readOnly(path("backup"));
    // Where the folder cannot be made read-only the test has nothing to show, so it is skipped and
    // not failed.
    if (!readOnly.done())
        GTEST_SKIP() << readOnly.skipReason().toStdString();
    toolkit.answerFolder(path("backup"));

    p_FileCopy(host());

    // Permission bits do not stop root, so for root the refusal has to come from a read-only file
    // system, and the error is a different one.
    const int expected = ::geteuid() == 0 ? EROFS : EACCES;
    EXPECT_EQ(toolkit.boxTexts(), QStringList { systemText(expected) + kFileCopyTag });
    EXPECT_EQ(readBytes(path("backup/SONG.MID")), QByteArray("kept"));
    EXPECT_EQ(folderEntries(path("backup")), QStringList { "SONG.MID" });
}

TEST_F(CopyMoveTest, BrowseGivesTheFolderWithAClosingSlash)
{
    const struct
    {
        // No value stands for a cancelled dialog, which gives the same empty result as an empty
        // choice. The root folder already ends in a slash and must not get a second one.
        std::optional<QString> chosen;
        QString result;
    } cases[] = {
        { QStringLiteral("/media/usb/MIDI"), QStringLiteral("/media/usb/MIDI/") },
        { QStringLiteral("/media/usb/MIDI/"), QStringLiteral("/media/usb/MIDI/") },
        { QStringLiteral("/"), QStringLiteral("/") },
        { QString(), QString() },
        { std::nullopt, QString() },
    };
    for (const auto& c : cases) {
        toolkit.answerFolder(c.chosen);
        EXPECT_EQ(p_Browse(), c.result) << c.chosen.value_or("(cancelled)").toStdString();
    }
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(CopyMoveTest, AFailingFolderDialogIsReportedAndEndsTheCommand)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK");
    toolkit.folderDialogFailure = AppError(err::DeviceUnavailable, "Device unavailable");

    p_FileMove(host());

    // One box only, with the tag of the browse routine and not of the move: the error is reported
    // there, and the command then ends without a message of its own.
    EXPECT_EQ(toolkit.boxTexts(), QStringList { "Device unavailable( modFileHandling.(Allgemein)_p_Browse)" });
    EXPECT_TRUE(QFileInfo::exists(song));
}

} // namespace
} // namespace sdx::fileops
