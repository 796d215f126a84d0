#pragma once

#include "catalogue/FieldType.h"

#include <QSqlDatabase>
#include <QStringList>

#include <memory>
#include <vector>

class QSqlQuery;
struct sqlite3_stmt;

namespace sdx::catalogue {

class CatalogueBackend;
class KeptStatement;
class WalCheckpointer;

// One open catalogue: a file (SQLite, WAL journal, the default) or a database on a
// PostgreSQL server, chosen by the location (ServerLocation.h); backend() has the SQL
// in which the two differ. Every update is committed when it
// returns, so a crash of the program loses nothing already stored. The WAL's
// checkpoints run on a thread of their own (see WalCheckpointer).
class Database
{
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing catalogue. A file that is not a catalogue throws AppError and
    // is left untouched; a missing file throws AppError too (it is never created here).
    // A catalogue this process cannot write (see ReadOnlyCatalogue.h) opens read-only:
    // nothing is upgraded or settled and no file is made beside it; isReadOnly() tells.
    // A server location opens the server's catalogue: an unreachable server, refused
    // credentials, an empty database, another program's database and a newer catalogue
    // each throw AppError with a message of their own, and nothing is changed.
    static std::shared_ptr<Database> open(const QString& path);
    // Writes a new empty catalogue; refuses (AppError) when the file exists.
    static void createEmpty(const QString& path);
    // Writes a new empty catalogue unless the file exists: true when this call made it,
    // false when it was there already or another process made it meanwhile. The file
    // is built under a temporary name and renamed into place (see AtomicCreate.h), so
    // a kill at any moment leaves no empty or half-built catalogue.
    // For a server location: makes the catalogue in an empty database (ServerCatalogue.h).
    static bool createIfMissing(const QString& path);

    // Open Databases of this process on the file at path, told apart as the file
    // system does (device and inode), whatever path names it: a hard link counts too.
    // Nothing may open a catalogue file outside SQLite while this is not 0 (closing a
    // descriptor of our own would drop the locks of its connections).
    static int openCount(const QString& path);
    // True when path names the file of an open catalogue (for code that reads files
    // the user points at, which must leave that one to SQLite).
    static bool isOpenCatalogueFile(const QString& path);
    // Throws AppError 70 naming the path when it is the open catalogue: code that would
    // open (and so close a descriptor of) or replace a file by a path the user gave
    // calls this first, and leaves the catalogue to SQLite.
    static void refuseOpenCatalogueFile(const QString& path);

    // The file's path, or the server location as given.
    QString path() const;
    QSqlDatabase connection() const;
    const CatalogueBackend& backend() const;
    bool isOpen() const;
    // True when the catalogue was opened read-only: every change is refused.
    bool isReadOnly() const;
    // Throws AppError 70 "The catalogue <path> is read-only." when it is: every path
    // that changes the catalogue calls this before it changes anything.
    void requireWritable() const;
    // True when the catalogue has the table (a read-only one keeps the tables it had).
    bool hasTable(const QString& table) const;
    // Field names of every index of a table (each field once).
    QStringList indexFields(const QString& table) const;
    void close();
    // Closes every connection of this process to the file at path (the record
    // sources' and their checkpoint threads'), wherever they are held. True when no
    // connection of this process to that file remains open.
    static bool closeEveryConnection(const QString& path);

    // Runs a prepared query; a failure throws AppError with the store's error number
    // (3022 for a unique index refusing a row).
    static void exec(QSqlQuery& query);
    // Prepares a query; a statement the store refuses (a table missing, a syntax
    // error) throws AppError with the store's own words. Running a query whose
    // preparation failed would only say "No query".
    static void prepare(QSqlQuery& query, const QString& sql);
    // Same for one statement without bound values.
    void execute(const QString& sql) const;

    // A statement of this connection prepared once and kept for the next use: paths
    // that run the same statement for every record (adding the records of a scan)
    // bind and run it straight on the SQLite handle. close() finalizes it first, since
    // SQLite keeps a connection and its file open while a statement of it exists.
    // Valid until close(); run it with runPrepared. Throws AppError like exec().
    sqlite3_stmt* preparedStatement(const KeptStatement& kept) const;
    // Steps a statement from preparedStatement to its end, then resets it and clears
    // its bound values, so that it holds no lock between uses; a failure throws the
    // same AppError as exec() would for the statement (3022 for a duplicate key).
    static void runPrepared(sqlite3_stmt* statement);
    // The same for a server catalogue: the statement prepared once on this connection
    // and kept until close(); bind its values and run it with exec().
    QSqlQuery& preparedQuery(const KeptStatement& kept) const;

private:
    Database() = default;
    static std::shared_ptr<Database> openChecked(const QString& path);
    static std::shared_ptr<Database> openServer(const QString& location);
    QString m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    QString m_connectionName;
    bool m_readOnly = false;
    const CatalogueBackend* m_backend = nullptr;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    mutable std::vector<sqlite3_stmt*> m_statements; // by KeptStatement::id, null when not prepared
    mutable std::vector<std::unique_ptr<QSqlQuery>> m_queries; // the same on a server
};

} // namespace sdx::catalogue
