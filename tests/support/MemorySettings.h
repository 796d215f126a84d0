#pragma once

#include "platform/AppError.h"
#include "platform/Settings.h"

#include <QMap>

namespace sdx::test {

// Settings held in memory; installs itself as the process settings store.
class MemorySettings : public SettingsStore
{
public:
    MemorySettings()
        : m_previous(nullptr)
    {
        setSettings(this);
    }
    ~MemorySettings() override { setSettings(nullptr); }

    QString value(const QString& key, const QString& defaultValue) const override
    {
        return m_values.contains(key) ? m_values.value(key) : defaultValue;
    }
    void setValue(const QString& key, const QString& value) override
    {
        if (failWrites)
            throw AppError(70, QStringLiteral("Permission denied"));
        m_values.insert(key, value);
        ++m_writes;
    }
    // Every write fails as a read-only settings folder makes it fail.
    bool failWrites = false;
    bool contains(const QString& key) const { return m_values.contains(key); }
    int writes() const { return m_writes; }
    QMap<QString, QString> m_values;

private:
    SettingsStore* m_previous;
    int m_writes = 0;
};

} // namespace sdx::test
