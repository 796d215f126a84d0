/*
 * Keeps text values in QSettings under one group and hands out a single store for the process. A
 * store set from outside is used as it is and not deleted here. Without one, the first request
 * builds the default store and keeps using it.
 */
#include "platform/Settings.h"

#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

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
        // QSettings may hold a write back and reports trouble only through status(), so the sync
        // has to come before the check below.
        m_settings->sync();
        // A store that cannot be written (a read-only or missing settings folder) is
        // the caller's failure to report, not a value silently kept for this run only.
        if (m_settings->status() != QSettings::NoError)
            throw AppError(err::PermissionDenied,
                QStringLiteral("%1 (%2)").arg(errorDescription(err::PermissionDenied), m_settings->fileName()));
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
    // After setSettings(nullptr) the next call picks the same fallback object up again, since the
    // static is built only once.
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
