#include "platform/Settings.h"

#include <QSettings>

namespace sdx {
namespace {

class QSettingsStore final : public SettingsStore
{
public:
    explicit QSettingsStore(const QString& iniFile)
        : m_settings(iniFile.isEmpty() ? new QSettings(QSettings::NativeFormat, QSettings::UserScope,
                         QStringLiteral("Sonduvex32"), QStringLiteral("Sonduvex32"))
                                       : new QSettings(iniFile, QSettings::IniFormat))
    {
    }

    QString value(const QString& key, const QString& defaultValue) const override
    {
        return m_settings->value(group() + key, defaultValue).toString();
    }

    void setValue(const QString& key, const QString& value) override
    {
        m_settings->setValue(group() + key, value);
        m_settings->sync();
    }

private:
    static QString group() { return QStringLiteral("Config/"); }
    std::unique_ptr<QSettings> m_settings;
};

SettingsStore* g_settings = nullptr;

} // namespace

std::unique_ptr<SettingsStore> makeQSettingsStore(const QString& iniFile)
{
    return std::make_unique<QSettingsStore>(iniFile);
}

SettingsStore& settings()
{
    if (!g_settings) {
        static std::unique_ptr<SettingsStore> fallback = makeQSettingsStore();
        g_settings = fallback.get();
    }
    return *g_settings;
}

void setSettings(SettingsStore* store)
{
    g_settings = store;
}

} // namespace sdx
