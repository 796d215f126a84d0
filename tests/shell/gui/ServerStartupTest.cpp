// The start-up of the window with a server catalogue whose server cannot be reached:
// the opening's error box with the server's own words, answered by script, and what
// each answer leaves.

#include "support/GuiMainWindowFixture.h"
#include "support/OwnTestServer.h"

#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Settings.h"

#include <QApplication>

namespace sdx::test {
namespace {

struct ServerStartupCase
{
    const char* name;
    std::vector<int> answers; // to the boxes, in order
    int resumeAtBox; // the server is started again while this box (1-based) is open; 0: never
    bool opened; // the catalogue is open after loading; otherwise the program ended
};

class ServerStartup : public GuiMainWindowFixture, public ::testing::WithParamInterface<ServerStartupCase>
{
protected:
    void SetUp() override
    {
        GuiMainWindowFixture::SetUp();
        QString whyNot;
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
        settings.setValue(key::DatabaseName, server.location());
    }

    OwnTestServer server;
};

TEST_P(ServerStartup, TheBoxGivesTheServersWordsAndTheAnswerDecides)
{
    const ServerStartupCase& c = GetParam();
    ASSERT_TRUE(server.halt());
    for (int answer : c.answers)
        toolkit.answerBox(answer);
    int shown = 0;
    toolkit.onBox = [&](const ScriptedToolkit::Box&) {
        if (++shown == c.resumeAtBox) {
            ASSERT_TRUE(server.resume());
        }
    };

    shell::frmtabData& w = openMainWindow();

    // Never a crash nor an empty window: the catalogue is shown, or Abort ends the
    // program as for any catalogue that cannot be opened. No open dialog was asked for.
    EXPECT_EQ(loaded(), c.opened);
    EXPECT_EQ(w.programEnded(), !c.opened);
    EXPECT_EQ(endProgramCalls(), c.opened ? 0 : 1);
    EXPECT_TRUE(toolkit.openRequests().isEmpty()) << "a server location is no missing file";
    ASSERT_EQ(toolkit.boxes().size(), static_cast<qsizetype>(c.answers.size()))
        << toolkit.boxTexts().join('|').toStdString();
    EXPECT_TRUE(toolkit.allAnswersUsed());
    for (const ScriptedToolkit::Box& box : toolkit.boxes()) {
        EXPECT_TRUE(
            box.text.startsWith(kOopsText + QStringLiteral("\n\r\n\rCould not connect to the catalogue server '")
                + server.location() + QStringLiteral("': ")))
            << box.text.toStdString();
        // The server's own words: libpq's, naming the socket it could not reach.
        EXPECT_TRUE(box.text.contains(QStringLiteral("No such file or directory"))) << box.text.toStdString();
        EXPECT_EQ(box.buttons(), mb::AbortRetryIgnore);
        EXPECT_FALSE(box.text.contains(QStringLiteral("password"), Qt::CaseInsensitive));
    }
    EXPECT_EQ(lastErrSource(), QStringLiteral("p_RefreshData"));
    EXPECT_EQ(w.dattabData().isOpen(), c.opened);
    if (c.opened) {
        EXPECT_TRUE(w.isVisible()) << "an opened catalogue in a window never shown";
        EXPECT_EQ(w.dattabData().databaseName(), server.location());
        EXPECT_EQ(
            w.dattabData().recordset()->value(QStringLiteral("Title")).toString(), QStringLiteral("on the server"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ServerStartup,
    ::testing::Values(ServerStartupCase { "RetryAfterTheServerIsBackOpens", { answer::Retry }, 1, true },
        ServerStartupCase { "RetryWhileItIsDownAsksAgain", { answer::Retry, answer::Retry }, 2, true },
        ServerStartupCase { "AbortEndsTheProgram", { answer::Abort }, 0, false }),
    [](const ::testing::TestParamInfo<ServerStartupCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace sdx::test
