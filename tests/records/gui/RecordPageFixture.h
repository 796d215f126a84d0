#pragma once

#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Settings.h"
#include "records/ui/NavigationBar.h"
#include "records/ui/RecordCommands.h"
#include "records/ui/RecordPage.h"
#include "support/MemorySettings.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace sdx::records::test {

// The main window as far as the record page sees it.
class FakeHost : public RecordPageHost
{
public:
    void setWindowCaption(const QString& c) override { caption = c; }
    QString windowCaption() const override { return caption; }
    // Keeps the last state per key; a key that is absent was never set by the page.
    void setToolbarButtonEnabled(const QString& key, bool enabled) override { toolbar[key] = enabled; }
    void p_PlaymodeBtnDisable() override { playMode = QStringLiteral("disabled"); }
    void p_PlaymodeBtnEnable() override { playMode = QStringLiteral("enabled"); }
    // Counts the request and returns, so the test process goes on and code after the call still
    // runs.
    void endProgramNow() override { ++ended; }
    void setMenuItemEnabled(int index, bool enabled) override { menu[index] = enabled; }

    QString caption = QStringLiteral("Sonduvex32");
    QMap<QString, bool> toolbar;
    QMap<int, bool> menu;
    QString playMode;
    int ended = 0;
};

// While it lives, the table tabData is gone behind the window's back (renamed by
// another connection), so storing or finding records fails; it comes back afterwards.
class TableGoneBehindTheWindow
{
public:
    explicit TableGoneBehindTheWindow(const QString& catalogue)
        : m_other(catalogue::Database::open(catalogue))
    {
        EXPECT_TRUE(
            QSqlQuery(m_other->connection()).exec(QStringLiteral("ALTER TABLE \"tabData\" RENAME TO \"tabGone\"")));
    }
    ~TableGoneBehindTheWindow()
    {
        EXPECT_TRUE(
            QSqlQuery(m_other->connection()).exec(QStringLiteral("ALTER TABLE \"tabGone\" RENAME TO \"tabData\"")));
        m_other->close();
    }
    TableGoneBehindTheWindow(const TableGoneBehindTheWindow&) = delete;
    TableGoneBehindTheWindow& operator=(const TableGoneBehindTheWindow&) = delete;

private:
    std::shared_ptr<catalogue::Database> m_other;
};

class RecordPageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        clearLastError();
        // A server catalogue is found by the setting (the program folder's default is a file).
        if (sdx::test::serverCatalogueRun())
            settings.setValue(key::DatabaseName, catalogue.path());
    }
    void TearDown() override
    {
        page.reset();
        resetGlobals();
        EXPECT_TRUE(toolkit.allAnswersUsed());
    }

    // Adds records with these titles (in this order).
    void addTitles(const QStringList& titles)
    {
        for (const QString& t : titles)
            catalogue.addRecord({ { QStringLiteral("Title"), t } });
    }

    // Opens the page as the main window does at start-up.
    void openPage()
    {
        page = std::make_unique<RecordPage>(host);
        // The sort state is read through a lambda at the time of need, so a test may change bSort
        // after the page is open. Commands are installed before the data is loaded and the form
        // checked.
        installRecordCommands(*page, [this] { return bSort; });
        page->resize(900, 600);
        page->show();
        page->p_RefreshData();
        page->p_CheckDataForm();
    }

    catalogue::Recordset& rs() { return *page->dattabData().recordset(); }
    QString title() const { return page->txtFields(0)->text(); }
    QString caption() const { return page->navigationCaption(); }
    bool enabled(RecordCommand c) const { return page->action(c)->isEnabled(); }
    void click(RecordCommand c)
    {
        // Clicking a disabled button does nothing in Qt, so without this check a test could go on
        // as if the command had run.
        ASSERT_TRUE(page->button(c)->isEnabled());
        page->button(c)->click();
    }
    // A fresh look at the stored record with this title.
    QVariant stored(const QString& titleOfRecord, const QString& field) const
    {
        auto set = catalogue::Recordset::open(catalogue.open(), QStringLiteral("tabData"));
        set->findFirst(QStringLiteral("[Title] like '%1'").arg(titleOfRecord));
        // An invalid QVariant means that no record has the title.
        return set->noMatch() ? QVariant() : set->value(field);
    }
    int storedCount() const
    {
        auto set = catalogue::Recordset::open(catalogue.open(), QStringLiteral("tabData"));
        // An empty set is at both ends at once and returns here, before the move to the last
        // record. The count is read after that move.
        if (set->bof() && set->eof())
            return 0;
        set->moveLast();
        return set->recordCount();
    }

    sdx::test::ScriptedToolkit toolkit;
    sdx::test::MemorySettings settings;
    sdx::test::TempCatalogue catalogue;
    FakeHost host;
    bool bSort = false; // the toolbar's sort button
    std::unique_ptr<RecordPage> page;
};

} // namespace sdx::records::test
