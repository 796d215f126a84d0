#include "catalogue/CompactSonduvex.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/DatabaseLocation.h"
#include "catalogue/PostgresSchema.h"
#include "catalogue/ReadOnlyCatalogue.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Schema.h"
#include "catalogue/ServerCatalogue.h"
#include "catalogue/ServerLocation.h"
#include "catalogue/Transaction.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Settings.h"
#include "platform/Toolkit.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace sdx::catalogue {

namespace {

const QString kCompacting = QStringLiteral("Compacting the catalogue…");

// The steps that take long on a large catalogue, named as they begin.
QString statusOfStep(CompactionStep step)
{
    switch (step) {
    case CompactionStep::Repair:
        return QStringLiteral("Compacting the catalogue: checking and repairing it…");
    case CompactionStep::Compact:
        return QStringLiteral("Compacting the catalogue: writing the compacted copy…");
    default:
        return {};
    }
}

const QStringList kServerTables = { QStringLiteral("tabData"), QStringLiteral("tabStyle"), QStringLiteral("tabClass"),
    QStringLiteral("tabFingerprint"), QStringLiteral("tabSimilarity"), QStringLiteral("tabMusic"),
    QStringLiteral("tabMusicProgram"), QStringLiteral("tabFileOperation") };
// The tables whose rows belong to a record of tabData.
const QStringList kCompanionTables = { QStringLiteral("tabFingerprint"), QStringLiteral("tabSimilarity"),
    QStringLiteral("tabMusic"), QStringLiteral("tabMusicProgram") };

AppError damaged(const QString& location, const QString& problem)
{
    return AppError(err::GenericStore, QStringLiteral("The catalogue '%1' is damaged: %2").arg(location, problem));
}

// The first column of every row of a query.
QStringList rows(const Database& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db.connection());
    Database::prepare(query, sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(static_cast<int>(i), values[i]);
    Database::exec(query);
    QStringList result;
    while (query.next())
        result << query.value(0).toString();
    return result;
}

// What a server catalogue's repair can check and mend as any of its users, without the
// server's superuser: the tables of the records (a catalogue without them is reported
// damaged and left as it is); then, in one transaction, the rest of the schema made
// again where it is missing (the tables beside tabData, the file key's index, the row
// version's trigger and functions, the collation) and the rows of the tables beside
// tabData whose record is gone removed; indexes the server holds invalid rebuilt; and
// the indexes checked by amcheck where the database has it and the user may run it.
// The server's recovery keeps the tables themselves whole.
void repairServerCatalogue(const std::shared_ptr<Database>& db, const QString& location)
{
    {
        QSqlDatabase connection = db->connection();
        requireServerRecordTables(connection, location);
    }
    {
        Transaction transaction(db);
        // Only what is missing is made again: a client that does not own the schema's
        // objects may not replace them, and may lack the right to create anything.
        QSqlDatabase connection = db->connection();
        for (const QString& statement : missingSchemaStatements(connection))
            db->execute(statement);
        for (const QString& table : kCompanionTables) {
            db->execute(QStringLiteral("DELETE FROM \"%1\" c WHERE NOT EXISTS (SELECT 1 FROM \"tabData\" d WHERE "
                                       "d.\"RecordKey\" = c.\"RecordKey\")")
                            .arg(table));
        }
        transaction.commit();
    }
    const QString ours = QStringLiteral("t.relnamespace = (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = "
                                        "current_schema()) AND t.relname IN ('%1')")
                             .arg(kServerTables.join(QStringLiteral("', '")));
    for (const QString& index : rows(*db,
             QStringLiteral("SELECT quote_ident(c.relname) FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON "
                            "c.oid = i.indexrelid JOIN pg_catalog.pg_class t ON t.oid = i.indrelid WHERE NOT "
                            "i.indisvalid AND ")
                 + ours))
        db->execute(QStringLiteral("REINDEX INDEX ") + index);

    const QStringList amcheck = rows(*db,
        QStringLiteral("SELECT quote_ident(n.nspname) FROM pg_catalog.pg_extension e JOIN pg_catalog.pg_namespace n ON "
                       "n.oid = e.extnamespace WHERE e.extname = 'amcheck' AND has_function_privilege(to_regprocedure("
                       "quote_ident(n.nspname) || '.bt_index_check(regclass)'), 'EXECUTE')"));
    if (amcheck.isEmpty())
        return;
    const QStringList indexes = rows(*db,
        QStringLiteral("SELECT i.indexrelid::bigint FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON c.oid = "
                       "i.indexrelid JOIN pg_catalog.pg_am a ON a.oid = c.relam JOIN pg_catalog.pg_class t ON t.oid = "
                       "i.indrelid WHERE a.amname = 'btree' AND ")
            + ours);
    for (const QString& index : indexes) {
        try {
            rows(*db, QStringLiteral("SELECT %1.bt_index_check(?::bigint::oid::regclass)").arg(amcheck.first()),
                { index.toLongLong() });
        } catch (const AppError& error) {
            throw damaged(location, error.description());
        }
    }
}

// A server catalogue is the server's to keep: its own maintenance, while other clients
// go on working (plain VACUUM takes no lock that stops them), and the record sources
// stay open. The repair step checks and mends what a client can (see above) and
// brings the planner's statistics up to date.
void compactServerCatalogue(const QString& location, const CompactionProbe& steps)
{
    const std::shared_ptr<Database> db = Database::open(location);
    db->requireWritable();
    if (steps.beforeStep)
        steps.beforeStep(CompactionStep::Repair);
    repairServerCatalogue(db, location);
    db->execute(QStringLiteral("ANALYZE"));
    if (steps.beforeStep)
        steps.beforeStep(CompactionStep::Compact);
    for (const QString& table : kServerTables) {
        if (db->hasTable(table))
            db->execute(QStringLiteral("VACUUM (ANALYZE) \"%1\"").arg(table));
    }
}

} // namespace

void CompactSonduvex(const MainRecordSources& sources, const std::function<void()>& p_RefreshData,
    const StatusText& showStatus, const CompactionProbe& probe)
{
    Toolkit& tk = toolkit();
    tk.setMousePointer(MousePointer::Hourglass);
    const auto status = [&showStatus](const QString& text) {
        if (showStatus)
            showStatus(text);
    };
    status(kCompacting);
    CompactionProbe steps = probe;
    steps.beforeStep = [&](CompactionStep step) {
        const QString text = statusOfStep(step);
        if (!text.isEmpty())
            status(text);
        if (probe.beforeStep)
            probe.beforeStep(step);
    };
    try {
        // The file of the setting, or the default one; no dialog asks for it here. Through a
        // link, its target is compacted beside itself and the link stays.
        const QString path = settings().value(key::DatabaseName, defaultDatabasePath());
        if (isServerLocation(path)) {
            compactServerCatalogue(path, steps);
            tk.setMousePointer(MousePointer::Default);
            status({});
            tk.msgBox(
                QStringLiteral("Compacting done"), mb::Information, QStringLiteral("Sonduvex32 compact database"));
            if (p_RefreshData)
                p_RefreshData();
            return;
        }
        const CompanionNames names = companionNamesOfFile(path);
        // Refused while the window still shows the catalogue, which stays open for reading.
        if (QFileInfo::exists(path) && catalogueIsReadOnly(path))
            throw readOnlyRefusal(path);

        for (RecordSource* source : { &sources.dattabData, &sources.dattabClass, &sources.dattabStyle })
            source->setRecordset(nullptr);
        for (RecordSource* source : { &sources.dattabClass, &sources.dattabStyle, &sources.dattabData })
            source->close();
        // Sets of find mode, sorting or a feature window may still hold a connection.
        if (!Database::closeEveryConnection(path))
            throw AppError(err::GenericStore, QStringLiteral("The database '%1' is still in use.").arg(path));

        compactCatalogue(names, steps);
    } catch (const AppError& error) {
        tk.setMousePointer(MousePointer::Default);
        status({});
        reportTrapped(error, QStringLiteral("( modSonduvex.CompactSonduvex)"));
        return;
    }
    tk.setMousePointer(MousePointer::Default);
    status({});
    tk.msgBox(QStringLiteral("Compacting done"), mb::Information, QStringLiteral("Sonduvex32 compact database"));
    if (p_RefreshData)
        p_RefreshData();
}

} // namespace sdx::catalogue
