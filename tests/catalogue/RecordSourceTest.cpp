/*
 * Checks how a RecordSource opens, swaps, refreshes and closes the recordset it holds, and which
 * signals it passes on meanwhile. Each test gives the source a name; those that need data also set
 * a database path and a record source, which refresh then uses to open the set. Signal handlers
 * count or collect what arrives, and where they are connected relative to refresh decides what is
 * counted. The catalogue itself comes from the fixture, whose own handle on the file matters once
 * a test replaces that file.
 */
#include "CatalogueFixture.h"

#include "catalogue/RecordSource.h"
#include "platform/ErrorNumbers.h"

#include <QFile>

using namespace sdx;
using namespace sdx::catalogue;
using sdx::test::errorNumberOf;

namespace {

class RecordSourceTest : public sdx::test::CatalogueFixture
{
};

TEST_F(RecordSourceTest, RefreshOpensTheSourceOnItsFirstRecord)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B") });
    RecordSource source(QStringLiteral("dattabData"));
    EXPECT_EQ(source.objectName(), QStringLiteral("dattabData"));
    EXPECT_FALSE(source.isOpen());
    source.setDatabaseName(m_path);
    source.setRecordSource(QStringLiteral("tabData"));
    int repositions = 0;
    int changes = 0;
    // Connected before the refresh, so the one reposition and the one change of set expected below
    // are those of opening.
    QObject::connect(&source, &RecordSource::repositioned, [&] { ++repositions; });
    QObject::connect(&source, &RecordSource::recordsetChanged, [&] { ++changes; });
    source.refresh();
    ASSERT_TRUE(source.isOpen());
    EXPECT_EQ(source.recordset()->value(QStringLiteral("Title")).toString(), QStringLiteral("A"));
    EXPECT_EQ(source.database()->path(), m_path);
    EXPECT_EQ(repositions, 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(RecordSourceTest, ForwardsTheSignalsOfTheSetItHoldsNow)
{
    addTitles({ QStringLiteral("B"), QStringLiteral("A") });
    RecordSource source(QStringLiteral("dattabData"));
    source.setDatabaseName(m_path);
    source.setRecordSource(QStringLiteral("tabData"));
    source.refresh();
    QList<int> actions;
    int repositions = 0;
    QObject::connect(&source, &RecordSource::validate, [&](int action, bool* save) {
        actions << action;
        *save = false;
    });
    // Connected after the refresh, so the opening is not counted: setRecordset gives the first
    // reposition and moveNext the second.
    QObject::connect(&source, &RecordSource::repositioned, [&] { ++repositions; });

    Recordset* first = source.recordset();
    // The sort does not reorder this set; it takes effect in the set that openRecordset returns.
    // The records were added as B, A, so A being current afterwards shows that the new set is in
    // use. The plain pointer is not used again once the source has been given its new set.
    first->setSort(QStringLiteral("[Title]"));
    source.setRecordset(first->openRecordset());
    EXPECT_EQ(repositions, 1);
    EXPECT_EQ(source.recordset()->value(QStringLiteral("Title")).toString(), QStringLiteral("A"));
    source.recordset()->moveNext();
    // Only the move asks for validation; handing over the new set adds no action to the list.
    EXPECT_EQ(actions, QList<int>({ vbDataActionMoveNext }));
    EXPECT_EQ(repositions, 2);

    // Refresh drops the order again.
    source.refresh();
    EXPECT_EQ(source.recordset()->value(QStringLiteral("Title")).toString(), QStringLiteral("B"));
}

TEST_F(RecordSourceTest, RefreshOfAForeignOrMissingFileFailsAndLeavesTheSourceClosed)
{
    RecordSource source(QStringLiteral("datqryStyle"));
    source.setDatabaseName(m_path);
    source.setRecordSource(QStringLiteral("qryStyle"));
    // This refresh has to succeed, so that the failure after it starts from an open source and
    // shows that a failed refresh does not leave the earlier set in place.
    source.refresh();
    source.setDatabaseName(m_dir.filePath(QStringLiteral("gone.mdb")));
    EXPECT_EQ(errorNumberOf([&] { source.refresh(); }), err::FileNotFound);
    EXPECT_FALSE(source.isOpen());
    source.setDatabaseName(m_path);
    source.setRecordSource(QStringLiteral("qryNothing"));
    // A missing file has an error number of its own, while for an unknown record source any number
    // but 0 will do.
    EXPECT_NE(errorNumberOf([&] { source.refresh(); }), 0);
    EXPECT_FALSE(source.isOpen());
}

TEST_F(RecordSourceTest, RefreshAfterCloseReadsAFileReplacedUnderTheSameName)
{
    if (test::serverCatalogueRun())
        GTEST_SKIP() << "a file replaced under its name";
    addTitles({ QStringLiteral("old") });
    RecordSource source(QStringLiteral("dattabData"));
    source.setDatabaseName(m_path);
    source.setRecordSource(QStringLiteral("tabData"));
    source.refresh();
    // A file is replaced only while closed (compaction): close lets go of it.
    source.close();
    EXPECT_FALSE(source.isOpen());
    // The fixture holds the same file open through its own handle, so that must be let go as well
    // before the file is renamed.
    m_db.reset();

    const QString replacement = m_dir.filePath(QStringLiteral("new.mdb"));
    // The replacement is filled in a block of its own, so that the insert and then the database
    // handle are gone before the file is renamed.
    Database::createEmpty(replacement);
    {
        auto db = Database::open(replacement);
        BulkInsert insert(db, QStringLiteral("tabData"), { QStringLiteral("Title"), QStringLiteral("LongName") });
        insert.add({ QStringLiteral("new"), QStringLiteral("/midi/new.mid") });
        insert.commit();
    }
    // QFile::rename does not overwrite an existing file, so the old catalogue has to move aside
    // before the new one can take its name.
    ASSERT_TRUE(QFile::rename(m_path, m_dir.filePath(QStringLiteral("Sonduvex.bak"))));
    ASSERT_TRUE(QFile::rename(replacement, m_path));
    source.refresh();
    EXPECT_EQ(source.recordset()->value(QStringLiteral("Title")).toString(), QStringLiteral("new"));
}

TEST_F(RecordSourceTest, CaptionChangesAreAnnounced)
{
    RecordSource source(QStringLiteral("dattabData"));
    QStringList captions;
    QObject::connect(&source, &RecordSource::captionChanged, [&](const QString& c) { captions << c; });
    source.setCaption(QStringLiteral(" Record: 1 of 3"));
    source.setCaption(QStringLiteral(" Record: 1 of 3"));
    source.setCaption(QString());
    // Three calls give two signals: setting the same text again is not announced, while going back
    // to an empty caption is.
    EXPECT_EQ(captions, QStringList({ QStringLiteral(" Record: 1 of 3"), QString() }));
    EXPECT_EQ(source.caption(), QString());
}

} // namespace
