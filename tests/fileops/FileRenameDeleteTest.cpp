/*
 * Runs the rename and delete commands on real files and compares three things afterwards: the
 * files on disk, the records stored as path and volume label, and the boxes shown. A test first
 * catalogues its files, then queues the answers for the dialogs, and only then calls the command,
 * which takes those answers as it asks. Failures are recognised by the system's text for an errno
 * value followed by the command's tag. The last test also runs copy and move, to show that all
 * four commands stop in the same silent way.
 */
#include "FileCommandsFixture.h"
#include "fileops/FileCommands.h"

#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace sdx::fileops {
namespace {

using test::folderEntries;
using test::readBytes;
using test::systemText;
using test::writeBytes;

class RenameTest : public test::FileCommandsTest
{
};

TEST_F(RenameTest, ShowsTheEnteredPathFirstThenBothFullPathsAndKeepsDiskVolume)
{
    const QString song = cataloguedFile("music/SONG.MID", "OLDLABEL", "bytes");
    const QString answer = path("music/Better name.mid");
    toolkit.answerInput(answer);

    p_FileRename(host());

    // ASSERT rather than EXPECT, here and for the boxes below, because the next lines index the
    // list and must not run when it is too short.
    ASSERT_EQ(toolkit.inputs.size(), 1);
    EXPECT_EQ(toolkit.inputs[0].prompt, QStringLiteral("Please enter the new filename"));
    EXPECT_EQ(toolkit.inputs[0].title, kAppTitle);
    EXPECT_EQ(toolkit.inputs[0].preset, song);
    ASSERT_EQ(toolkit.boxes().size(), 2);
    EXPECT_EQ(toolkit.boxes()[0].text, answer);
    EXPECT_EQ(toolkit.boxes()[0].code, mb::OkOnly);
    EXPECT_EQ(toolkit.boxes()[0].title, kAppTitle);
    EXPECT_EQ(toolkit.boxes()[1].text, song + "  renamed to  " + answer);
    EXPECT_EQ(toolkit.boxes()[1].code, mb::OkOnly + mb::Information);
    EXPECT_EQ(toolkit.boxes()[1].title, QStringLiteral("Sonduvex32 rename file"));
    EXPECT_FALSE(QFileInfo::exists(song));
    // The content shows that the old file itself got the new name, not that an empty one was made
    // there.
    EXPECT_EQ(readBytes(answer), QByteArray("bytes"));
    // The label is left as it was, even where it is not the volume's.
    EXPECT_EQ(host().records(), QStringList { answer + "|OLDLABEL" });
    // The renamed record must still be the current one, already showing its new path.
    EXPECT_EQ(current("LongName"), answer);
}

TEST_F(RenameTest, ARenameIntoAnotherFolderMovesTheFileAndABareNameStaysInItsFolder)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK", "bytes");
    toolkit.answerInput(path("backup/SONG.MID"));
    // Without a leading slash the answer is taken from the folder of the current file, which is
    // backup after the first rename, not music. The test makes no folder "sub", so
    // "backup/sub/../renamed.mid" has to be reduced to "backup/renamed.mid" before it is used and
    // stored.
    toolkit.answerInput(QStringLiteral("sub/../renamed.mid"));

    p_FileRename(host());
    EXPECT_EQ(readBytes(path("backup/SONG.MID")), QByteArray("bytes"));
    p_FileRename(host());

    EXPECT_EQ(folderEntries(path("music")), QStringList());
    EXPECT_EQ(readBytes(path("backup/renamed.mid")), QByteArray("bytes"));
    EXPECT_EQ(host().records(), QStringList { path("backup/renamed.mid") + "|MIDIDISK" });
    // The second report names the first rename's target as the old path, so the command read the
    // updated record.
    EXPECT_EQ(toolkit.boxTexts().last(), path("backup/SONG.MID") + "  renamed to  " + path("backup/renamed.mid"));
}

TEST_F(RenameTest, NeverReplacesAnotherFile)
{
    // The two files differ in content, so an overwritten or swapped file would show below.
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK", "renaming");
    writeBytes(path("music/OTHER.MID"), "another song");
    const QStringList before = host().records();
    toolkit.answerInput(path("music/OTHER.MID"));

    p_FileRename(host());

    EXPECT_EQ(readBytes(song), QByteArray("renaming"));
    EXPECT_EQ(readBytes(path("music/OTHER.MID")), QByteArray("another song"));
    EXPECT_EQ(host().records(), before);
    // The entered path is shown before the rename is tried, so that box appears even when the
    // rename then fails; the error takes the place of the "renamed to" report.
    EXPECT_EQ(toolkit.boxTexts(), (QStringList { path("music/OTHER.MID"), systemText(EEXIST) + kFileRenameTag }));
}

TEST_F(RenameTest, AnEmptyOrCancelledAnswerFailsAtTheRenameAndChangesNothing)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK", "bytes");
    const QStringList before = host().records();
    // The first round answers with an empty text, the second with no answer at all, as when the
    // dialog is cancelled. Both must end alike.
    for (const std::optional<QString>& answer : { std::optional<QString>(QString()), std::optional<QString>() }) {
        // Drops the boxes of the round before, so that the comparison sees only the two of this
        // round.
        toolkit.clear();
        toolkit.answerInput(answer);
        p_FileRename(host());
        EXPECT_EQ(toolkit.boxTexts(), (QStringList { QString(), systemText(ENOENT) + kFileRenameTag }));
    }
    EXPECT_EQ(readBytes(song), QByteArray("bytes"));
    EXPECT_EQ(folderEntries(path("music")), QStringList { "SONG.MID" });
    EXPECT_EQ(host().records(), before);
}

// A hidden file counts as absent, so the record could not follow it: such a name is
// refused before the file or the record changes, whether typed bare or as a path.
TEST_F(RenameTest, ANameThatBeginsWithADotIsRefusedBeforeAnythingChanges)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK", "bytes");
    const QStringList before = host().records();
    // A bare name, a path into another folder, and a path whose last part only matters once "x/.."
    // is taken out: "music/x/../.mid" comes down to "music/.mid".
    for (const QString& answer : { QStringLiteral(".SONG.MID"), path("backup/.hidden.mid"), path("music/x/../.mid") }) {
        SCOPED_TRACE(answer.toStdString());
        toolkit.clear();
        toolkit.answerInput(answer);
        p_FileRename(host());
        EXPECT_EQ(toolkit.boxTexts(), (QStringList { answer, kHiddenNameText + kFileRenameTag }));
        ASSERT_EQ(toolkit.boxes().size(), 2);
        EXPECT_EQ(toolkit.boxes()[1].title, kAppTitle);
        EXPECT_EQ(folderEntries(path("music")), QStringList { "SONG.MID" });
        // folderEntries lists hidden files too, so a file moved to ".hidden.mid" would be found
        // here.
        EXPECT_EQ(folderEntries(path("backup")), QStringList());
        EXPECT_EQ(readBytes(song), QByteArray("bytes"));
        EXPECT_EQ(host().records(), before);
        EXPECT_EQ(current("LongName"), song);
    }
}

// An edit begun on the record (the record page's) goes on after the store, so what
// it saves later lands beside the new path.
TEST_F(RenameTest, AnEditInProgressGoesOnAfterTheRecordIsStored)
{
    cataloguedFile("music/SONG.MID", "MIDIDISK");
    // The edit has to be open before the rename, which stores its own change to the same record.
    dattabData().edit();
    toolkit.answerInput(path("music/NEW.MID"));

    p_FileRename(host());

    EXPECT_EQ(dattabData().editMode(), catalogue::dbEditInProgress);
    dattabData().setValue("Title", "Typed meanwhile");
    // This update must write the title without bringing back the old LongName from when the edit
    // began.
    dattabData().update();
    EXPECT_EQ(host().records(), QStringList { path("music/NEW.MID") + "|MIDIDISK" });
    EXPECT_EQ(current("Title"), QStringLiteral("Typed meanwhile"));
}

class DeleteTest : public test::FileCommandsTest
{
};

// The middle one of three records is deleted on purpose: landing on A shows that the command goes
// to the first record and not to the neighbour C.
TEST_F(DeleteTest, AskedYesDeletesTheFileThenTheRecordAndShowsTheFirstRecord)
{
    const QString first = cataloguedFile("music/A.MID", "MIDIDISK");
    const QString second = cataloguedFile("music/B.MID", "MIDIDISK");
    const QString third = cataloguedFile("music/C.MID", "MIDIDISK");
    dattabData().moveNext(); // B current
    // Only the question needs a queued answer; the report box that follows is shown without one.
    toolkit.answerBox(answer::Yes);

    p_FileDelete(host());

    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(host().records(), (QStringList { first + "|MIDIDISK", third + "|MIDIDISK" }));
    // Positions count from 0, and -1 means that there is no current record, as the next test
    // expects.
    EXPECT_EQ(dattabData().absolutePosition(), 0);
    EXPECT_EQ(dattabData().recordCount(), 2);
    EXPECT_EQ(current("LongName"), first);
    EXPECT_TRUE(host().calls.contains("p_CheckDataForm"));
    ASSERT_EQ(toolkit.boxes().size(), 2);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Are you sure on deleting the file?"));
    EXPECT_EQ(toolkit.boxes()[0].code, mb::YesNo + mb::Question);
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 delete file"));
    EXPECT_EQ(toolkit.boxes()[1].text, second + "  killed!");
    EXPECT_EQ(toolkit.boxes()[1].code, mb::OkOnly + mb::Information);
    EXPECT_EQ(toolkit.boxes()[1].title, QStringLiteral("Sonduvex32 delete file"));
}

TEST_F(DeleteTest, DeletingTheLastRecordLeavesNoCurrentRecord)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK");
    toolkit.answerBox(answer::Yes);

    p_FileDelete(host());

    EXPECT_FALSE(QFileInfo::exists(song));
    EXPECT_TRUE(host().records().isEmpty());
    EXPECT_EQ(dattabData().recordCount(), 0);
    EXPECT_EQ(dattabData().absolutePosition(), -1);
    EXPECT_EQ(toolkit.boxTexts().last(), song + "  killed!");
}

TEST_F(DeleteTest, AnsweredNoLeavesTheFileAndTheRecord)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK");
    toolkit.answerBox(answer::No);

    p_FileDelete(host());

    EXPECT_TRUE(QFileInfo::exists(song));
    EXPECT_EQ(host().records(), QStringList { song + "|MIDIDISK" });
    // Just the question was shown: a refusal gives no report.
    EXPECT_EQ(toolkit.boxes().size(), 1);
}

TEST_F(DeleteTest, AFileThatCannotBeDeletedKeepsItsRecord)
{
    const QString song = cataloguedFile("music/SONG.MID", "MIDIDISK");
    // Deleting a file needs write permission on its folder, so the folder is locked, not the file.
    // This has to come after the file is made, and the object's end makes the folder writable
    // again.
    test::ReadOnlyFolder readOnly(path("music"));
    if (!readOnly.done())
        GTEST_SKIP() << readOnly.skipReason().toStdString();
    toolkit.answerBox(answer::Yes);

    p_FileDelete(host());

    // Root ignores mode bits, so ReadOnlyFolder gives it a read-only mount, which fails with
    // EROFS; for other users the mode 0555 fails with EACCES.
    const int expected = ::geteuid() == 0 ? EROFS : EACCES;
    EXPECT_EQ(toolkit.boxTexts().last(), systemText(expected) + kFileDeleteTag);
    EXPECT_TRUE(QFileInfo::exists(song));
    EXPECT_EQ(host().records(), QStringList { song + "|MIDIDISK" });
    EXPECT_EQ(current("LongName"), song);
}

// Every command ends without a box or a dialog when the current record's file is not
// on disk (or is hidden, or there is no record at all).
TEST_F(DeleteTest, EveryCommandEndsSilentlyWithoutAFileOnDisk)
{
    const struct
    {
        const char* name;
        // This pointer type also selects the form of p_FileMove that takes only the host, not the
        // one with a callback.
        void (*command)(catalogue::MainHost&);
    } commands[] = {
        { "copy", &p_FileCopy },
        { "move", &p_FileMove },
        { "rename", &p_FileRename },
        { "delete", &p_FileDelete },
    };
    // The toolkit is not cleared between commands, so after one unwanted box the later checks fail
    // as well; the first message names the command at fault.
    const auto runAll = [&](const char* situation) {
        for (const auto& c : commands) {
            c.command(host());
            EXPECT_TRUE(toolkit.boxes().isEmpty()) << c.name << ", " << situation;
            EXPECT_TRUE(toolkit.folderTitles().isEmpty()) << c.name << ", " << situation;
            EXPECT_TRUE(toolkit.inputs.isEmpty()) << c.name << ", " << situation;
        }
    };

    runAll("empty catalogue");
    catalogue.addRecord({ { "LongName", path("music/gone.mid") }, { "DiskVolume", "MIDIDISK" } });
    writeBytes(path("music/.hidden.mid"), "bytes");
    catalogue.addRecord({ { "LongName", path("music/.hidden.mid") }, { "DiskVolume", "MIDIDISK" } });
    catalogue.addRecord({ { "LongName", path("music") }, { "DiskVolume", "MIDIDISK" } });
    // Makes the host see the records just added. The loop below counts on the first of them being
    // current afterwards.
    host().p_RefreshData();
    // The names follow the order in which the records were added, one moveNext for each.
    for (const char* situation : { "file not on disk", "hidden file", "a folder" }) {
        runAll(situation);
        dattabData().moveNext();
    }
    // All three records survive, so delete does not drop a record merely because its file is
    // absent.
    EXPECT_EQ(host().records().size(), 3);
    EXPECT_TRUE(QFileInfo::exists(path("music/.hidden.mid")));
}

} // namespace
} // namespace sdx::fileops
