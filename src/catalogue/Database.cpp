#include "catalogue/Database.h"

#include "catalogue/AtomicCreate.h"
#include "catalogue/CatalogueBackend.h"
#include "catalogue/CatalogueFailure.h"
#include "catalogue/FileKeyRule.h"
#include "catalogue/FileOperationJournal.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/KeptStatement.h"
#include "catalogue/LikeFunction.h"
#include "catalogue/MusicTable.h"
#include "catalogue/ReadOnlyCatalogue.h"
#include "catalogue/Schema.h"
#include "catalogue/ServerCatalogue.h"
#include "catalogue/ServerLocation.h"
#include "catalogue/ServerStatements.h"
#include "catalogue/SimilarityTable.h"
#include "catalogue/SqliteHandle.h"
#include "catalogue/TextCollation.h"
#include "catalogue/WalCheckpointer.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace sdx::catalogue {
namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter { 0 };
    return QStringLiteral("sdx-catalogue-%1").arg(++counter);
}

AppError notACatalogue(const QString& path)
{
    return AppError(err::NotADatabase, QStringLiteral("Unrecognized database format '%1'.").arg(path));
}

// code: SQLite's extended result code as text, as Qt SQL gives it. handle: the
// connection that failed, when known.
AppError storeError(
    const QString& code, const QString& databaseText, const QString& otherText, sqlite3* handle = nullptr)
{
    // A change that reached a catalogue opened read-only says so, naming the file.
    if ((code.toInt() & 0xff) == SQLITE_READONLY && handle && sqlite3_db_readonly(handle, "main") == 1)
        return readOnlyRefusal(platform::decodePath(sqlite3_db_filename(handle, "main")));
    // SQLITE_CONSTRAINT_UNIQUE (2067) and SQLITE_CONSTRAINT_PRIMARYKEY (1555).
    // SQLITE_CONSTRAINT_TRIGGER (1811) from the triggers that hold the file key for nulls
    // in a catalogue that could not get its index (see FileKeyRule.h).
    const bool keyTrigger
        = code == QLatin1String("1811") && databaseText.startsWith(QLatin1String("UNIQUE constraint failed"));
    if (code == QLatin1String("2067") || code == QLatin1String("1555") || keyTrigger) {
        return AppError(err::DuplicateKey,
            QStringLiteral("The changes you requested to the table were not successful because they would create "
                           "duplicate values in the index, primary key, or relationship."));
    }
    QString text = databaseText;
    if (text.isEmpty())
        text = otherText;
    // Primary result codes that have a program error number of their own.
    switch (code.toInt() & 0xff) {
    case 5: // SQLITE_BUSY: another connection kept its lock past the busy timeout
    case 6: // SQLITE_LOCKED
        return AppError(err::CatalogueLocked, text);
    case 8: // SQLITE_READONLY
        return AppError(err::PermissionDenied, text);
    case 13: // SQLITE_FULL
        return AppError(err::DiskFull, text);
    default:
        break;
    }
    return AppError(err::GenericStore, text);
}

sqlite3* nativeHandle(const QSqlDriver* driver)
{
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.constData());
    return nullptr;
}

AppError storeError(const QSqlError& error, sqlite3* handle = nullptr)
{
    return storeError(error.nativeErrorCode(), error.databaseText(), error.text(), handle);
}

AppError storeError(const QSqlQuery& query)
{
    if (query.driver() && query.driver()->dbmsType() == QSqlDriver::PostgreSQL)
        return serverStoreError(query.lastError());
    return storeError(query.lastError(), nativeHandle(query.driver()));
}

// The last failure on a connection's handle, told as a failure through Qt SQL is.
AppError storeError(sqlite3* db)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    return storeError(QString::number(sqlite3_extended_errcode(db)), message, message, db);
}

enum class Access {
    Write,
    Read, // a catalogue that can be written, read without writing
    ReadOnlyFile, // a catalogue that cannot be written: nothing is made beside it
};

QSqlDatabase openConnection(const QString& path, const QString& name, Access access)
{
    const QString openName = access == Access::ReadOnlyFile ? readOnlyOpenName(path) : path;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(openName);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    if (access != Access::Write)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    if (access == Access::ReadOnlyFile)
        options += QStringLiteral(";QSQLITE_OPEN_URI");
    db.setConnectOptions(options);
    if (!db.open()) {
        const AppError error = storeError(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw error;
    }
    return db;
}

void dropConnection(const QString& name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A failed read while checking a file: either the file is not a database at all, or
// the check could not be made (locked, unreadable), which is reported as it is.
struct CheckFailure
{
    QSqlError error;
};

bool saysNotADatabase(const QSqlError& error)
{
    const int primary = error.nativeErrorCode().toInt() & 0xff;
    return primary == 26 /* SQLITE_NOTADB */ || primary == 11 /* SQLITE_CORRUPT */;
}

int pragmaInt(QSqlDatabase& db, const char* pragma)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma))) || !query.next())
        throw CheckFailure { query.lastError() };
    return query.value(0).toInt();
}

// True when the tables of the file are those of a catalogue of this version: the
// three tables with their columns in order and of their declared types.
bool isCatalogue(QSqlDatabase& db)
{
    if (pragmaInt(db, "application_id") != kApplicationId || pragmaInt(db, "user_version") != kSchemaVersion)
        return false;
    for (const TableDef* table : { &tabData(), &tabStyle(), &tabClass() }) {
        QStringList expected;
        const QString key = keyColumn(*table);
        if (!table->field(key))
            expected << key + QStringLiteral(" INTEGER");
        for (const FieldDef& f : table->fields)
            expected << f.name + QLatin1Char(' ') + (f.autoNumber ? QStringLiteral("INTEGER") : sqlType(f.type));
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table->name)))
            throw CheckFailure { query.lastError() };
        QStringList actual;
        while (query.next())
            actual << query.value(1).toString() + QLatin1Char(' ') + query.value(2).toString().toUpper();
        if (actual != expected)
            return false;
    }
    return true;
}

// Reads the file through a read-only connection: a file of another kind is refused
// before anything could be written to it. The file is never opened outside SQLite:
// on Linux, closing any descriptor of a file drops every POSIX lock the process holds
// on it, so a connection already open in this process would lose its locks, and
// another program closing its own connection would take the write-ahead log away.
void checkIsCatalogue(const QString& path, bool readOnly)
{
    if (QFileInfo(path).size() == 0) // stat only
        throw notACatalogue(path);
    const QString name = nextConnectionName();
    std::optional<QSqlError> failure;
    bool ok = false;
    try {
        QSqlDatabase db = openConnection(path, name, readOnly ? Access::ReadOnlyFile : Access::Read);
        ok = isCatalogue(db);
    } catch (const CheckFailure& f) {
        failure = f.error;
    }
    dropConnection(name);
    if (failure && !saysNotADatabase(*failure))
        throw storeError(*failure);
    if (!ok)
        throw notACatalogue(path);
}

void configure(QSqlDatabase& db)
{
    registerTextCollation(db);
    registerLikeFunction(db);
    // WAL with synchronous=NORMAL: a commit is in the journal file when it returns, so a
    // killed process loses nothing; only a power cut can cost the last commits, and it
    // never corrupts the file.
    for (const char* pragma : { "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL" }) {
        QSqlQuery query(db);
        if (!query.exec(QLatin1String(pragma)))
            throw storeError(query.lastError());
    }
}

// Every open Database of the process, so that one that must give up its file (the
// catalogue is about to be replaced) can be found wherever it is held.
std::mutex g_openMutex;
std::vector<Database*> g_open;

void registerOpen(Database* database)
{
    const std::lock_guard lock(g_openMutex);
    g_open.push_back(database);
}

void unregisterOpen(Database* database)
{
    const std::lock_guard lock(g_openMutex);
    g_open.erase(std::remove(g_open.begin(), g_open.end(), database), g_open.end());
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    const QString canonical = first.canonicalFilePath();
    if (!canonical.isEmpty() && canonical == second.canonicalFilePath())
        return true;
    return first.absoluteFilePath() == second.absoluteFilePath();
}

struct FileId
{
    quint64 device = 0;
    quint64 inode = 0;
    bool valid = false;
};

FileId fileIdOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(platform::encodePath(path).constData(), &st) != 0)
        return {};
    return { static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), true };
}

} // namespace

int Database::openCount(const QString& path)
{
    const FileId id = fileIdOf(path);
    const std::lock_guard lock(g_openMutex);
    int count = 0;
    for (const Database* db : g_open)
        count += id.valid && db->m_device == id.device && db->m_inode == id.inode;
    return count;
}

bool Database::isOpenCatalogueFile(const QString& path)
{
    return !path.isEmpty() && openCount(path) > 0;
}

void Database::refuseOpenCatalogueFile(const QString& path)
{
    if (isOpenCatalogueFile(path))
        throw AppError(
            err::PermissionDenied, QStringLiteral("'%1' is the open catalogue file, not a MIDI file").arg(path));
}

Database::~Database()
{
    close();
}

std::shared_ptr<Database> Database::open(const QString& path)
{
    if (isServerLocation(path))
        return openServer(path);
    try {
        return openChecked(path);
    } catch (const AppError& error) {
        // Another program holding the catalogue locked is told as such, naming the file.
        if (error.number() == err::CatalogueLocked)
            throw catalogueFailure(error, path);
        throw;
    }
}

std::shared_ptr<Database> Database::openChecked(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw AppError(err::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    if (!info.isFile())
        throw notACatalogue(path);
    const bool readOnly = catalogueIsReadOnly(path);
    checkIsCatalogue(path, readOnly);

    std::shared_ptr<Database> database(new Database);
    database->m_path = path;
    database->m_readOnly = readOnly;
    database->m_connectionName = nextConnectionName();
    QSqlDatabase db = openConnection(path, database->m_connectionName, readOnly ? Access::ReadOnlyFile : Access::Write);
    if (readOnly) {
        // Read as it is: an older catalogue keeps what it lacks (the read paths cope).
        registerTextCollation(db);
        registerLikeFunction(db);
    } else {
        configure(db);
        try {
            ensureFingerprintTable(db);
        } catch (const AppError&) {
            // A catalogue that cannot be written opens without it; fingerprints are optional.
        }
        try {
            ensureSimilarityTable(db);
        } catch (const AppError&) {
            // Likewise: the similarity signatures are made again when they are wanted.
        }
        try {
            ensureMusicTables(db);
        } catch (const AppError&) {
            // Likewise: the music details are read again when they are wanted.
        }
        // File commands of killed processes are finished before anyone reads the records.
        settleFileOperations(db, sqliteBackend());
        upgradeFileKeyRule(db);
        if (sqlite3* handle = nativeHandle(db.driver()))
            database->m_checkpointer = std::make_unique<WalCheckpointer>(handle, path);
    }
    const FileId id = fileIdOf(path);
    database->m_device = id.device;
    database->m_inode = id.inode;
    registerOpen(database.get());
    return database;
}

std::shared_ptr<Database> Database::openServer(const QString& location)
{
    std::shared_ptr<Database> database(new Database);
    database->m_path = location;
    database->m_backend = &postgresBackend();
    database->m_connectionName = nextConnectionName();
    QSqlDatabase db = openServerConnection(location, database->m_connectionName);
    try {
        checkServerCatalogue(db, location);
    } catch (const AppError&) {
        forgetServerConnection(db.driver());
        db = QSqlDatabase();
        dropConnection(database->m_connectionName);
        database->m_connectionName.clear();
        throw;
    }
    // As on a file: file commands this machine's killed processes left are finished
    // before anyone reads the records.
    settleFileOperations(db, postgresBackend());
    registerOpen(database.get());
    return database;
}

void Database::createEmpty(const QString& path)
{
    if (!createIfMissing(path))
        throw AppError(err::FileAlreadyExists, QStringLiteral("File already exists: '%1'.").arg(path));
}

bool Database::createIfMissing(const QString& path)
{
    if (isServerLocation(path))
        return createServerCatalogue(path);
    if (path.isEmpty())
        throw AppError(err::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    if (QFileInfo::exists(path))
        return false;
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw AppError(err::PathNotFound, QStringLiteral("Path not found: '%1'.").arg(info.absolutePath()));

    removeStaleTemporaries(path);
    const QString building = temporarySibling(path);
    const QString name = nextConnectionName();
    try {
        QSqlDatabase db = openConnection(building, name, Access::Write);
        QSqlQuery query(db);
        const auto run = [&](const QString& sql) {
            if (!query.exec(sql))
                throw storeError(query.lastError());
        };
        run(QStringLiteral("PRAGMA journal_mode=WAL"));
        run(QStringLiteral("BEGIN"));
        for (const QString& statement : schemaStatements())
            run(statement);
        for (const QString& statement : fingerprintTableStatements())
            run(statement);
        run(QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
        run(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
        run(QStringLiteral("COMMIT"));
        query.finish();
    } catch (const AppError&) {
        dropConnection(name);
        removeWithCompanions(building);
        throw;
    }
    // The last connection closing takes the WAL back into the file and removes it, so
    // the file alone is the whole catalogue when it gets its name.
    dropConnection(name);
    return publishNoReplace(building, path) == Published::Created;
}

QString Database::path() const
{
    return m_path;
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

const CatalogueBackend& Database::backend() const
{
    return m_backend ? *m_backend : sqliteBackend();
}

bool Database::isOpen() const
{
    // A server connection the server dropped stays open to the program: the next
    // statement makes it again (ensureServerConnection).
    if (m_backend && m_backend != &sqliteBackend())
        return !m_connectionName.isEmpty() && connection().isValid();
    return !m_connectionName.isEmpty() && connection().isOpen();
}

bool Database::isReadOnly() const
{
    return m_readOnly;
}

void Database::requireWritable() const
{
    if (m_readOnly)
        throw readOnlyRefusal(m_path);
}

bool Database::hasTable(const QString& table) const
{
    QSqlQuery query(connection());
    prepare(query, backend().tableExistsQuery());
    query.bindValue(0, table);
    exec(query);
    return query.next();
}

QStringList Database::indexFields(const QString& table) const
{
    const TableDef* def = baseTableOf(table);
    if (!def)
        throw AppError(err::GenericStore, QStringLiteral("Could not find the table '%1'.").arg(table));
    QStringList fields;
    const auto addField = [&](const QString& column) {
        const FieldDef* f = def->field(column);
        if (f && !fields.contains(f->name))
            fields << f->name;
    };
    // The key of a lookup table is its primary key, which SQLite keeps without an index.
    addField(keyColumn(*def));
    QSqlDatabase db = connection();
    if (&backend() != &sqliteBackend()) {
        // The server names an index's columns in its catalogue, not through PRAGMAs.
        QSqlQuery columns(db);
        prepare(columns,
            QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND "
                           "a.attnum = ANY(i.indkey) WHERE i.indrelid = to_regclass(quote_ident(?))"));
        columns.bindValue(0, def->name);
        exec(columns);
        while (columns.next())
            addField(columns.value(0).toString());
        return fields;
    }
    QSqlQuery indexes(db);
    if (!indexes.exec(QStringLiteral("PRAGMA index_list(\"%1\")").arg(def->name)))
        throw storeError(indexes.lastError());
    QStringList names;
    while (indexes.next())
        names << indexes.value(1).toString();
    for (const QString& index : names) {
        QSqlQuery columns(db);
        if (!columns.exec(QStringLiteral("PRAGMA index_info(\"%1\")").arg(index)))
            throw storeError(columns.lastError());
        while (columns.next())
            addField(columns.value(2).toString());
    }
    return fields;
}

void Database::close()
{
    if (m_connectionName.isEmpty())
        return;
    // A connection with a statement left is not closed by SQLite (and keeps the file).
    for (sqlite3_stmt* statement : m_statements)
        sqlite3_finalize(statement); // a null one is a no-op
    m_statements.clear();
    m_queries.clear();
    // The checkpoint thread's connection goes first, so that the writing one is the
    // last to close and takes the WAL back into the file as before.
    m_checkpointer.reset();
    if (const QSqlDriver* driver = connection().driver(); isServerDriver(driver)) {
        forgetServerTransaction(driver);
        forgetServerConnection(driver);
    }
    dropConnection(m_connectionName);
    m_connectionName.clear();
    unregisterOpen(this);
}

bool Database::closeEveryConnection(const QString& path)
{
    std::vector<Database*> holding;
    {
        const std::lock_guard lock(g_openMutex);
        for (Database* database : g_open) {
            if (sameFile(database->m_path, path))
                holding.push_back(database);
        }
    }
    for (Database* database : holding)
        database->close();
    // Connections opened without a Database (none should be) count as well.
    for (const QString& name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid() && db.isOpen() && sameFile(db.databaseName(), path))
            return false;
    }
    const std::lock_guard lock(g_openMutex);
    return std::none_of(g_open.begin(), g_open.end(), [&](Database* d) { return sameFile(d->m_path, path); });
}

void Database::exec(QSqlQuery& query)
{
    const QSqlDriver* driver = query.driver();
    if (!isServerDriver(driver)) {
        if (!query.exec())
            throw storeError(query);
        return;
    }
    execOnServerConnection(query);
}

void Database::prepare(QSqlQuery& query, const QString& sql)
{
    const QSqlDriver* driver = query.driver();
    if (!isServerDriver(driver)) {
        if (!query.prepare(sql))
            throw storeError(query);
        return;
    }
    prepareOnServerConnection(query, sql);
}

void Database::execute(const QString& sql) const
{
    QSqlQuery query(connection());
    const QSqlDriver* driver = query.driver();
    if (!isServerDriver(driver)) {
        if (!query.exec(sql))
            throw storeError(query);
        return;
    }
    executeOnServerConnection(query, sql);
}

sqlite3_stmt* Database::preparedStatement(const KeptStatement& kept) const
{
    if (kept.id() < m_statements.size() && m_statements[kept.id()])
        return m_statements[kept.id()];
    if (!isOpen())
        throw AppError(err::GenericStore, QStringLiteral("The catalogue connection is not open."));
    sqlite3* db = sqliteHandle(connection());
    const QByteArray text = kept.sql().toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(
            db, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK) {
        const AppError error = storeError(db);
        sqlite3_finalize(statement);
        throw error;
    }
    if (m_statements.size() <= kept.id())
        m_statements.resize(kept.id() + 1, nullptr);
    m_statements[kept.id()] = statement;
    return statement;
}

QSqlQuery& Database::preparedQuery(const KeptStatement& kept) const
{
    if (kept.id() < m_queries.size() && m_queries[kept.id()])
        return *m_queries[kept.id()];
    if (!isOpen())
        throw AppError(err::GenericStore, QStringLiteral("The catalogue connection is not open."));
    auto query = std::make_unique<QSqlQuery>(connection());
    prepare(*query, kept.sql());
    if (m_queries.size() <= kept.id())
        m_queries.resize(kept.id() + 1);
    m_queries[kept.id()] = std::move(query);
    return *m_queries[kept.id()];
}

void Database::runPrepared(sqlite3_stmt* statement)
{
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement);
    std::optional<AppError> failure;
    if (rc != SQLITE_DONE)
        failure = storeError(sqlite3_db_handle(statement));
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (failure)
        throw *failure;
}

} // namespace sdx::catalogue
