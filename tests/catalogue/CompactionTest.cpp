/*
 * Runs catalogue compaction on real SQLite files in temporary folders and checks what is left on
 * disk after success, injected failures, locks and kills. A fixture fills a catalogue, deletes
 * most of its records and keeps a text dump of the rest; the tests then compact and compare dumps
 * for content and inode numbers for file identity, which tells a renamed file from a copy.
 * Failures are injected through the probe's beforeStep callback, while locks and SIGKILL come from
 * a child program started with QProcess. The last group drives the user command CompactSonduvex
 * with a scripted toolkit and in-memory settings, and checks its message box, pointer, status
 * texts and record sources.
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

// Compared with the description of the caught error, so that a test can tell the failure it
// injected from a real one that happened on the way.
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
            // The type name goes in beside the value, so a column whose storage type changed in
            // the copy shows up: the number 5 and the text "5" look the same as strings but give
            // different entries.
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
    // Opened without the create flag, so a missing file is an error and not a new empty database.
    // The result then stays a null string, which does not match answers such as "ok" or "wal".
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // Only the first column of the first row is read. That is enough for the checks made here,
        // since an intact file answers integrity_check with the single row "ok". If the statement
        // cannot be prepared or gives no row, the SQLite error text is returned instead and
        // appears in the failed expectation.
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        else
            result = QString::fromUtf8(sqlite3_errmsg(db));
        // The statement has to go before the connection, as sqlite3_close refuses to close while
        // one is still open. Finalizing a null statement, after a failed prepare, does nothing.
        sqlite3_finalize(statement);
    }
    // Outside the if on purpose: SQLite normally hands out a connection handle even when opening
    // fails, and it must be closed too.
    sqlite3_close(db);
    return result;
}

// Identifies the file behind a name. A rename keeps the inode and a copy gets a new one, while two
// hard links to one file share it. Symbolic links are followed. A missing file gives 0, which
// differs from the inode of an existing file, so an inequality check also holds when one of the
// two names is absent.
ino_t inodeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(path.toUtf8().constData(), &info) == 0 ? info.st_ino : 0;
}

// Overwrites an existing file in place, truncating it first. The ASSERT ends only this helper when
// the file cannot be opened; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so comparing with the expected non-empty bytes also
// proves that the file exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A change committed to the catalogue, as the window makes after a compaction.
void editCatalogue(const QString& path)
{
    auto db = Database::open(path);
    db->execute(QStringLiteral("UPDATE tabData SET Title = 'edited' WHERE RecordKey = 1"));
    // From the second call on, the title is already 'edited' and the update changes nothing
    // visible. The extra style row is what makes the dump differ after every call.
    db->execute(QStringLiteral("INSERT INTO tabStyle (STYLE) VALUES ('Edited')"));
}

// Records with every kind of field, then most of them deleted again.
void fillCatalogue(const QString& path, int records, int kept)
{
    auto db = Database::open(path);
    // The values added below must follow the order of these nine fields.
    BulkInsert insert(db, QStringLiteral("tabData"),
        { QStringLiteral("Title"), QStringLiteral("Lyrics"), QStringLiteral("Comments"), QStringLiteral("LongName"),
            QStringLiteral("FileSize"), QStringLiteral("LastDate"), QStringLiteral("Tempo"), QStringLiteral("KeySign"),
            QStringLiteral("DiskVolume") });
    for (int i = 0; i < records; ++i) {
        // LongName carries the running number because tabData has a unique index over LongName and
        // DiskVolume, and DiskVolume is the same for all rows. The umlaut, the boolean and the
        // fractional date are there to show that text encoding and value types survive the copy.
        insert.add({ QStringLiteral("Song %1 Ärger").arg(i), i % 2 == 0, QString(200, QLatin1Char('c')),
            QStringLiteral("/midi/folder %1/file.mid").arg(i), 1000 + i, 45000.25 + i, 60 + i % 100,
            QStringLiteral("C major"), QStringLiteral("MIDI") });
    }
    insert.commit();
    db->execute(QStringLiteral("INSERT INTO tabStyle (STYLE) VALUES ('Pop'), ('Jazz')"));
    db->execute(QStringLiteral("INSERT INTO tabClass (CLASS) VALUES ('Demo')"));
    // With keys counted from 1, a call with 3000 and 400 deletes the keys 401 to 3000. SQLite
    // normally keeps the freed pages inside the file, and these are what a compaction can give
    // back. With equal numbers, such as 10 and 10, nothing is deleted.
    db->execute(QStringLiteral("DELETE FROM tabData WHERE RecordKey > %1").arg(kept));
}

// Gives each test a folder of its own with a filled catalogue that has much free space and no
// companions yet. The tests call compactCatalogue directly, without the user command around it.
class Compaction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_names = companionNames(m_dir.filePath(QStringLiteral("Sonduvex.mdb")));
        Database::createEmpty(m_names.catalogue);
        fillCatalogue(m_names.catalogue, 3000, 400);
        // The reference for later comparisons, read back from the file and not built from the
        // inserted values. A test that edits the catalogue on purpose has to take it again before
        // it calls expectCompacted or compares with it.
        m_before = dump(m_names.catalogue);
    }

    // The state of a successful run: the compacted catalogue under its name, in WAL
    // mode, the previous file as the backup, no temporary file.
    void expectCompacted()
    {
        // Compaction must change no row, so the new catalogue and the backup are both held against
        // the same dump.
        EXPECT_EQ(dump(m_names.catalogue), m_before);
        EXPECT_EQ(pragma(m_names.catalogue, "PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_EQ(pragma(m_names.catalogue, "PRAGMA journal_mode"), QStringLiteral("wal"));
        EXPECT_FALSE(QFileInfo::exists(m_names.temporary));
        EXPECT_EQ(dump(m_names.backup), m_before);
    }

    // Removes the folder with everything in it when the test ends, so companions left by a failed
    // run do not reach the next test.
    QTemporaryDir m_dir;
    CompanionNames m_names;
    QStringList m_before;
};

TEST(CompanionNames, ExtensionReplacedOrAppended)
{
    struct Case
    {
        const char* catalogue;
        const char* temporary;
        const char* backup;
    };
    // Only a dot in the file name counts, so the one in the folder MIDI.V2 is left alone. A
    // leading dot starts no extension: .catalogue gets .NEW appended. Where the extension is
    // already NEW or BAK, in whatever case, both suffixes are appended: replacing it in
    // Sonduvex.NEW would make the temporary name equal to the catalogue's own.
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
    // 400 of 3000 records are left, about 13 percent, so a third of the old size is a loose limit
    // that leaves room for the schema and partly filled pages.
    EXPECT_LT(QFileInfo(m_names.catalogue).size(), sizeBefore / 3);
    // The backup is the previous file itself under a new name, not a copy of it. This needs a
    // temporary folder on a file system that can swap two names.
    EXPECT_EQ(inodeOf(m_names.backup), previous);
    // The store opens it again as a catalogue, with the unique index of the files.
    auto db = Database::open(m_names.catalogue);
    // A dump compares rows only. A copy that lost its index would pass it, so the schema is
    // checked here separately.
    EXPECT_EQ(db->indexFields(QStringLiteral("tabData")),
        QStringList({ QStringLiteral("LongName"), QStringLiteral("DiskVolume") }));
}

TEST_F(Compaction, OldBackupReplacedAndOldTemporaryDeleted)
{
    writeFile(m_names.temporary, "left by a failed run");
    writeFile(m_names.temporary + QStringLiteral("-journal"), "stale");
    writeFile(m_names.backup, "an older backup");
    // SQLite looks for a rollback journal by the name of the database. One that belonged to the
    // old backup must therefore not stay beside the new file that takes over that name.
    writeFile(m_names.backup + QStringLiteral("-journal"), "stale");
    compactCatalogue(m_names);
    expectCompacted();
    EXPECT_FALSE(QFileInfo::exists(m_names.temporary + QStringLiteral("-journal")));
    EXPECT_FALSE(QFileInfo::exists(m_names.backup + QStringLiteral("-journal")));
}

// Only the companions of the file compacted, in its own letter case: the others belong
// to other catalogues or to the user. A folder of a companion's name is none either.
TEST_F(Compaction, CompanionsMatchedInTheCatalogueNamesOwnCase)
{
    const QString catalogue = m_dir.filePath(QStringLiteral("music.mdb"));
    Database::createEmpty(catalogue);
    fillCatalogue(catalogue, 20, 10);
    const QStringList music = dump(catalogue);
    const CompanionNames names = companionNames(catalogue);
    ASSERT_EQ(names.backup, m_dir.filePath(QStringLiteral("music.BAK")));
    ASSERT_EQ(names.temporary, m_dir.filePath(QStringLiteral("music.NEW")));
    // The flag kept says whether the file must survive the run with its content unchanged. The
    // table relies on a file system that tells letter cases apart; otherwise music.BAK and
    // Music.BAK would be one file.
    struct Case
    {
        const char* name;
        bool kept;
    };
    const Case cases[] = {
        { "music.NEW", false }, // the temporary file of an earlier run
        { "music.NEW-journal", false },
        { "music.BAK", false }, // replaced by the new backup
        { "music.BAK-wal", false },
        { "Music.BAK", true }, // Music.mdb's
        { "Music.NEW", true },
        { "MUSIC.BAK", true },
        { "music.bak", true }, // never written by the program
        { "music.new", true },
        { "Music.BAK-journal", true },
    };
    // Each file contains its own name, so a file that was overwritten by another or exchanged with
    // it is noticed, not only one that was deleted.
    for (const Case& c : cases)
        writeFile(m_dir.filePath(QString::fromLatin1(c.name)), QByteArray("file ") + c.name);
    compactCatalogue(names);
    EXPECT_EQ(dump(catalogue), music);
    EXPECT_EQ(dump(names.backup), music);
    for (const Case& c : cases) {
        if (!c.kept && QString::fromLatin1(c.name) == QStringLiteral("music.BAK"))
            continue; // the new backup, checked above
        const QString path = m_dir.filePath(QString::fromLatin1(c.name));
        if (c.kept)
            EXPECT_EQ(readFile(path), QByteArray("file ") + c.name) << c.name;
        else
            EXPECT_FALSE(QFileInfo::exists(path)) << c.name;
    }
    // A folder under the temporary name is not deleted; one under the backup name stops
    // the run before the catalogue is touched.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Sonduvex.NEW")));
    EXPECT_THROW(compactCatalogue(m_names), AppError);
    EXPECT_TRUE(QFileInfo(m_names.temporary).isDir());
    EXPECT_EQ(dump(m_names.catalogue), m_before);
    // Taken away again so that the second half meets only the folder under the backup name.
    ASSERT_TRUE(QDir(m_dir.path()).rmdir(QStringLiteral("Sonduvex.NEW")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Sonduvex.BAK")));
    const ino_t previous = inodeOf(m_names.catalogue);
    EXPECT_THROW(compactCatalogue(m_names), AppError);
    // An unchanged inode shows that the run stopped before the Replace step, since that step puts
    // another file under the catalogue's name.
    EXPECT_EQ(inodeOf(m_names.catalogue), previous);
    EXPECT_TRUE(QFileInfo(m_names.backup).isDir());
    EXPECT_EQ(dump(m_names.catalogue), m_before);
}

TEST_F(Compaction, CopiedBackupWhereNamesCannotBeSwapped)
{
    const ino_t previous = inodeOf(m_names.catalogue);
    CompactionProbe probe;
    // Forces the way taken on file systems without a name swap, so that it is tested on those that
    // have one as well.
    probe.copyBackup = true;
    compactCatalogue(m_names, probe);
    expectCompacted();
    // The opposite of ShrinksAndKeepsEveryRecord: here the backup is a new file, so its content
    // has to be checked for completeness and not just its identity.
    EXPECT_NE(inodeOf(m_names.backup), previous);
    EXPECT_EQ(pragma(m_names.backup, "PRAGMA integrity_check"), QStringLiteral("ok"));
}

// However the Replace step fails, the backup is a file of its own: later edits of the
// catalogue do not reach it.
TEST_F(Compaction, FailedReplaceLeavesABackupThatLaterEditsDoNotChange)
{
    // Both rounds work on the same catalogue. The second starts from the state the first one left,
    // with m_before taken again at the end of the round.
    for (const bool copy : { false, true }) {
        SCOPED_TRACE(copy);
        // A backup of an earlier run, a catalogue of its own.
        compactCatalogue(m_names);
        const QStringList backup = dump(m_names.backup);
        ASSERT_EQ(backup, m_before);
        editCatalogue(m_names.catalogue);
        const QStringList edited = dump(m_names.catalogue);
        ASSERT_NE(edited, m_before);

        CompactionProbe probe;
        probe.copyBackup = copy;
        probe.beforeStep = [&](CompactionStep step) {
            // Thrown just before Replace, when the compacted copy is finished but no name has
            // changed hands yet.
            if (step == CompactionStep::Replace)
                throw AppError(err::GenericStore, kInjected);
        };
        EXPECT_THROW(compactCatalogue(m_names, probe), AppError);
        // A hard link would give both names the same inode, and the edit below would then show up
        // in the backup too.
        EXPECT_NE(inodeOf(m_names.backup), inodeOf(m_names.catalogue));
        EXPECT_EQ(dump(m_names.catalogue), edited);
        editCatalogue(m_names.catalogue);
        EXPECT_EQ(dump(m_names.backup), backup) << "the backup follows the live catalogue";
        // The next round compacts this edited state, and its backup is compared with m_before
        // right afterwards.
        m_before = dump(m_names.catalogue);
    }
}

// A failure ends the run at its step; the catalogue's name always holds a complete
// catalogue (the previous one until the rename), and the next run puts everything right.
TEST_F(Compaction, FailureAtEachStepLeavesTheFilesOfThatStep)
{
    // What the temporary name holds after the failure: the text file the test put there, nothing,
    // the finished compacted copy, or the previous catalogue after the swap.
    enum class Temp { OldOne, Absent, Compacted, Previous };
    enum class Backup { OldOne, Previous, CopyOfPrevious };
    struct Case
    {
        // The run fails just before this step, so a row describes what the steps ahead of it have
        // done.
        CompactionStep step;
        bool copy; // a file system that cannot swap names
        Temp temporary;
        Backup backup;
        // True once the catalogue's name leads to the compacted file, which is the case from the
        // Backup step on.
        bool replaced;
    };
    // With a swap, Replace exchanges catalogue and temporary file, so at Backup the previous file
    // still has the temporary name, and only after that step, at Release, the backup name. With
    // copying, the copy already stands under the backup name when Backup is reached and the
    // temporary name is free. Both ways agree up to Replace, where the old backup is still in
    // place.
    const Case cases[] = {
        { CompactionStep::DeleteTemporary, false, Temp::OldOne, Backup::OldOne, false },
        { CompactionStep::Repair, false, Temp::Absent, Backup::OldOne, false },
        { CompactionStep::Compact, false, Temp::Absent, Backup::OldOne, false },
        { CompactionStep::CheckBackup, false, Temp::Compacted, Backup::OldOne, false },
        { CompactionStep::Replace, false, Temp::Compacted, Backup::OldOne, false },
        { CompactionStep::Replace, true, Temp::Compacted, Backup::OldOne, false },
        // The catalogue is the compacted one; the previous file is kept under the
        // temporary name until the next run.
        { CompactionStep::Backup, false, Temp::Previous, Backup::OldOne, true },
        { CompactionStep::Backup, true, Temp::Absent, Backup::CopyOfPrevious, true },
        { CompactionStep::Release, false, Temp::Absent, Backup::Previous, true },
        { CompactionStep::Release, true, Temp::Absent, Backup::CopyOfPrevious, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.step) << (c.copy ? " copy" : " swap"));
        writeFile(m_names.temporary, "old temporary");
        writeFile(m_names.backup, "old backup");
        // Taken anew in each round, because the successful run at the end of the round before has
        // put another file under this name.
        const ino_t previous = inodeOf(m_names.catalogue);
        CompactionProbe probe;
        probe.copyBackup = c.copy;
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
        // Compares two truth values: the inode must be the same exactly when the row says that
        // nothing was replaced.
        EXPECT_EQ(inodeOf(m_names.catalogue) == previous, !c.replaced);
        EXPECT_NE(inodeOf(m_names.backup), inodeOf(m_names.catalogue));
        EXPECT_EQ(pragma(m_names.catalogue, "PRAGMA journal_mode"), QStringLiteral("wal"));
        // A failed run must not leave the catalogue in rollback mode. Together with the journal
        // mode above, this shows that it is back in its normal WAL state.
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
        case Temp::Previous:
            // Identity is enough here, as the previous file has only changed its name.
            EXPECT_EQ(inodeOf(m_names.temporary), previous);
            break;
        }
        switch (c.backup) {
        case Backup::OldOne:
            EXPECT_EQ(readFile(m_names.backup), QByteArray("old backup"));
            break;
        case Backup::Previous:
            EXPECT_EQ(inodeOf(m_names.backup), previous);
            break;
        case Backup::CopyOfPrevious:
            EXPECT_NE(inodeOf(m_names.backup), previous);
            EXPECT_EQ(dump(m_names.backup), m_before);
            break;
        }
        // Run without the probe on whatever the failure left, this shows that no cleaning up by
        // hand is needed. It also gives the next round an intact catalogue.
        compactCatalogue(m_names);
        expectCompacted();
    }
}

TEST_F(Compaction, DamagedCatalogueReportedAndLeftAsItWas)
{
    // A table page of the records overwritten in the middle.
    QByteArray bytes = readFile(m_names.catalogue);
    // Makes sure that the bytes overwritten below, 40960 to 45055, lie well inside the file. A
    // page at the very end might be missed by the damage or extend the file.
    ASSERT_GT(bytes.size(), 20 * 4096);
    for (int i = 0; i < 4096; ++i)
        bytes[10 * 4096 + i] = char(0x5a);
    writeFile(m_names.catalogue, bytes);

    try {
        compactCatalogue(m_names);
        ADD_FAILURE() << "no failure";
    } catch (const AppError& error) {
        // Part of the SQLite message for a corrupt database, so the cause reaches the caller in
        // SQLite's own words.
        EXPECT_TRUE(error.description().contains(QStringLiteral("malformed"))) << error.what();
    }
    // Byte for byte, not by dump: the attempted repair must not have written anything into the
    // damaged file.
    EXPECT_EQ(readFile(m_names.catalogue), bytes);
    EXPECT_FALSE(QFileInfo::exists(m_names.temporary));
    EXPECT_FALSE(QFileInfo::exists(m_names.backup));
}

// Renaming over a link would turn it into a copy and orphan its target.
TEST_F(Compaction, CatalogueThatIsALinkIsRefused)
{
    const QString link = m_dir.filePath(QStringLiteral("Link.mdb"));
    ASSERT_TRUE(QFile::link(m_names.catalogue, link));
    // companionNames keeps the path of the link as it is, giving Link.NEW and Link.BAK.
    // companionNamesOfFile, tested below, follows the link first.
    const CompanionNames names = companionNames(link);
    try {
        compactCatalogue(names);
        ADD_FAILURE() << "no failure";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("symbolic link"))) << error.what();
    }
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), m_names.catalogue);
    EXPECT_FALSE(QFileInfo::exists(names.temporary));
    EXPECT_FALSE(QFileInfo::exists(names.backup));
}

TEST(CompanionNames, OfTheFileALinkLeadsTo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("real.v2")));
    const QString real = dir.filePath(QStringLiteral("real.v2/Songs.db"));
    // No real catalogue is needed, since only names are worked out here and the file is not opened
    // as a database.
    writeFile(real, "a catalogue");
    // A relative target counts from the folder of the link. The next two links add a chain,
    // Chain.mdb to Sonduvex.mdb to Songs.db, and a link in the folder part of the path.
    ASSERT_TRUE(QFile::link(QStringLiteral("real.v2/Songs.db"), dir.filePath(QStringLiteral("Sonduvex.mdb"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("Sonduvex.mdb")), dir.filePath(QStringLiteral("Chain.mdb"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("real.v2")), dir.filePath(QStringLiteral("linked"))));
    // The temporary folder may itself be reached through a link, so the expected names are built
    // from the resolved path and not from dir.
    const QString canonical = QFileInfo(real).canonicalFilePath();
    const QString folder = QFileInfo(canonical).path();
    for (const char* path : { "real.v2/Songs.db", "Sonduvex.mdb", "Chain.mdb", "linked/Songs.db" }) {
        const CompanionNames names = companionNamesOfFile(dir.filePath(QString::fromLatin1(path)));
        EXPECT_EQ(names.catalogue, canonical) << path;
        EXPECT_EQ(names.temporary, folder + QStringLiteral("/Songs.NEW")) << path;
        EXPECT_EQ(names.backup, folder + QStringLiteral("/Songs.BAK")) << path;
    }
    // A path that leads nowhere is taken as it is (and then not found).
    const QString gone = dir.filePath(QStringLiteral("gone/Sonduvex.mdb"));
    EXPECT_EQ(companionNamesOfFile(gone).backup, dir.filePath(QStringLiteral("gone/Sonduvex.BAK")));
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
    // Gives the child's command line: command, path and, if there is one, a third argument. The
    // child accepts hold and compact only with that third argument and otherwise exits with 2,
    // while compact-loop needs none.
    QStringList arguments { QString::fromLatin1(command), path };
    if (!extra.isEmpty())
        arguments << extra;
    return arguments;
}

TEST_F(Compaction, AnotherProgramHoldingTheCatalogueMakesTheRepairFail)
{
    writeFile(m_names.backup, "old backup");
    // From the weakest hold to the strongest: a connection that does nothing, an open read
    // snapshot and a write lock. Even the idle one has to stop the compaction, because that
    // program would go on writing to the file after its name was taken away.
    for (const char* mode : { "idle", "read", "write" }) {
        SCOPED_TRACE(mode);
        const ino_t previous = inodeOf(m_names.catalogue);
        QProcess holder;
        holder.start(
            QStringLiteral(SDX_COMPACTION_CHILD), childArguments("hold", m_names.catalogue, QString::fromLatin1(mode)));
        // The child prints "ready" only after its transaction has begun, so the lock is in place
        // before the compaction starts. Without this wait the test would depend on which process
        // is faster.
        ASSERT_TRUE(holder.waitForReadyRead(10000)) << holder.readAllStandardError().toStdString();
        ASSERT_EQ(holder.readLine().trimmed(), QByteArray("ready"));
        try {
            compactCatalogue(m_names);
            ADD_FAILURE() << "no failure";
        } catch (const AppError& error) {
            EXPECT_EQ(error.description(), QStringLiteral("database is locked"));
        }
        EXPECT_EQ(inodeOf(m_names.catalogue), previous);
        // Repair comes before Compact, so the run ends before a temporary file is written.
        EXPECT_FALSE(QFileInfo::exists(m_names.temporary));
        EXPECT_EQ(readFile(m_names.backup), QByteArray("old backup"));
        holder.kill();
        // The locks of the child end with its process, so its end is awaited before the catalogue
        // is opened again. Its updates set each title to itself, so the dump is the same whether
        // they were committed or lost.
        holder.waitForFinished(5000);
        EXPECT_EQ(dump(m_names.catalogue), m_before);
    }
}

// An old backup that another program has open as its catalogue is not deleted under it.
TEST_F(Compaction, BackupOpenInAnotherProgramIsRefusedNotDeleted)
{
    Database::createEmpty(m_names.backup);
    fillCatalogue(m_names.backup, 10, 10);
    const QStringList backup = dump(m_names.backup);
    const ino_t previous = inodeOf(m_names.catalogue);
    QProcess holder;
    // The backup is held here, not the catalogue, and an idle connection is enough to make the run
    // refuse.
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
    // The refusal comes before Replace: the catalogue is still the same file, and the old backup
    // keeps its own ten records.
    EXPECT_EQ(inodeOf(m_names.catalogue), previous);
    EXPECT_EQ(dump(m_names.catalogue), m_before);
    EXPECT_EQ(dump(m_names.backup), backup);
}

// Killed just before each step, the child leaves a complete catalogue under its name.
TEST_F(Compaction, KillAtEachStepLeavesACompleteCatalogue)
{
    writeFile(m_names.temporary, "old temporary");
    writeFile(m_names.backup, "old backup");
    // The child compares the number with int(step), so the steps must have consecutive values for
    // the loop to reach each of them. Nothing is tidied between rounds, so every child after the
    // first starts with what the killed one before it left.
    for (int step = int(CompactionStep::DeleteTemporary); step <= int(CompactionStep::Release); ++step) {
        SCOPED_TRACE(step);
        QProcess child;
        child.start(
            QStringLiteral(SDX_COMPACTION_CHILD), childArguments("compact", m_names.catalogue, QString::number(step)));
        ASSERT_TRUE(child.waitForFinished(30000));
        // Proves that the child was really killed at the step. Had it not reached the step, it
        // would have returned 0, and an AppError would have ended it with 1; both count as a
        // normal exit.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        EXPECT_EQ(pragma(m_names.catalogue, "PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_EQ(dump(m_names.catalogue), m_before);
        EXPECT_NE(inodeOf(m_names.backup), inodeOf(m_names.catalogue)) << "a backup of its own";
    }
    compactCatalogue(m_names);
    expectCompacted();
}

// Killed at whatever instant, inside a step as much as between two.
TEST_F(Compaction, KillAtAnyInstantLeavesACompleteCatalogue)
{
    // Milliseconds after the child reports its start. The uneven values make the kills fall at
    // different points of the work; as the speed of the machine decides which, no particular step
    // may be expected here.
    for (int delay : { 5, 23, 61, 140, 270 }) {
        SCOPED_TRACE(delay);
        QProcess child;
        child.start(QStringLiteral(SDX_COMPACTION_CHILD), childArguments("compact-loop", m_names.catalogue));
        ASSERT_TRUE(child.waitForReadyRead(10000));
        QThread::msleep(delay);
        child.kill();
        ASSERT_TRUE(child.waitForFinished(5000));
        // The loop ends by itself only on an error, so a crash exit also shows that the
        // compactions before the kill raised none.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        EXPECT_EQ(pragma(m_names.catalogue, "PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_EQ(dump(m_names.catalogue), m_before);
        EXPECT_NE(inodeOf(m_names.backup), inodeOf(m_names.catalogue)) << "a backup of its own";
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
        for (RecordSource* source : { &dattabData, &dattabClass, &dattabStyle })
            source->setDatabaseName(catalogue.path());
        dattabData.setRecordSource(QStringLiteral("tabData"));
        dattabClass.setRecordSource(QStringLiteral("tabClass"));
        dattabStyle.setRecordSource(QStringLiteral("tabStyle"));
        // Refreshed last, once each source has both its database and its table.
        for (RecordSource* source : { &dattabData, &dattabClass, &dattabStyle })
            source->refresh();
    }

    // Runs the command as the window would, but counts the refreshes and collects the status texts
    // in the order they arrive. Answers for message boxes have to be given to the toolkit before
    // this call.
    void run(const CompactionProbe& probe = {})
    {
        CompactSonduvex(
            { dattabData, dattabClass, dattabStyle }, [this] { ++refreshes; },
            [this](const QString& text) { statusTexts << text; }, probe);
    }

    test::ScriptedToolkit toolkit;
    test::MemorySettings settings;
    test::TempCatalogue catalogue;
    RecordSource dattabData { QStringLiteral("dattabData") };
    RecordSource dattabClass { QStringLiteral("dattabClass") };
    RecordSource dattabStyle { QStringLiteral("dattabStyle") };
    QStringList before;
    int refreshes = 0;
    QStringList statusTexts;
};

// Without the setting, the catalogue of the program folder is compacted; connections of
// the program are all closed first, also those outside the three record sources.
TEST_F(CompactCommand, DefaultCatalogueCompactedAndRefreshed)
{
    ASSERT_FALSE(settings.contains(key::DatabaseName));
    // A fourth connection that belongs to none of the record sources. The command has to find and
    // close it as well, as any open connection would make the repair fail.
    auto foundSet = Database::open(catalogue.path());
    toolkit.answerBox(answer::Ok);
    bool pointerBusy = false;
    CompactionProbe probe;
    probe.beforeStep = [&](CompactionStep step) {
        // The first step of the run: by now the pointer must already be an hourglass and the
        // connections closed. pointerBusy starts as false, so the check after the run also fails
        // if this step is never reached.
        if (step == CompactionStep::DeleteTemporary) {
            pointerBusy = toolkit.mousePointer() == MousePointer::Hourglass;
            EXPECT_FALSE(dattabData.isOpen() || dattabClass.isOpen() || dattabStyle.isOpen());
            EXPECT_FALSE(foundSet->isOpen());
        }
    };
    run(probe);
    EXPECT_TRUE(pointerBusy);
    // An ASSERT, because the lines below read the first box and need it to exist.
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Compacting done"));
    EXPECT_EQ(toolkit.boxes()[0].code, mb::Information);
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 compact database"));
    EXPECT_EQ(toolkit.mousePointer(), MousePointer::Default);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(statusTexts,
        (QStringList { QStringLiteral("Compacting the catalogue…"),
            QStringLiteral("Compacting the catalogue: checking and repairing it…"),
            QStringLiteral("Compacting the catalogue: writing the compacted copy…"), QString() }))
        << "the last one takes the text away before the box";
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
    EXPECT_EQ(dump(folder + QStringLiteral("/Sonduvex.BAK")), other);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Sonduvex.NEW")));
    // The default catalogue has the same file name, so a backup in its folder would mean that the
    // setting was ignored.
    EXPECT_FALSE(QFileInfo::exists(catalogue.folder() + QStringLiteral("/Sonduvex.BAK")));
}

// The setting names a link to a catalogue in another folder: the real file is compacted
// in its own folder, with its companions beside it, and the link stays a link to it.
TEST_F(CompactCommand, CatalogueReachedThroughALinkIsCompactedWhereItLies)
{
    const QString folder = catalogue.folder() + QStringLiteral("/store");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString real = folder + QStringLiteral("/Real.mdb");
    Database::createEmpty(real);
    fillCatalogue(real, 600, 50);
    const QStringList data = dump(real);
    const qint64 sizeBefore = QFileInfo(real).size();
    const ino_t previous = inodeOf(real);
    const QString link = catalogue.folder() + QStringLiteral("/Linked.mdb");
    // Relative to the folder of the link, so the command also has to resolve the target from
    // there.
    ASSERT_TRUE(QFile::link(QStringLiteral("store/Real.mdb"), link));
    settings.setValue(key::DatabaseName, link);
    toolkit.answerBox(answer::Ok);
    run();
    EXPECT_EQ(toolkit.boxTexts(), QStringList { QStringLiteral("Compacting done") });
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).canonicalFilePath(), QFileInfo(real).canonicalFilePath());
    // A new file stands under the real name, while the link, which points to a name and not to a
    // file, leads to it without being changed.
    EXPECT_NE(inodeOf(real), previous);
    EXPECT_LT(QFileInfo(real).size(), sizeBefore / 2);
    EXPECT_EQ(dump(link), data);
    const QString backup = folder + QStringLiteral("/Real.BAK");
    EXPECT_FALSE(QFileInfo(backup).isSymLink());
    EXPECT_EQ(inodeOf(backup), previous) << "the previous file itself is the backup";
    EXPECT_EQ(dump(backup), data);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Real.NEW")));
    // Companions named after the link would mean that the path was not resolved before the names
    // were formed.
    for (const char* beside : { "/Linked.BAK", "/Linked.NEW" })
        EXPECT_FALSE(QFileInfo(catalogue.folder() + QLatin1String(beside)).exists()) << beside;
    EXPECT_EQ(refreshes, 1);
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
    // The source is appended directly to the error text, with the blank inside the bracket.
    EXPECT_EQ(
        toolkit.boxTexts(), QStringList { QStringLiteral("No space left on device( modSonduvex.CompactSonduvex)") });
    EXPECT_EQ(toolkit.boxes()[0].code, mb::OkOnly);
    EXPECT_EQ(toolkit.boxes()[0].title, kAppTitle);
    EXPECT_EQ(toolkit.mousePointer(), MousePointer::Default);
    // After a failure the refresh callback is not called and the sources are not opened again, but
    // the pointer is still set back.
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(dattabData.isOpen() || dattabClass.isOpen() || dattabStyle.isOpen());
    EXPECT_EQ(dump(catalogue.path()), before);
}

TEST_F(CompactCommand, AnotherProgramHoldingItIsNamedInTheMessage)
{
    QProcess holder;
    // The hold is in another process, so closing the command's own connections cannot release it.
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
