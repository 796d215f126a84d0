/*
 * Opens, recognises, creates and completes a catalogue kept in a PostgreSQL database, makes lost
 * connections again and turns the server's failures into AppError. An opening runs
 * openServerConnection first, which connects and records the session, then checkServerCatalogue,
 * which classifies the database and adds schema objects it lacks. Three maps outlive the calls:
 * session settings and location per driver, and missing tables per location; two mutexes guard
 * them. Reconnecting and the table checks read those maps, so a connection has to pass through
 * openServerConnection to be known here, and forgetServerConnection has to run when it closes.
 */
#include "catalogue/ServerCatalogue.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/ChangeNotices.h"
#include "catalogue/PostgresSchema.h"
#include "catalogue/Schema.h"
#include "catalogue/ServerLocation.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QUuid>

#include <libpq-fe.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sdx::catalogue {
namespace {

// A value of libpq's key='value' form.
QString connectValue(const QString& value)
{
    QString out = value;
    // Backslashes are doubled before quotes are escaped; the other way round would double the
    // backslashes just added for the quotes. For example a'b\c becomes 'a\'b\\c'.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// Prefers the server's own message; when that is blank, as it can be when no server answered, the
// error's full text stands in.
QString serverWords(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

// What inspect makes of a database. Only Catalogue may be used; Empty is the one state in which
// createServerCatalogue builds a schema.
enum class State { Empty, Catalogue, Foreign, Newer };

struct Found
{
    State state = State::Empty;
    // Stays 0 unless a version row of this program was read.
    int version = 0;
};

// Runs one statement and returns its query, positioned before the first row, so callers call
// next() before reading. A failure leaves as AppError through serverStoreError. Values bind by
// position to the ? marks, the first value to the first mark.
QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db);
    // The driver runs a prepared statement through PREPARE, which takes no DDL or SET.
    if (values.isEmpty()) {
        if (!query.exec(sql))
            throw serverStoreError(query.lastError());
        return query;
    }
    if (!query.prepare(sql))
        throw serverStoreError(query.lastError());
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(static_cast<int>(i), values[i]);
    if (!query.exec())
        throw serverStoreError(query.lastError());
    return query;
}

// Classifies the database by its current schema alone, from the cheapest question to the most
// specific. The order matters: the version table is queried only once it is known to exist, since
// selecting from a missing table is an error and would also abort a transaction the caller has
// open.
Found inspect(QSqlDatabase& db)
{
    // Counts ordinary and partitioned tables, views, materialized views and foreign tables. A
    // schema holding only functions or sequences therefore still counts as empty.
    QSqlQuery tables = run(db,
        QStringLiteral("SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
                       "c.relnamespace WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"));
    tables.next();
    if (tables.value(0).toLongLong() == 0)
        return { State::Empty, 0 };
    QSqlQuery marked = run(db,
        QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND "
                       "tablename = ?"),
        { kServerVersionTable });
    marked.next();
    if (marked.value(0).toLongLong() == 0)
        return { State::Foreign, 0 };
    // With several version rows the highest one decides. No row at all, or another program's name
    // in it, makes the database Foreign.
    QSqlQuery version = run(db,
        QStringLiteral("SELECT \"Program\", \"SchemaVersion\" FROM \"%1\" ORDER BY \"SchemaVersion\" DESC LIMIT 1")
            .arg(kServerVersionTable));
    if (!version.next() || version.value(0).toString() != kServerProgram)
        return { State::Foreign, 0 };
    const int number = version.value(1).toInt();
    if (number > kSchemaVersion)
        return { State::Newer, number };
    if (number < kSchemaVersion)
        return { State::Foreign, number }; // no earlier server schema exists
    return { State::Catalogue, number };
}

// Words the reason a database is not opened. Both callers pass a state other than Catalogue; that
// case shares the general text with Foreign so the switch covers each state.
AppError refusal(const Found& found, const QString& location)
{
    switch (found.state) {
    case State::Empty:
        return AppError(err::NotADatabase,
            QStringLiteral("The database '%1' holds no catalogue: make one with 'sonduvex-cli create-catalogue %1'.")
                .arg(location));
    case State::Newer:
        return AppError(err::NotADatabase,
            QStringLiteral("The catalogue '%1' was made by a newer version of Sonduvex32 (schema version %2; this "
                           "version reads schema version %3).")
                .arg(location)
                .arg(found.version)
                .arg(kSchemaVersion));
    case State::Foreign:
    case State::Catalogue:
        break;
    }
    return AppError(err::NotADatabase, QStringLiteral("Unrecognized database format '%1'.").arg(location));
}

// The settings each connection's opening gave its session (Qt SQL's encoding, date
// style and the rest, our lock timeout), given again to the session a reset makes.
using SessionSettings = std::vector<std::pair<QByteArray, QByteArray>>;
// Guards g_sessions alone. It is held just for the map access, not while the server is asked
// something.
std::mutex g_sessionMutex;
// Keyed by the driver's address. An entry has to go when its connection closes, because a later
// driver may be given the same address and would inherit the settings.
std::map<const QSqlDriver*, SessionSettings> g_sessions;
std::atomic<int> g_reconnections { 0 };

// Reads back what was set on this session by command, so it has to run after the last SET of the
// opening; a setting made later is not repeated after a reset. The query finishes before the mutex
// is taken.
void keepSessionSettings(QSqlDatabase& db)
{
    QSqlQuery query
        = run(db, QStringLiteral("SELECT name, setting FROM pg_catalog.pg_settings WHERE source = 'session'"));
    SessionSettings settings;
    while (query.next())
        settings.emplace_back(query.value(0).toString().toUtf8(), query.value(1).toString().toUtf8());
    const std::lock_guard lock(g_sessionMutex);
    g_sessions[db.driver()] = std::move(settings);
}

// Gives libpq's connection behind a Qt driver, or null for a null driver or one of another
// database. The driver still owns it, so callers must not finish it.
PGconn* connectionOf(const QSqlDriver* driver)
{
    const QVariant handle = driver ? driver->handle() : QVariant();
    // Qt SQL names the type by its struct (pg_conn*) or by libpq's typedef.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    // The variant holds the pointer itself, so its data is the address of a PGconn* and has to be
    // dereferenced once.
    return *static_cast<PGconn* const*>(handle.constData());
}

// The tables kept beside the records, which a catalogue of an earlier version may lack.
const QStringList kCompanionTables = { QStringLiteral("tabFingerprint"), QStringLiteral("tabSimilarity"),
    QStringLiteral("tabMusic"), QStringLiteral("tabMusicProgram"), QStringLiteral("tabFileOperation") };

// Per location, the companion tables its last opening found missing and could not add.
std::mutex g_missingMutex;
// Keyed by the location's exact text, and guarded with g_locations by g_missingMutex. A location
// without an entry counts as lacking nothing.
std::map<QString, QSet<QString>> g_missingTables;
// The location each open connection was made for.
std::map<const QSqlDriver*, QString> g_locations;

// The objects of the catalogue's schema, each as "KIND name" (tables and indexes as
// RELATION, triggers of tabData only), read in one statement.
QSet<QString> schemaObjects(QSqlDatabase& db)
{
    QSqlQuery query = run(db,
        QStringLiteral(
            "WITH s AS (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = current_schema()) "
            "SELECT 'RELATION ' || relname FROM pg_catalog.pg_class WHERE relnamespace = (SELECT oid FROM s) "
            "UNION ALL SELECT 'COLLATION ' || collname FROM pg_catalog.pg_collation WHERE collnamespace = "
            "(SELECT oid FROM s) UNION ALL SELECT 'FUNCTION ' || proname FROM pg_catalog.pg_proc WHERE "
            "pronamespace = (SELECT oid FROM s) UNION ALL SELECT 'TRIGGER ' || tgname FROM pg_catalog.pg_trigger "
            "WHERE tgrelid = to_regclass('\"tabData\"')"));
    QSet<QString> objects;
    while (query.next())
        objects.insert(query.value(0).toString());
    return objects;
}

// What a statement of the schema makes, as "KIND name" (see schemaObjects); empty for
// a statement that makes nothing by a name.
QString madeObject(const QString& statement)
{
    static const QRegularExpression made(QStringLiteral(
        R"re(^CREATE (?:OR REPLACE )?(?:UNIQUE )?(TABLE|INDEX|COLLATION|FUNCTION|TRIGGER) (?:IF NOT EXISTS )?"?(\w+))re"));
    const QRegularExpressionMatch match = made.match(statement);
    if (!match.hasMatch())
        return {};
    QString kind = match.captured(1);
    // PostgreSQL keeps tables and indexes in pg_class under one set of names, so both get the same
    // kind that schemaObjects reports.
    if (kind == QLatin1String("TABLE") || kind == QLatin1String("INDEX"))
        kind = QStringLiteral("RELATION");
    return kind + QLatin1Char(' ') + match.captured(2);
}

// The records' own tables and their file key: a catalogue that lacks one is damaged,
// and only the repair may report it; opening never makes them.
bool ofTheRecords(const QString& object)
{
    static const QSet<QString> records { QStringLiteral("RELATION tabData"), QStringLiteral("RELATION tabStyle"),
        QStringLiteral("RELATION tabClass"), QStringLiteral("RELATION idxFile") };
    return records.contains(object);
}

// Looks for the companion tables only; a missing index, function or trigger is not reported here.
QSet<QString> missingTables(QSqlDatabase& db)
{
    const QSet<QString> objects = schemaObjects(db);
    QSet<QString> missing;
    for (const QString& table : kCompanionTables) {
        if (!objects.contains(QStringLiteral("RELATION ") + table))
            missing.insert(table);
    }
    return missing;
}

// The inner block ends the local handle before removeDatabase runs, since Qt needs every handle of
// a connection gone by then. The kept data is erased while the driver still exists to give its
// address.
void dropConnection(const QString& name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid()) {
            forgetServerConnection(db.driver());
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QSqlDatabase openServerConnection(const QString& location, const QString& name)
{
    const ServerLocation parts = parseServerLocation(location);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isValid()) {
        // Replacing the handle with an empty one releases the connection, so that its name can be
        // removed and used again by a later attempt.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw AppError(err::GenericStore,
            QStringLiteral("The catalogue '%1' is on a PostgreSQL server, and Qt SQL's driver for it (QPSQL) is "
                           "not installed.")
                .arg(location));
    }
    // A part the location leaves out is not set, which lets libpq apply its own default or
    // environment variable, such as PGHOST for the host.
    if (!parts.host.isEmpty())
        db.setHostName(parts.host);
    if (parts.port > 0)
        db.setPort(parts.port);
    if (!parts.database.isEmpty())
        db.setDatabaseName(parts.database);
    if (!parts.user.isEmpty())
        db.setUserName(parts.user);
    QStringList options;
    // These flags note what the location sets itself, so that the defaults below are added only
    // where it is silent. With connect_timeout=3 in the location, the 10 seconds are not used.
    bool timeout = false;
    bool application = false;
    // Every session carries this process's mark, which the catalogue's change notices
    // pass on (ChangeNotices.h); libpq sends it again when it makes the connection again.
    const QString mark = QStringLiteral("-c %1=%2").arg(kClientSetting, clientMark());
    bool marked = false;
    for (const auto& [key, value] : parts.options) {
        const bool serverOptions = key == QLatin1String("options");
        options << key + QLatin1Char('=') + connectValue(serverOptions ? value + QLatin1Char(' ') + mark : value);
        marked = marked || serverOptions;
        timeout = timeout || key == QLatin1String("connect_timeout");
        application = application || key == QLatin1String("application_name");
    }
    if (!marked)
        options << QStringLiteral("options=") + connectValue(mark);
    // A server that does not answer is reported within seconds rather than never.
    if (!timeout)
        options << QStringLiteral("connect_timeout=10");
    if (!application)
        options << QStringLiteral("application_name=sonduvex");
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        // The message is copied first, because the next line gives up the handle that holds the
        // error.
        const QString words = serverWords(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw AppError(err::GenericStore,
            QStringLiteral("Could not connect to the catalogue server '%1': %2").arg(location, words));
    }
    // Every change is committed when it returns; a statement is never left waiting for
    // a lock of another client for longer than a file's busy timeout.
    run(db, QStringLiteral("SET lock_timeout = '5s'"));
    // Comes after the lock timeout is set, so that the timeout is among the settings a
    // reconnection restores.
    keepSessionSettings(db);
    {
        const std::lock_guard lock(g_missingMutex);
        // Lets requireServerTable find the location again when it is given only a database handle.
        g_locations[db.driver()] = location;
    }
    return db;
}

// Completion comes only after the database has been recognised as a catalogue of this schema
// version, so nothing is ever added to a foreign, empty or newer database.
void checkServerCatalogue(QSqlDatabase& db, const QString& location)
{
    const Found found = inspect(db);
    if (found.state != State::Catalogue)
        throw refusal(found, location);
    completeServerCatalogue(db, location);
}

QStringList missingSchemaStatements(QSqlDatabase& db)
{
    const QSet<QString> objects = schemaObjects(db);
    QStringList missing;
    for (const QString& statement : postgresBackend().schemaStatements()) {
        const QString object = madeObject(statement);
        // A statement whose object cannot be named is kept as missing, since there is no name to
        // look up. Callers that run the result rely on such a statement being repeatable.
        if (object.isEmpty() || !objects.contains(object))
            missing << statement;
    }
    return missing;
}

namespace {

// What is wrong with the tables of the records, styles and classes, if anything.
std::optional<QString> recordTablesProblem(QSqlDatabase& db)
{
    for (const TableDef* table : { &tabData(), &tabStyle(), &tabClass() }) {
        QStringList expected;
        const QString key = keyColumn(*table);
        // A key column that is not among the declared fields is expected as a bigint of its own.
        if (!table->field(key))
            expected << key + QStringLiteral(" bigint");
        // The type is lowered because information_schema writes type names in lower case.
        // Auto-numbered fields are bigint whatever their declared type.
        for (const FieldDef& f : table->fields)
            expected << f.name + QLatin1Char(' ')
                    + (f.autoNumber ? QStringLiteral("bigint") : serverColumnType(f.type).toLower());
        if (table == &tabData())
            expected << kRowVersionColumn + QStringLiteral(" bigint");
        QSqlQuery query = run(db,
            QStringLiteral(
                "SELECT column_name || ' ' || data_type FROM information_schema.columns WHERE table_schema = "
                "current_schema() AND table_name = ? ORDER BY ordinal_position"),
            { table->name });
        QStringList actual;
        while (query.next())
            actual << query.value(0).toString();
        // information_schema gives no rows for an unknown table instead of failing, so an empty
        // list is what tells a missing table from a missing column.
        if (actual.isEmpty())
            return QStringLiteral("the table \"%1\" is missing.").arg(table->name);
        for (const QString& column : expected) {
            if (!actual.contains(column)) {
                // The text up to the first space is the name, which keeps a type of several words
                // out of the message.
                return QStringLiteral("the column \"%1\" of the table \"%2\" is missing or of another type.")
                    .arg(column.section(QLatin1Char(' '), 0, 0), table->name);
            }
        }
    }
    return std::nullopt;
}

} // namespace

void requireServerRecordTables(QSqlDatabase& db, const QString& location)
{
    if (const std::optional<QString> problem = recordTablesProblem(db))
        throw AppError(err::GenericStore, QStringLiteral("The catalogue '%1' is damaged: %2").arg(location, *problem));
}

void completeServerCatalogue(QSqlDatabase& db, const QString& location)
{
    // Beside the records only: what is missing of their own tables is the repair's to report.
    const auto toMake = [&db] {
        QStringList statements;
        for (const QString& statement : missingSchemaStatements(db)) {
            if (!ofTheRecords(madeObject(statement)))
                statements << statement;
        }
        return statements;
    };
    // The conditions run in order: damaged record tables stop any change, and a catalogue with
    // nothing to add never starts a transaction. If the transaction cannot start, the catalogue is
    // also left as it is.
    if (!recordTablesProblem(db) && !toMake().isEmpty() && db.transaction()) {
        bool done = false;
        try {
            // The creation's lock: two clients opening at once add it once.
            run(db, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), { QVariant(qint64(kApplicationId)) });
            // The list is worked out again under the lock. Another client may have added the
            // objects since the first look, and running the old list would then fail on names that
            // exist.
            for (const QString& statement : toMake())
                run(db, statement);
            done = db.commit();
        } catch (const AppError&) {
            // No right to change the schema, a server that only reads, a lock not had in
            // time: opened as it is.
        }
        // Reached after an exception and after a commit that failed alike. The rollback also frees
        // the advisory lock.
        if (!done)
            db.rollback();
    }
    // Asked after the attempt, so the answer is what the database holds now, whether this client,
    // another one or nobody added the tables.
    QSet<QString> missing = missingTables(db);
    const std::lock_guard lock(g_missingMutex);
    // A complete catalogue clears the note of an earlier opening, so a table added since then is
    // no longer refused.
    if (missing.isEmpty())
        g_missingTables.erase(location);
    else
        g_missingTables[location] = std::move(missing);
}

// Answers from the note of the last check of this location, without a query. A location that was
// never checked passes.
void requireServerTable(const QString& location, const QString& table)
{
    {
        const std::lock_guard lock(g_missingMutex);
        const auto found = g_missingTables.find(location);
        if (found == g_missingTables.end() || !found->second.contains(table))
            return;
    }
    throw AppError(err::PermissionDenied,
        QStringLiteral("The catalogue '%1' has no table \"%2\": it was made by an earlier version of Sonduvex32, "
                       "and this user may not add it. Open the catalogue once as a user that may change its schema "
                       "(or run Repair and compact as one).")
            .arg(location, table));
}

void requireServerTable(const QSqlDatabase& db, const QString& table)
{
    QString location;
    {
        // The location is copied and the mutex released before the other overload is called; that
        // one locks the same mutex, which is not recursive, and would otherwise deadlock.
        const std::lock_guard lock(g_missingMutex);
        const auto found = g_locations.find(db.driver());
        if (found == g_locations.end())
            return;
        location = found->second;
    }
    requireServerTable(location, table);
}

// The whole creation is one transaction, and PostgreSQL rolls back table definitions too, so a
// failure leaves no half-made schema. A second creator waits at the lock, then finds the catalogue
// and gets false; if the wait passes the session's 5 second lock timeout, it gets
// err::CatalogueLocked.
bool createServerCatalogue(const QString& location)
{
    // A fresh name for each call keeps simultaneous creations from replacing each other's
    // connection in Qt's list.
    const QString name = QStringLiteral("sdx-create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The error is kept instead of thrown on at once, because the connection can only be removed
    // after the block has released its handle.
    std::optional<AppError> failure;
    bool created = false;
    {
        QSqlDatabase db = openServerConnection(location, name);
        try {
            if (!db.transaction())
                throw serverStoreError(db.lastError());
            // One creator at a time per database; the lock goes with the transaction.
            run(db, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), { QVariant(qint64(kApplicationId)) });
            // Has to follow the lock: a state read earlier could be out of date by the time the
            // lock is granted.
            const Found found = inspect(db);
            if (found.state == State::Empty) {
                for (const QString& statement : postgresBackend().schemaStatements())
                    run(db, statement);
                run(db,
                    QStringLiteral("INSERT INTO \"%1\" (\"Program\", \"SchemaVersion\") VALUES (?, ?)")
                        .arg(kServerVersionTable),
                    { kServerProgram, kSchemaVersion });
                // Set before the commit, but returned only if that succeeds, since a failed commit
                // ends in the throw below.
                created = true;
            } else if (found.state != State::Catalogue) {
                throw refusal(found, location);
            }
            if (!db.commit())
                throw serverStoreError(db.lastError());
        } catch (const AppError& error) {
            db.rollback();
            failure = error;
        }
    }
    dropConnection(name);
    if (failure)
        throw *failure;
    return created;
}

// Does nothing for a healthy connection or one that is not PostgreSQL. The status is libpq's local
// knowledge, so a server that has gone is noticed only after some statement has failed on it.
void ensureServerConnection(const QSqlDriver* driver)
{
    PGconn* connection = connectionOf(driver);
    if (!connection || PQstatus(connection) == CONNECTION_OK)
        return;
    // The same parameters as before; Qt SQL keeps its handle.
    PQreset(connection);
    ++g_reconnections;
    if (PQstatus(connection) != CONNECTION_OK)
        throw lostConnection(QString::fromUtf8(PQerrorMessage(connection)).trimmed());
    // Copied under the mutex so that it is not held during the round trips below. A driver without
    // kept settings gets at least the lock timeout.
    SessionSettings settings;
    {
        const std::lock_guard lock(g_sessionMutex);
        if (const auto kept = g_sessions.find(driver); kept != g_sessions.end())
            settings = kept->second;
        else
            settings = { { "lock_timeout", "5s" } };
    }
    // set_config takes the name and value as parameters, which SET cannot; its last argument,
    // false, makes the setting last for the session and not just the transaction. Each result is
    // libpq's to free, hence PQclear.
    for (const auto& [name, value] : settings) {
        const char* values[] = { name.constData(), value.constData() };
        PQclear(PQexecParams(
            connection, "SELECT pg_catalog.set_config($1, $2, false)", 2, nullptr, values, nullptr, nullptr, 0));
    }
}

bool serverConnectionBroken(const QSqlDriver* driver)
{
    const PGconn* connection = connectionOf(driver);
    return connection && PQstatus(connection) != CONNECTION_OK;
}

int serverReconnections()
{
    return g_reconnections;
}

// The two mutexes are taken one after the other, never together, so no locking order has to be
// kept. What is noted about missing tables stays, as it belongs to the location and not to the
// connection.
void forgetServerConnection(const QSqlDriver* driver)
{
    {
        const std::lock_guard lock(g_sessionMutex);
        g_sessions.erase(driver);
    }
    const std::lock_guard lock(g_missingMutex);
    g_locations.erase(driver);
}

// Prepared statements live in the server's session. After a reset the new session does not know
// the old names and answers with this state.
bool preparedBeforeReconnect(const QSqlError& error)
{
    return error.nativeErrorCode() == QLatin1String("26000"); // invalid_sql_statement_name
}

// Sorts a failure by its SQLSTATE first and by its wording last. What matches nothing becomes
// err::GenericStore with the server's words.
AppError serverStoreError(const QSqlError& error)
{
    const QString state = error.nativeErrorCode();
    const QString words = serverWords(error);
    if (state == QLatin1String("23505")) { // unique_violation
        return AppError(err::DuplicateKey,
            QStringLiteral("The changes you requested to the table were not successful because they would create "
                           "duplicate values in the index, primary key, or relationship."));
    }
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001"))
        return AppError(err::CatalogueLocked, words); // lock timeout, deadlock, serialization
    if (state == QLatin1String("53100")) // disk_full
        return AppError(err::DiskFull, words);
    if (state == QLatin1String("25006") || state == QLatin1String("42501")) // read-only transaction, no privilege
        return AppError(err::PermissionDenied, words);
    // The server went away (stopped, restarted, the network lost): the next command
    // connects again.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"))
        || words.contains(QLatin1String("server closed the connection"))
        || words.contains(QLatin1String("no connection to the server")))
        return lostConnection(words);
    return AppError(err::GenericStore, words);
}

AppError serverFailure(const QSqlDriver* driver, const QSqlError& error)
{
    AppError failure = serverStoreError(error);
    // A description that already starts with the lost connection's text is left alone, so the
    // prefix is not put on twice. lostConnection with an empty string yields exactly that prefix.
    if (serverConnectionBroken(driver) && !failure.description().startsWith(lostConnection(QString()).description()))
        return lostConnection(serverWords(error));
    return failure;
}

AppError lostConnection(const QString& words)
{
    return AppError(err::GenericStore, QStringLiteral("The connection to the catalogue server was lost: ") + words);
}

AppError lostConnection(const QSqlDriver* driver)
{
    const PGconn* connection = connectionOf(driver);
    return lostConnection(connection ? QString::fromUtf8(PQerrorMessage(connection)).trimmed() : QString());
}

// PostgreSQL answers the COMMIT of a failed transaction without an error but with the command tag
// ROLLBACK, so only the tag shows that nothing was kept. A query without a PostgreSQL result gives
// false.
bool serverRolledBack(const QSqlQuery& commit)
{
    const QVariant handle = commit.result() ? commit.result()->handle() : QVariant();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_result*") != 0 && qstrcmp(handle.typeName(), "PGresult*") != 0))
        return false;
    const PGresult* result = *static_cast<PGresult* const*>(handle.constData());
    return result && qstrcmp(PQcmdStatus(const_cast<PGresult*>(result)), "ROLLBACK") == 0;
}

} // namespace sdx::catalogue
