/*
 * Builds a find condition from command-line examples by giving commandLineCondition a callback
 * that fetches a list's rows from the catalogue on demand. The callback keeps what it reads in a
 * cache that lives for one call, so two examples on Style cost one read of tabStyle.
 */
#include "records/CommandLineExamples.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "records/QueryGrammar.h"

#include <QHash>

namespace sdx::records {
namespace {

// The rows of a list's source in their order, as the record page fills the list.
QList<FindExample::LookupRow> lookupRows(const std::shared_ptr<catalogue::Database>& database, const QString& field)
{
    // Any field other than StyleID is read from tabClass, so the callback may be asked only for
    // StyleID or ClassID.
    const bool style = field == QLatin1String("StyleID");
    const QString nameField = style ? QStringLiteral("STYLE") : QStringLiteral("CLASS");
    const auto rs
        = catalogue::Recordset::open(database, style ? QStringLiteral("tabStyle") : QStringLiteral("tabClass"));
    QList<FindExample::LookupRow> rows;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        rows.append({ rs->value(nameField).toString(), rs->value(QStringLiteral("ID")).toLongLong() });
    rs->close();
    return rows;
}

} // namespace

QString conditionFromArguments(
    const QStringList& arguments, const std::shared_ptr<catalogue::Database>& database, const QLocale& locale)
{
    QHash<QString, QList<FindExample::LookupRow>> lists;
    return commandLineCondition(
        arguments,
        [&](const QString& field) -> QList<FindExample::LookupRow> {
            // An entry is stored even when the table has no rows, so an empty list is not read
            // again.
            auto known = lists.constFind(field);
            if (known == lists.constEnd())
                known = lists.insert(field, lookupRows(database, field));
            return *known;
        },
        locale);
}

} // namespace sdx::records
