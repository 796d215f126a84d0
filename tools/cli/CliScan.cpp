// sonduvex-cli scan FOLDER [--catalogue FILE] [--assume-volume-label LABEL]
//                        [--report-added] [-0]
//
// Catalogues a folder tree with the scan window's own run (ScanRun: the same walk,
// the same OpenFileForMidiInfo), without a window. --report-added prints
// "added<TAB>name" for every stored record as soon as it is stored (names as
// NameOutput.h writes them); --assume-volume-label LABEL takes LABEL as the volume
// label instead of reading it. Hidden, for measurements: --workers N reads and
// analyses with N threads (1 to the machine's cores, at least 8) instead of as many as
// the machine gives.

#include "Commands.h"
#include "ConsoleToolkit.h"
#include "NameOutput.h"
#include "ProgressLine.h"
#include "Usage.h"

#include "catalogue/Database.h"
#include "catalogue/DatabaseLocation.h"
#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/WorkerThreads.h"
#include "platform/AppError.h"
#include "platform/Globals.h"
#include "platform/NativePath.h"
#include "platform/VolumeLabel.h"
#include "scan/FolderListing.h"
#include "scan/ScanPipeline.h"
#include "scan/ScanRun.h"
#include "scan/VolumeCheck.h"
#include "scan/WalkObserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int)
{
    g_interrupted = 1;
}

// Exit status of the scan (tools/cli/README.md).
constexpr int kExitCompleted = 0; // the whole tree was walked and every file catalogued
constexpr int kExitFailed = 1; // a file or folder failed, or the run could not start or was stopped
// Usage errors: 2 (sdx::cli::usageError).
constexpr int kExitCancelled = 130; // Ctrl+C, as a shell reports an interrupted command

struct ScanOptions
{
    QString folder;
    QString catalogue;
    bool reportAdded = false;
    std::optional<QString> assumedLabel;
    int workers = 0; // sized to the machine
};

int usageError(const QString& text)
{
    return sdx::cli::usageError(QStringLiteral("scan"), text);
}

// The label given on the command line; the mount point still comes from the system.
class AssumedLabel : public sdx::VolumeLabelSource
{
public:
    explicit AssumedLabel(QString label)
        : m_label(std::move(label))
    {
    }
    QString mountPoint(const QString& path) override { return m_system.mountPoint(path); }
    QString label(const QString&) override { return m_label; }

private:
    QString m_label;
    sdx::SystemVolumeLabels m_system;
};

class ConsoleProgress : public sdx::scan::WalkObserver
{
public:
    ConsoleProgress(ProgressLine& line, const sdx::cli::LineOutput& output)
        : m_line(line)
        , m_output(output)
    {
    }
    void walkEntersFolder(const QString& folder) override { subject = folder; }
    void walkShowsFilesLabel() override { }
    void walkListsFolder(const sdx::scan::FolderListing&) override { }
    void walkStartsFiles(int) override { }
    void walkFoundFile(const QString& path, int, int foundSoFar) override
    {
        subject = path;
        m_line.update(foundSoFar, path);
    }
    void walkLeavesOutFolder(const QString& folder) override
    {
        m_line.clear();
        m_output.write("other volume\t" + m_output.name(folder));
    }
    void walkYields() override
    {
        // Ctrl+C is the Cancel button: the walk stops as it does for the window.
        if (g_interrupted)
            sdx::gbRunning = false;
    }

    // The folder being listed or the file being catalogued.
    QString subject;

private:
    ProgressLine& m_line;
    const sdx::cli::LineOutput& m_output;
};

std::optional<ScanOptions> parse(const QStringList& args, int* status)
{
    ScanOptions options;
    bool operands = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!operands && arg == sdx::cli::kEndOfOptions) {
            operands = true;
        } else if (operands || !sdx::cli::isOption(arg)) {
            if (!options.folder.isEmpty()) {
                *status = usageError(QStringLiteral("one folder only"));
                return std::nullopt;
            }
            options.folder = arg;
        } else if (arg == QLatin1String("--catalogue") || arg == QLatin1String("--assume-volume-label")) {
            if (i + 1 >= args.size()) {
                *status = usageError(arg + QStringLiteral(" needs a value"));
                return std::nullopt;
            }
            (arg == QLatin1String("--catalogue") ? options.catalogue : options.assumedLabel.emplace()) = args[++i];
        } else if (arg == QLatin1String("--workers")) {
            bool number = false;
            options.workers = i + 1 < args.size() ? args[i + 1].toInt(&number) : 0;
            if (!number || options.workers < 1 || options.workers > sdx::maintenance::maxWorkers()) {
                *status = usageError(
                    QStringLiteral("--workers needs a number from 1 to %1").arg(sdx::maintenance::maxWorkers()));
                return std::nullopt;
            }
            ++i;
        } else if (arg == QLatin1String("--report-added")) {
            options.reportAdded = true;
        } else {
            *status = usageError(QStringLiteral("unknown option ") + arg);
            return std::nullopt;
        }
    }
    if (options.folder.isEmpty()) {
        *status = usageError(QStringLiteral("no folder given"));
        return std::nullopt;
    }
    return options;
}

} // namespace

int runScan(const QStringList& arguments)
{
    QStringList args = arguments;
    const sdx::cli::LineOutput lines(sdx::cli::takeNullOption(args));
    int status = 0;
    const std::optional<ScanOptions> options = parse(args, &status);
    if (!options)
        return status;

    QTextStream err(stderr);
    const QFileInfo folderInfo(options->folder);
    if (!sdx::platform::isFolder(options->folder)) {
        err << "sonduvex-cli scan: " << options->folder << ": not a folder\n";
        return kExitFailed;
    }

    ProgressLine progress;
    ConsoleToolkit console;
    console.beforeOutput = [&progress] { progress.clear(); };
    std::optional<AssumedLabel> assumed;
    if (options->assumedLabel)
        sdx::setVolumeLabels(&assumed.emplace(*options->assumedLabel));

    sdx::gsSearchPath = QDir::cleanPath(folderInfo.absoluteFilePath());
    sdx::scan::CheckVolume();
    if (!sdx::gbVolumeOk) {
        if (!options->assumedLabel) {
            err << "sonduvex-cli scan: " << sdx::platform::readablePath(sdx::gsSearchPath)
                << ": to scan it all the same, give its volume's label with --assume-volume-label LABEL\n";
        }
        sdx::setVolumeLabels(nullptr);
        return kExitFailed;
    }

    const QString cataloguePath = sdx::catalogue::commandCatalogue(options->catalogue);
    std::shared_ptr<sdx::catalogue::Database> database;
    std::unique_ptr<sdx::catalogue::Recordset> tabData;
    try {
        if (sdx::catalogue::Database::createIfMissing(cataloguePath)) {
            err << "created the new empty catalogue " << cataloguePath << '\n';
            err.flush();
        }
        database = sdx::catalogue::Database::open(cataloguePath);
        database->requireWritable();
        // Append only: a large catalogue opens for the scan as fast as an empty one.
        tabData = sdx::catalogue::Recordset::openForAdding(database, QStringLiteral("tabData"));
    } catch (const sdx::AppError& error) {
        err << "sonduvex-cli scan: " << cataloguePath << ": " << error.description() << '\n';
        sdx::setVolumeLabels(nullptr);
        return kExitFailed;
    }

    const bool reportAdded = options->reportAdded;
    ConsoleProgress observer(progress, lines);
    sdx::scan::ScanRun run(observer, {});
    sdx::catalogue::Recordset* records = tabData.get();
    run.usePipeline(std::make_unique<sdx::scan::ScanPipeline>([records] { return records; },
        options->workers > 0 ? options->workers : sdx::scan::ScanPipeline::defaultWorkers()));
    // Reported only once the record's batch was committed.
    run.setOutcome([&](const QString& path, sdx::maintenance::AddOutcome outcome) {
        if (reportAdded && outcome == sdx::maintenance::AddOutcome::Added) {
            progress.clear();
            lines.write("added\t" + lines.name(path));
        }
    });
    observer.subject = sdx::gsSearchPath;
    console.subject = [&observer] { return observer.subject; };
    const int logBefore = sdx::maintenance::logEntriesWritten();
    QElapsedTimer elapsed;
    elapsed.start();

    g_interrupted = 0;
    const auto previousHandler = std::signal(SIGINT, onInterrupt);
    bool walked = false;
    if (run.prepare(sdx::gsSearchPath)) {
        run.walk();
        walked = true;
    }
    std::signal(SIGINT, previousHandler);
    progress.finish();

    const sdx::scan::ScanCounts& counts = run.counts();
    // With -0 standard output holds nothing but the NUL-ended lines.
    QTextStream out(lines.nul() ? stderr : stdout);
    out << "catalogue:   " << cataloguePath << '\n'
        << "volume:      " << sdx::gsDiskVolume << '\n'
        << "files found: " << counts.found << '\n'
        << "added:       " << counts.added << '\n'
        << "duplicates:  " << counts.duplicates << '\n'
        << "failed:      " << counts.failed << '\n'
        << "left out:    " << counts.otherVolumeFolders << " (folders on another volume)\n"
        << "log entries: " << sdx::maintenance::logEntriesWritten() - logBefore << '\n'
        << "elapsed:     " << QString::number(elapsed.elapsed() / 1000.0, 'f', 2) << " s\n";
    if (counts.foldersFailed > 0)
        out << "folders that could not be read: " << counts.foldersFailed << '\n';
    if (run.stoppedByCatalogue())
        out << "stopped: the catalogue failed\n";
    else if (g_interrupted)
        out << "cancelled\n";
    out.flush();

    console.subject = nullptr;
    tabData.reset();
    database->close();
    sdx::setVolumeLabels(nullptr);
    if (!walked || run.stoppedByCatalogue() || counts.failed > 0 || counts.foldersFailed > 0)
        return kExitFailed;
    return g_interrupted ? kExitCancelled : kExitCompleted;
}
