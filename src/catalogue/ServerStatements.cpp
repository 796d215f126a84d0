#include "catalogue/ServerStatements.h"

#include "catalogue/ServerCatalogue.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace sdx::catalogue {
namespace {

// Server connections inside a transaction of their own (BEGIN ... COMMIT through
// execute()). On the server a failed statement aborts the whole transaction, where
// SQLite fails only the statement: there each statement runs inside a savepoint, so
// that a refused record (a duplicate) costs only itself, as in the file.
//
// A connection lost inside a transaction took the transaction with it. The connection
// is not made again until the transaction ends: every further statement of it fails
// with that loss, its COMMIT too, rather than running on a new connection outside any
// transaction (half a batch stored).
struct ServerTransaction
{
    const QSqlDriver* driver = nullptr;
    std::optional<AppError> lost;
};

std::mutex g_transactionMutex;
std::vector<ServerTransaction> g_inTransaction;

// Under g_transactionMutex.
std::vector<ServerTransaction>::iterator transactionOf(const QSqlDriver* driver)
{
    return std::find_if(g_inTransaction.begin(), g_inTransaction.end(),
        [driver](const ServerTransaction& transaction) { return transaction.driver == driver; });
}

bool inServerTransaction(const QSqlDriver* driver)
{
    const std::lock_guard lock(g_transactionMutex);
    return transactionOf(driver) != g_inTransaction.end();
}

std::optional<AppError> lostTransaction(const QSqlDriver* driver)
{
    const std::lock_guard lock(g_transactionMutex);
    const auto transaction = transactionOf(driver);
    return transaction == g_inTransaction.end() ? std::nullopt : transaction->lost;
}

void markTransactionLost(const QSqlDriver* driver, const AppError& error)
{
    const std::lock_guard lock(g_transactionMutex);
    if (const auto transaction = transactionOf(driver); transaction != g_inTransaction.end() && !transaction->lost)
        transaction->lost = error;
}

void endServerTransaction(const QSqlDriver* driver)
{
    const std::lock_guard lock(g_transactionMutex);
    if (const auto transaction = transactionOf(driver); transaction != g_inTransaction.end())
        g_inTransaction.erase(transaction);
}

void beginServerTransaction(const QSqlDriver* driver)
{
    const std::lock_guard lock(g_transactionMutex);
    if (const auto transaction = transactionOf(driver); transaction != g_inTransaction.end())
        g_inTransaction.erase(transaction);
    g_inTransaction.push_back({ driver, std::nullopt });
}

enum class TransactionWord { None, Begin, Commit, Rollback };

TransactionWord transactionWord(const QString& sql)
{
    const QStringList words = sql.left(40).simplified().toUpper().split(QLatin1Char(' '));
    const QString& first = words.first();
    if (first == QLatin1String("BEGIN") || first == QLatin1String("START"))
        return TransactionWord::Begin;
    if (first == QLatin1String("COMMIT") || first == QLatin1String("END"))
        return TransactionWord::Commit;
    // ROLLBACK [WORK | TRANSACTION] TO [SAVEPOINT] name ends a savepoint only.
    if ((first == QLatin1String("ROLLBACK") || first == QLatin1String("ABORT"))
        && !words.mid(1, 2).contains(QLatin1String("TO")))
        return TransactionWord::Rollback;
    return TransactionWord::None;
}

bool isServer(const QSqlDriver* driver)
{
    return driver && driver->dbmsType() == QSqlDriver::PostgreSQL;
}

const QString kSavepoint = QStringLiteral("SAVEPOINT sdx_statement");
const QString kBackToSavepoint = QStringLiteral("ROLLBACK TO SAVEPOINT sdx_statement");
const QString kReleaseSavepoint = QStringLiteral("RELEASE SAVEPOINT sdx_statement");

// Before a statement on a server connection: outside a transaction a connection the
// server dropped is made again; inside one it is not (the transaction went with it).
void connectForStatement(const QSqlDriver* driver)
{
    if (!inServerTransaction(driver)) {
        ensureServerConnection(driver);
        return;
    }
    if (const std::optional<AppError> lost = lostTransaction(driver))
        throw *lost;
    if (serverConnectionBroken(driver)) {
        const AppError lost = lostConnection(driver);
        markTransactionLost(driver, lost);
        throw lost;
    }
}

// A statement's failure on the server; one that found the connection gone inside a
// transaction ends that transaction for every statement after it.
AppError failureOnServer(const QSqlDriver* driver, const QSqlError& error)
{
    const AppError failure = serverFailure(driver, error);
    if (serverConnectionBroken(driver))
        markTransactionLost(driver, failure);
    return failure;
}

// Runs a prepared query on the server, preparing it again when it was prepared on a
// connection that has been made again since. Inside a transaction `savepoint` runs the
// statement's savepoint: the failure is taken back before the statement is prepared
// again, since an aborted transaction takes no statement.
bool execOnServer(QSqlQuery& query, QSqlQuery* savepoint)
{
    if (query.exec())
        return true;
    if (!preparedBeforeReconnect(query.lastError()))
        return false;
    const QString sql = query.lastQuery();
    const QVariantList values = query.boundValues();
    const auto takeBack = [savepoint] { return !savepoint || savepoint->exec(kBackToSavepoint); };
    if (!takeBack())
        return false;
    // Qt SQL first frees the statement it prepared, which the new connection never had:
    // inside a transaction that failure aborts the savepoint again before the new one
    // is prepared; it then has nothing left to free.
    bool prepared = query.prepare(sql);
    if (!prepared && savepoint && takeBack())
        prepared = query.prepare(sql);
    if (!prepared)
        return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(static_cast<int>(i), values[i]);
    return query.exec();
}

} // namespace

bool isServerDriver(const QSqlDriver* driver)
{
    return isServer(driver);
}

void forgetServerTransaction(const QSqlDriver* driver)
{
    endServerTransaction(driver);
}

void execOnServerConnection(QSqlQuery& query)
{
    const QSqlDriver* driver = query.driver();
    query.setForwardOnly(false); // see prepare(): taken whole, never lost
    connectForStatement(driver);
    if (!inServerTransaction(driver)) {
        if (!execOnServer(query, nullptr))
            throw failureOnServer(driver, query.lastError());
        return;
    }
    QSqlQuery savepoint(driver->createResult());
    if (!savepoint.exec(kSavepoint))
        throw failureOnServer(driver, savepoint.lastError());
    if (!execOnServer(query, &savepoint)) {
        const AppError error = failureOnServer(driver, query.lastError());
        if (!serverConnectionBroken(driver))
            savepoint.exec(kBackToSavepoint);
        throw error;
    }
    if (!savepoint.exec(kReleaseSavepoint))
        throw failureOnServer(driver, savepoint.lastError());
}

void prepareOnServerConnection(QSqlQuery& query, const QString& sql)
{
    const QSqlDriver* driver = query.driver();
    connectForStatement(driver);
    // The server's driver reads a forward-only result row by row while later
    // statements wait; the savepoint released after it inside a transaction (or any
    // other statement on the connection) would discard the rows not read yet. A
    // result taken whole at once cannot be lost.
    query.setForwardOnly(false);
    // A query used before a connection was made again may hold a statement of the old
    // connection, which Qt SQL frees first: that fails, and inside a transaction the
    // failure would abort it, so there it runs in a savepoint.
    if (!inServerTransaction(driver) || serverReconnections() == 0 || query.lastQuery().isEmpty()) {
        if (!query.prepare(sql))
            throw failureOnServer(driver, query.lastError());
        return;
    }
    QSqlQuery savepoint(driver->createResult());
    if (!savepoint.exec(kSavepoint))
        throw failureOnServer(driver, savepoint.lastError());
    bool prepared = query.prepare(sql);
    if (!prepared && !serverConnectionBroken(driver) && savepoint.exec(kBackToSavepoint))
        prepared = query.prepare(sql);
    if (!prepared) {
        const AppError error = failureOnServer(driver, query.lastError());
        if (!serverConnectionBroken(driver))
            savepoint.exec(kBackToSavepoint);
        throw error;
    }
    if (!savepoint.exec(kReleaseSavepoint))
        throw failureOnServer(driver, savepoint.lastError());
}

void executeOnServerConnection(QSqlQuery& query, const QString& sql)
{
    const QSqlDriver* driver = query.driver();
    const TransactionWord word = transactionWord(sql);
    if (word == TransactionWord::Begin && lostTransaction(driver))
        endServerTransaction(driver); // never ended, but long gone
    const bool inTransaction = inServerTransaction(driver);
    try {
        connectForStatement(driver);
    } catch (const AppError&) {
        // The server dropped the transaction with the connection: a rollback finds
        // nothing left to do; a commit fails, and either ends it.
        if (inTransaction && word != TransactionWord::None)
            endServerTransaction(driver);
        if (inTransaction && word == TransactionWord::Rollback)
            return;
        throw;
    }
    const bool ok = query.exec(sql);
    std::optional<AppError> failure;
    if (!ok)
        failure = failureOnServer(driver, query.lastError());
    else if (word == TransactionWord::Commit && serverRolledBack(query))
        failure = AppError(err::GenericStore,
            QStringLiteral("The catalogue server rolled the transaction back: a statement of it had failed. Nothing "
                           "of it was stored."));
    if (word == TransactionWord::Begin && ok)
        beginServerTransaction(driver);
    else if (word == TransactionWord::Commit || word == TransactionWord::Rollback)
        endServerTransaction(driver);
    if (failure)
        throw *failure;
}

} // namespace sdx::catalogue
