#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlDriver;
class QSqlError;
class QSqlQuery;

namespace sdx {
class AppError;
}

namespace sdx::catalogue {

// Opens a connection named `name` to the server catalogue at the location (see
// ServerLocation.h). A server that cannot be reached or refuses the user throws
// AppError with the server's own words, naming the location.
QSqlDatabase openServerConnection(const QString& location, const QString& name);

// Throws AppError unless the connection's database holds a catalogue of this
// program's schema version: one message each for an empty database, a database of
// another program and a catalogue of a newer version. A catalogue made by an earlier
// version of the program then gets what it lacks of the schema (completeServerCatalogue).
void checkServerCatalogue(QSqlDatabase& db, const QString& location);

// Throws AppError ("The catalogue '...' is damaged: ...") unless the tables of the
// records, styles and classes are there with their columns as this version makes them.
void requireServerRecordTables(QSqlDatabase& db, const QString& location);

// The statements of the schema (serverSchemaStatements) whose object the database
// lacks, in their order: a table, index, collation, function or trigger by its name.
QStringList missingSchemaStatements(QSqlDatabase& db);

// Makes what a catalogue of this version lacks of the schema (the tables kept beside
// tabData with their indexes and keys, the folder index, the notices' trigger), in one
// transaction under the creation's lock; a catalogue that lacks nothing is only read.
// A user that may not change the schema (or a server that only reads) changes
// nothing: the catalogue opens as it is, and what needs a missing table says so
// (requireServerTable). The version row stays as it is: an older program reads the
// completed catalogue as before.
void completeServerCatalogue(QSqlDatabase& db, const QString& location);

// Throws AppError naming the table and what to do when the server catalogue at the
// location was opened without a table it lacks and could not add; otherwise nothing
// (nothing is asked of the server).
void requireServerTable(const QString& location, const QString& table);
// The same for the catalogue a server connection was opened on.
void requireServerTable(const QSqlDatabase& db, const QString& table);

// Makes the catalogue in an empty database, in one transaction: true when this call
// made it, false when the database holds a catalogue of this version already (it is
// left as it is). Anything else (another program's tables, a newer catalogue, no
// connection) throws AppError and changes nothing. Two programs creating at once are
// told apart by a lock of the server: one makes it, the other finds it made.
bool createServerCatalogue(const QString& location);

// Before a statement runs on a server connection: a connection the server dropped (it
// was stopped or restarted, the network went away) is made again, with the session's
// settings of its opening. Throws AppError with the server's words when it cannot be.
// Statements prepared on the connection before are gone with it.
void ensureServerConnection(const QSqlDriver* driver);

// True when the connection is known to be gone (a statement found the server away):
// whatever ran on it since the last statement that succeeded did not happen.
bool serverConnectionBroken(const QSqlDriver* driver);

// How often a server connection of this process was made again so far.
int serverReconnections();

// A connection closes: what was kept for making it again goes.
void forgetServerConnection(const QSqlDriver* driver);

// True when a statement failed only because the connection it was prepared on was made
// again meanwhile: it is to be prepared afresh and run once more.
bool preparedBeforeReconnect(const QSqlError& error);

// A failure of a statement on the server as the program reports it: a unique index
// refusing a row is err::DuplicateKey as in the file; a lost connection says so.
AppError serverStoreError(const QSqlError& error);
// The same for a statement of the driver's connection: when the connection is gone the
// failure is the lost connection's, whatever the driver made of it.
AppError serverFailure(const QSqlDriver* driver, const QSqlError& error);
// The failure of a statement that found the connection gone: with the server's words,
// or libpq's about the driver's connection.
AppError lostConnection(const QString& words);
AppError lostConnection(const QSqlDriver* driver);

// True when a COMMIT that succeeded was the server's rollback instead: a statement of
// the transaction had failed outside its savepoint.
bool serverRolledBack(const QSqlQuery& commit);

} // namespace sdx::catalogue
