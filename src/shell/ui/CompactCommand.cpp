#include "shell/ui/CompactCommand.h"

#include "catalogue/CompactSonduvex.h"
#include "shell/ui/MainWindow.h"

#include <QCoreApplication>
#include <QStatusBar>
#include <QTimer>

namespace sdx::shell {

void runCompaction(frmtabData& window, const catalogue::CompactionProbe& probe)
{
    records::RecordPage& page = window.recordPage();
    QStatusBar* bar = window.stbStatusBar();
    // A hint's timer would take the text away at its next tick.
    window.tmrStatusbar()->stop();
    const auto show = [bar](const QString& text) {
        if (text.isEmpty()) {
            bar->clearMessage();
            return;
        }
        bar->showMessage(text);
        bar->repaint();
        // The text and the busy pointer reach the screen before the work holds the event
        // loop; no input and no other program's request is taken meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    };
    catalogue::CompactSonduvex(
        { page.dattabData(), page.dattabClass(), page.dattabStyle() }, [&window] { window.p_RefreshData(); }, show,
        probe);
}

} // namespace sdx::shell
