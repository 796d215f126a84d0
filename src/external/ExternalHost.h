#pragma once

#include <QString>

namespace sdx::external {

// What the program starts and playback need of the main window.
class ExternalHost
{
public:
    virtual ~ExternalHost() = default;
    // The current record's LongName and Title as the window shows them; empty when
    // there is no current record.
    virtual QString currentLongName() const = 0;
    virtual QString currentTitle() const = 0;
    // The current record's lyrics check box (field Lyrics).
    virtual bool currentLyricsChecked() const = 0;
    // Toolbar buttons by key ("sequenzer", "mixer").
    virtual void setToolbarButtonEnabled(const QString& key, bool enabled) = 0;
    // The configuration window, modal.
    virtual void openConfiguration() = 0;
    // True once the main window has unloaded: every wait ends.
    virtual bool programEnded() const = 0;
};

} // namespace sdx::external
