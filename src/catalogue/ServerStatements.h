#pragma once

class QSqlDriver;
class QSqlQuery;
class QString;

namespace sdx::catalogue {

// How Database runs statements on a server connection. There a failed statement aborts
// the whole transaction, where SQLite fails only the statement: inside a transaction
// (BEGIN ... COMMIT through executeOnServerConnection) each statement runs in a
// savepoint of its own, so that a refused record costs only itself, as in the file.
// A connection the server dropped is made again before the next statement outside a
// transaction; a statement prepared on the old connection is prepared again. Inside a
// transaction it is not: the transaction went with the connection, and every further
// statement of it, its COMMIT too, fails with that loss (never half a batch stored on
// a new connection). Each throws AppError as Database's own calls do.
bool isServerDriver(const QSqlDriver* driver);
void execOnServerConnection(QSqlQuery& query);
void prepareOnServerConnection(QSqlQuery& query, const QString& sql);
// A statement given as text (BEGIN, COMMIT, ROLLBACK and the rest) on query's connection.
void executeOnServerConnection(QSqlQuery& query, const QString& sql);
// The connection is closed: whatever transaction it had is gone.
void forgetServerTransaction(const QSqlDriver* driver);

} // namespace sdx::catalogue
