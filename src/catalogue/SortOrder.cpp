/*
 * Turns a sort text into an SQL ORDER BY list in two steps. sortTerms parses the text and checks
 * its names against the table, then orderByClause writes the terms in a backend's SQL and adds the
 * key column. The overloads that take no backend write for SQLite.
 */
#include "catalogue/SortOrder.h"

#include "catalogue/CatalogueBackend.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QRegularExpression>
#include <QStringList>

namespace sdx::catalogue {

std::vector<SortTerm> sortTerms(const QString& sortText, const TableDef& table)
{
    // Group 1 is a bracketed name, which may hold spaces, group 2 a bare one, group 3 the
    // direction: "[Play Count] desc" gives "Play Count", nothing and "desc".
    static const QRegularExpression term(
        QStringLiteral(R"(^(?:\[([^\[\]]+)\]|([A-Za-z_][A-Za-z0-9_]*))(?:\s+(ASC|DESC))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<SortTerm> terms;
    const QString trimmed = sortText.trimmed();
    if (trimmed.isEmpty())
        return terms;
    // An empty term is an error, so "[Title]," throws although an empty text does not.
    for (const QString& raw : trimmed.split(QLatin1Char(','))) {
        const QRegularExpressionMatch match = term.match(raw.trimmed());
        if (!match.hasMatch())
            throw AppError(err::GenericStore, QStringLiteral("Syntax error in the sort order '%1'.").arg(sortText));
        const QString name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1).trimmed();
        const FieldDef* field = table.field(name);
        if (!field) {
            throw AppError(err::GenericStore,
                QStringLiteral("The sort order names '%1', which is not a field of %2.").arg(name, table.name));
        }
        // Without a direction group 3 is empty, which differs from DESC and so gives ascending.
        terms.push_back({ field->name, field->type == dbText || field->type == dbMemo,
            match.captured(3).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0 });
    }
    return terms;
}

QString orderByClause(const std::vector<SortTerm>& terms, const QString& keyColumn)
{
    return orderByClause(terms, keyColumn, sqliteBackend());
}

QString orderByClause(const std::vector<SortTerm>& terms, const QString& keyColumn, const CatalogueBackend& backend)
{
    QStringList parts;
    for (const SortTerm& term : terms)
        parts << backend.orderTerm(QLatin1Char('"') + term.field + QLatin1Char('"'), term.text, term.descending);
    parts << QLatin1Char('"') + keyColumn + QStringLiteral("\" ASC");
    return parts.join(QStringLiteral(", "));
}

QString orderByClause(const QString& sortText, const TableDef& table, const QString& keyColumn)
{
    return orderByClause(sortTerms(sortText, table), keyColumn);
}

} // namespace sdx::catalogue
