/*
 * Starts the configured sequencer, mixer and viewer for the toolbar and shows a message when
 * something is missing or fails. The sequencer and mixer go through trapped and runAndWait, which
 * keeps window events flowing until the program ends, so other commands can run inside the wait.
 * The viewer is started detached and not waited for. Programs are read from the settings at each
 * call, so a changed configuration applies to the next start.
 */
#include "external/ProgramStarts.h"

#include "external/ExternalHost.h"
#include "external/clsProcess.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/FileExists.h"
#include "midi/Lyrics.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/NativePath.h"
#include "platform/ProgramCommand.h"
#include "platform/ProgramLauncher.h"
#include "platform/Settings.h"
#include "platform/Toolkit.h"

#include <QStringList>

#include <exception>

namespace sdx::external {
namespace {

const QString kSequenzerTag = QStringLiteral("( frmtabData.(Allgemein)_StartSequenzer)");
const QString kMixerTag = QStringLiteral("( frmtabData.(Allgemein)_StartMixer)");
const QString kLyricsTag = QStringLiteral("( modSonduvex.ShowLyrics)");

// Starts the program and hands pending window events on until it ends or the main
// window unloads. Commands run nested meanwhile.
void runAndWait(ExternalHost& host, const QString& programName, const QStringList& arguments)
{
    clsProcess process;
    process.setProgramName(programName);
    process.setArguments(arguments);
    if (!process.Exec()) {
        // The parsed program is empty when the command named none; the configured text is shown
        // then.
        const QString shown = process.program().isEmpty() ? programName : process.program();
        toolkit().msgBox(startFailureText(shown, process.errorText()), mb::Exclamation, kAppTitle);
        return;
    }
    // IsTerminated itself pauses up to about 10 ms per call, which keeps this loop from spinning.
    // When the main window unloads first, the started program runs on, because it is detached. The
    // host must outlive the wait: it is asked on each round and its button is set afterwards.
    while (!process.IsTerminated() && !host.programEnded())
        toolkit().doEvents();
}

// Runs a start routine's body; an error is shown with the routine's source tag and
// the button comes back.
void trapped(ExternalHost& host, const QString& button, const QString& tag, const std::function<void()>& body)
{
    // Only an exception brings the button back here; a body that returns normally must enable it
    // itself.
    try {
        body();
    } catch (const AppError& error) {
        reportTrapped(error, tag);
        host.setToolbarButtonEnabled(button, true);
    } catch (const std::exception& error) {
        // A standard exception carries no program error number, so it is reported as
        // PathFileAccess with its own text.
        reportTrapped(AppError(err::PathFileAccess, QString::fromLocal8Bit(error.what())), tag);
        host.setToolbarButtonEnabled(button, true);
    }
}

void startViewerOn(const QString& file, const QString& title)
{
    QString viewer = settings().value(key::Viewer).trimmed();
    // The value was trimmed, so a setting of blanks alone also selects the default opener.
    if (viewer.isEmpty())
        viewer = kDefaultOpener;
    const ProgramCommand command = programCommand(viewer, { file });
    // An empty program is never handed to the launcher; it ends in the same message as a failed
    // start.
    if (!command.program.isEmpty() && launcher().startDetached(command.program, command.args))
        return;
    toolkit().msgBox(QStringLiteral("The viewer \"%1\" could not be started to show \"%2\".\n"
                                    "Check the viewer program in the configuration.")
                         .arg(viewer, file),
        mb::Exclamation, title);
}

} // namespace

QString startFailureText(const QString& program, const QString& reason)
{
    return QStringLiteral("The program \"%1\" could not be started (%2).\n"
                          "Check the program in the configuration.")
        .arg(program, reason);
}

void StartSequenzer(ExternalHost& host)
{
    const QString button = QStringLiteral("sequenzer");
    trapped(host, button, kSequenzerTag, [&] {
        const QString active = settings().value(key::ActiveSequencer);
        if (active.isEmpty()) {
            host.openConfiguration();
            return;
        }
        // Two lookups are needed: the active value, such as "Sequencer2", is itself the key under
        // which the program is stored.
        const QString program = settings().value(active);
        if (program.isEmpty()) {
            toolkit().msgBox(kNoSequencer, mb::Information, kConfigurationTitle);
            host.openConfiguration();
            return;
        }
        // Disabled only after the configuration checks, so the early returns need not restore it.
        // Since events are handled during the wait, this is what keeps a second click from
        // starting the sequencer again.
        host.setToolbarButtonEnabled(button, false);
        // The record's path is one argument, whatever it holds; none without a record.
        const QString path = host.currentLongName();
        runAndWait(host, program, path.isEmpty() ? QStringList() : QStringList { path });
        // Also reached when the program could not be started, because runAndWait reports that with
        // a message and not an exception.
        host.setToolbarButtonEnabled(button, true);
    });
}

void StartMixer(ExternalHost& host)
{
    const QString button = QStringLiteral("mixer");
    trapped(host, button, kMixerTag, [&] {
        const QString program = settings().value(key::Mixer);
        if (program.isEmpty()) {
            toolkit().msgBox(kNoMixer, mb::Information, kConfigurationTitle);
            host.openConfiguration();
            return;
        }
        host.setToolbarButtonEnabled(button, false);
        // A start failure or an unloading window returns normally from here too, so the next line
        // runs in those cases as well.
        runAndWait(host, program, {});
        host.setToolbarButtonEnabled(button, true);
    });
}

void ShowLyrics(ExternalHost& host)
{
    try {
        const QString midiPath = host.currentLongName();
        QString lyrics;
        if (!midiPath.isEmpty()) {
            std::error_code error;
            const std::string found = midi::findLyricsFile(platform::encodePath(midiPath).toStdString(), error);
            // A failed search is kept apart from an empty result: the error goes to the handler
            // below, while finding nothing leads to the "no textfile" message.
            if (error)
                throw appErrorFromErrno(error.value());
            lyrics = platform::decodePath(QByteArray::fromStdString(found));
        }
        // A file that was found is still not shown while the record's lyrics box is unchecked. The
        // search comes first, so its errors appear whatever the box says.
        if (lyrics.isEmpty() || !host.currentLyricsChecked()) {
            toolkit().msgBox(kNoLyrics, mb::Exclamation, kLyricsTitle);
            return;
        }
        startViewerOn(lyrics, kLyricsTitle);
    } catch (const AppError& error) {
        // Errors of the device group get a message text of their own; the others take the usual
        // report. Exceptions that are not AppError pass on to the caller.
        if (isDeviceGroup(error.number()))
            toolkit().msgBox(deviceGroupMessage(composeTrapped(error, kLyricsTag)), mb::Critical, kAppTitle);
        else
            reportTrapped(error, kLyricsTag);
    }
}

void ShowLogFile()
{
    const QString log = maintenance::logFilePath();
    if (maintenance::fFileExists(log))
        maintenance::showLogInViewer();
    else
        toolkit().msgBox(kNoLogFile, mb::Exclamation, kLogFileTitle);
}

} // namespace sdx::external
