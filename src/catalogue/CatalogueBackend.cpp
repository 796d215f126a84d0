#include "catalogue/CatalogueBackend.h"

#include "catalogue/FingerprintTable.h"
#include "catalogue/LikeFunction.h"
#include "catalogue/PostgresSchema.h"
#include "catalogue/Schema.h"
#include "catalogue/TextCollation.h"

namespace sdx::catalogue {
namespace {

QString quotedList(const QStringList& columns, const QString& prefix = {})
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted << prefix + QLatin1Char('"') + column + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// The file: the functions sdx_like and the collation are registered on every
// connection by the program itself (LikeFunction.h, TextCollation.h).
class SqliteBackend final : public CatalogueBackend
{
public:
    QString matchCondition(const QString& column, bool negate) const override
    {
        return (negate ? QStringLiteral("NOT sdx_like(%1, ?)") : QStringLiteral("sdx_like(%1, ?)")).arg(column);
    }
    QVariant matchArgument(const QString& likePattern) const override { return likePattern; }
    QString textOrder() const override { return QStringLiteral(" COLLATE ") + kTextCollation; }
    QString orderTerm(const QString& column, bool text, bool descending) const override
    {
        // SQLite puts nulls first ascending by itself.
        return column + (text ? textOrder() : QString())
            + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    QString falseCondition() const override { return QStringLiteral("0"); }
    QString textComparison(const QString& column, const QString& op) const override
    {
        return QStringLiteral("%1 %2 ?").arg(column, op);
    }
    QString keyColumnDeclaration() const override { return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"); }
    QString columnType(FieldType type) const override { return sqlType(type); }
    QString upsert(const QString& table, const QStringList& columns) const override
    {
        return QStringLiteral("INSERT OR REPLACE INTO \"%1\" (%2) VALUES (%3)")
            .arg(table, quotedList(columns), placeholders(columns.size()));
    }
    QString rowVersionColumn() const override { return {}; }
    QString beginWrite() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString sameValue(const QString& left, const QString& right) const override
    {
        return QStringLiteral("%1 IS %2").arg(left, right);
    }
    // A read transaction in WAL mode reads the state of its first read throughout.
    QString beginSnapshot() const override { return QStringLiteral("BEGIN"); }
    // AUTOINCREMENT keeps its counter past every key inserted.
    QString keysTakenQuery(const QString&, const QString&) const override { return {}; }
    QString tableExistsQuery() const override
    {
        return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    }
    QString temporaryTable(const QString& name) const override { return QStringLiteral("temp.\"%1\"").arg(name); }
    // The row id itself: the key costs no index of its own.
    QString temporaryKeyDeclaration() const override { return QStringLiteral("INTEGER PRIMARY KEY"); }
    QString integerType() const override { return QStringLiteral("INTEGER"); }
    QString bytesType() const override { return QStringLiteral("BLOB"); }
    QString temporaryTableExistsQuery() const override
    {
        return QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?");
    }
    QString integerParameter() const override { return QStringLiteral("?"); }
    QStringList schemaStatements() const override
    {
        return catalogue::schemaStatements() + fingerprintTableStatements();
    }
};

// The server: sdx_like and the collation live in the database (PostgresSchema.h); the
// pattern is bound as the regular expression that matches exactly what the file's
// sdx_like matches.
class PostgresBackend final : public CatalogueBackend
{
public:
    QString matchCondition(const QString& column, bool negate) const override
    {
        return (negate ? QStringLiteral("NOT sdx_like(%1, ?)") : QStringLiteral("sdx_like(%1, ?)")).arg(column);
    }
    QVariant matchArgument(const QString& likePattern) const override { return likePatternAsRegex(likePattern); }
    QString textOrder() const override { return QStringLiteral(" COLLATE ") + kServerTextCollation; }
    QString orderTerm(const QString& column, bool text, bool descending) const override
    {
        // PostgreSQL puts nulls last ascending unless told.
        return column + (text ? textOrder() : QString())
            + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    }
    QString falseCondition() const override { return QStringLiteral("FALSE"); }
    QString textComparison(const QString& column, const QString& op) const override
    {
        // The file compares texts byte by byte (UTF-8, so by code point): "C" does the same.
        return QStringLiteral("(%1 COLLATE \"C\") %2 ?").arg(column, op);
    }
    QString keyColumnDeclaration() const override
    {
        // BY DEFAULT: a copied catalogue keeps its record keys.
        return QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }
    QString columnType(FieldType type) const override { return serverColumnType(type); }
    QString upsert(const QString& table, const QStringList& columns) const override
    {
        QStringList updates;
        for (const QString& column : columns) {
            if (column != QLatin1String("RecordKey"))
                updates << QStringLiteral("\"%1\" = EXCLUDED.\"%1\"").arg(column);
        }
        return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3) ON CONFLICT (\"RecordKey\") DO UPDATE SET %4")
            .arg(table, quotedList(columns), placeholders(columns.size()), updates.join(QStringLiteral(", ")));
    }
    QString rowVersionColumn() const override { return kRowVersionColumn; }
    QString beginWrite() const override { return QStringLiteral("BEGIN"); }
    QString sameValue(const QString& left, const QString& right) const override
    {
        return QStringLiteral("%1 IS NOT DISTINCT FROM %2").arg(left, right);
    }
    QString beginSnapshot() const override { return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); }
    QString keysTakenQuery(const QString& table, const QString& keyColumn) const override
    {
        // An identity column does not see keys given to it: its next number is set here.
        // Bound: the quoted table's name and the key column's.
        return QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE(MAX(\"%1\"), 0) + 1, false) "
                              "FROM \"%2\"")
            .arg(keyColumn, table);
    }
    QString tableExistsQuery() const override
    {
        return QStringLiteral(
            "SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND tablename = ?");
    }
    QString temporaryTable(const QString& name) const override { return QStringLiteral("pg_temp.\"%1\"").arg(name); }
    QString temporaryKeyDeclaration() const override { return QStringLiteral("BIGINT PRIMARY KEY"); }
    QString integerType() const override { return QStringLiteral("BIGINT"); }
    QString bytesType() const override { return QStringLiteral("BYTEA"); }
    QString temporaryTableExistsQuery() const override
    {
        return QStringLiteral("SELECT 1 WHERE to_regclass('pg_temp.' || quote_ident(?)) IS NOT NULL");
    }
    QString integerParameter() const override { return QStringLiteral("CAST(? AS INTEGER)"); }
    QStringList schemaStatements() const override { return serverSchemaStatements(); }
};

} // namespace

const CatalogueBackend& sqliteBackend()
{
    static const SqliteBackend backend;
    return backend;
}

const CatalogueBackend& postgresBackend()
{
    static const PostgresBackend backend;
    return backend;
}

} // namespace sdx::catalogue
