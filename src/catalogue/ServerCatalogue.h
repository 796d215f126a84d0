#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlDriver;
class QSqlError;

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
// another program and a catalogue of a newer version. Reads only.
void checkServerCatalogue(QSqlDatabase& db, const QString& location);

// Makes the catalogue in an empty database, in one transaction: true when this call
// made it, false when the database holds a catalogue of this version already (it is
// left as it is). Anything else (another program's tables, a newer catalogue, no
// connection) throws AppError and changes nothing. Two programs creating at once are
// told apart by a lock of the server: one makes it, the other finds it made.
bool createServerCatalogue(const QString& location);

// Before a statement runs on a server connection: a connection the server dropped (it
// was stopped or restarted, the network went away) is made again. Throws AppError
// with the server's words when it cannot be.
void ensureServerConnection(const QSqlDriver* driver);

// True when a statement failed only because the connection it was prepared on was made
// again meanwhile: it is to be prepared afresh and run once more.
bool preparedBeforeReconnect(const QSqlError& error);

// A failure of a statement on the server as the program reports it: a unique index
// refusing a row is err::DuplicateKey as in the file; a lost connection says so.
AppError serverStoreError(const QSqlError& error);

} // namespace sdx::catalogue
