// Saving an edit in the window while the catalogue's server is stopped: the save's
// error box, answered Retry once the server is back, stores the edit with no box more.

#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"
#include "support/OwnTestServer.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "platform/Settings.h"
#include "records/ui/RecordPage.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace sdx::test {
namespace {

// One row of the test: the number of the box during which the server returns is also the number of
// Retry answers and of boxes expected.
struct EditRetryCase
{
    const char* name;
    int resumeAtBox; // the server is started again while this box (1-based) is open
};

class ServerEditRetry : public GuiMainWindowFixture, public ::testing::WithParamInterface<EditRetryCase>
{
protected:
    void SetUp() override
    {
        GuiMainWindowFixture::SetUp();
        QString whyNot;
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine that
        // cannot start the server skips the test instead of failing it.
        if (!server.start(&whyNot))
            GTEST_SKIP() << whyNot.toStdString();
        ASSERT_TRUE(catalogue::Database::createIfMissing(server.location()));
        auto records
            = catalogue::Recordset::open(catalogue::Database::open(server.location()), QStringLiteral("tabData"));
        records->addNew();
        records->setValue(QStringLiteral("LongName"), QStringLiteral("/midi/on the server.mid"));
        records->setValue(QStringLiteral("DiskVolume"), QStringLiteral("SERVER"));
        records->setValue(QStringLiteral("Title"), QStringLiteral("on the server"));
        records->update();
        // Has to be set before the test opens the main window, which is to load the server's
        // catalogue instead of the fixture's own.
        settings.setValue(key::DatabaseName, server.location());
    }

    // Opens the catalogue by its location instead of asking the window, so the result is what was
    // stored and not what the field shows. The server must be running; the table holds one record,
    // so no search is needed.
    QString storedTitle() const
    {
        auto records
            = catalogue::Recordset::open(catalogue::Database::open(server.location()), QStringLiteral("tabData"));
        return records->value(QStringLiteral("Title")).toString();
    }

    OwnTestServer server;
};

TEST_P(ServerEditRetry, RetryAfterTheServerIsBackStoresTheEdit)
{
    const EditRetryCase& c = GetParam();
    openMainWindow();
    ASSERT_TRUE(loaded());
    records::RecordPage& page = window().recordPage();
    ASSERT_TRUE(clickMenuItem(204));
    QLineEdit* title = page.txtFields(0);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == title; }));
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title, QStringLiteral("edited"));

    // Halted only after the edit has begun and the text is typed, so the save is what meets the
    // lost connection.
    ASSERT_TRUE(server.halt());
    for (int i = 0; i < c.resumeAtBox; ++i)
        toolkit.answerBox(answer::Retry);
    int shown = 0;
    // Runs while a box is open, before its answer takes effect. With resumeAtBox 2, the first box
    // leaves the server down, Retry fails and brings the second box; that one resumes the server,
    // and its Retry stores the edit.
    toolkit.onBox = [&](const ScriptedToolkit::Box&) {
        if (++shown == c.resumeAtBox) {
            ASSERT_TRUE(server.resume());
        }
    };
    ASSERT_TRUE(pressShortcut(QKeySequence(QStringLiteral("Ctrl+S"))));

    ASSERT_EQ(toolkit.boxes().size(), c.resumeAtBox) << toolkit.boxTexts().join('|').toStdString();
    EXPECT_TRUE(toolkit.allAnswersUsed());
    for (const ScriptedToolkit::Box& box : toolkit.boxes()) {
        EXPECT_TRUE(box.text.startsWith(
            QStringLiteral("Fehler beim Speichern\n\r\n\rThe connection to the catalogue server was lost: ")))
            << box.text.toStdString();
        EXPECT_EQ(box.buttons(), mb::AbortRetryIgnore);
    }
    EXPECT_EQ(lastErrSource(), QStringLiteral("cmdUpdate_Click"));
    EXPECT_FALSE(page.editInProgress());
    EXPECT_EQ(storedTitle().toStdString(), "edited");

    // The window goes on working on the new connection: the next edit needs no box.
    toolkit.onBox = nullptr;
    ASSERT_TRUE(clickMenuItem(204));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == title; }));
    // Moves the cursor behind the text, so the typed part is appended and gives "edited again".
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" again"));
    ASSERT_TRUE(pressShortcut(QKeySequence(QStringLiteral("Ctrl+S"))));
    // The boxes were not cleared since the first save, so an unchanged count means that this save
    // showed none.
    EXPECT_EQ(toolkit.boxes().size(), c.resumeAtBox) << toolkit.boxTexts().join('|').toStdString();
    EXPECT_EQ(storedTitle().toStdString(), "edited again");
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Answers, ServerEditRetry,
    ::testing::Values(EditRetryCase { "BackAtTheFirstBox", 1 }, EditRetryCase { "RetryWhileItIsDownAsksAgain", 2 }),
    [](const ::testing::TestParamInfo<EditRetryCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace sdx::test
