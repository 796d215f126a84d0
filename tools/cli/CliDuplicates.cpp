// sonduvex-cli duplicates [--catalogue FILE] [--by bytes|music|similar] [--min PERCENT]
//                         [--format json|text]
//
// Lists the groups of catalogued files that are twins: the same bytes (default), the
// same music, or similar music (at least PERCENT similar, chains included; each file
// with its highest figure in its group). Records without fingerprints (signatures),
// or whose files changed since, get them first from their files when these are
// present; the others are left out and counted on stderr. Only the fingerprint
// (signature) table is written; no file on disk and no record changes. A read-only
// catalogue is not written at all: its records without them are left out.

#include "Commands.h"
#include "NameOutput.h"
#include "Usage.h"

#include "catalogue/Database.h"
#include "catalogue/DatabaseLocation.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/SimilarityTable.h"
#include "maintenance/DuplicateFinder.h"
#include "maintenance/FingerprintRun.h"
#include "maintenance/SimilarFinder.h"
#include "maintenance/SimilarGroups.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QFileInfo>
#include <QTextStream>

#include <optional>

namespace {

using sdx::maintenance::DuplicateGroup;
using sdx::maintenance::DuplicateKind;
using sdx::maintenance::DuplicateMember;

struct DuplicatesOptions
{
    QString catalogue;
    DuplicateKind kind = DuplicateKind::SameBytes;
    std::optional<int> minimum; // similar music only
    bool json = false;
};

int usageError(const QString& text)
{
    return sdx::cli::usageError(QStringLiteral("duplicates"), text);
}

std::optional<DuplicatesOptions> parse(const QStringList& args, int* status)
{
    DuplicatesOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == sdx::cli::kEndOfOptions && i + 1 == args.size())
            break;
        const bool takesValue = arg == QLatin1String("--catalogue") || arg == QLatin1String("--by")
            || arg == QLatin1String("--min") || arg == QLatin1String("--format");
        if (!takesValue) {
            *status = usageError(
                (sdx::cli::isOption(arg) ? QStringLiteral("unknown option ") : QStringLiteral("unexpected argument "))
                + arg);
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            *status = usageError(arg + QStringLiteral(" needs a value"));
            return std::nullopt;
        }
        const QString& value = args[++i];
        bool ok = false;
        const int percent = value.toInt(&ok);
        if (arg == QLatin1String("--catalogue")) {
            options.catalogue = value;
        } else if (arg == QLatin1String("--by") && value == QLatin1String("similar")) {
            options.kind = DuplicateKind::SimilarMusic;
        } else if (arg == QLatin1String("--by")
            && (value == QLatin1String("bytes") || value == QLatin1String("music"))) {
            options.kind = value == QLatin1String("bytes") ? DuplicateKind::SameBytes : DuplicateKind::SameMusic;
        } else if (arg == QLatin1String("--min") && ok && percent >= 1 && percent <= 100) {
            options.minimum = percent;
        } else if (arg == QLatin1String("--format")
            && (value == QLatin1String("json") || value == QLatin1String("text"))) {
            options.json = value == QLatin1String("json");
        } else {
            *status = usageError(QStringLiteral("%1 does not take %2").arg(arg, value));
            return std::nullopt;
        }
    }
    if (options.minimum && options.kind != DuplicateKind::SimilarMusic) {
        *status = usageError(QStringLiteral("--min is for --by similar"));
        return std::nullopt;
    }
    return options;
}

// Similar music puts each file's figure before its size.
QByteArray figureField(const DuplicateMember& m, bool figures)
{
    return figures ? QByteArray::number(m.similarity) + '\t' : QByteArray();
}

// One line per group: the count, then size, volume and name of each file, escaped.
void writeTextLine(const sdx::cli::LineOutput& lines, const DuplicateGroup& group, bool figures)
{
    QByteArray line = QByteArray::number(static_cast<qint64>(group.size())) + " files";
    for (const DuplicateMember& m : group)
        line += '\t' + figureField(m, figures) + QByteArray::number(m.fileSize) + '\t' + lines.name(m.diskVolume) + '\t'
            + lines.name(m.longName);
    lines.write(line);
}

// With -0 one line per file, the name last and as it is: the group's number, size,
// volume, name.
void writeNulLines(const sdx::cli::LineOutput& lines, const DuplicateGroup& group, int number, bool figures)
{
    for (const DuplicateMember& m : group) {
        lines.write(QByteArray::number(number) + '\t' + figureField(m, figures) + QByteArray::number(m.fileSize) + '\t'
            + lines.name(m.diskVolume) + '\t' + lines.name(m.longName));
    }
}

QByteArray jsonLine(const DuplicateGroup& group, bool figures)
{
    QByteArray line = "{\"count\":" + QByteArray::number(static_cast<qint64>(group.size())) + ",\"files\":[";
    for (std::size_t i = 0; i < group.size(); ++i) {
        const DuplicateMember& m = group[i];
        if (i)
            line += ',';
        line += '{';
        if (figures)
            line += "\"similarity\":" + QByteArray::number(m.similarity) + ',';
        line += "\"DiskVolume\":" + sdx::cli::jsonString(m.diskVolume) + ",\"FileSize\":"
            + QByteArray::number(m.fileSize) + ",\"LongName\":" + sdx::cli::jsonString(m.longName) + '}';
    }
    return line + "]}";
}

struct Found
{
    std::vector<DuplicateGroup> groups;
    int leftOut = 0;
    int changed = 0; // present, but not as its fingerprints were taken, and not read again
};

// Twins by bytes or by music, after the missing fingerprints are read.
Found twinsOf(const sdx::catalogue::Database& db, DuplicateKind kind, const QString& path)
{
    // A read-only catalogue gets no fingerprints: its records without them are left
    // out, and one made before fingerprints were kept has none to compare.
    if (db.isReadOnly() && !db.hasTable(QLatin1String(sdx::catalogue::kFingerprintTable)))
        throw sdx::AppError(sdx::err::PermissionDenied,
            QStringLiteral("The catalogue %1 is read-only and has no fingerprints; duplicates are found in a "
                           "catalogue that can be written.")
                .arg(path));
    const std::vector<sdx::maintenance::UnprintedRecord> unprinted = sdx::maintenance::recordsWithoutFingerprints(db);
    Found found;
    if (db.isReadOnly()) {
        found.leftOut = static_cast<int>(unprinted.size());
    } else {
        sdx::maintenance::FingerprintReader reader(db);
        for (const sdx::maintenance::UnprintedRecord& record : unprinted) {
            if (!reader.read(record))
                ++(record.changed ? found.changed : found.leftOut);
        }
    }
    found.groups = sdx::maintenance::findDuplicateGroups(db, kind);
    return found;
}

// Groups of similar music, after the missing signatures are read.
Found similarOf(const sdx::catalogue::Database& db, int minimum, const QString& path)
{
    if (db.isReadOnly() && !db.hasTable(QLatin1String(sdx::catalogue::kSimilarityTable)))
        throw sdx::AppError(sdx::err::PermissionDenied,
            QStringLiteral("The catalogue %1 is read-only and has no similarity signatures; similar music is "
                           "grouped in a catalogue that can be written.")
                .arg(path));
    Found found;
    if (db.isReadOnly()) {
        found.leftOut = static_cast<int>(sdx::maintenance::recordsWithoutSignatures(db).size());
    } else {
        // Each file without a signature is read once, on the workers, for whatever else
        // it lacks too.
        found.leftOut = sdx::maintenance::readMissingAnalysis(db,
            sdx::maintenance::recordsMissingAnalysis(db, sdx::maintenance::kSignaturePart),
            sdx::maintenance::kSignaturePart, {})
                            .leftOut;
    }
    found.groups = sdx::maintenance::findSimilarGroups(db, minimum).value_or(std::vector<DuplicateGroup> {});
    return found;
}

} // namespace

int runDuplicates(const QStringList& arguments)
{
    QStringList args = arguments;
    const bool nul = sdx::cli::takeNullOption(args);
    int status = 0;
    const std::optional<DuplicatesOptions> options = parse(args, &status);
    if (!options)
        return status;
    QTextStream err(stderr);
    const QString path = options->catalogue.isEmpty() ? sdx::catalogue::defaultDatabasePath() : options->catalogue;
    try {
        const std::shared_ptr<sdx::catalogue::Database> db = sdx::catalogue::Database::open(path);
        const bool similar = options->kind == DuplicateKind::SimilarMusic;
        Found found = similar
            ? similarOf(*db, options->minimum.value_or(sdx::maintenance::kDefaultSimilarMinimum), path)
            : twinsOf(*db, options->kind, path);
        std::vector<DuplicateGroup>& groups = found.groups;
        sdx::maintenance::sortLargestFirst(groups);
        const sdx::cli::LineOutput lines(nul);
        int number = 0;
        for (const DuplicateGroup& group : groups) {
            ++number;
            if (options->json)
                lines.write(jsonLine(group, similar));
            else if (nul)
                writeNulLines(lines, group, number, similar);
            else
                writeTextLine(lines, group, similar);
        }
        const int leftOut = found.leftOut;
        if (leftOut > 0 && db->isReadOnly())
            err << "left out: " << leftOut << " records without "
                << (similar ? "similarity signatures" : "fingerprints") << " (the catalogue is read-only)\n";
        else if (leftOut > 0)
            err << "left out: " << leftOut << " records whose files are not present\n";
        if (found.changed > 0)
            err << "left out: " << found.changed
                << " records whose files changed since they were read and could not be read again\n";
        db->close();
        return 0;
    } catch (const sdx::AppError& error) {
        err << "sonduvex-cli duplicates: " << path << ": " << error.description() << '\n';
        return 1;
    }
}
