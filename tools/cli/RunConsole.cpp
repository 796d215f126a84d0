/*
 * Takes a catalogue command from its arguments to its exit status: options are parsed, the found
 * set is opened, the command's run walks it, and a summary is printed. During the run one observer
 * receives the callbacks, names the records whose files gave trouble and keeps the progress line
 * current. The same observer tells the message box override which record a message belongs to.
 * Ctrl+C travels as a flag, set by the signal handler, turned into a stop at the run's next yield
 * and read again for the exit status.
 */
#include "RunConsole.h"

#include "ConsoleToolkit.h"
#include "NameOutput.h"
#include "ProgressLine.h"

#include "catalogue/Database.h"
#include "catalogue/ReadOnlyCatalogue.h"
#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "platform/AppError.h"
#include "platform/Globals.h"
#include "platform/MountTable.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <csignal>

namespace {

// Still 1 after the run, so that the exit status can tell Ctrl+C from another kind of cancelling.
// A handler may write this type without undefined behaviour.
volatile std::sig_atomic_t g_interrupted = 0;

constexpr int kExitCancelled = 130; // Ctrl+C, as a shell reports an interrupted command, and as scan does

// Nothing but the flag is touched here: Qt, stream and database calls are not allowed inside a
// signal handler.
extern "C" void onRunInterrupt(int)
{
    g_interrupted = 1;
}

// The path of the record being handled, or nothing when there is none.
QString currentPath(const sdx::catalogue::Recordset* records)
{
    // A record that cannot be read gives an empty path, so naming a file in a message never throws
    // an AppError of its own.
    try {
        return records ? records->value(QStringLiteral("LongName")).toString() : QString();
    } catch (const sdx::AppError&) {
        return {};
    }
}

// Every message names the file of the record it concerns.
class RunConsoleToolkit : public ConsoleToolkit
{
public:
    std::function<QString()> currentFile;

    int msgBox(const QString& text, int buttonsAndIcon, const QString& title) override
    {
        const QString file = currentFile ? currentFile() : QString();
        return ConsoleToolkit::msgBox(
            file.isEmpty() ? text : file + QStringLiteral(": ") + text, buttonsAndIcon, title);
    }
};

// Keeps references to the progress line and the output, so both must outlive it; runOverFoundSet
// declares them first.
class ConsoleRunObserver : public sdx::maintenance::RunObserver
{
public:
    ConsoleRunObserver(ProgressLine& line, const sdx::cli::LineOutput& output, bool json)
        : m_line(line)
        , m_output(output)
        , m_json(json)
    {
    }
    // Null until the run hands itself over through the started callback; without it runProgress
    // names no files.
    const sdx::maintenance::FoundSetRun* run = nullptr;

    // The set the run walks: its current record is the one being handled.
    const sdx::catalogue::Recordset* records() const { return m_records; }
    void runWalks(const sdx::catalogue::Recordset* records) override { m_records = records; }

    void runStarts(int) override { }
    // Called while the record just handled is still the current one: what the run
    // counted for it tells whether its file was missing or could not be handled.
    void runProgress(int done) override
    {
        if (run) {
            const sdx::maintenance::RunCounts& now = run->counts();
            // The counts are running totals, so a rise since the last call belongs to the record
            // just handled. With 2 missing before and 3 now, one "missing" line is written; at the
            // next record 3 against 3 writes none. If both totals rose, only "missing" would be
            // named.
            if (now.missing > m_seen.missing)
                name("missing");
            else if (now.failed > m_seen.failed)
                name("failed");
            m_seen = now;
        }
        if (m_line.active())
            m_line.update(done, currentPath(m_records));
    }
    void runYields() override
    {
        // The flag becomes a stop here, in ordinary code, so the run ends between steps and still
        // returns its counts.
        if (g_interrupted)
            sdx::gbRunning = false;
    }
    void runFinishes() override { }

private:
    void name(const char* status)
    {
        const QString path = currentPath(m_records);
        QString volume;
        // An unreadable volume stays empty and the line is still written.
        try {
            if (m_records)
                volume = m_records->value(QStringLiteral("DiskVolume")).toString();
        } catch (const sdx::AppError&) {
        }
        // On a terminal the progress text would otherwise share its row with the line written
        // next.
        m_line.clear();
        if (m_json) {
            m_output.write("{\"DiskVolume\":" + sdx::cli::jsonString(volume)
                + ",\"LongName\":" + sdx::cli::jsonString(path) + ",\"status\":\"" + status + "\"}");
        } else {
            // A file below a share is named by the share: its relative LongName alone
            // names nothing a user could look up.
            m_output.write(QByteArray(status) + '\t' + m_output.name(sdx::shownFileName(path, volume)));
        }
    }

    ProgressLine& m_line;
    const sdx::catalogue::Recordset* m_records = nullptr;
    const sdx::cli::LineOutput& m_output;
    bool m_json;
    sdx::maintenance::RunCounts m_seen;
};

} // namespace

int runOverFoundSet(const RunCommand& command, const QStringList& args)
{
    const std::optional<FoundSetOptions> options = FoundSetOptions::parse(command.name, args);
    if (!options)
        return 2;
    int status = 0;
    std::optional<FoundSet> set = FoundSet::open(command.name, *options, &status);
    if (!set)
        return status;
    // Refused before the run starts, so no record is touched; a command that does not rewrite goes
    // on with a read-only catalogue.
    if (command.rewrites && set->database->isReadOnly()) {
        QTextStream(stderr) << "sonduvex-cli " << command.name << ": " << set->cataloguePath << ": "
                            << sdx::catalogue::readOnlyRefusal(set->cataloguePath).description() << '\n';
        return 1;
    }

    ProgressLine progress;
    RunConsoleToolkit console;
    console.beforeOutput = [&progress] { progress.clear(); };
    sdx::catalogue::Recordset* records = set->records();
    const sdx::cli::LineOutput lines(options->nul);
    ConsoleRunObserver observer(progress, lines, options->json);
    console.currentFile = [&observer] { return currentPath(observer.records()); };

    const int logBefore = sdx::maintenance::logEntriesWritten();
    QElapsedTimer elapsed;
    elapsed.start();
    // Cleared before the handler is installed, so an interrupt left from an earlier run cannot
    // stop this one.
    g_interrupted = 0;
    const auto previousHandler = std::signal(SIGINT, onRunInterrupt);
    const sdx::maintenance::RunCounts counts = command.run([records] { return records; }, observer,
        [&observer](const sdx::maintenance::FoundSetRun& run) { observer.run = &run; });
    // From here Ctrl+C has its former effect again, also while the summary is written.
    std::signal(SIGINT, previousHandler);
    if (counts.done > 0)
        progress.finish();

    QTextStream out(options->nul || options->json ? stderr : stdout);
    out << "catalogue:   " << set->cataloguePath << '\n';
    if (!set->condition.isEmpty())
        out << "condition:   " << set->condition.trimmed() << '\n';
    out << "records:     " << counts.records << '\n';
    if (command.rewrites)
        out << "rewritten:   " << counts.rewritten << '\n';
    out << "missing:     " << counts.missing << '\n';
    if (command.rewrites)
        out << "failed:      " << counts.failed << '\n';
    if (counts.deleted > 0)
        out << "deleted:     " << counts.deleted << " (meanwhile, passed over)\n";
    // The difference counts this run's entries alone: 12 before and 15 after print 3. Milliseconds
    // become seconds with two decimals, 1234 giving 1.23.
    out << "log entries: " << sdx::maintenance::logEntriesWritten() - logBefore << '\n'
        << "elapsed:     " << QString::number(elapsed.elapsed() / 1000.0, 'f', 2) << " s\n";
    if (counts.cancelled())
        out << "cancelled after " << counts.done << " of " << counts.records << " records\n";
    out.flush();

    // What was opened from the database goes before the database is closed; the records pointer
    // must not be used after this.
    set->found.reset();
    set->tabData.reset();
    set->database->close();
    // Both conditions are needed: Ctrl+C after the last record leaves a completed run, and a run
    // cancelled otherwise ends with 1 below. This test comes first, so an interrupted compare
    // gives 130 even with files missing.
    if (counts.cancelled() && g_interrupted)
        return kExitCancelled;
    if (command.missingFails && counts.missing > 0)
        return 1;
    return counts.completed() ? 0 : 1;
}
