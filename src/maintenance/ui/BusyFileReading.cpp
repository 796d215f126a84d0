#include "maintenance/ui/BusyFileReading.h"

#include "catalogue/MainHost.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"

namespace sdx::maintenance {

FileReadingProgress::FileReadingProgress(
    const QString& objectName, const QString& title, const QString& text, int total)
    : m_dialog(text, QStringLiteral("&Cancel"), 0, total)
{
    m_dialog.setObjectName(objectName);
    m_dialog.setWindowTitle(title);
    m_dialog.setMinimumDuration(0);
    m_dialog.setAutoReset(false);
    m_shown.start();
}

bool FileReadingProgress::step(int done, const QString& path)
{
    m_dialog.setValue(done);
    if (m_shown.elapsed() >= 40 || done == 0) {
        m_dialog.setLabelText(path);
        m_shown.restart();
    }
    toolkit().doEvents();
    return gbRunning && !m_dialog.wasCanceled();
}

BusyReading::BusyReading(catalogue::MainHost& host)
    : m_host(host)
{
    gbRunning = true;
    m_host.setBusy(true);
}

BusyReading::~BusyReading()
{
    gbRunning = false;
    m_host.setBusy(false);
}

} // namespace sdx::maintenance
