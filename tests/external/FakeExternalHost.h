#pragma once

#include "external/ExternalHost.h"

#include <QMap>
#include <QStringList>

namespace sdx::test {

// The main window as the program starts see it: a current record, toolbar buttons
// whose every change is logged, and a count of configuration windows opened.
class FakeExternalHost : public external::ExternalHost
{
public:
    QString currentLongName() const override { return longName; }
    QString currentTitle() const override { return title; }
    bool currentLyricsChecked() const override { return lyricsChecked; }
    void setToolbarButtonEnabled(const QString& key, bool enabled) override
    {
        buttons[key] = enabled;
        changes << key + (enabled ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    void openConfiguration() override { ++configurationsOpened; }
    bool programEnded() const override { return ended; }

    bool enabled(const QString& key) const { return buttons.value(key, true); }

    QString longName;
    QString title;
    bool lyricsChecked = false;
    bool ended = false;
    int configurationsOpened = 0;
    QMap<QString, bool> buttons;
    QStringList changes;
};

} // namespace sdx::test
