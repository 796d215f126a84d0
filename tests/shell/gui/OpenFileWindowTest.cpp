/*
 * Checks that opening a file by its path puts the window in find mode with just the record of that
 * file. A real file is written to a temporary folder, which gets a faked volume label, and three
 * records are stored before the window loads. OpenFileInCatalogue then runs on the loaded window,
 * and the found set and the page are compared with the one matching record.
 */
#include "support/FakeVolumeLabels.h"
#include "support/GuiMainWindowFixture.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/Globals.h"
#include "records/ui/NavigationBar.h"
#include "scan/OpenFileRequest.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

namespace sdx::test {
namespace {

using OpenFileWindow = GuiMainWindowFixture;

// What `sonduvex32 FILE` and a file handed over by a second start do in the window.
TEST_F(OpenFileWindow, ACataloguedFileShowsItsRecordAsTheFoundSet)
{
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    const QString song = disk.path() + QStringLiteral("/Jazz/take five.mid");
    ASSERT_TRUE(QDir().mkpath(disk.path() + QStringLiteral("/Jazz")));
    QFile file(song);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MThd");
    file.close();
    FakeVolumeLabels labels;
    labels.addVolume(disk.path(), QStringLiteral("SONGS"));
    catalogue.addRecord(
        { { "Title", "Blue Rondo" }, { "LongName", disk.path() + "/Jazz/blue rondo.mid" }, { "DiskVolume", "SONGS" } });
    catalogue.addRecord({ { "Title", "Take Five" }, { "LongName", song }, { "DiskVolume", "SONGS" } });
    // Same path as the record above, other volume. The path alone would fit two records and the
    // volume SONGS alone also two; only both together leave the single key expected below.
    catalogue.addRecord({ { "Title", "Take Five elsewhere" }, { "LongName", song }, { "DiskVolume", "OTHER" } });
    openMainWindow();
    ASSERT_TRUE(loaded());

    scan::OpenFileInCatalogue(window(), song);

    EXPECT_TRUE(toolkit.boxes().isEmpty()) << toolkit.boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(gbFindMode);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Sonduvex32 FindMode"));
    catalogue::Recordset* shown = window().dattabData().recordset();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->keys().size(), 1u);
    EXPECT_EQ(shown->value(QStringLiteral("Title")).toString(), QStringLiteral("Take Five"));
    EXPECT_EQ(window().recordPage().txtFields(0)->text(), QStringLiteral("Take Five"));
}

} // namespace
} // namespace sdx::test
