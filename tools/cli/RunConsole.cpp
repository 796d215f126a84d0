#include "RunConsole.h"

#include "ConsoleToolkit.h"
#include "ProgressLine.h"

#include "catalogue/Database.h"
#include "catalogue/ReadOnlyCatalogue.h"
#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "platform/AppError.h"
#include "platform/Globals.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

constexpr int kExitCancelled = 130; // Ctrl+C, as a shell reports an interrupted command, and as scan does

extern "C" void onRunInterrupt(int)
{
    g_interrupted = 1;
}

// The path of the record being handled, or nothing when there is none.
QString currentPath(const sdx::catalogue::Recordset* records)
{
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

class ConsoleRunObserver : public sdx::maintenance::RunObserver
{
public:
    explicit ConsoleRunObserver(ProgressLine& line)
        : m_line(line)
    {
    }
    // The set the run walks: its current record is the one being handled.
    const sdx::catalogue::Recordset* records() const { return m_records; }
    void runWalks(const sdx::catalogue::Recordset* records) override { m_records = records; }
    void runStarts(int) override { }
    void runProgress(int done) override
    {
        if (m_line.active())
            m_line.update(done, currentPath(m_records));
    }
    void runYields() override
    {
        if (g_interrupted)
            sdx::gbRunning = false;
    }
    void runFinishes() override { }

private:
    ProgressLine& m_line;
    const sdx::catalogue::Recordset* m_records = nullptr;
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
    if (command.rewrites && set->database->isReadOnly()) {
        QTextStream(stderr) << "sonduvex-cli " << command.name << ": " << set->cataloguePath << ": "
                            << sdx::catalogue::readOnlyRefusal(set->cataloguePath).description() << '\n';
        return 1;
    }

    ProgressLine progress;
    RunConsoleToolkit console;
    console.beforeOutput = [&progress] { progress.clear(); };
    sdx::catalogue::Recordset* records = set->records();
    ConsoleRunObserver observer(progress);
    console.currentFile = [&observer] { return currentPath(observer.records()); };

    const int logBefore = sdx::maintenance::logEntriesWritten();
    QElapsedTimer elapsed;
    elapsed.start();
    g_interrupted = 0;
    const auto previousHandler = std::signal(SIGINT, onRunInterrupt);
    const sdx::maintenance::RunCounts counts = command.run([records] { return records; }, observer);
    std::signal(SIGINT, previousHandler);
    if (counts.done > 0)
        progress.finish();

    QTextStream out(stdout);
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
    out << "log entries: " << sdx::maintenance::logEntriesWritten() - logBefore << '\n'
        << "elapsed:     " << QString::number(elapsed.elapsed() / 1000.0, 'f', 2) << " s\n";
    if (counts.cancelled())
        out << "cancelled after " << counts.done << " of " << counts.records << " records\n";
    out.flush();

    set->found.reset();
    set->tabData.reset();
    set->database->close();
    if (counts.cancelled() && g_interrupted)
        return kExitCancelled;
    return counts.completed() ? 0 : 1;
}
