#include "catalogue/CompactSonduvex.h"
#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "platform/Settings.h"
#include "support/MemorySettings.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <gtest/gtest.h>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

// Compacting a server catalogue runs the server's maintenance with the boxes of the file.
TEST(ServerCompaction, RunsTheServersMaintenanceWithTheSameBoxes)
{
    test::TempServerDatabase server;
    if (!server.available())
        GTEST_SKIP() << server.reason().toStdString();
    ASSERT_TRUE(Database::createIfMissing(server.location()));
    test::ScriptedToolkit toolkit;
    test::MemorySettings settings;
    settings.m_values.insert(key::DatabaseName, server.location());
    RecordSource dattabData { QStringLiteral("dattabData") };
    RecordSource dattabClass { QStringLiteral("dattabClass") };
    RecordSource dattabStyle { QStringLiteral("dattabStyle") };
    dattabData.setDatabaseName(server.location());
    dattabData.setRecordSource(QStringLiteral("tabData"));
    dattabData.refresh();
    toolkit.answerBox(answer::Ok);
    int refreshes = 0;
    QStringList statusTexts;
    CompactSonduvex(
        { dattabData, dattabClass, dattabStyle }, [&] { ++refreshes; },
        [&](const QString& text) { statusTexts << text; });

    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Compacting done"));
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 compact database"));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(statusTexts,
        (QStringList { QStringLiteral("Compacting the catalogue…"),
            QStringLiteral("Compacting the catalogue: checking and repairing it…"),
            QStringLiteral("Compacting the catalogue: writing the compacted copy…"), QString() }));
    EXPECT_EQ(toolkit.mousePointer(), MousePointer::Default);
    // Other clients work on meanwhile: the window's own set stayed open.
    EXPECT_TRUE(dattabData.isOpen());
    EXPECT_EQ(server.value(QStringLiteral("SELECT count(*) FROM pg_stat_user_tables WHERE relname = 'tabData' AND "
                                          "last_vacuum IS NOT NULL AND last_analyze IS NOT NULL")),
        QStringLiteral("1"));
}

} // namespace
