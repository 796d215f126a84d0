#include "RecordPageFixture.h"

#include "catalogue/ChangeNotices.h"
#include "records/ui/FindMode.h"
#include "scan/ScanTestTree.h"
#include "support/GuiWait.h"

#include <QProcess>
#include <QTableView>
#include <QTest>

namespace sdx::records::test {
namespace {

using sdx::test::waitUntil;

// Up to this long for what another process or the server does.
constexpr int kPatienceMs = 20000;
constexpr int kTitleColumn = 6; // of grdTable

// The record page on a server catalogue while other clients change it, each a
// process of its own: the page shows their changes without being asked.
class RecordPageChangesTest : public RecordPageFixture
{
protected:
    void SetUp() override
    {
        if (!sdx::test::serverCatalogueRun())
            GTEST_SKIP() << "other clients' changes are told by a server catalogue only";
        RecordPageFixture::SetUp();
    }

    // Opens the page and waits until it hears the server's notices.
    void openListening()
    {
        openPage();
        QObject::connect(
            &page->changeNotices(), &catalogue::ChangeNotices::recordsChangedElsewhere, [this] { ++told; });
        ASSERT_TRUE(waitUntil([&] { return page->changeNotices().listening(); }, kPatienceMs));
    }

    // Another client changes the catalogue (ServerChangeChild.cpp) and ends.
    void elsewhere(const QStringList& args)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(SDX_SERVER_CHANGE_CHILD), QStringList { catalogue.path() } + args);
        ASSERT_TRUE(child.waitForFinished(kPatienceMs));
        ASSERT_EQ(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), QStringLiteral("done"))
            << args.join(' ').toStdString();
    }
    void editedElsewhere(const QString& from, const QString& to) { elsewhere({ QStringLiteral("edit"), from, to }); }
    void deletedElsewhere(const QString& what) { elsewhere({ QStringLiteral("delete"), what }); }

    QString gridTitle(int row) const
    {
        const QAbstractItemModel* model = page->grdTable()->model();
        return model->data(model->index(row, kTitleColumn)).toString();
    }

    int told = 0; // recordsChangedElsewhere() of the page's notices
};

TEST_F(RecordPageChangesTest, ShowsARecordEditedElsewhereAtOnceInTheFormAndTheListView)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    openListening();
    page->navigationBar()->moveNext();
    ASSERT_EQ(title(), QStringLiteral("B"));

    editedElsewhere(QStringLiteral("B"), QStringLiteral("B from elsewhere"));
    EXPECT_TRUE(waitUntil([&] { return title() == QStringLiteral("B from elsewhere"); }, kPatienceMs))
        << title().toStdString();
    EXPECT_EQ(caption(), QStringLiteral(" Record: 2 of 2"));

    page->tabAnsicht()->setCurrentIndex(1);
    editedElsewhere(QStringLiteral("A"), QStringLiteral("A from elsewhere"));
    EXPECT_TRUE(waitUntil([&] { return gridTitle(0) == QStringLiteral("A from elsewhere"); }, kPatienceMs));
    EXPECT_EQ(page->grdTable()->currentIndex().row(), 1); // the current record stays
    EXPECT_EQ(title(), QStringLiteral("B from elsewhere"));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

// What the user types stays under their hands; once the edit ends the page catches up.
TEST_F(RecordPageChangesTest, WhileTheRecordIsEditedItsTypedTextStaysAndTheChangeShowsAfterCancel)
{
    addTitles({ QStringLiteral("A") });
    openListening();
    click(RecordCommand::Edit);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page->txtFields(0); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mine"));

    editedElsewhere(QStringLiteral("A"), QStringLiteral("theirs"));
    ASSERT_TRUE(waitUntil([&] { return told == 1; }, kPatienceMs));
    EXPECT_EQ(title(), QStringLiteral("mine"));
    EXPECT_TRUE(page->editInProgress());
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32 EditMode"));

    elsewhere({ QStringLiteral("add"), QStringLiteral("B"), QStringLiteral("1") });
    ASSERT_TRUE(waitUntil([&] { return told == 2; }, kPatienceMs));
    EXPECT_EQ(title(), QStringLiteral("mine"));
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of 1"));

    click(RecordCommand::Ignore);
    EXPECT_TRUE(waitUntil([&] { return caption() == QStringLiteral(" Record: 1 of 2"); }, kPatienceMs))
        << caption().toStdString();
    EXPECT_EQ(title(), QStringLiteral("theirs"));
}

// Examples being typed in find mode stay; the find then finds what is stored now.
TEST_F(RecordPageChangesTest, ExamplesBeingTypedStayAndTheFindFindsTheChange)
{
    addTitles({ QStringLiteral("lo one"), QStringLiteral("keep") });
    openListening();
    page->findMode().cmdSearchEnter_Click();
    page->txtFields(0)->setText(QStringLiteral("lo"));

    editedElsewhere(QStringLiteral("keep"), QStringLiteral("lo two"));
    ASSERT_TRUE(waitUntil([&] { return told == 1; }, kPatienceMs));
    EXPECT_EQ(title(), QStringLiteral("lo"));
    EXPECT_FALSE(page->inputsBound());

    page->findMode().cmdSearch_Click();
    EXPECT_EQ(caption(), QStringLiteral("2 Records found"));
}

struct DeletedCase
{
    const char* name;
    QStringList titles;
    int current; // 0-based, before the delete
    QString deleted;
    QString caption; // afterwards
    QString title;
    bool editable;
    friend void PrintTo(const DeletedCase& c, std::ostream* out) { *out << c.name; }
};

class RecordDeletedElsewhere : public RecordPageChangesTest, public ::testing::WithParamInterface<DeletedCase>
{
};

// As when the page deletes it itself: the record before it is current, the first when
// it was the first; with none left, no current record and the commands that need one off.
TEST_P(RecordDeletedElsewhere, TheRecordBeforeItBecomesCurrent)
{
    const DeletedCase& c = GetParam();
    addTitles(c.titles);
    openListening();
    rs().setAbsolutePosition(c.current);

    deletedElsewhere(c.deleted);
    EXPECT_TRUE(waitUntil([&] { return caption() == c.caption; }, kPatienceMs)) << caption().toStdString();
    EXPECT_EQ(title(), c.title);
    EXPECT_EQ(enabled(RecordCommand::Edit), c.editable);
    EXPECT_EQ(enabled(RecordCommand::Delete), c.editable);
    EXPECT_TRUE(toolkit.boxes().isEmpty()) << toolkit.boxTexts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordDeletedElsewhere,
    ::testing::Values(DeletedCase { "InTheMiddle", { "A", "B", "C" }, 1, "B", " Record: 1 of 2", "A", true },
        DeletedCase { "TheFirst", { "A", "B", "C" }, 0, "A", " Record: 1 of 2", "B", true },
        DeletedCase { "AnotherOne", { "A", "B", "C" }, 2, "A", " Record: 2 of 2", "C", true },
        DeletedCase { "TheLastOneLeft", { "A" }, 0, "A", " Record: 0 of 0", "", false }),
    [](const ::testing::TestParamInfo<DeletedCase>& row) { return std::string(row.param.name); });

// A found set keeps its records: one deleted elsewhere drops out, a new one that
// matches does not join, one edited so that it no longer matches stays, as it is now.
TEST_F(RecordPageChangesTest, AFoundSetKeepsItsRecordsLessThoseDeleted)
{
    addTitles({ QStringLiteral("lo one"), QStringLiteral("keep"), QStringLiteral("lo two") });
    openListening();
    page->findMode().cmdSearchEnter_Click();
    page->txtFields(0)->setText(QStringLiteral("lo"));
    page->findMode().cmdSearch_Click();
    ASSERT_EQ(caption(), QStringLiteral("2 Records found"));

    elsewhere({ QStringLiteral("add"), QStringLiteral("lo three"), QStringLiteral("1") });
    deletedElsewhere(QStringLiteral("lo two"));
    editedElsewhere(QStringLiteral("lo one"), QStringLiteral("gone away"));
    EXPECT_TRUE(waitUntil([&] { return title() == QStringLiteral("gone away"); }, kPatienceMs))
        << title().toStdString();
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of one found record"));
    EXPECT_TRUE(gbFindMode);
    EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32 FindMode"));
    EXPECT_TRUE(enabled(RecordCommand::SearchExit));
}

// The window's own save comes back as a notice too: it is passed over, the page is
// not read again for it; another client's change after it is shown once.
TEST_F(RecordPageChangesTest, TheWindowsOwnSaveDoesNotReadThePageAgain)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    openListening();
    click(RecordCommand::Edit);
    page->txtFields(0)->setText(QStringLiteral("A here"));
    click(RecordCommand::Update);
    ASSERT_EQ(stored(QStringLiteral("A here"), QStringLiteral("Title")).toString(), QStringLiteral("A here"));
    ASSERT_TRUE(waitUntil([&] { return page->changeNotices().passedOver() >= 1; }, kPatienceMs));
    EXPECT_EQ(told, 0);

    // Shown only by reading the page again: the record stays current.
    editedElsewhere(QStringLiteral("A here"), QStringLiteral("A there"));
    EXPECT_TRUE(waitUntil([&] { return title() == QStringLiteral("A there"); }, kPatienceMs)) << title().toStdString();
    EXPECT_EQ(told, 1);
}

// A scan on another machine: the records it adds join the whole catalogue as they
// are committed, the last ones too.
TEST_F(RecordPageChangesTest, RecordsAScanElsewhereAddsJoinTheShownCatalogue)
{
    addTitles({ QStringLiteral("A") });
    openListening();
    page->tabAnsicht()->setCurrentIndex(1);
    sdx::test::ScanTestTree tree;
    for (int i = 0; i < 5; ++i)
        tree.file(QStringLiteral("scan/song%1.mid").arg(i));

    QProcess cli;
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cli.start(QStringLiteral(SDX_CLI_PATH),
        { QStringLiteral("scan"), tree.root(), QStringLiteral("--catalogue"), catalogue.path(),
            QStringLiteral("--assume-volume-label"), QStringLiteral("ELSEWHERE") });
    ASSERT_TRUE(cli.waitForFinished(kPatienceMs));
    ASSERT_EQ(cli.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return caption() == QStringLiteral(" Record: 1 of 6"); }, kPatienceMs))
        << caption().toStdString();
    EXPECT_EQ(page->grdTable()->model()->rowCount(), 6);
    EXPECT_EQ(title(), QStringLiteral("A"));
}

} // namespace
} // namespace sdx::records::test
