#include "catalogue/FileKeyRule.h"

#include <QSqlError>
#include <QSqlQuery>

namespace sdx::catalogue {

QString fileKeyNullIndexStatement()
{
    // Only records with a null key field are in it. A null stands in as x'00', a BLOB,
    // which never equals a TEXT in an index; the store writes only texts (or null) to
    // these fields.
    return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"%1\" ON \"tabData\" (coalesce(\"LongName\", x'00'), "
                          "coalesce(\"DiskVolume\", x'00')) WHERE \"LongName\" IS NULL OR \"DiskVolume\" IS NULL")
        .arg(kFileKeyNullIndex);
}

QStringList fileKeyTriggers()
{
    // These refuse a second record the way the index refuses the others ("IS" compares
    // nulls as equal); they only look when a key field is null.
    const QString refuse
        = QStringLiteral("SELECT RAISE(ABORT, 'UNIQUE constraint failed: tabData.LongName, tabData.DiskVolume') "
                         "WHERE EXISTS (SELECT 1 FROM \"tabData\" WHERE \"LongName\" IS NEW.\"LongName\" "
                         "AND \"DiskVolume\" IS NEW.\"DiskVolume\"%1)");
    const QString whenNull = QStringLiteral("WHEN NEW.\"LongName\" IS NULL OR NEW.\"DiskVolume\" IS NULL");
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1\" BEFORE INSERT ON \"tabData\" %2 BEGIN %3; END")
            .arg(kFileKeyInsertTrigger, whenNull, refuse.arg(QString())),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1\" BEFORE UPDATE OF \"LongName\", \"DiskVolume\" ON "
                       "\"tabData\" %2 BEGIN %3; END")
            .arg(
                kFileKeyUpdateTrigger, whenNull, refuse.arg(QStringLiteral(" AND \"RecordKey\" <> NEW.\"RecordKey\""))),
    };
}

void upgradeFileKeyRule(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '%1'), "
                           "(SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN ('%2', '%3'))")
                .arg(kFileKeyNullIndex, kFileKeyInsertTrigger, kFileKeyUpdateTrigger))
        || !query.next())
        return;
    const bool hasIndex = query.value(0).toInt() == 1;
    const int triggers = query.value(1).toInt();
    query.finish();
    if (hasIndex && triggers == 0)
        return;
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return;
    const QStringList statements {
        QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(kFileKeyInsertTrigger),
        QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(kFileKeyUpdateTrigger),
        fileKeyNullIndexStatement(),
    };
    QSqlError failure;
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            failure = query.lastError();
            break;
        }
    }
    if (!failure.isValid() && query.exec(QStringLiteral("COMMIT")))
        return;
    query.exec(QStringLiteral("ROLLBACK"));
    // SQLITE_CONSTRAINT: records with the same null key are there already.
    if ((failure.nativeErrorCode().toInt() & 0xff) == 19 && triggers < 2) {
        for (const QString& statement : fileKeyTriggers())
            query.exec(statement);
    }
}

} // namespace sdx::catalogue
