#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>

namespace sdx::catalogue {
class MainHost;
}

namespace sdx::maintenance {

// The progress of reading files (for fingerprints or signatures), with its Cancel
// button, in a window of its own while the main window is busy. The label shows the
// file at most every few hundredths of a second. The reading stops at Cancel and when
// the program is ending (gbRunning cleared by the main window's unload).
class FileReadingProgress
{
public:
    FileReadingProgress(const QString& objectName, const QString& title, const QString& text, int total);
    // After each file: false when the reading is to stop.
    bool step(int done, const QString& path);

private:
    QProgressDialog m_dialog;
    QElapsedTimer m_shown;
};

// The busy rule for the time of the reading, as for the scan and the runs: the main
// window minimised with its toolbar and menus disabled, so that a close asks and is
// refused and the system's end of the program stops the reading.
class BusyReading
{
public:
    explicit BusyReading(catalogue::MainHost& host);
    ~BusyReading();
    BusyReading(const BusyReading&) = delete;
    BusyReading& operator=(const BusyReading&) = delete;

private:
    catalogue::MainHost& m_host;
};

} // namespace sdx::maintenance
