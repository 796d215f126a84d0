#pragma once

#include <QLatin1Char>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace sdx::test {

// The rows a query still has to give, each as its values joined by "|", a null as
// "<null>": whole result sets compared as lists of texts.
inline QStringList rowsOf(QSqlQuery& query)
{
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace sdx::test
