/*
 * Writes the activity log and shows it after a run. appendLogEntry forms a quoted line, appends it
 * and then sets gbLogWritten; ShowRunLog looks at that flag to decide whether to add a blank line
 * and start the viewer. The flag covers one run, while g_entriesWritten keeps counting across
 * runs. Write failures reach the caller of appendLogEntry as exceptions, but ShowRunLog reports an
 * AppError from its own blank line itself.
 */
#include "maintenance/ActivityLog.h"

#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/NativePath.h"
#include "platform/ProgramCommand.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramLauncher.h"
#include "platform/Settings.h"
#include "platform/Toolkit.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sdx::maintenance {
namespace {

int g_entriesWritten = 0;

const QString kShowRunLogTag = QStringLiteral("( modSonduvex.ShowRunLog)");

// Opens the log for appending (creating it), writes the bytes and closes it again.
void appendToLog(const QByteArray& bytes)
{
    const QByteArray native = platform::encodePath(logFilePath());
    // O_APPEND puts each write at the current end of the file, even if another process has added
    // to it meanwhile. The mode counts only when the file is created.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw appErrorFromErrno(errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, since close may overwrite errno.
            const int e = errno;
            ::close(fd);
            throw appErrorFromErrno(e);
        }
        done += n;
    }
    // Some file systems report a failed write only on closing, so this result counts as well.
    if (::close(fd) != 0)
        throw appErrorFromErrno(errno);
}

} // namespace

QString logFilePath()
{
    return dataFolder() + QStringLiteral("/Sonduvex.log");
}

QString logTimeText(const QLocale& locale, const QTime& time)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype minutes = format.indexOf(QLatin1String("mm"));
    // A form that already shows seconds, or has no "mm", is used unchanged.
    if (!format.contains(QLatin1Char('s')) && minutes >= 0) {
        // The seconds follow the minutes with the separator the form puts before the
        // minutes ("H.mm" -> "H.mm.ss"), ":" where it has none.
        qsizetype from = minutes;
        // Walks back from the minutes to a letter or a quote, so quoted text never becomes part of
        // the separator. For "H.mm" it goes from 2 to 1 and finds ".".
        while (from > 0 && !format[from - 1].isLetter() && format[from - 1] != QLatin1Char('\''))
            --from;
        QString separator = format.mid(from, minutes - from);
        // "HH'h'mm" has a quote right before the minutes, so it becomes "HH'h'mm:ss".
        if (separator.isEmpty())
            separator = QStringLiteral(":");
        // Inserting right behind "mm" keeps what follows in place: "h:mm AP" becomes "h:mm:ss AP".
        format.insert(minutes + 2, separator + QStringLiteral("ss"));
    }
    return locale.toString(time, format);
}

QString logEntryText(const QString& prefix, const QString& path, const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    return prefix + locale.toString(when.date(), QLocale::ShortFormat) + QStringLiteral(", ")
        + logTimeText(locale, when.time()) + QStringLiteral(", ") + path;
}

void appendLogEntry(const QString& prefix, const QString& path)
{
    const QString line = QLatin1Char('"')
        + logEntryText(prefix, platform::readablePath(path), QDateTime::currentDateTime()) + QStringLiteral("\"\r\n");
    appendToLog(line.toUtf8());
    // Reached only when the line was written; after a failure neither the count nor the flag
    // changes.
    ++g_entriesWritten;
    gbLogWritten = true;
}

int logEntriesWritten()
{
    return g_entriesWritten;
}

void ShowRunLog()
{
    if (gbLogWritten) {
        gbLogWritten = false;
        try {
            appendToLog(QByteArrayLiteral("\r\n"));
        } catch (const AppError& error) {
            // A blank line that cannot be written does not keep the viewer from opening.
            reportTrapped(error, kShowRunLogTag);
        }
        showLogInViewer();
    }
    // Also clears a flag set again while the steps above ran.
    gbLogWritten = false;
}

bool showLogInViewer()
{
    // Trimmed, so a setting of nothing but spaces also selects the default opener.
    QString viewer = settings().value(key::Viewer).trimmed();
    if (viewer.isEmpty())
        viewer = kDefaultOpener;
    const ProgramCommand command = programCommand(viewer, { logFilePath() });
    // True means that the program was started, not that it managed to show the log.
    if (!command.program.isEmpty() && launcher().startDetached(command.program, command.args))
        return true;
    // The two-argument arg fills both places in one pass, so a "%2" within the viewer setting
    // stays as typed.
    toolkit().msgBox(QStringLiteral("The viewer \"%1\" could not be started to show the log \"%2\".\n"
                                    "Check the viewer program in the configuration.")
                         .arg(viewer, logFilePath()),
        mb::Exclamation, kAppTitle);
    return false;
}

} // namespace sdx::maintenance
