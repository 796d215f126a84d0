#include "QtPrinters.h"
#include "ScanTestTree.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "catalogue/Schema.h"
#include "maintenance/FileToRecord.h"
#include "platform/Globals.h"
#include "scan/ScanPipeline.h"
#include "support/QueryRows.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace sdx::scan {
namespace {

using catalogue::Database;
using catalogue::Recordset;
using maintenance::AddOutcome;
using test::ScanTestTree;
using test::ScriptedToolkit;
using test::TempServerDatabase;

QString letter(AddOutcome outcome)
{
    switch (outcome) {
    case AddOutcome::Added:
        return QStringLiteral("A");
    case AddOutcome::Duplicate:
        return QStringLiteral("D");
    default:
        return QStringLiteral("F");
    }
}

struct Scanned
{
    QStringList outcomes; // "A name" / "D name" / "F name" in the order handed on
    QStringList reported; // the names handed on as added
    QStringList rows; // every field of every record in the scanning set's order
    QStringList stored; // the same read afresh from the catalogue, in the order of their keys
    QStringList fingerprints; // by record, in the order of their keys
    std::vector<catalogue::Bookmark> keys; // of the records read afresh
    QStringList boxes;
};

QStringList rowsOf(Recordset& set, const QString& root)
{
    QStringList rows;
    const std::vector<catalogue::Bookmark> keys = set.keys();
    for (const catalogue::Bookmark key : keys) {
        set.setBookmark(key);
        QStringList values;
        for (const catalogue::FieldDef& field : catalogue::tabData().fields) {
            const QVariant value = set.value(field.name);
            values << (value.isNull() ? QStringLiteral("<null>") : value.toString().replace(root, QStringLiteral("~")));
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Adds the tree's files, by name, in this order through the pipeline, as a scan does.
Scanned scan(const QString& location, const ScanTestTree& tree, const QStringList& names, int workers, int batch)
{
    ScriptedToolkit toolkit;
    for (int i = 0; i < 8; ++i)
        toolkit.answerBox(answer::Ok);
    Scanned result;
    const auto db = Database::open(location);
    const std::unique_ptr<Recordset> set = Recordset::open(db, QStringLiteral("tabData"));
    {
        ScanPipeline pipeline([&set] { return set.get(); }, workers, batch);
        pipeline.setOutcome([&](const QString& path, AddOutcome outcome) {
            const QString name = path.mid(tree.root().size() + 1);
            result.outcomes << letter(outcome) + QLatin1Char(' ') + name;
            if (outcome == AddOutcome::Added)
                result.reported << name;
        });
        for (const QString& name : names)
            pipeline.add(tree.path(name));
        pipeline.finish();
    }
    result.rows = rowsOf(*set, tree.root());
    const std::unique_ptr<Recordset> fresh = Recordset::open(db, QStringLiteral("tabData"));
    result.stored = rowsOf(*fresh, tree.root());
    result.keys = fresh->keys();
    QSqlQuery fingerprints(db->connection());
    EXPECT_TRUE(fingerprints.exec(QStringLiteral("SELECT \"ContentHash\", \"MusicHash\", "
                                                 "\"MusicNotes\", \"FileSize\", \"LastDate\" FROM \"tabFingerprint\" "
                                                 "ORDER BY \"RecordKey\"")));
    result.fingerprints = test::rowsOf(fingerprints);
    result.boxes = toolkit.boxTexts();
    return result;
}

QStringList namesOfRows(const QStringList& rows)
{
    QStringList names;
    for (const QString& row : rows) {
        for (const QString& value : row.split(QLatin1Char('|'))) {
            if (value.startsWith(QStringLiteral("~/")))
                names << value.mid(2);
        }
    }
    return names;
}

class ServerScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        gsDiskVolume = QStringLiteral("SRV");
        if (!m_server.available())
            GTEST_SKIP() << m_server.reason().toStdString();
        Database::createIfMissing(m_server.location());
        m_file = m_dir.filePath(QStringLiteral("Sonduvex.mdb"));
        Database::createEmpty(m_file);
    }
    void TearDown() override { resetGlobals(); }

    // Ten files over two folders.
    QStringList makeTree()
    {
        QStringList names;
        for (int i = 0; i < 10; ++i) {
            const QString name = QStringLiteral("%1/song%2.mid").arg(i < 6 ? "a" : "b").arg(i);
            m_tree.file(name, test::smallMidiFileWithNote(0x30 + i));
            names << name;
        }
        return names;
    }

    TempServerDatabase m_server;
    QTemporaryDir m_dir;
    QString m_file;
    ScanTestTree m_tree;
};

TEST_F(ServerScanTest, StoresTheSameRecordsAsTheFileInTheSameOrder)
{
    QStringList names = makeTree();
    // A file met twice in one batch: the second is the duplicate, as in the file.
    names.insert(3, names[1]);
    struct Case
    {
        int workers;
        int batch;
    };
    for (const Case c : { Case { 1, 256 }, Case { 3, 4 }, Case { 2, 1 } }) {
        SCOPED_TRACE(testing::Message() << "workers " << c.workers << ", batch " << c.batch);
        TempServerDatabase server;
        Database::createIfMissing(server.location());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        Database::createEmpty(file);

        const Scanned inFile = scan(file, m_tree, names, c.workers, c.batch);
        const Scanned onServer = scan(server.location(), m_tree, names, c.workers, c.batch);
        ASSERT_EQ(inFile.rows.size(), 10);
        EXPECT_EQ(onServer.outcomes, inFile.outcomes);
        EXPECT_EQ(onServer.outcomes[3], QStringLiteral("D a/song1.mid"));
        // The server's numbering may leave out a number where a record was refused: the
        // keys keep the walk's order.
        EXPECT_TRUE(std::is_sorted(onServer.keys.begin(), onServer.keys.end()));
        EXPECT_EQ(std::adjacent_find(onServer.keys.begin(), onServer.keys.end()), onServer.keys.end());
        EXPECT_EQ(onServer.rows, inFile.rows);
        EXPECT_EQ(onServer.stored, inFile.stored);
        EXPECT_EQ(onServer.rows, onServer.stored); // the scanning set holds every record added
        EXPECT_EQ(onServer.fingerprints, inFile.fingerprints);
        EXPECT_EQ(onServer.fingerprints.size(), 10);
        EXPECT_TRUE(onServer.boxes.isEmpty()) << onServer.boxes.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(ServerScanTest, FilesCataloguedBeforeAreDuplicatesAndTheOthersStored)
{
    const QStringList names = makeTree();
    scan(m_server.location(), m_tree, { names[2], names[7] }, 1, 256);
    const Scanned again = scan(m_server.location(), m_tree, names, 3, 256);
    QStringList expected;
    for (const QString& name : names)
        expected << (name == names[2] || name == names[7] ? QStringLiteral("D ") : QStringLiteral("A ")) + name;
    EXPECT_EQ(again.outcomes, expected);
    QStringList order { names[2], names[7] };
    for (const QString& name : names) {
        if (name != names[2] && name != names[7])
            order << name;
    }
    EXPECT_EQ(namesOfRows(again.stored), order);
}

// A record the server refuses inside a batch is told and stops the run there, as when
// stored alone: the records before it are stored, the rest of its batch is not. A batch
// whose commit fails stores nothing and reports none of its records added. Every record
// reported added is in the catalogue, and nothing else.
TEST_F(ServerScanTest, AFailureInsideABatchLosesNoReportedRecord)
{
    const QStringList names = makeTree();
    m_server.execute(QStringLiteral(
        "CREATE FUNCTION refuse_bad() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.\"LongName\" LIKE "
        "'%song2.mid' THEN RAISE EXCEPTION 'refused here'; END IF; RETURN NEW; END $$"));
    m_server.execute(QStringLiteral(
        "CREATE TRIGGER refuse_bad BEFORE INSERT ON \"tabData\" FOR EACH ROW EXECUTE FUNCTION refuse_bad()"));
    // Refused only at the commit of the batch that holds it.
    m_server.execute(QStringLiteral(
        "CREATE FUNCTION refuse_late() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.\"LongName\" LIKE "
        "'%song9.mid' THEN RAISE EXCEPTION 'refused at the commit'; END IF; RETURN NEW; END $$"));
    m_server.execute(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_late AFTER INSERT ON \"tabData\" DEFERRABLE "
                                    "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_late()"));

    const Scanned result = scan(m_server.location(), m_tree, names, 2, 4);
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << (i == 2 || i == 3 || i >= 8 ? QStringLiteral("F ") : QStringLiteral("A ")) + names[i];
    EXPECT_EQ(result.outcomes, expected);
    EXPECT_EQ(namesOfRows(result.stored), result.reported);
    EXPECT_EQ(namesOfRows(result.rows), result.reported);
    EXPECT_EQ(result.fingerprints.size(), result.reported.size());
    ASSERT_EQ(result.boxes.size(), 2) << result.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(result.boxes[0].contains(QStringLiteral("refused here"))) << result.boxes[0].toStdString();
    EXPECT_TRUE(result.boxes[1].contains(QStringLiteral("refused at the commit"))) << result.boxes[1].toStdString();
}

} // namespace
} // namespace sdx::scan
