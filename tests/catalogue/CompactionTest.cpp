/*
 * Runs the compaction on real catalogue files and judges it by what is left on disk: the rows as a
 * text dump, the answers of plain SQLite connections and the inodes that tell a renamed or linked
 * file from a copy. A probe called before each step injects failures in this process, while a
 * child program holds the file open or is killed by SIGKILL during the work. The dump taken before
 * a test's first run is the reference for later comparisons. The last part drives the user command
 * around the compaction, with scripted message boxes and three record sources.
 */
#include "catalogue/Compaction.h"
#include "catalogue/BulkInsert.h"
#include "catalogue/CompactSonduvex.h"
#include "catalogue/CompanionNames.h"
#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/Settings.h"
#include "support/MemorySettings.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

const QString kInjected = QStringLiteral("injected failure");

// Every row of the three tables, all columns, in key order: equal dumps, equal catalogues.
QStringList dump(const QString& path)
{
    auto db = Database::open(path);
    QStringList rows;
    for (const char* sql : { "SELECT * FROM tabData ORDER BY RecordKey", "SELECT * FROM tabStyle ORDER BY ID",
             "SELECT * FROM tabClass ORDER BY ID" }) {
        QSqlQuery query(db->connection());
        EXPECT_TRUE(query.exec(QLatin1String(sql)));
        while (query.next()) {
            QStringList values;
            // The type name goes in with the value, so a column that changed its storage type
            // shows: a number 1 gives "1:qlonglong", a text 1 gives "1:QString".
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString() + QLatin1Char(':') + QString::fromLatin1(query.value(i).typeName());
            rows << values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// One answer of SQLite about a file, without the program's store in between.
QString pragma(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    QString result;
    // Opened without SQLITE_OPEN_CREATE, so a missing file gives an empty result instead of a new
    // empty database.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // Only the first row is read: integrity_check answers with the single row "ok" when it
        // finds nothing. On an error the message becomes the result, so a failed comparison prints
        // the reason. The text is copied here because SQLite owns it only until the finalize.
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        else
            result = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
    }
    // SQLite usually hands out a handle even when the open fails, so the close stands outside the
    // branch; closing a null handle does nothing.
    sqlite3_close(db);
    return result;
}

// Identity of a file: a rename or a hard link keeps the inode, a copy gets another one. A missing
// file gives 0.
ino_t inodeOf(const QString& path)
{
    // The keyword struct is needed because the function stat hides the type of that name; the
    // empty braces zero the variable.
    struct stat info
    {
    };
    return ::stat(path.toUtf8().constData(), &info) == 0 ? info.st_ino : 0;
}

// WriteOnly truncates an existing file in place, and the destructor flushes and closes it. The
// ASSERT leaves only this helper, which must return void for it; the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives an empty array for a file that cannot be opened as well as for an empty one, so only a
// comparison with non-empty content proves that the file is there.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records with every kind of field, then most of them deleted again.
void fillCatalogue(const QString& path, int records, int kept)
{
    auto db = Database::open(path);
    BulkInsert insert(db, QStringLiteral("tabData"),
        { QStringLiteral("Title"), QStringLiteral("Lyrics"), QStringLiteral("Comments"), QStringLiteral("LongName"),
            QStringLiteral("FileSize"), QStringLiteral("LastDate"), QStringLiteral("Tempo"), QStringLiteral("KeySign"),
            QStringLiteral("DiskVolume") });
    // Each value list follows the order of the field names above. LongName differs in every row
    // because it forms a unique index with DiskVolume, and the 200 characters of Comments make the
    // rows long enough for the file to span many pages.
    for (int i = 0; i < records; ++i) {
        insert.add({ QStringLiteral("Song %1 Ärger").arg(i), i % 2 == 0, QString(200, QLatin1Char('c')),
            QStringLiteral("/midi/folder %1/file.mid").arg(i), 1000 + i, 45000.25 + i, 60 + i % 100,
            QStringLiteral("C major"), QStringLiteral("MIDI") });
    }
    insert.commit();
    db->execute(QStringLiteral("INSERT INTO tabStyle (STYLE) VALUES ('Pop'), ('Jazz')"));
    db->execute(QStringLiteral("INSERT INTO tabClass (CLASS) VALUES ('Demo')"));
    // Keys count up from 1 in a new catalogue, so 3000 records with 400 kept leave the keys 1 to
    // 400 and the space of 2600 rows for the compaction to remove. With kept equal to records
    // nothing is deleted.
    db->execute(QStringLiteral("DELETE FROM tabData WHERE RecordKey > %1").arg(kept));
}

class Compaction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_names = companionNames(m_dir.filePath(QStringLiteral("Sonduvex.mdb")));
        Database::createEmpty(m_names.catalogue);
        fillCatalogue(m_names.catalogue, 3000, 400);
        m_before = dump(m_names.catalogue);
    }

    // The state of a successful run: the compacted catalogue under its name, in WAL
    // mode, the previous file as the backup, no temporary file.
    void expectCompacted()
    {
        EXPECT_EQ(dump(m_names.catalogue), m_before);
        EXPECT_EQ(pragma(m_names.catalogue, "PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_EQ(pragma(m_names.catalogue, "PRAGMA journal_mode"), QStringLiteral("wal"));
        EXPECT_FALSE(QFileInfo::exists(m_names.temporary));
        EXPECT_EQ(dump(m_names.backup), m_before);
    }

    QTemporaryDir m_dir;
    CompanionNames m_names;
    QStringList m_before;
};

// A dot starts an extension only within the file name and not at its front: "MIDI.V2/Sonduvex" and
// ".catalogue" get the suffix appended, while "my.songs.MDB" loses just its last part. A lone dot
// at the end is an empty extension and is replaced, "Sonduvex." giving "Sonduvex.NEW".
TEST(CompanionNames, ExtensionReplacedOrAppended)
{
    struct Case
    {
        const char* catalogue;
        const char* temporary;
        const char* backup;
    };
    const Case cases[] = {
        { "/opt/sdx/Sonduvex.mdb", "/opt/sdx/Sonduvex.NEW", "/opt/sdx/Sonduvex.BAK" },
        { "/media/MIDI.V2/Sonduvex.mdb", "/media/MIDI.V2/Sonduvex.NEW", "/media/MIDI.V2/Sonduvex.BAK" },
        { "/media/MIDI.V2/Sonduvex", "/media/MIDI.V2/Sonduvex.NEW", "/media/MIDI.V2/Sonduvex.BAK" },
        { "/data/my.songs.MDB", "/data/my.songs.NEW", "/data/my.songs.BAK" },
        { "/data/Sonduvex.", "/data/Sonduvex.NEW", "/data/Sonduvex.BAK" },
        { "/data/.catalogue", "/data/.catalogue.NEW", "/data/.catalogue.BAK" },
        // Never the catalogue itself, in no letter case.
        { "/data/Sonduvex.bak", "/data/Sonduvex.bak.NEW", "/data/Sonduvex.bak.BAK" },
        { "/data/Sonduvex.NEW", "/data/Sonduvex.NEW.NEW", "/data/Sonduvex.NEW.BAK" },
    };
    for (const Case& c : cases) {
        const CompanionNames names = companionNames(QString::fromUtf8(c.catalogue));
        EXPECT_EQ(names.catalogue, QString::fromUtf8(c.catalogue));
        EXPECT_EQ(names.temporary, QString::fromUtf8(c.temporary)) << c.catalogue;
        EXPECT_EQ(names.backup, QString::fromUtf8(c.backup)) << c.catalogue;
    }
}

TEST_F(Compaction, ShrinksAndKeepsEveryRecord)
{
    const qint64 sizeBefore = QFileInfo(m_names.catalogue).size();
    const ino_t previous = inodeOf(m_names.catalogue);
    compactCatalogue(m_names);
    expectCompacted();
    // With 400 of 3000 rows left, about 13 percent, a third of the old size leaves room for
    // indexes and partly filled pages.
    EXPECT_LT(QFileInfo(m_names.catalogue).size(), sizeBefore / 3);
    // The same inode shows that the backup is the previous file itself, linked and not copied.
    EXPECT_EQ(inodeOf(m_names.backup), previous);
    // The store opens it again as a catalogue, with the unique index of the files.
    auto db = Database::open(m_names.catalogue);
    EXPECT_EQ(db->indexFields(QStringLiteral("tabData")),
        QStringList({ QStringLiteral("LongName"), QStringLiteral("DiskVolume") }));
}

TEST_F(Compaction, OldBackupReplacedAndOldTemporaryDeleted)
{
    // None of these is a database; the run must get rid of them all the same. SQLite finds a
    // rollback journal by its file name alone, so a stale one beside a new temporary file could be
    // taken for its own.
    writeFile(m_names.temporary, "left by a failed run");
    writeFile(m_names.temporary + QStringLiteral("-journal"), "stale");
    writeFile(m_names.backup, "an older backup");
    // The same companions in another letter case count as them.
    writeFile(m_dir.filePath(QStringLiteral("sonduvex.bak")), "older still");
    // A folder of such a name is none.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Sonduvex.new")));
    compactCatalogue(m_names);
    expectCompacted();
    EXPECT_FALSE(QFileInfo::exists(m_names.temporary + QStringLiteral("-journal")));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("sonduvex.bak"))));
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("Sonduvex.new"))).isDir());
}

TEST_F(Compaction, CopiedBackupWhereHardLinksAreMissing)
{
    const ino_t previous = inodeOf(m_names.catalogue);
    CompactionProbe probe;
    // Forces the copy even where the test folder supports hard links. A copy is written anew,
    // hence the other inode and the separate integrity check.
    probe.copyBackup = true;
    compactCatalogue(m_names, probe);
    expectCompacted();
    EXPECT_NE(inodeOf(m_names.backup), previous);
    EXPECT_EQ(pragma(m_names.backup, "PRAGMA integrity_check"), QStringLiteral("ok"));
}

// A failure ends the run at its step; the catalogue's name always holds a complete
// catalogue (the previous one until the rename), and the next run puts everything right.
TEST_F(Compaction, FailureAtEachStepLeavesTheFilesOfThatStep)
{
    // OldOne is the text file written by the test, Absent no file, Compacted a complete catalogue
    // waiting to be renamed.
    enum class Temp { OldOne, Absent, Compacted };
    enum class Backup { OldOne, Absent, Previous };
    struct Case
    {
        CompactionStep step;
        Temp temporary;
        Backup backup;
        bool replaced;
    };
    // Each row shows the files just before the named step, since the probe throws before its work
    // begins. At Backup, for example, the old backup is already deleted and the new one not yet
    // made, while the temporary file is complete. At Release the rename has used up the temporary
    // file, so replaced is true.
    const Case cases[] = {
        { CompactionStep::DeleteTemporary, Temp::OldOne, Backup::OldOne, false },
        { CompactionStep::Repair, Temp::Absent, Backup::OldOne, false },
        { CompactionStep::Compact, Temp::Absent, Backup::OldOne, false },
        { CompactionStep::DeleteBackup, Temp::Compacted, Backup::OldOne, false },
        { CompactionStep::Backup, Temp::Compacted, Backup::Absent, false },
        { CompactionStep::Replace, Temp::Compacted, Backup::Previous, false },
        { CompactionStep::Release, Temp::Absent, Backup::Previous, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.step));
        writeFile(m_names.temporary, "old temporary");
        writeFile(m_names.backup, "old backup");
        // Read anew in each round, because the successful run at the end of the round before has
        // put another file under the catalogue's name.
        const ino_t previous = inodeOf(m_names.catalogue);
        CompactionProbe probe;
        probe.beforeStep = [&](CompactionStep step) {
            if (step == c.step)
                throw AppError(err::GenericStore, kInjected);
        };
        try {
            compactCatalogue(m_names, probe);
            ADD_FAILURE() << "no failure";
        } catch (const AppError& error) {
            EXPECT_EQ(error.description(), kInjected);
        }
        // Checks both directions: until Replace has run the inode must be the old one, afterwards
        // it must be another. For Release both sides are false.
        EXPECT_EQ(inodeOf(m_names.catalogue) == previous, !c.replaced);
        EXPECT_EQ(pragma(m_names.catalogue, "PRAGMA journal_mode"), QStringLiteral("wal"));
        EXPECT_FALSE(QFileInfo::exists(m_names.catalogue + QStringLiteral("-journal")));
        EXPECT_EQ(dump(m_names.catalogue), m_before);
        switch (c.temporary) {
        case Temp::OldOne:
            EXPECT_EQ(readFile(m_names.temporary), QByteArray("old temporary"));
            break;
        case Temp::Absent:
            EXPECT_FALSE(QFileInfo::exists(m_names.temporary));
            break;
        case Temp::Compacted:
            EXPECT_EQ(pragma(m_names.temporary, "PRAGMA quick_check"), QStringLiteral("ok"));
            EXPECT_EQ(dump(m_names.temporary), m_before);
            break;
        }
        switch (c.backup) {
        case Backup::OldOne:
            EXPECT_EQ(readFile(m_names.backup), QByteArray("old backup"));
            break;
        case Backup::Absent:
            EXPECT_FALSE(QFileInfo::exists(m_names.backup));
            break;
        case Backup::Previous:
            // In the Replace case the catalogue still has this inode too: two names for one file
            // until the rename.
            EXPECT_EQ(inodeOf(m_names.backup), previous);
            break;
        }
        compactCatalogue(m_names);
        expectCompacted();
    }
}

TEST_F(Compaction, DamagedCatalogueReportedAndLeftAsItWas)
{
    // A table page of the records overwritten in the middle.
    QByteArray bytes = readFile(m_names.catalogue);
    // The overwritten block covers bytes 40960 to 45055; a file of more than 81920 bytes makes
    // sure that the assignment hits existing data.
    ASSERT_GT(bytes.size(), 20 * 4096);
    for (int i = 0; i < 4096; ++i)
        bytes[10 * 4096 + i] = char(0x5a);
    writeFile(m_names.catalogue, bytes);

    try {
        compactCatalogue(m_names);
        ADD_FAILURE() << "no failure";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("malformed"))) << error.what();
    }
    EXPECT_EQ(readFile(m_names.catalogue), bytes);
    EXPECT_FALSE(QFileInfo::exists(m_names.temporary));
    EXPECT_FALSE(QFileInfo::exists(m_names.backup));
}

TEST_F(Compaction, MissingCatalogueIsFileNotFound)
{
    const CompanionNames names = companionNames(m_dir.filePath(QStringLiteral("gone/Sonduvex.mdb")));
    try {
        compactCatalogue(names);
        ADD_FAILURE() << "no failure";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), err::FileNotFound);
    }
    EXPECT_FALSE(QFileInfo::exists(names.catalogue));
}

// --- another program and kill -9 ------------------------------------------------------

QStringList childArguments(const char* command, const QString& path, const QString& extra = {})
{
    QStringList arguments { QString::fromLatin1(command), path };
    // The child checks its argument count exactly for hold and compact, so a missing third value
    // is left out and not passed as an empty string.
    if (!extra.isEmpty())
        arguments << extra;
    return arguments;
}

TEST_F(Compaction, AnotherProgramHoldingTheCatalogueMakesTheRepairFail)
{
    writeFile(m_names.backup, "old backup");
    // From the weakest hold to the strongest: an open connection without a transaction, a read
    // transaction, a write lock. Each must be enough to stop the run.
    for (const char* mode : { "idle", "read", "write" }) {
        SCOPED_TRACE(mode);
        const ino_t previous = inodeOf(m_names.catalogue);
        QProcess holder;
        holder.start(
            QStringLiteral(SDX_COMPACTION_CHILD), childArguments("hold", m_names.catalogue, QString::fromLatin1(mode)));
        // The child prints "ready" only after its mode is set up, so the compaction cannot start
        // before the hold is in place.
        ASSERT_TRUE(holder.waitForReadyRead(10000)) << holder.readAllStandardError().toStdString();
        ASSERT_EQ(holder.readLine().trimmed(), QByteArray("ready"));
        try {
            compactCatalogue(m_names);
            ADD_FAILURE() << "no failure";
        } catch (const AppError& error) {
            EXPECT_EQ(error.description(), QStringLiteral("database is locked"));
        }
        EXPECT_EQ(inodeOf(m_names.catalogue), previous);
        EXPECT_FALSE(QFileInfo::exists(m_names.temporary));
        EXPECT_EQ(readFile(m_names.backup), QByteArray("old backup"));
        holder.kill();
        // The system drops the child's locks only when it ends, so the dump has to wait for that.
        // The child's updates set Title to itself, so the rows stay equal whether they were
        // committed or not.
        holder.waitForFinished(5000);
        EXPECT_EQ(dump(m_names.catalogue), m_before);
    }
}

// An old backup that another program has open as its catalogue is not deleted under it.
TEST_F(Compaction, BackupOpenInAnotherProgramIsRefusedNotDeleted)
{
    Database::createEmpty(m_names.backup);
    // Ten records, all kept, so that this dump differs from that of the catalogue and a mix-up of
    // the two files would show.
    fillCatalogue(m_names.backup, 10, 10);
    const QStringList backup = dump(m_names.backup);
    const ino_t previous = inodeOf(m_names.catalogue);
    QProcess holder;
    holder.start(QStringLiteral(SDX_COMPACTION_CHILD), childArguments("hold", m_names.backup, QStringLiteral("idle")));
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << holder.readAllStandardError().toStdString();
    try {
        compactCatalogue(m_names);
        ADD_FAILURE() << "no failure";
    } catch (const AppError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("database is locked"));
    }
    holder.kill();
    holder.waitForFinished(5000);
    EXPECT_EQ(inodeOf(m_names.catalogue), previous);
    EXPECT_EQ(dump(m_names.catalogue), m_before);
    EXPECT_EQ(dump(m_names.backup), backup);
}

// Killed just before each step, the child leaves a complete catalogue under its name.
TEST_F(Compaction, KillAtEachStepLeavesACompleteCatalogue)
{
    writeFile(m_names.temporary, "old temporary");
    writeFile(m_names.backup, "old backup");
    // Relies on the steps having consecutive values from DeleteTemporary to Release; the child
    // compares the same numbers. Nothing is cleaned up between rounds, so each later child also
    // starts from what the killed one before it left.
    for (int step = int(CompactionStep::DeleteTemporary); step <= int(CompactionStep::Release); ++step) {
        SCOPED_TRACE(step);
        QProcess child;
        child.start(
            QStringLiteral(SDX_COMPACTION_CHILD), childArguments("compact", m_names.catalogue, QString::number(step)));
        ASSERT_TRUE(child.waitForFinished(30000));
        // A SIGKILL counts as CrashExit. A child that never reached the step would end normally
        // with 0 and fail here, so a skipped step cannot go unnoticed.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        EXPECT_EQ(pragma(m_names.catalogue, "PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_EQ(dump(m_names.catalogue), m_before);
    }
    compactCatalogue(m_names);
    expectCompacted();
}

// Killed at whatever instant, inside a step as much as between two.
TEST_F(Compaction, KillAtAnyInstantLeavesACompleteCatalogue)
{
    for (int delay : { 5, 23, 61, 140, 270 }) {
        SCOPED_TRACE(delay);
        QProcess child;
        child.start(QStringLiteral(SDX_COMPACTION_CHILD), childArguments("compact-loop", m_names.catalogue));
        // Waits for "started", so the delay in milliseconds counts from the beginning of the loop
        // and not from the start of the process. The loop compacts without pause, so the kill can
        // fall into any part of a run.
        ASSERT_TRUE(child.waitForReadyRead(10000));
        QThread::msleep(delay);
        child.kill();
        ASSERT_TRUE(child.waitForFinished(5000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        EXPECT_EQ(pragma(m_names.catalogue, "PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_EQ(dump(m_names.catalogue), m_before);
    }
}

// --- the command ----------------------------------------------------------------------

class CompactCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fillCatalogue(catalogue.path(), 500, 100);
        before = dump(catalogue.path());
        // Pointers, because a braced list copies its elements and the loop has to reach the
        // members themselves. Each source knows its file and its table before refresh is called.
        for (RecordSource* source : { &dattabData, &dattabClass, &dattabStyle })
            source->setDatabaseName(catalogue.path());
        dattabData.setRecordSource(QStringLiteral("tabData"));
        dattabClass.setRecordSource(QStringLiteral("tabClass"));
        dattabStyle.setRecordSource(QStringLiteral("tabStyle"));
        for (RecordSource* source : { &dattabData, &dattabClass, &dattabStyle })
            source->refresh();
    }

    void run(const CompactionProbe& probe = {})
    {
        CompactSonduvex(
            { dattabData, dattabClass, dattabStyle }, [this] { ++refreshes; }, probe);
    }

    test::ScriptedToolkit toolkit;
    test::MemorySettings settings;
    test::TempCatalogue catalogue;
    RecordSource dattabData { QStringLiteral("dattabData") };
    RecordSource dattabClass { QStringLiteral("dattabClass") };
    RecordSource dattabStyle { QStringLiteral("dattabStyle") };
    QStringList before;
    int refreshes = 0;
};

// Without the setting, the catalogue of the program folder is compacted; connections of
// the program are all closed first, also those outside the three record sources.
TEST_F(CompactCommand, DefaultCatalogueCompactedAndRefreshed)
{
    ASSERT_FALSE(settings.contains(key::DatabaseName));
    // An extra connection, kept alive by this pointer, so only an explicit close by the command
    // can make isOpen false below.
    auto foundSet = Database::open(catalogue.path());
    toolkit.answerBox(answer::Ok);
    bool pointerBusy = false;
    CompactionProbe probe;
    probe.beforeStep = [&](CompactionStep step) {
        if (step == CompactionStep::DeleteTemporary) {
            // Stored here and checked after the run: had the probe not been called, the value
            // would still be false and the test would fail.
            pointerBusy = toolkit.mousePointer() == MousePointer::Hourglass;
            EXPECT_FALSE(dattabData.isOpen() || dattabClass.isOpen() || dattabStyle.isOpen());
            EXPECT_FALSE(foundSet->isOpen());
        }
    };
    run(probe);
    EXPECT_TRUE(pointerBusy);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Compacting done"));
    EXPECT_EQ(toolkit.boxes()[0].code, mb::Information);
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 compact database"));
    EXPECT_EQ(toolkit.mousePointer(), MousePointer::Default);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(dump(catalogue.path()), before);
    EXPECT_EQ(dump(catalogue.folder() + QStringLiteral("/Sonduvex.BAK")), before);
    EXPECT_FALSE(QFileInfo::exists(catalogue.folder() + QStringLiteral("/Sonduvex.NEW")));
}

TEST_F(CompactCommand, SettingNamesACatalogueInAFolderWithADot)
{
    const QString folder = catalogue.folder() + QStringLiteral("/MIDI.V2");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Sonduvex.mdb");
    Database::createEmpty(path);
    fillCatalogue(path, 50, 20);
    const QStringList other = dump(path);
    settings.setValue(key::DatabaseName, path);
    toolkit.answerBox(answer::Ok);
    run();
    EXPECT_EQ(toolkit.boxTexts(), QStringList { QStringLiteral("Compacting done") });
    // The dot of MIDI.V2 must not be taken for an extension. The backup belongs beside the
    // catalogue named in the setting, and the folder of the default one gets none.
    EXPECT_EQ(dump(folder + QStringLiteral("/Sonduvex.BAK")), other);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Sonduvex.NEW")));
    EXPECT_FALSE(QFileInfo::exists(catalogue.folder() + QStringLiteral("/Sonduvex.BAK")));
}

TEST_F(CompactCommand, FailureShownWithItsSourceAndSourcesStayClosed)
{
    toolkit.answerBox(answer::Ok);
    CompactionProbe probe;
    probe.beforeStep = [](CompactionStep step) {
        if (step == CompactionStep::Compact)
            throw AppError(err::DiskFull, QStringLiteral("No space left on device"));
    };
    run(probe);
    EXPECT_EQ(
        toolkit.boxTexts(), QStringList { QStringLiteral("No space left on device( modSonduvex.CompactSonduvex)") });
    EXPECT_EQ(toolkit.boxes()[0].code, mb::OkOnly);
    EXPECT_EQ(toolkit.boxes()[0].title, kAppTitle);
    EXPECT_EQ(toolkit.mousePointer(), MousePointer::Default);
    // A failure skips the refresh, so the sources closed at the beginning are not opened again.
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(dattabData.isOpen() || dattabClass.isOpen() || dattabStyle.isOpen());
    EXPECT_EQ(dump(catalogue.path()), before);
}

TEST_F(CompactCommand, AnotherProgramHoldingItIsNamedInTheMessage)
{
    // A read transaction in another process is out of reach of the command, which can close only
    // the connections of its own program.
    QProcess holder;
    holder.start(
        QStringLiteral(SDX_COMPACTION_CHILD), childArguments("hold", catalogue.path(), QStringLiteral("read")));
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    const ino_t previous = inodeOf(catalogue.path());
    toolkit.answerBox(answer::Ok);
    run();
    EXPECT_EQ(toolkit.boxTexts(), QStringList { QStringLiteral("database is locked( modSonduvex.CompactSonduvex)") });
    EXPECT_EQ(toolkit.mousePointer(), MousePointer::Default);
    EXPECT_EQ(inodeOf(catalogue.path()), previous);
    holder.kill();
    holder.waitForFinished(5000);
    EXPECT_EQ(dump(catalogue.path()), before);
}

} // namespace
