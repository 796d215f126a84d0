#pragma once

#include "catalogue/Database.h"
#include "support/TempCatalogue.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

namespace sdx::test {

// Makes the store refuse a change of one table, as a broken or locked-down catalogue
// would: a trigger "refuse" that raises an error before every change of the kind
// ("DELETE", "UPDATE" or "INSERT"), or only for rows whose Title is `title`. An SQLite
// trigger on a file, a PL/pgSQL one on the server: the program sees a failing statement
// either way. Runs on a connection of its own, which it closes again.
inline void refuseChanges(
    const TempCatalogue& catalogue, const QString& table, const QString& change, const QString& title = QString())
{
    QStringList statements;
    if (serverCatalogueRun()) {
        statements << QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql "
                                     "AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$");
        statements << QStringLiteral(
            "CREATE TRIGGER refuse BEFORE %1 ON \"%2\" FOR EACH ROW %3 EXECUTE FUNCTION refuse()")
                          .arg(change, table,
                              title.isNull() ? QString() : QStringLiteral("WHEN (old.\"Title\" = '%1')").arg(title));
    } else {
        statements << QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON \"%2\" %3 BEGIN SELECT RAISE(ABORT, "
                                     "'refused'); END")
                          .arg(change, table,
                              title.isNull() ? QString() : QStringLiteral("WHEN old.\"Title\" = '%1'").arg(title));
    }
    auto db = catalogue.open();
    for (const QString& sql : statements) {
        QSqlQuery query(db->connection());
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
    db->close();
}

} // namespace sdx::test
