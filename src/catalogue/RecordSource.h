#pragma once

#include "catalogue/Recordset.h"

#include <QObject>
#include <QString>

#include <memory>

namespace sdx::catalogue {

// A window's data control (dattabData, dattabStyle, ...): database path and source
// name, and the record set opened from them. Its signals forward those of whichever
// record set it currently holds, so bound controls stay connected when find mode or
// sorting hands it a new set.
class RecordSource : public QObject
{
    Q_OBJECT
public:
    explicit RecordSource(QString objectName, QObject* parent = nullptr);

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& path) { m_databaseName = path; }
    QString recordSource() const { return m_recordSource; }
    void setRecordSource(const QString& name) { m_recordSource = name; }
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

    // Opens (or re-opens) from the path and source name; first record current.
    // Throws AppError.
    void refresh();
    bool isOpen() const { return m_recordset != nullptr; }
    Recordset* recordset() const { return m_recordset.get(); }
    // Hands the source a new record set (find results, sorted set).
    void setRecordset(std::unique_ptr<Recordset> recordset);
    std::shared_ptr<Database> database() const;
    void close();

signals:
    void validate(int action, bool* save);
    void repositioned();
    void recordsetChanged();
    void captionChanged(const QString& caption);

private:
    QString m_databaseName;
    QString m_recordSource;
    QString m_caption;
    std::shared_ptr<Database> m_database;
    std::unique_ptr<Recordset> m_recordset;
};

} // namespace sdx::catalogue
