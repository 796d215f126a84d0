// The real main window over a catalogue, offscreen, driven by lines on stdin, so that
// tests can run it as a process of its own beside sonduvex-cli:
//   refresh        re-reads the catalogue as leaving the scan window does
//                  (p_RefreshData, p_CheckDataForm); answers "refreshed<TAB>count"
//   edit TITLE     Edit on the first record, TITLE typed into the title box, Save;
//                  answers "saved<TAB>LongName<TAB>TITLE"
// SIGTERM closes the window as the program does (the task manager's request). Every
// message box is printed as "box<TAB>text" and answered with its first button.
// Usage: sdx_window_driver CATALOGUE

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/Settings.h"
#include "platform/TerminationSignal.h"
#include "platform/Toolkit.h"
#include "records/ui/RecordPage.h"
#include "shell/ClosePolicy.h"
#include "shell/ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

// Standard output is a pipe here and would be buffered in blocks; without the flush the test would
// wait for an answer that has not left this process.
void say(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Keeps the settings in memory, so a run neither reads nor changes those of the user, and each
// process starts with none.
class DriverSettings : public sdx::SettingsStore
{
public:
    QString value(const QString& key, const QString& defaultValue) const override
    {
        return m_values.value(key, defaultValue);
    }
    void setValue(const QString& key, const QString& value) override { m_values.insert(key, value); }

private:
    QMap<QString, QString> m_values;
};

// Stands in for everything that would need a person or a desktop: no call waits for input, and the
// dialogs return without a choice.
class DriverToolkit : public sdx::Toolkit
{
public:
    int msgBox(const QString& text, int buttonsAndIcon, const QString&) override
    {
        // A newline inside the text would end the protocol line early, so it becomes a blank. The
        // copy is needed because replace() changes the string in place.
        say(QStringLiteral("box\t") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        // The value combines buttons and icon; the mask leaves the buttons to choose the answer
        // by.
        switch (buttonsAndIcon & sdx::mb::ButtonsMask) {
        case sdx::mb::AbortRetryIgnore:
            return sdx::answer::Ignore;
        case sdx::mb::YesNo:
        case sdx::mb::YesNoCancel:
            return sdx::answer::Yes;
        default:
            return sdx::answer::Ok;
        }
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    sdx::FileDialogResult showOpen(const sdx::FileDialogRequest&) override { return { 32755, {} }; }
    std::optional<QString> browseForFolder(const QString&, const QString&) override { return std::nullopt; }
    void clipboardClear() override { }
    void clipboardSetText(const QString&) override { }
    void beep() override { }
    // The pointer is only remembered, so code that reads it, changes it and puts it back gets
    // consistent values.
    sdx::MousePointer mousePointer() const override { return m_pointer; }
    void setMousePointer(sdx::MousePointer pointer) override { m_pointer = pointer; }
    // Handles real events, so input from stdin or a close request can arrive while a command is
    // still running.
    void doEvents() override { QCoreApplication::processEvents(); }
    QPoint cursorPos() const override { return {}; }

private:
    sdx::MousePointer m_pointer = sdx::MousePointer::Default;
};

// Goes through the page's own actions and text box, so the edit takes the same path as one made by
// hand.
void edit(sdx::shell::frmtabData& window, const QString& title)
{
    sdx::records::RecordPage& page = window.recordPage();
    sdx::catalogue::Recordset* set = page.recordset();
    // The error line still answers the command, so the test fails with this text and does not run
    // into its timeout.
    if (!set || set->recordCount() == 0) {
        say(QStringLiteral("error\tno record"));
        return;
    }
    set->moveFirst();
    // The order matters: Edit opens the record for changes, the text is typed, and Update stores
    // it.
    page.action(sdx::records::RecordCommand::Edit)->trigger();
    page.txtFields(0)->setText(title);
    page.action(sdx::records::RecordCommand::Update)->trigger();
    // LongName is read from the current record after saving; the title is the one given, not one
    // read back.
    say(QStringLiteral("saved\t%1\t%2").arg(set->value(QStringLiteral("LongName")).toString(), title));
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    DriverToolkit toolkit;
    // Toolkit and settings are put in place before the window is built, so that it meets these and
    // no others.
    sdx::setToolkit(&toolkit);
    DriverSettings settings;
    sdx::setSettings(&settings);
    // The settings are the only way the catalogue path reaches the window, so it is stored before
    // load().
    settings.setValue(sdx::key::DatabaseName, QString::fromLocal8Bit(argv[1]));
    sdx::TerminationSignal termination;

    sdx::shell::frmtabData window;
    window.instanceLock = [] { return true; };
    // The TaskManager reason is granted without a question, even while busy, so SIGTERM does not
    // produce a box line.
    QObject::connect(&termination, &sdx::TerminationSignal::terminationRequested, &window,
        [&window] { window.requestClose(sdx::shell::closeReason::TaskManager); });
    if (!window.load())
        return 1;
    window.show();

    // Commands arrive through the event loop, so the window stays responsive between them and they
    // run in its own thread.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // A closed pipe counts as readable for good, so the notifier would fire without end if
        // left enabled. The window stays open until it is closed by a signal.
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        // One read may hold several commands or part of one; an unfinished line waits in pending
        // for the next read.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            // Taken out before the command runs, so that a nested call of this handler cannot run
            // it again.
            pending.remove(0, end + 1);
            if (line == QLatin1String("refresh")) {
                window.p_RefreshData();
                window.p_CheckDataForm();
                sdx::catalogue::Recordset* set = window.recordPage().recordset();
                // -1 tells a missing recordset from an empty one, which gives 0.
                say(QStringLiteral("refreshed\t%1").arg(set ? set->recordCount() : -1));
            } else if (line.startsWith(QLatin1String("edit "))) {
                // Skips the five characters of "edit ", so "edit Kept title" passes "Kept title".
                // A line that matches neither command gets no answer.
                edit(window, line.mid(5));
            }
        }
    });
    // Said last, when the window is loaded and stdin is being watched.
    say(QStringLiteral("ready"));
    const int code = QApplication::exec();
    // Both globals point to locals of main, so they are cleared before those are destroyed.
    sdx::setSettings(nullptr);
    sdx::setToolkit(nullptr);
    return code;
}
