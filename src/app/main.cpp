// Start-up of Sonduvex32: the toolkit and settings of the process, the splash, the
// main window, and the two ways the system ends the program without asking.

#include "platform/FileHandoff.h"
#include "platform/InstanceLock.h"
#include "platform/NativePath.h"
#include "platform/Settings.h"
#include "platform/TerminationSignal.h"
#include "platform/Toolkit.h"
#include "platform/ui/QtToolkit.h"
#include "scan/OpenFileRequest.h"
#include "shell/ClosePolicy.h"
#include "shell/PlatformChoice.h"
#include "shell/ProgramArguments.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramIcons.h"
#include "shell/ui/frmSplash.h"

#include <QApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include <cstdlib>

namespace {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << sdx::platform::decodePath(QByteArray(argv[i])); // names keep their exact bytes
    return arguments;
}

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// A file for the copy that runs already goes there, and this start ends. A copy that
// is still starting (it holds the lock but listens only once its window is up) is
// waited for a while; if it ends meanwhile, this start takes over.
bool handedToRunningCopy(const QString& file)
{
    constexpr int kTries = 150;
    for (int i = 0; i < kTries; ++i) {
        if (sdx::handFileToRunningCopy(file))
            return true;
        if (sdx::acquireInstanceLock())
            return false;
        QThread::msleep(100);
    }
    return false;
}

void bringToFront(QWidget& window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before the toolkit starts, so that they work without a display.
    using Action = sdx::shell::ProgramArguments::Action;
    const sdx::shell::ProgramArguments arguments
        = sdx::shell::parseProgramArguments(argumentsOf(argc, argv), QDir::currentPath());
    switch (arguments.action) {
    case Action::Help:
        print(stdout, sdx::shell::programUsageText());
        return 0;
    case Action::Version:
        print(stdout, sdx::shell::programVersionText());
        return 0;
    case Action::UsageError:
        print(stderr, QStringLiteral("sonduvex32: %1\n").arg(arguments.error) + sdx::shell::programUsageText());
        return 2;
    case Action::Start:
        break;
    }
    if (!arguments.file.isEmpty() && handedToRunningCopy(arguments.file))
        return 0;

    const QByteArray platform = sdx::shell::preferredQtPlatform(QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    QApplication app(argc, argv);
    QGuiApplication::setWindowIcon(sdx::shell::programIcon());
    // Ties the windows to the desktop entry (task bar, Wayland application id).
    QGuiApplication::setDesktopFileName(QStringLiteral("sonduvex32"));
    QCoreApplication::setOrganizationName(QStringLiteral("Sonduvex32"));
    QCoreApplication::setApplicationName(QStringLiteral("Sonduvex32"));

    sdx::QtToolkit toolkit;
    sdx::setToolkit(&toolkit);
    const auto store = sdx::makeQSettingsStore();
    sdx::setSettings(store.get());
    // Installed first, so that a termination request is never lost: one that arrives
    // during start-up is seen as soon as events are handled (the catalogue dialog).
    sdx::TerminationSignal termination;

    // The splash comes up first and stays on top while the main window loads; the
    // window object exists already so that the splash's tick can make it visible.
    sdx::shell::frmtabData window;
    bool started = false;

    // The system's task manager (kill, systemd stopping the session): SIGTERM. While
    // the program is still starting (the catalogue dialog may be open) there is no
    // window to close yet and nothing to store: it ends at once.
    QObject::connect(&termination, &sdx::TerminationSignal::terminationRequested, &window, [&] {
        if (!started)
            std::_Exit(0);
        window.requestClose(sdx::shell::closeReason::TaskManager);
    });

    sdx::shell::frmSplash::showSplash(&window);
    if (!window.load())
        return 0; // another copy runs, no catalogue chosen, or Abort while opening it
    window.show();
    started = true;

    // Files handed over by later starts, and the one of this start's command line.
    sdx::FileHandoffListener handoff;
    handoff.listen();
    QObject::connect(&handoff, &sdx::FileHandoffListener::fileReceived, &window, [&window](const QString& path) {
        bringToFront(window);
        sdx::scan::OpenFileInCatalogue(window, path);
    });
    if (!arguments.file.isEmpty()) {
        QTimer::singleShot(
            0, &window, [&window, file = arguments.file] { sdx::scan::OpenFileInCatalogue(window, file); });
    }

    // The desktop session ending arrives as the application's quit event, which the
    // main window takes as a session end (no question, even while a scan runs). The
    // session manager's request to commit data is no end: a session can be saved
    // without logging out, and nothing may quit inside that request.
    // Anything else that quits the event loop is treated the same way; after the
    // window has unloaded, or after an immediate end, there is nothing left to do.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] {
        if (!window.programEnded())
            window.requestClose(sdx::shell::closeReason::SessionEnd);
    });

    const int code = QApplication::exec();
    sdx::setSettings(nullptr);
    sdx::setToolkit(nullptr);
    return code;
}
