#include "catalogue/Compaction.h"

#include "catalogue/ReadOnlyCatalogue.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/NativePath.h"

#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sdx::catalogue {
namespace {

using platform::encodePath;

// Long enough for another program's commit to end, short enough to report a holder soon.
constexpr int kBusyTimeoutMs = 2000;

AppError sqliteError(int code, const char* message)
{
    const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(code));
    switch (code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return AppError(err::PermissionDenied, text);
    case SQLITE_FULL:
        return AppError(err::DiskFull, text);
    default:
        return AppError(err::GenericStore, text);
    }
}

AppError lockedError()
{
    return sqliteError(SQLITE_BUSY, nullptr);
}

bool exists(const QString& path)
{
    return ::access(encodePath(path).constData(), F_OK) == 0;
}

// One SQLite connection of its own, without Qt's driver in between: the steps need the
// exact result codes and the backup interface.
class Connection
{
public:
    explicit Connection(const QString& path)
    {
        const int rc = sqlite3_open_v2(encodePath(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK) {
            const AppError error = sqliteError(rc, m_db ? sqlite3_errmsg(m_db) : nullptr);
            sqlite3_close(m_db);
            throw error;
        }
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_db; }

    // The first column of every row; a bound text for ?1 when given.
    QStringList rows(const char* sql, const QByteArray* bound = nullptr) const
    {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        if (rc == SQLITE_OK && bound)
            rc = sqlite3_bind_text(statement, 1, bound->constData(), int(bound->size()), SQLITE_TRANSIENT);
        QStringList result;
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW)
                result << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            throw sqliteError(rc, sqlite3_errmsg(m_db));
        return result;
    }

    void run(const char* sql) const { rows(sql); }

private:
    sqlite3* m_db = nullptr;
};

void flush(const QString& path, bool folder)
{
    const int fd = ::open(encodePath(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        throw appErrorFromErrno(errno);
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        throw appErrorFromErrno(e);
    }
    ::close(fd);
}

void flushFolderOf(const QString& path)
{
    flush(QFileInfo(path).absolutePath(), true);
}

void removeIfThere(const QString& path)
{
    if (::unlink(encodePath(path).constData()) != 0 && errno != ENOENT)
        throw appErrorFromErrno(errno);
}

// A database file whose WAL or shared-memory file may belong to another program that
// has it open (someone chose it as a catalogue): SQLite takes the WAL back and leaves
// WAL mode only when no one else has it open, so that file is refused rather than
// changed under its user. Then its WAL, shared-memory file and journal are gone.
void releaseLeftovers(const QString& path)
{
    if (exists(path) && (exists(path + QStringLiteral("-wal")) || exists(path + QStringLiteral("-shm")))) {
        try {
            const Connection connection(path);
            if (connection.rows("PRAGMA journal_mode=DELETE") != QStringList { QStringLiteral("delete") })
                throw lockedError();
        } catch (const AppError&) {
            // Only a holder stops it; a file SQLite cannot read is nobody's.
            if (exists(path + QStringLiteral("-shm")))
                throw;
        }
    }
    for (const char* suffix : { "-wal", "-shm", "-journal" })
        removeIfThere(path + QLatin1String(suffix));
}

bool isFolder(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(encodePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A database file that is to go, with its leftovers. Only this exact name: on Linux
// Sonduvex.bak or SONDUVEX.BAK are other files, perhaps another catalogue's companions;
// on a file system that ignores case the exact name reaches the same file anyway.
void discardOne(const QString& path)
{
    releaseLeftovers(path);
    removeIfThere(path);
}

// A folder of that name is not a companion and stays.
void discardDatabaseFile(const QString& path)
{
    if (isFolder(path))
        return;
    discardOne(path);
}

// Renaming over a symbolic link would make the link a copy and leave its target
// uncompacted: the caller resolves it (companionNamesOfFile).
void requireFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        throw AppError(err::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    if (info.isSymLink())
        throw AppError(err::GenericStore,
            QStringLiteral("The catalogue '%1' is a symbolic link; its target '%2' is the file to compact.")
                .arg(path, info.canonicalFilePath()));
}

void checkIntegrity(const Connection& catalogue)
{
    const QStringList problems = catalogue.rows("PRAGMA integrity_check");
    if (problems != QStringList { QStringLiteral("ok") }) {
        throw AppError(err::GenericStore,
            QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)) + QStringLiteral(": ")
                + problems.value(0, QStringLiteral("no result")));
    }
}

// From here on no other connection, in any process, can read or write the file until
// the connection closes: every commit is back in the file, the WAL is gone (leaving
// WAL mode succeeds only for the one connection left) and the file is locked
// exclusively. A rename therefore can neither strand records in a WAL nor let another
// program write to the file that becomes the backup; one that opened it meanwhile finds
// it moved and SQLite refuses its writes.
//
// The journal is kept in memory: leaving WAL mode only rewrites the file's first sector
// (the mode bytes and counters), and a journal file on disk, should the run be killed
// right then, would be a hot journal that a read-only opening cannot roll back. After
// this nothing is written to the file.
void takeSoleHold(const Connection& catalogue)
{
    const QStringList checkpoint = catalogue.rows("PRAGMA wal_checkpoint(TRUNCATE)");
    if (checkpoint.value(0) != QLatin1String("0"))
        throw lockedError(); // a reader or writer of another program holds frames
    if (catalogue.rows("PRAGMA journal_mode=MEMORY") != QStringList { QStringLiteral("memory") })
        throw lockedError();
    catalogue.run("PRAGMA locking_mode=EXCLUSIVE");
    catalogue.run("BEGIN EXCLUSIVE");
    catalogue.run("COMMIT");
}

// A run that failed before the replace leaves the catalogue in WAL mode again, as it
// found it (the journal still in memory, so no journal file appears).
void restoreWalMode(const Connection& catalogue)
{
    try {
        catalogue.run("PRAGMA locking_mode=NORMAL");
        catalogue.run("PRAGMA journal_mode=WAL");
    } catch (const AppError&) {
        // The file stays a valid catalogue in rollback mode; opening it sets WAL again.
    }
}

void writeCompactedCopy(const Connection& catalogue, const QString& temporary)
{
    const QByteArray target = encodePath(temporary);
    catalogue.rows("VACUUM INTO ?1", &target);
    {
        // Checked before it may replace anything, and a WAL file as the catalogue is.
        const Connection copy(temporary);
        if (copy.rows("PRAGMA quick_check") != QStringList { QStringLiteral("ok") })
            throw sqliteError(SQLITE_CORRUPT, nullptr);
        if (copy.rows("PRAGMA journal_mode=WAL") != QStringList { QStringLiteral("wal") })
            throw lockedError();
    }
    // VACUUM INTO does not flush its output.
    flush(temporary, false);
}

// The errors of a file system (or kernel) that cannot swap two names.
bool noExchange(int e)
{
    return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP;
}

// A page-by-page copy read through the catalogue's own connection, so the file is never
// opened behind SQLite's back.
void copyThroughSqlite(const Connection& catalogue, const QString& backup)
{
    sqlite3* target = nullptr;
    int rc
        = sqlite3_open_v2(encodePath(backup).constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        if (sqlite3_backup* copy = sqlite3_backup_init(target, "main", catalogue.handle(), "main")) {
            rc = sqlite3_backup_step(copy, -1);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
            const int finished = sqlite3_backup_finish(copy);
            if (rc == SQLITE_OK)
                rc = finished;
        } else {
            rc = sqlite3_errcode(target);
        }
    }
    if (rc != SQLITE_OK) {
        const AppError error = sqliteError(rc, target ? sqlite3_errmsg(target) : nullptr);
        sqlite3_close(target);
        discardOne(backup);
        throw error;
    }
    sqlite3_close(target);
}

// The previous backup must be free to be replaced: not open in another program, with
// no WAL of its own that SQLite would later lay over the previous catalogue.
void checkBackup(const QString& backup)
{
    if (isFolder(backup))
        throw appErrorFromErrno(EISDIR);
    releaseLeftovers(backup);
}

// The compacted copy takes the catalogue's name and the previous file the temporary
// one, in one step: no instant without a catalogue, no second name of the live file.
// False where the file system cannot do that.
bool exchangeWithCatalogue(const CompanionNames& names)
{
    if (::renameat2(AT_FDCWD, encodePath(names.temporary).constData(), AT_FDCWD,
            encodePath(names.catalogue).constData(), RENAME_EXCHANGE)
        != 0) {
        if (noExchange(errno))
            return false;
        throw appErrorFromErrno(errno);
    }
    return true;
}

// Without the swap: the backup becomes a copy of its own, then the rename replaces the
// catalogue.
void copyThenReplace(const Connection& catalogue, const CompanionNames& names)
{
    discardOne(names.backup);
    copyThroughSqlite(catalogue, names.backup);
    flushFolderOf(names.backup);
    if (::rename(encodePath(names.temporary).constData(), encodePath(names.catalogue).constData()) != 0)
        throw appErrorFromErrno(errno);
}

void renameToBackup(const CompanionNames& names)
{
    if (::rename(encodePath(names.temporary).constData(), encodePath(names.backup).constData()) != 0)
        throw appErrorFromErrno(errno);
    flushFolderOf(names.backup);
}

} // namespace

void compactCatalogue(const CompanionNames& names, const CompactionProbe& probe)
{
    // Refused before anything is removed: a folder the user may write could otherwise
    // get the compacted copy in place of a catalogue the user may only read.
    if (QFileInfo::exists(names.catalogue) && catalogueIsReadOnly(names.catalogue))
        throw readOnlyRefusal(names.catalogue);
    const auto reach = [&probe](CompactionStep step) {
        if (probe.beforeStep)
            probe.beforeStep(step);
    };
    reach(CompactionStep::DeleteTemporary);
    discardDatabaseFile(names.temporary);

    reach(CompactionStep::Repair);
    requireFile(names.catalogue);
    const Connection catalogue(names.catalogue);
    checkIntegrity(catalogue);
    // In WAL mode, so that a run killed here leaves nothing but uncommitted frames.
    catalogue.run("REINDEX");
    takeSoleHold(catalogue);

    bool swapped = false; // the previous file is under the temporary name
    try {
        reach(CompactionStep::Compact);
        writeCompactedCopy(catalogue, names.temporary);

        reach(CompactionStep::CheckBackup);
        checkBackup(names.backup);

        reach(CompactionStep::Replace);
        swapped = !probe.copyBackup && exchangeWithCatalogue(names);
        if (!swapped)
            copyThenReplace(catalogue, names);
    } catch (...) {
        restoreWalMode(catalogue);
        throw;
    }
    // From here on the connection's file is no longer the catalogue: a WAL it opened
    // would carry the catalogue's name, so nothing is written through it, also on failure.
    flushFolderOf(names.catalogue);
    reach(CompactionStep::Backup);
    if (swapped)
        renameToBackup(names);

    reach(CompactionStep::Release);
}

} // namespace sdx::catalogue
