/*
 * Finds the main window's Music view by object name or creates it as its child, then shows it;
 * only a new view gets the clock.
 */
#include "musicview/ui/MusicViewCommand.h"

namespace sdx::musicview {

frmMusic& showMusicView(
    catalogue::MainHost& host, QWidget* mainWindow, external::PlayClock* clock, frmMusic::StartPlay startPlay)
{
    auto* view = mainWindow->findChild<frmMusic*>(QStringLiteral("frmMusic"), Qt::FindDirectChildrenOnly);
    if (!view) {
        view = new frmMusic(host, mainWindow);
        view->setPlayClock(clock, std::move(startPlay));
    }
    view->showAndRaise();
    return *view;
}

} // namespace sdx::musicview
