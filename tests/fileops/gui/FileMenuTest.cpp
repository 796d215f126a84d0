/*
 * Clicks the File menu entries of the real main window and checks that file, stored record and
 * record page agree afterwards. SetUp makes two files with their records before a test opens the
 * window, and the dialogs take their answers from a queue filled before each click.
 */
#include "catalogue/Database.h"
#include "fileops/TestVolumes.h"
#include "support/FakeVolumeLabels.h"
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace sdx::test {
namespace {

// The File menu of the real main window over files in a temporary folder: the
// commands reach the files, and the record page shows the record as stored.
class FileMenuTest : public GuiMainWindowFixture
{
protected:
    void SetUp() override
    {
        GuiMainWindowFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(path("music")));
        ASSERT_TRUE(QDir().mkpath(path("usb")));
        labels.addVolume(root(), "MIDIDISK");
        // The folder usb lies inside the volume labelled MIDIDISK but has its own label, so a move
        // into it must change the stored label.
        labels.addVolume(path("usb"), "USB");
        for (const char* name : { "A.MID", "B.MID" }) {
            // Each file contains its own name, which lets the rename test recognise it under a new
            // one.
            writeBytes(path("music/") + name, name);
            catalogue.addRecord({ { "LongName", path("music/") + name }, { "DiskVolume", "MIDIDISK" } });
        }
    }

    // The canonical path has symbolic links resolved, so the paths compared do not differ by a
    // linked temporary folder.
    QString root() const { return QDir(files.path()).canonicalPath(); }
    QString path(const QString& relative) const { return root() + "/" + relative; }
    QString longNameBox() { return window().recordPage().txtFields(8)->text(); }
    QStringList stored()
    {
        // Reads through the database, not the page, to see what was really saved. Sorting by key
        // keeps A.MID's record at index 0.
        const auto database = catalogue.open();
        QSqlQuery query(database->connection());
        query.exec(R"(SELECT "LongName", "DiskVolume", "Title" FROM "tabData" ORDER BY "RecordKey")");
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString() + "|" + query.value(1).toString() + "|" + query.value(2).toString();
        return rows;
    }

    QTemporaryDir files;
    FakeVolumeLabels labels;
};

TEST_F(FileMenuTest, MoveAndDeleteFromTheFileMenuKeepTheRecordPageInStep)
{
    openMainWindow();
    ASSERT_EQ(longNameBox(), path("music/A.MID"));

    toolkit.answerFolder(path("usb"));
    ASSERT_TRUE(clickMenuItem(102));
    EXPECT_TRUE(QFileInfo::exists(path("usb/A.MID")));
    EXPECT_EQ(longNameBox(), path("usb/A.MID"));
    // The title was never set, hence nothing after the last bar.
    EXPECT_EQ(stored().value(0), path("usb/A.MID") + "|USB|");

    toolkit.answerBox(answer::Yes);
    ASSERT_TRUE(clickMenuItem(104));
    EXPECT_FALSE(QFileInfo::exists(path("usb/A.MID")));
    EXPECT_EQ(stored(), QStringList { path("music/B.MID") + "|MIDIDISK|" });
    EXPECT_EQ(longNameBox(), path("music/B.MID"));
    EXPECT_EQ(toolkit.boxTexts().last(), path("usb/A.MID") + "  killed!");
    EXPECT_TRUE(toolkit.allAnswersUsed());
}

TEST_F(FileMenuTest, RenameFromTheFileMenuShowsTheNewPathOnTheRecordPage)
{
    openMainWindow();
    toolkit.answerInput(path("music/Renamed.mid"));
    // One answer for the box with the entered path, one for the "renamed to" report.
    toolkit.answerBox(answer::Ok);
    toolkit.answerBox(answer::Ok);

    ASSERT_TRUE(clickMenuItem(103));

    EXPECT_EQ(longNameBox(), path("music/Renamed.mid"));
    EXPECT_EQ(stored().value(0), path("music/Renamed.mid") + "|MIDIDISK|");
    EXPECT_EQ(readBytes(path("music/Renamed.mid")), QByteArray("A.MID"));
    // An answer left over would mean that an expected dialog never came.
    EXPECT_TRUE(toolkit.allAnswersUsed());
}

} // namespace
} // namespace sdx::test
