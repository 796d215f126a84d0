/*
 * Supplies the update window's names and captions and binds its run to the host's found set, with
 * the window as the run's observer.
 */
#include "maintenance/ui/frmUpdate.h"

namespace sdx::maintenance {
namespace {

RunWindowTexts updateTexts()
{
    return {
        QStringLiteral("frmUpdate"),
        QStringLiteral("Update Sonduvex32"),
        QStringLiteral("fraUpdate"),
        QStringLiteral("cmdUpdate"),
        QStringLiteral("Update"),
        QStringLiteral("cmdCancelUpdate"),
        QStringLiteral("prgUpdate"),
        QStringLiteral("updating "),
        QStringLiteral("updating done"),
        QStringLiteral("lblUpdateCounts"),
        true,
    };
}

} // namespace

// RunWindow's constructor loads the window before m_run exists, so nothing there may call
// foundSetRun().
frmUpdate::frmUpdate(catalogue::MainHost& host)
    : RunWindow(host, updateTexts())
    , m_run(foundSetOf(host), *this)
{
}

} // namespace sdx::maintenance
