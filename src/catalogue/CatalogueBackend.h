#pragma once

#include "catalogue/FieldType.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace sdx::catalogue {

// The SQL in which the two engines of a catalogue differ: the embedded file (SQLite)
// and the server (PostgreSQL). A Database has one; code that builds statements asks
// it rather than knowing which engine it talks to. Both give the same results: the
// same text order, the same matches of the find mode's wildcards, the same file key.
class CatalogueBackend
{
public:
    virtual ~CatalogueBackend() = default;

    // The condition that a text column matches the store's `like` pattern bound as the
    // one value matchArgument gives (null on either side gives null).
    virtual QString matchCondition(const QString& column, bool negate) const = 0;
    virtual QVariant matchArgument(const QString& likePattern) const = 0;
    // What follows a text column in ORDER BY for the catalogue's text order.
    virtual QString textOrder() const = 0;
    // One term of ORDER BY: a quoted column, in the text order when `text`; nulls come
    // first ascending and last descending on both.
    virtual QString orderTerm(const QString& column, bool text, bool descending) const = 0;
    // A condition that is never true.
    virtual QString falseCondition() const = 0;
    // A text column compared (<, >, <=, >=) with one bound text, code point by code point.
    virtual QString textComparison(const QString& column, const QString& op) const = 0;
    // The declaration of a key column that numbers new rows and never reuses a number.
    virtual QString keyColumnDeclaration() const = 0;
    // Declared column type of a field.
    virtual QString columnType(FieldType type) const = 0;
    // Inserts a row of a table keyed by "RecordKey", or replaces the one with that key.
    virtual QString upsert(const QString& table, const QStringList& columns) const = 0;
    // The column of tabData that the store counts up on every change of a record, for
    // saves that must not overwrite another client's change; empty when there is none
    // (a file has one writer at a time and re-reads on every save).
    virtual QString rowVersionColumn() const = 0;
    // Starts a transaction that will write (SQLite takes the write lock at once).
    virtual QString beginWrite() const = 0;
    // The condition that two values are equal, a null equal to a null only.
    virtual QString sameValue(const QString& left, const QString& right) const = 0;
    // Starts a transaction that only reads, all of it one state of the catalogue.
    virtual QString beginSnapshot() const = 0;
    // A query that moves the numbering of a table's new keys past the largest key it
    // holds (after rows were added with their keys), with two bound values: the quoted
    // table name and the key column's; empty when the engine does so by itself.
    virtual QString keysTakenQuery(const QString& table, const QString& keyColumn) const = 0;
    // A query with one bound value, a table name, giving a row when the table exists.
    virtual QString tableExistsQuery() const = 0;
    // A temporary table of this connection: its qualified, quoted name, and the types of
    // its columns (an integer key numbered as given, 64-bit integers, bytes).
    virtual QString temporaryTable(const QString& name) const = 0;
    virtual QString temporaryKeyDeclaration() const = 0;
    virtual QString integerType() const = 0;
    virtual QString bytesType() const = 0;
    // A query with one bound value, a temporary table's plain name, giving a row when
    // this connection has it.
    virtual QString temporaryTableExistsQuery() const = 0;
    // A bound value that the statement must take as an integer (the server infers no
    // type for a parameter given to a function such as substr).
    virtual QString integerParameter() const = 0;
    // The statements that create an empty catalogue's tables, indexes and the rest.
    virtual QStringList schemaStatements() const = 0;
};

// The backend of a catalogue file (the default) and of a server catalogue.
const CatalogueBackend& sqliteBackend();
const CatalogueBackend& postgresBackend();

} // namespace sdx::catalogue
