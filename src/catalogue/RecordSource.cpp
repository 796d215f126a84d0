#include "catalogue/RecordSource.h"

#include "catalogue/Database.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

namespace sdx::catalogue {

RecordSource::RecordSource(QString objectName, QObject* parent)
    : QObject(parent)
{
    setObjectName(objectName);
}

void RecordSource::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged(m_caption);
}

void RecordSource::refresh()
{
    // Whatever find mode or sorting had made of the set is dropped: the source is read
    // again from its path and name.
    if (m_recordset) {
        m_recordset->disconnect(this);
        m_recordset.reset();
    }
    // Always a new connection: the file may have been replaced meanwhile (compaction
    // writes a new file under the old name), and an old connection would still read
    // the one it had opened.
    m_database.reset();
    m_database = Database::open(m_databaseName);
    std::unique_ptr<Recordset> set = Recordset::open(m_database, m_recordSource);
    setRecordset(std::move(set));
}

void RecordSource::setRecordset(std::unique_ptr<Recordset> recordset)
{
    if (m_recordset)
        m_recordset->disconnect(this);
    m_recordset = std::move(recordset);
    if (m_recordset) {
        connect(m_recordset.get(), &Recordset::validate, this, &RecordSource::validate);
        connect(m_recordset.get(), &Recordset::repositioned, this, &RecordSource::repositioned);
    }
    emit recordsetChanged();
    if (m_recordset)
        emit repositioned();
}

std::shared_ptr<Database> RecordSource::database() const
{
    if (m_recordset)
        return m_recordset->database();
    return m_database;
}

void RecordSource::close()
{
    if (m_recordset) {
        m_recordset->disconnect(this);
        m_recordset.reset();
        emit recordsetChanged();
    }
    m_database.reset();
}

} // namespace sdx::catalogue
