// Everything that reads the main window's set again as the whole catalogue
// (p_RefreshData) in the found state of find mode: the window must not go on showing
// find mode over the whole catalogue, where "Delete found set" would take all of it.
// It leaves find mode as Leave find mode does.

#include "support/GuiMainWindowFixture.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/Globals.h"
#include "records/ui/NavigationBar.h"
#include "records/ui/RecordPage.h"
#include "scan/ScanTestTree.h"
#include "scan/ui/frmWinSeek.h"
#include "support/FakeVolumeLabels.h"
#include "support/GuiWait.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace sdx::test {
namespace {

using records::RecordCommand;

enum class Caller { Compaction, AddOneFile, ScanWindowExit };

struct RefreshCase
{
    const char* name;
    Caller caller;
    int records; // the whole catalogue afterwards
};

class RefreshInFindMode : public GuiMainWindowFixture, public ::testing::WithParamInterface<RefreshCase>
{
protected:
    records::RecordPage& page() { return window().recordPage(); }

    void findTitles(const QString& example)
    {
        ASSERT_TRUE(clickMenuItem(211));
        QLineEdit* title = page().txtFields(0);
        title->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == title; }, 1000));
        QTest::keyClicks(title, example);
        ASSERT_TRUE(clickMenuItem(212));
    }

    static scan::frmWinSeek* scanWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<scan::frmWinSeek*>(widget); form && form->isVisible())
                return form;
        }
        return nullptr;
    }

    // The caller, as the user reaches it.
    void run(Caller caller)
    {
        switch (caller) {
        case Caller::Compaction:
            toolkit.answerBox(answer::Ok); // "Compacting done"
            ASSERT_TRUE(pressShortcut(QKeySequence(Qt::CTRL | Qt::Key_R)));
            ASSERT_EQ(toolkit.boxTexts(), QStringList { QStringLiteral("Compacting done") });
            break;
        case Caller::AddOneFile:
            toolkit.answerOpen({ 0, tree.path(QStringLiteral("new.mid")) });
            toolkit.answerBox(answer::Yes); // "Save new record?"
            ASSERT_TRUE(pressShortcut(QKeySequence(Qt::CTRL | Qt::Key_N)));
            ASSERT_EQ(toolkit.boxTexts(), QStringList { QStringLiteral("Save new record?") });
            break;
        case Caller::ScanWindowExit: {
            toolkit.answerFolder(tree.root());
            ASSERT_TRUE(clickToolbar(QStringLiteral("scan")));
            QPointer<scan::frmWinSeek> form = scanWindow();
            ASSERT_TRUE(form);
            auto* search = form->findChild<QPushButton*>(QStringLiteral("cmdSearch"));
            auto* exit = form->findChild<QPushButton*>(QStringLiteral("cmdExit"));
            search->click(); // the walk adds new.mid through the main window's set
            ASSERT_EQ(form->windowTitle(), QStringLiteral("Searching done"));
            exit->click();
            ASSERT_TRUE(waitUntil([&] { return form.isNull() || !form->isVisible(); }));
            ASSERT_FALSE(gbBusy);
            break;
        }
        }
    }

    ScanTestTree tree;
    FakeVolumeLabels labels;
};

TEST_P(RefreshInFindMode, LeavesFindModeAndShowsTheWholeCatalogue)
{
    const RefreshCase& c = GetParam();
    for (const char* title : { "lo one", "keep", "lo two" })
        catalogue.addRecord({ { QStringLiteral("Title"), QString::fromLatin1(title) } });
    tree.file(QStringLiteral("new.mid"));
    labels.addVolume(tree.root(), QStringLiteral("SONGS"));
    shell::frmtabData& w = openMainWindow();
    findTitles(QStringLiteral("lo"));
    page().navigationBar()->moveNext();
    ASSERT_EQ(page().navigationCaption(), QStringLiteral(" Record: 2 of 2 found records"));
    toolkit.clear();

    run(c.caller);
    if (HasFatalFailure())
        return;

    EXPECT_FALSE(gbFindMode);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32"));
    EXPECT_EQ(page().navigationCaption(), QStringLiteral(" Record: 1 of %1").arg(c.records));
    ASSERT_NE(page().recordset(), nullptr);
    EXPECT_EQ(static_cast<int>(page().recordset()->keys().size()), c.records);
    EXPECT_EQ(page().txtFields(0)->text(), QStringLiteral("lo one"));
    EXPECT_TRUE(page().inputsBound());
    // The commands of find mode as after Leave find mode.
    EXPECT_TRUE(page().action(RecordCommand::SearchEnter)->isEnabled());
    EXPECT_FALSE(page().action(RecordCommand::SearchExit)->isEnabled());
    EXPECT_FALSE(page().action(RecordCommand::Search)->isEnabled());
    EXPECT_TRUE(page().listViewEnabled());
    // Nothing can delete the whole catalogue as a "found set", nor run over it.
    EXPECT_FALSE(clickMenuItem(214));
    toolkit.clear();
    w.p_DoCommand(409);
    EXPECT_EQ(toolkit.boxTexts(),
        QStringList {
            QStringLiteral("First activate find mode, select the files you want, then update selected files") });
    // A find afterwards finds within the whole catalogue again.
    findTitles(QStringLiteral("lo"));
    EXPECT_EQ(page().navigationCaption(), QStringLiteral("2 Records found"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32 FindMode"));
}

INSTANTIATE_TEST_SUITE_P(Callers, RefreshInFindMode,
    ::testing::Values(RefreshCase { "CompactionCtrlR", Caller::Compaction, 3 },
        RefreshCase { "AddOneFileCtrlN", Caller::AddOneFile, 4 },
        RefreshCase { "ScanWindowExit", Caller::ScanWindowExit, 4 }),
    [](const ::testing::TestParamInfo<RefreshCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace sdx::test
