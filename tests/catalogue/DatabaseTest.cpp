/*
 * Tests how a catalogue file is created, recognised, opened and closed. The refusal cases write a
 * file of some other kind, try to open it, and compare its bytes and its folder with what was
 * there before. Later tests work on the fixture's open catalogue, m_db at m_path: they read index
 * definitions, close connections under a live record set and prepare statements directly. Errors
 * are mostly compared as numbers through errorNumberOf, where 0 means that no error was raised.
 */
#include "CatalogueFixture.h"

#include "catalogue/Schema.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>

using namespace sdx;
using namespace sdx::catalogue;
using sdx::test::errorNumberOf;

namespace {

// A file that cannot be opened gives the same empty array as a file of no bytes.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The QFile closes when it goes out of scope, so the bytes are flushed before the caller opens the
// path. A failed ASSERT_TRUE returns from this helper only; the calling test goes on with a
// recorded failure.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs SQL on a plain SQLite file, outside the store.
void runSql(const QString& path, const QStringList& statements)
{
    // Qt keeps connections in a process-wide registry by name, and adding a name twice replaces
    // the earlier connection, so each call draws its own.
    const QString name = QStringLiteral("foreign-%1").arg(QRandomGenerator::global()->generate());
    {
        // The inner block destroys the query and the handle before removeDatabase runs; Qt warns
        // that a connection is still in use if either outlives it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString& sql : statements)
            ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
        // Resets the last statement, so that no active statement holds the connection when it is
        // closed.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// One file that must be refused: make writes it at the path it is given, and name becomes the
// suffix of the test's name.
struct ForeignFile
{
    const char* name;
    std::function<void(const QString& path)> make;
};

class NotACatalogue : public ::testing::TestWithParam<ForeignFile>
{
};

// Takes bytes and folder listing before the attempt and compares both afterwards, so a refusal
// that rewrote the file or left a journal beside it would fail.
TEST_P(NotACatalogue, IsRefusedAndLeftByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Other.mdb"));
    GetParam().make(path);
    const QByteArray before = readAll(path);
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

    try {
        Database::open(path);
        // Reached only if open returns without throwing; FAIL records the failure and leaves the
        // test.
        FAIL() << "opened";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), err::NotADatabase);
        EXPECT_EQ(error.description(), QStringLiteral("Unrecognized database format '%1'.").arg(path));
    }
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore);
}

// The upper bound of bounded is exclusive, so each byte is drawn from 0 to 255.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Files, NotACatalogue,
    ::testing::Values(ForeignFile { "RandomBytes", [](const QString& p) { writeFile(p, randomBytes(8192)); } },
        ForeignFile { "EmptyFile", [](const QString& p) { writeFile(p, {}); } },
        ForeignFile { "JetHeader",
            [](const QString& p) {
                // The length is given because the literal starts with a zero byte, at which a
                // plain C string would end: 4 bytes and 15 letters and spaces make 19.
                writeFile(p, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19) + randomBytes(4000));
            } },
        ForeignFile { "SqliteHeaderThenGarbage",
            [](const QString& p) {
                // Bytes 18 and 19 (the format versions) stay 1: with 2 SQLite takes the
                // file for a WAL file, and its read-only probe leaves -wal and -shm.
                QByteArray garbage = randomBytes(4080);
                // The header text put in front is 16 bytes long, so indexes 2 and 3 here become
                // bytes 18 and 19 of the file.
                garbage[2] = garbage[3] = '\x01';
                writeFile(p, QByteArray("SQLite format 3\0", 16) + garbage);
            } },
        ForeignFile { "SqliteWithOtherTables",
            [](const QString& p) {
                // A sound SQLite database, so the refusal has to come from its contents and not
                // from SQLite failing to read it.
                runSql(p,
                    { QStringLiteral("CREATE TABLE songs (id INTEGER PRIMARY KEY, name TEXT)"),
                        QStringLiteral("INSERT INTO songs (name) VALUES ('x')") });
            } },
        ForeignFile { "SqliteLookalikeWithoutMarks",
            [](const QString& p) {
                // Has the tables of a catalogue, but is built from the schema statements alone
                // instead of by createEmpty; matching tables are not enough to be accepted.
                QStringList statements = schemaStatements();
                runSql(p, statements);
            } },
        ForeignFile { "CatalogueOfANewerVersion",
            [](const QString& p) {
                Database::createEmpty(p);
                // Going back to the DELETE journal mode leaves a file that needs no WAL, so the
                // attempt to open it adds no -wal or -shm to the folder listing. Only then does
                // the version number decide the case.
                runSql(p, { QStringLiteral("PRAGMA journal_mode=DELETE"), QStringLiteral("PRAGMA user_version=99") });
            } },
        ForeignFile { "CatalogueWithAColumnMissing",
            [](const QString& p) {
                // Starts from a real catalogue and removes one column, so the refusal shows that
                // the columns are checked too.
                Database::createEmpty(p);
                runSql(p,
                    { QStringLiteral("PRAGMA journal_mode=DELETE"),
                        QStringLiteral("ALTER TABLE tabData DROP COLUMN DuplicateTitle") });
            } }),
    [](const auto& param) { return std::string(param.param.name); });

// SQLite by default creates a file that is missing when it is opened, so the absence of the file
// is checked after the error. A directory exists but holds no database, and gets the other error
// number.
TEST(DatabaseOpen, MissingFileIsAnErrorAndIsNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Missing.mdb"));
    EXPECT_EQ(errorNumberOf([&] { Database::open(path); }), err::FileNotFound);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(errorNumberOf([&] { Database::open(dir.path()); }), err::NotADatabase);
}

// Creation is refused for any existing file, whether it is a catalogue or a text file, and the old
// bytes must survive. A missing parent folder must give an error too; which one is left open.
TEST(DatabaseCreate, WritesAnEmptyCatalogueAndNeverOverwrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("New.mdb"));
    Database::createEmpty(path);
    auto db = Database::open(path);
    // The two query names open like tables, and a source without records is at its end from the
    // start.
    for (const char* source : { "tabData", "tabStyle", "tabClass", "qryStyle", "qryClass" }) {
        auto set = Recordset::open(db, QString::fromLatin1(source));
        EXPECT_TRUE(set->eof()) << source;
    }
    db->close();

    // Read after the close, so that the open connection cannot change the file between the two
    // readings.
    const QByteArray before = readAll(path);
    EXPECT_EQ(errorNumberOf([&] { Database::createEmpty(path); }), err::FileAlreadyExists);
    EXPECT_EQ(readAll(path), before);

    const QString foreign = dir.filePath(QStringLiteral("notes.txt"));
    writeFile(foreign, "my notes");
    EXPECT_EQ(errorNumberOf([&] { Database::createEmpty(foreign); }), err::FileAlreadyExists);
    EXPECT_EQ(readAll(foreign), QByteArray("my notes"));

    EXPECT_NE(errorNumberOf([&] { Database::createEmpty(dir.filePath(QStringLiteral("no/such/dir/x.mdb"))); }), 0);
}

// Joins each field as name:type:size in schema order, so a moved, retyped or resized field shows
// up in one comparison. Title, for instance, gives Title:10:255.
TEST(DatabaseSchema, FieldsInOrderWithTypesAndWidths)
{
    QStringList described;
    for (const FieldDef& f : tabData().fields)
        described << QStringLiteral("%1:%2:%3").arg(f.name).arg(f.type).arg(f.size);
    EXPECT_EQ(described.join(QLatin1Char(' ')),
        QStringLiteral("Title:10:255 Lyrics:1:0 Author:10:255 StyleID:4:0 ClassID:4:0 Style:10:255 Class:10:255 "
                       "Comments:12:0 LongName:10:4096 FileSize:4:0 LastDate:8:0 Tempo:3:0 Length:4:0 "
                       "NumberOfTracks:3:0 MidiFormat:3:0 KeySign:10:255 TimeSign:10:255 LengthTime:8:0 "
                       "CopyrightNotice:10:255 DiskVolume:10:255 PfadFileName:10:255 DuplicateTitle:4:0"));
    for (const TableDef* table : { &tabStyle(), &tabClass() }) {
        ASSERT_EQ(table->fields.size(), 2);
        EXPECT_TRUE(table->fields[0].autoNumber);
        EXPECT_EQ(table->fields[0].type, dbLong);
        EXPECT_EQ(table->fields[1].size, 50);
    }
    // The queries give their second field an upper-case name. An unknown source yields a null
    // pointer instead of an error, and field names are found whatever their case.
    EXPECT_EQ(sourceDef(QStringLiteral("qryStyle"))->fields[1].name, QStringLiteral("STYLE"));
    EXPECT_EQ(sourceDef(QStringLiteral("qryClass"))->fields[1].name, QStringLiteral("CLASS"));
    EXPECT_EQ(sourceDef(QStringLiteral("tabNothing")), nullptr);
    EXPECT_EQ(tabData().field(QStringLiteral("longname"))->name, QStringLiteral("LongName"));
}

class DatabaseIndexes : public sdx::test::CatalogueFixture
{
};

// The field order is part of the expectation, as the lists are compared element by element. An
// unknown table is an error, not an empty list.
TEST_F(DatabaseIndexes, NameTheFieldsOfEveryIndex)
{
    EXPECT_EQ(m_db->indexFields(QStringLiteral("tabData")),
        QStringList({ QStringLiteral("LongName"), QStringLiteral("DiskVolume") }));
    EXPECT_EQ(m_db->indexFields(QStringLiteral("tabStyle")), QStringList({ QStringLiteral("ID") }));
    EXPECT_EQ(m_db->indexFields(QStringLiteral("tabClass")), QStringList({ QStringLiteral("ID") }));
    EXPECT_NE(errorNumberOf([&] { m_db->indexFields(QStringLiteral("tabNothing")); }), 0);
}

class DatabaseClose : public sdx::test::CatalogueFixture
{
};

// The set is opened and read before the close, so it holds a live statement when its database goes
// away. Reading, moving, adding and opening a new set must then all give the same error number.
TEST_F(DatabaseClose, SetsOfAClosedDatabaseRefuseEveryOperation)
{
    addTitles({ QStringLiteral("A") });
    auto set = open();
    set->value(QStringLiteral("Title")); // a prepared read is alive
    m_db->close();
    EXPECT_FALSE(m_db->isOpen());
    EXPECT_EQ(errorNumberOf([&] { set->value(QStringLiteral("Title")); }), 3420);
    EXPECT_EQ(errorNumberOf([&] { set->moveNext(); }), 3420);
    EXPECT_EQ(errorNumberOf([&] { set->addNew(); }), 3420);
    EXPECT_EQ(errorNumberOf([&] { Recordset::open(m_db, QStringLiteral("tabData")); }), 3420);
}

// Compaction's first step: every connection of the process to one file, whatever path
// names it, is closed at once (the WAL thread's too); other files stay open.
TEST_F(DatabaseClose, EveryConnectionToOneFileClosesAtOnce)
{
    const QString other = m_dir.filePath(QStringLiteral("Other.mdb"));
    Database::createEmpty(other);
    auto otherDb = Database::open(other);
    // The extra /./ spells the same file differently; the count of 2 below holds only if paths are
    // compared by the file they lead to.
    auto second = Database::open(m_dir.path() + QStringLiteral("/./Sonduvex.mdb"));
    auto set = open();
    // The two are m_db and second: the record set shares a connection, and otherDb belongs to
    // another file.
    EXPECT_EQ(Database::openCount(m_path), 2);
    EXPECT_TRUE(Database::isOpenCatalogueFile(m_path));

    EXPECT_TRUE(Database::closeEveryConnection(m_path));

    EXPECT_EQ(Database::openCount(m_path), 0);
    EXPECT_FALSE(Database::isOpenCatalogueFile(m_path));
    EXPECT_FALSE(m_db->isOpen());
    EXPECT_FALSE(second->isOpen());
    EXPECT_EQ(errorNumberOf([&] { set->moveNext(); }), 3420);
    EXPECT_TRUE(otherDb->isOpen());
    EXPECT_EQ(Database::openCount(other), 1);
    // With no connection left, the file is whole on its own: no WAL beside it.
    EXPECT_FALSE(QFile::exists(m_path + QStringLiteral("-wal")));
    // Opening again is the "reopen".
    EXPECT_TRUE(Database::open(m_path)->isOpen());
}

// A statement the store refuses is reported in the store's words, not as the "No
// query" that running an unprepared query gives.
TEST_F(DatabaseClose, APreparationTheStoreRefusesSaysWhy)
{
    QSqlQuery query(m_db->connection());
    try {
        Database::prepare(query, QStringLiteral("SELECT \"Title\" FROM \"tabNothing\" WHERE \"Title\" = ?"));
        ADD_FAILURE() << "prepared";
    } catch (const sdx::AppError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("no such table: tabNothing")))
            << error.description().toStdString();
    }
    // The same query object is prepared again after the failure and must work as usual; the table
    // is empty, so it finds no row.
    Database::prepare(query, QStringLiteral("SELECT \"Title\" FROM \"tabData\" WHERE \"Title\" = ?"));
    query.addBindValue(QStringLiteral("A"));
    Database::exec(query);
    EXPECT_FALSE(query.next());
}

// The table sqlite_master exists in every SQLite database, so the refusal shows that sources are
// limited to those the schema defines.
TEST_F(DatabaseIndexes, UnknownSourceCannotBeOpened)
{
    EXPECT_NE(errorNumberOf([&] { Recordset::open(m_db, QStringLiteral("sqlite_master")); }), 0);
}

} // namespace
