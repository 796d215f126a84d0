/*
 * Runs scans and a single-file addition over a tree with Latin-1 names and reads the catalogue
 * back with SQL. The fixture joins a temporary catalogue, a fake host that opens it, scripted
 * dialogs and a fake volume label; the observer only records the scan's events. Stored names are
 * turned back into bytes before they are compared, since the round trip from disk to catalogue and
 * back is what must hold.
 */
#include "FakeMainHost.h"
#include "QtPrinters.h"
#include "RecordingObserver.h"
#include "ScanTestTree.h"

#include "platform/Globals.h"
#include "platform/NativePath.h"
#include "scan/AddOneFile.h"
#include "scan/ScanRun.h"
#include "support/FakeVolumeLabels.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace sdx::scan {
namespace {

using test::FakeMainHost;
using test::FakeVolumeLabels;
using test::RecordingObserver;
using test::ScanTestTree;
using test::ScriptedToolkit;
using test::TempCatalogue;

// Folders and files named in Latin-1 (not valid UTF-8) are walked, read and stored,
// and the stored LongName leads back to the very same bytes.
class NonUtf8NamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        tree.latin1Tree();
        // The global and the fake label name the same volume, so the scans and the single addition
        // work with one volume name.
        gsDiskVolume = QStringLiteral("OLD");
        labels.addVolume(tree.root(), QStringLiteral("OLD"));
    }
    void TearDown() override { resetGlobals(); }

    struct Stored
    {
        QString longName;
        qint64 fileSize = 0;
        bool lyrics = false;
    };
    // Reads through the host's own connection. Sorting by RecordKey gives the rows in the order
    // they were added, on which the walk-order check relies. A failed query yields an empty list,
    // which the callers catch by checking the size.
    QList<Stored> stored()
    {
        QSqlQuery query(host.dattabData().database()->connection());
        EXPECT_TRUE(query.exec(
            QStringLiteral("SELECT \"LongName\", \"FileSize\", \"Lyrics\" FROM \"tabData\" ORDER BY \"RecordKey\"")));
        QList<Stored> rows;
        while (query.next())
            rows.append({ query.value(0).toString(), query.value(1).toLongLong(), query.value(2).toBool() });
        return rows;
    }

    // The catalogue comes before the host, which opens it by path, and so is removed only after
    // the host is gone.
    TempCatalogue catalogue;
    ScanTestTree tree;
    ScriptedToolkit toolkit;
    FakeVolumeLabels labels;
    RecordingObserver observer { tree.root() };
    FakeMainHost host { catalogue.path() };
};

TEST_F(NonUtf8NamesTest, AScanStoresEveryFileOfALatin1TreeUnderNamesThatMapBackToItsBytes)
{
    ScanRun run(observer, ScanRun::addingTo(*host.dattabData().recordset()));
    ASSERT_TRUE(run.prepare(tree.root()));
    EXPECT_FALSE(run.walk());

    EXPECT_TRUE(toolkit.boxes().isEmpty()) << toolkit.boxTexts().join(" / ").toStdString();
    EXPECT_EQ(run.counts().added, 3);
    const QList<Stored> rows = stored();
    ASSERT_EQ(rows.size(), 3);
    QList<QByteArray> names;
    for (const Stored& row : rows) {
        // Encodes the path and the root separately and cuts off the root and one separator,
        // leaving the relative name in its raw bytes.
        names << platform::encodePath(row.longName).mid(platform::encodePath(tree.root()).size() + 1);
        EXPECT_EQ(row.fileSize, test::smallMidiFile().size()) << row.longName.toStdString();
        // Only this file has lyrics. In such literals a hex escape takes in every hex digit that
        // follows, so a name with one of a to f after the escape would have to be split in two.
        EXPECT_EQ(row.lyrics, row.longName == tree.nativePath("M\xe4rsche/L\xf6we.mid"));
    }
    // Walk order: subfolders last to first, then the folder's own files.
    EXPECT_EQ(names, QList<QByteArray>({ "M\xe4rsche/Tr\xe4ume/a.mid", "M\xe4rsche/L\xf6we.mid", "\xc4rger.mid" }));
}

TEST_F(NonUtf8NamesTest, ASecondScanFindsTheLatin1FilesAlreadyCatalogued)
{
    for (int round = 0; round < 2; ++round) {
        // A new run each round starts with an empty found list and zero counts, so the three
        // duplicates of the second round can come only from the catalogue.
        ScanRun run(observer, ScanRun::addingTo(*host.dattabData().recordset()));
        ASSERT_TRUE(run.prepare(tree.root()));
        run.walk();
        EXPECT_EQ(run.counts().added, round == 0 ? 3 : 0);
        EXPECT_EQ(run.counts().duplicates, round == 0 ? 0 : 3);
    }
}

TEST_F(NonUtf8NamesTest, AddingOneLatin1FileStoresItWithItsLyrics)
{
    const QString song = tree.nativePath("M\xe4rsche/L\xf6we.mid");
    // The dialog answers are queued before the call, because AddOneFile asks for the file and for
    // the confirmation while it runs.
    toolkit.answerOpen({ 0, song });
    toolkit.answerBox(answer::Yes);

    AddOneFile(host);

    EXPECT_EQ(toolkit.boxTexts(), QStringList({ "Save new record?" }));
    const QList<Stored> rows = stored();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].longName, song);
    EXPECT_EQ(rows[0].fileSize, test::smallMidiFile().size());
    EXPECT_TRUE(rows[0].lyrics);
}

TEST_F(NonUtf8NamesTest, TheStoredNameReadsAsTheOldSystemWroteIt)
{
    // The expected text holds real umlauts in UTF-8, whereas the path on disk has one Latin-1 byte
    // for each: the readable form is for display and is not the stored name.
    EXPECT_EQ(platform::readablePath(tree.nativePath("M\xe4rsche/L\xf6we.mid")),
        tree.root() + QString::fromUtf8("/Märsche/Löwe.mid"));
}

} // namespace
} // namespace sdx::scan
