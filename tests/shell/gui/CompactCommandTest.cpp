/*
 * Compacts the catalogue by shortcut while a loaded main window has it open, then checks the files
 * on disk and the window's record sources. The catalogue is filled before the window opens, and
 * the record sources have to be usable again afterwards without loading the window anew.
 */
#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "records/ui/RecordPage.h"
#include "support/GuiMainWindowFixture.h"

#include <QFileInfo>
#include <QKeySequence>

namespace {

using namespace sdx;

class CompactCommand : public test::GuiMainWindowFixture
{
};

// Ctrl+R on the real window: the catalogue is compacted under the window's record
// sources and read again, the first record current and both lookup lists bound.
TEST_F(CompactCommand, CtrlRCompactsAndReopensTheCatalogue)
{
    catalogue.addStyle(QStringLiteral("Pop"));
    catalogue.addClass(QStringLiteral("Demo"));
    for (const char* title : { "First", "Second", "Third" })
        catalogue.addRecord({ { QStringLiteral("Title"), QString::fromLatin1(title) } });
    auto& w = openMainWindow();
    ASSERT_TRUE(loaded());
    // Leaves the first record on purpose, so that position 0 after the command proves a fresh read
    // and not an untouched cursor.
    w.dattabData().recordset()->moveLast();

    // Queued beforehand, because the closing message appears while the shortcut is still being
    // handled.
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(pressShortcut(QKeySequence(Qt::CTRL | Qt::Key_R)));
    EXPECT_EQ(toolkit.boxTexts(), QStringList { QStringLiteral("Compacting done") });
    EXPECT_EQ(toolkit.mousePointer(), MousePointer::Default);

    const QString folder = catalogue.folder();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Sonduvex.BAK")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Sonduvex.NEW")));
    // Fetched again after the command, since the source was reopened and an earlier pointer may no
    // longer hold.
    catalogue::Recordset* set = w.dattabData().recordset();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->recordCount(), 3);
    EXPECT_EQ(set->absolutePosition(), 0);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("First"));
    records::RecordPage& page = w.recordPage();
    EXPECT_TRUE(page.dattabStyle().isOpen());
    EXPECT_TRUE(page.dattabClass().isOpen());
    EXPECT_EQ(page.dattabStyle().databaseName(), catalogue.path());
}

} // namespace
