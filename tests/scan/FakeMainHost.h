#pragma once

#include "catalogue/Database.h"
#include "catalogue/MainHost.h"
#include "catalogue/RecordSource.h"
#include "platform/Globals.h"

#include <QSqlQuery>
#include <QStringList>

namespace sdx::test {

// The main window as the scan sees it: a real record source over a catalogue file,
// and a log of the calls made ("setBusy(true)", "p_RefreshData", "p_CheckDataForm").
class FakeMainHost : public catalogue::MainHost
{
public:
    explicit FakeMainHost(const QString& cataloguePath)
        : m_source(QStringLiteral("dattabData"))
    {
        m_source.setDatabaseName(cataloguePath);
        m_source.setRecordSource(QStringLiteral("tabData"));
        m_source.refresh();
    }

    QWidget* window = nullptr;
    QStringList calls;

    QWidget* mainWindow() override { return window; }
    catalogue::RecordSource& dattabData() override { return m_source; }
    void setBusy(bool busy) override
    {
        gbBusy = busy;
        calls << QStringLiteral("setBusy(%1)").arg(busy ? "true" : "false");
    }
    void p_RefreshData() override
    {
        m_source.refresh();
        calls << QStringLiteral("p_RefreshData");
    }
    void p_CheckDataForm() override { calls << QStringLiteral("p_CheckDataForm"); }

    // "LongName|DiskVolume" of every record, in the order stored.
    QStringList records()
    {
        QSqlQuery query(m_source.database()->connection());
        query.exec(QStringLiteral("SELECT \"LongName\", \"DiskVolume\" FROM \"tabData\" ORDER BY \"RecordKey\""));
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString();
        return rows;
    }

private:
    catalogue::RecordSource m_source;
};

} // namespace sdx::test
