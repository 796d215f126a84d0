#include "catalogue/BulkInsert.h"

#include "catalogue/Database.h"
#include "catalogue/FieldValue.h"
#include "catalogue/Schema.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

namespace sdx::catalogue {

BulkInsert::BulkInsert(std::shared_ptr<Database> database, const QString& sourceName, const QStringList& fields)
    : m_database(std::move(database))
    , m_table(baseTableOf(sourceName))
{
    if (!m_table)
        throw AppError(err::GenericStore, QStringLiteral("Could not find the table '%1'.").arg(sourceName));
    QStringList columns;
    for (const QString& name : fields) {
        const FieldDef* f = m_table->field(name);
        if (!f || f->autoNumber)
            throw AppError(err::GenericStore, QStringLiteral("'%1' is not a field that can be set.").arg(name));
        m_fieldIndexes << static_cast<int>(f - m_table->fields.constData());
        columns << QLatin1Char('"') + f->name + QLatin1Char('"');
    }
    m_database->requireWritable();
    m_database->execute(QStringLiteral("BEGIN"));
    m_open = true;
    m_insert.emplace(m_database->connection());
    const QStringList marks(columns.size(), QStringLiteral("?"));
    m_insert->prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                          .arg(m_table->name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
}

BulkInsert::~BulkInsert()
{
    m_insert.reset();
    if (m_open) {
        try {
            m_database->execute(QStringLiteral("ROLLBACK"));
        } catch (const AppError&) {
            // The connection is gone; SQLite has rolled back already.
        }
    }
}

void BulkInsert::add(const QVariantList& values)
{
    if (values.size() != m_fieldIndexes.size())
        throw AppError(err::GenericStore, QStringLiteral("Wrong number of values for one row."));
    for (int i = 0; i < values.size(); ++i)
        m_insert->bindValue(i, toStorage(m_table->fields[m_fieldIndexes[i]], values[i]));
    Database::exec(*m_insert);
}

void BulkInsert::commit()
{
    m_insert.reset();
    m_database->execute(QStringLiteral("COMMIT"));
    m_open = false;
}

} // namespace sdx::catalogue
