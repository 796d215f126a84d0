#include "shell/ui/SessionEnd.h"

#include "shell/ClosePolicy.h"
#include "shell/ui/MainWindow.h"

#include <QCoreApplication>
#include <QEvent>

namespace sdx::shell {

SessionEnd::SessionEnd(frmtabData& window)
    : QObject(&window)
    , m_window(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

SessionEnd::~SessionEnd()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
        return false;
    if (!m_window.programEnded())
        m_window.requestClose(closeReason::SessionEnd);
    // Once the program has ended itself, the default handling would close every other
    // window with its own close handling: there is nothing left for it to do.
    return m_window.programEnded();
}

} // namespace sdx::shell
