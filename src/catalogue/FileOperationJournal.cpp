#include "catalogue/FileOperationJournal.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/LeftoverCopies.h"
#include "catalogue/OwnerProcess.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/MountTable.h"
#include "platform/NativePath.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sdx::catalogue {
namespace {

AppError storeRefused(const QSqlQuery& query)
{
    QString text = query.lastError().databaseText();
    if (text.isEmpty())
        text = query.lastError().text();
    // A catalogue that cannot be written says so as every other store does.
    const int primary = query.lastError().nativeErrorCode().toInt() & 0xff;
    if (primary == 8)
        return AppError(err::PermissionDenied, text);
    if (primary == 5 || primary == 6)
        return AppError(err::CatalogueLocked, text);
    return AppError(err::GenericStore, text);
}

void run(QSqlQuery& query)
{
    if (!query.exec())
        throw storeRefused(query);
}

void run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw storeRefused(query);
}

QString kindName(FileOperationKind kind)
{
    switch (kind) {
    case FileOperationKind::Copy:
        return QStringLiteral("copy");
    case FileOperationKind::Move:
        return QStringLiteral("move");
    case FileOperationKind::Rename:
        return QStringLiteral("rename");
    case FileOperationKind::Delete:
        return QStringLiteral("delete");
    }
    return {};
}

std::optional<struct stat> statOf(const QString& path)
{
    struct stat st
    {
    };
    if (path.isEmpty() || ::stat(platform::encodePath(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The hash of a file's bytes (hex), empty when it cannot be read. The open catalogue
// is never read outside SQLite (closing our descriptor would drop its locks).
QString contentHash(const QString& path)
{
    if (Database::isOpenCatalogueFile(path))
        return {};
    const int fd = ::open(platform::encodePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(256 * 1024);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        hash.addData(QByteArrayView(buffer.data(), got));
    }
    ::close(fd);
    return ok ? QString::fromLatin1(hash.result().toHex()) : QString();
}

struct Row
{
    qint64 key = 0;
    FileOperationKind kind = FileOperationKind::Copy;
    qint64 recordKey = 0;
    QString oldPath;
    QString newPath;
    QString newVolume;
    qint64 size = -1;
    qint64 device = 0;
    qint64 inode = 0;
    QString hash;
    OwnerProcess owner;
    QString machine; // of the owner, on a server catalogue; empty when not known
};

// On a server catalogue the owner's boot is written with its machine in front
// ("machine:boot"): only that machine can tell whether the process still runs, and the
// paths written down are its own mount points. A catalogue file keeps the boot alone,
// as older versions of the program read it.
QString ownerBootValue(const QSqlDatabase& db, const OwnerProcess& owner)
{
    if (isFileConnection(db))
        return owner.bootId;
    return currentMachineId() + QLatin1Char(':') + owner.bootId;
}

// Whether this program may settle the row: on a server catalogue only the rows of this
// machine's processes (a row without its machine only when it is of this boot, which
// only this machine has).
bool ownedByThisMachine(const QSqlDatabase& db, const Row& row)
{
    if (isFileConnection(db))
        return true;
    if (!row.machine.isEmpty())
        return !currentMachineId().isEmpty() && row.machine == currentMachineId();
    return !row.owner.bootId.isEmpty() && row.owner.bootId == currentBootId();
}

std::optional<FileOperationKind> kindFromName(const QString& name)
{
    for (FileOperationKind kind :
        { FileOperationKind::Copy, FileOperationKind::Move, FileOperationKind::Rename, FileOperationKind::Delete }) {
        if (kindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

// The file at path is the one the row wrote down, whole.
bool isComplete(const Row& row, const QString& path)
{
    const std::optional<struct stat> st = statOf(path);
    if (!st || !S_ISREG(st->st_mode) || st->st_size != row.size)
        return false;
    if (static_cast<qint64>(st->st_dev) == row.device && static_cast<qint64>(st->st_ino) == row.inode)
        return true;
    return !row.hash.isEmpty() && contentHash(path) == row.hash;
}

bool sameFile(const QString& first, const QString& second)
{
    const std::optional<struct stat> a = statOf(first);
    const std::optional<struct stat> b = statOf(second);
    return a && b && a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

bool entryExists(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(platform::encodePath(path).constData(), &st) == 0;
}

std::vector<Row> readRows(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT \"OperationKey\", \"Kind\", \"RecordKey\", \"OldPath\", \"NewPath\", \"NewVolume\", \"FileSize\", "
            "\"FileDevice\", \"FileInode\", \"ContentHash\", \"OwnerPid\", \"OwnerStart\", \"OwnerBoot\" FROM "
            "\"tabFileOperation\" ORDER BY \"OperationKey\"")))
        throw storeRefused(query);
    std::vector<Row> rows;
    while (query.next()) {
        const std::optional<FileOperationKind> kind = kindFromName(query.value(1).toString());
        Row row;
        row.key = query.value(0).toLongLong();
        row.kind = kind.value_or(FileOperationKind::Copy);
        row.recordKey = query.value(2).toLongLong();
        row.oldPath = query.value(3).toString();
        row.newPath = query.value(4).toString();
        row.newVolume = query.value(5).toString();
        row.size = query.value(6).isNull() ? -1 : query.value(6).toLongLong();
        row.device = query.value(7).toLongLong();
        row.inode = query.value(8).toLongLong();
        row.hash = query.value(9).toString();
        row.owner = { query.value(10).toLongLong(), query.value(11).toLongLong(), query.value(12).toString() };
        if (!isFileConnection(db)) {
            const qsizetype colon = row.owner.bootId.indexOf(QLatin1Char(':'));
            if (colon >= 0) {
                row.machine = row.owner.bootId.left(colon);
                row.owner.bootId = row.owner.bootId.mid(colon + 1);
            }
        }
        // A kind this version does not know is left to the version that wrote it.
        if (kind)
            rows.push_back(row);
    }
    return rows;
}

enum class Outcome {
    KeepRecord, // the record names the original, which is where the file is (or nothing is)
    RecordToNewPlace, // the complete file is at its new place
    FinishMove, // complete at both places: the record follows, the original goes
    DeleteRecord, // the file of a delete is gone
};

// None when it cannot be told yet: the places are not reachable now (a disk not
// plugged in), and the row waits for a later opening.
std::optional<Outcome> decide(const Row& row)
{
    switch (row.kind) {
    case FileOperationKind::Copy:
        return Outcome::KeepRecord;
    case FileOperationKind::Delete: {
        if (entryExists(row.oldPath))
            return Outcome::KeepRecord;
        // Gone only from its own file system, not from a folder that is not mounted.
        const std::optional<struct stat> folder = statOf(folderOf(row.oldPath));
        if (folder && static_cast<qint64>(folder->st_dev) == row.device)
            return Outcome::DeleteRecord;
        return std::nullopt;
    }
    case FileOperationKind::Move:
    case FileOperationKind::Rename:
        if (!isComplete(row, row.newPath))
            return isComplete(row, row.oldPath) ? std::optional(Outcome::KeepRecord) : std::nullopt;
        // Another spelling of the same file (letter case on FAT) or a hard link is not
        // a second copy to remove.
        if (!sameFile(row.oldPath, row.newPath) && isComplete(row, row.oldPath))
            return Outcome::FinishMove;
        return Outcome::RecordToNewPlace;
    }
    return Outcome::KeepRecord;
}

struct RecordName
{
    QString longName;
    QString diskVolume;
};

// The record's name while it still names the original, none once another program
// changed or removed it. The row holds local paths; a record of a file on a share
// keeps the path below the share, which is what the original's path is below it.
std::optional<RecordName> recordNamingOriginal(QSqlDatabase& db, const Row& row)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT \"LongName\", \"DiskVolume\" FROM \"tabData\" WHERE \"RecordKey\" = ?"));
    query.addBindValue(row.recordKey);
    run(query);
    if (!query.next())
        return std::nullopt;
    RecordName name { query.value(0).toString(), query.value(1).toString() };
    if (name.longName == row.oldPath || name.longName == storedFileName(row.oldPath, name.diskVolume))
        return name;
    return std::nullopt;
}

void applyToRecord(QSqlDatabase& db, const Row& row, Outcome outcome)
{
    if (outcome == Outcome::KeepRecord)
        return;
    const std::optional<RecordName> original = recordNamingOriginal(db, row);
    if (!original)
        return;
    QSqlQuery query(db);
    if (outcome == Outcome::DeleteRecord) {
        query.prepare(QStringLiteral("DELETE FROM \"tabData\" WHERE \"RecordKey\" = ? AND \"LongName\" = ?"));
        query.addBindValue(row.recordKey);
        query.addBindValue(original->longName);
    } else if (row.kind == FileOperationKind::Move) {
        // Stored as the command stores it: below the share when it went to one.
        query.prepare(QStringLiteral("UPDATE \"tabData\" SET \"LongName\" = ?, \"DiskVolume\" = ? WHERE "
                                     "\"RecordKey\" = ? AND \"LongName\" = ?"));
        query.addBindValue(storedFileName(row.newPath, row.newVolume));
        query.addBindValue(row.newVolume);
        query.addBindValue(row.recordKey);
        query.addBindValue(original->longName);
    } else {
        // A rename stays on its volume, and on its share.
        query.prepare(
            QStringLiteral("UPDATE \"tabData\" SET \"LongName\" = ? WHERE \"RecordKey\" = ? AND \"LongName\" = ?"));
        query.addBindValue(storedFileName(row.newPath, original->diskVolume));
        query.addBindValue(row.recordKey);
        query.addBindValue(original->longName);
    }
    run(query);
}

void settle(QSqlDatabase& db, const QString& beginWrite, const Row& row)
{
    if (!row.newPath.isEmpty())
        removeLeftoverCopies(folderOf(row.newPath));
    const std::optional<Outcome> decided = decide(row);
    if (!decided)
        return;
    Outcome outcome = *decided;
    run(db, beginWrite);
    try {
        QSqlQuery claim(db);
        claim.prepare(QStringLiteral("DELETE FROM \"tabFileOperation\" WHERE \"OperationKey\" = ?"));
        claim.addBindValue(row.key);
        run(claim);
        if (claim.numRowsAffected() == 0) {
            // Another program opening the catalogue settled it first.
            run(db, QStringLiteral("ROLLBACK"));
            return;
        }
        try {
            applyToRecord(db, row, outcome);
        } catch (const AppError&) {
            // The record cannot take the new place (the catalogue names it already):
            // it stays as it is, as when the store fails right after a move.
            outcome = Outcome::KeepRecord;
            run(db, QStringLiteral("ROLLBACK"));
            run(db, beginWrite);
            run(claim);
        }
        run(db, QStringLiteral("COMMIT"));
    } catch (const AppError&) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    // Only once the record names the new place; a kill before this leaves a second
    // whole copy, never none.
    if (outcome == Outcome::FinishMove && ::unlink(platform::encodePath(row.oldPath).constData()) == 0) {
        const int fd
            = ::open(platform::encodePath(folderOf(row.oldPath)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            (void)::fsync(fd);
            ::close(fd);
        }
    }
}

} // namespace

QStringList fileOperationTableStatements()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"tabFileOperation\" (\"OperationKey\" INTEGER PRIMARY KEY, "
                       "\"Kind\" TEXT NOT NULL, \"RecordKey\" INTEGER, \"OldPath\" TEXT NOT NULL, \"NewPath\" TEXT, "
                       "\"NewVolume\" TEXT, \"FileSize\" INTEGER, \"FileDevice\" INTEGER, \"FileInode\" INTEGER, "
                       "\"ContentHash\" TEXT, \"OwnerPid\" INTEGER NOT NULL, \"OwnerStart\" INTEGER NOT NULL, "
                       "\"OwnerBoot\" TEXT)"),
    };
}

void ensureFileOperationTable(QSqlDatabase& db)
{
    if (!isFileConnection(db))
        return; // a server catalogue has it from its making
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = "
                                   "'tabFileOperation'")))
        throw storeRefused(query);
    if (query.next() && query.value(0).toInt() == 1)
        return;
    query.finish();
    for (const QString& statement : fileOperationTableStatements())
        run(db, statement);
}

qint64 beginFileOperation(const Database& database, const FileOperation& operation)
{
    QSqlDatabase db = database.connection();
    // A server catalogue is made with the table (its schema has it).
    if (&database.backend() == &sqliteBackend())
        ensureFileOperationTable(db);
    const std::optional<struct stat> file = statOf(operation.oldPath);
    QString hash;
    // A move that the system's rename refuses (another file system, or another mount of
    // the same one) arrives as a new file: only its bytes tell the complete copy. A
    // rename never copies, and keeps the file's identity.
    if (file && operation.kind == FileOperationKind::Move)
        hash = contentHash(operation.oldPath);
    const OwnerProcess self = OwnerProcess::self();
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO \"tabFileOperation\" (\"Kind\", \"RecordKey\", \"OldPath\", \"NewPath\", \"NewVolume\", "
        "\"FileSize\", \"FileDevice\", \"FileInode\", \"ContentHash\", \"OwnerPid\", \"OwnerStart\", \"OwnerBoot\") "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(kindName(operation.kind));
    query.addBindValue(operation.recordKey);
    query.addBindValue(operation.oldPath);
    query.addBindValue(operation.newPath);
    query.addBindValue(operation.newVolume);
    query.addBindValue(file ? QVariant(static_cast<qint64>(file->st_size)) : QVariant());
    query.addBindValue(file ? static_cast<qint64>(file->st_dev) : qint64(0));
    query.addBindValue(file ? static_cast<qint64>(file->st_ino) : qint64(0));
    query.addBindValue(hash);
    query.addBindValue(self.pid);
    query.addBindValue(self.startTicks);
    query.addBindValue(ownerBootValue(db, self));
    run(query);
    return query.lastInsertId().toLongLong();
}

void endFileOperation(const Database& database, qint64 key)
{
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("DELETE FROM \"tabFileOperation\" WHERE \"OperationKey\" = ?"));
    query.addBindValue(key);
    run(query);
}

void settleFileOperations(QSqlDatabase& db, const CatalogueBackend& backend)
{
    try {
        if (&backend == &sqliteBackend())
            ensureFileOperationTable(db);
        for (const Row& row : readRows(db)) {
            if (!ownedByThisMachine(db, row) || row.owner.stillRuns())
                continue;
            try {
                settle(db, backend.beginWrite(), row);
            } catch (const AppError&) {
                // Busy or not writable now: the row waits for the next opening.
            }
        }
    } catch (const AppError&) {
        // A catalogue that cannot be written opens without settling.
    }
}

} // namespace sdx::catalogue
