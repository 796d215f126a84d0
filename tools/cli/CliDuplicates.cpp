// sonduvex-cli duplicates [--catalogue FILE] [--by bytes|music] [--format json|text]
//
// Lists the groups of catalogued files that are twins: the same bytes (default) or
// the same music. Records without fingerprints, or whose files changed since, get them
// first from their files when these are present; the others are left out and counted
// on stderr. Only the fingerprint table is written; no file on disk and no record
// changes. A read-only catalogue is not written at all: its records without
// fingerprints are left out.

#include "Commands.h"
#include "NameOutput.h"
#include "Usage.h"

#include "catalogue/Database.h"
#include "catalogue/DatabaseLocation.h"
#include "catalogue/FingerprintTable.h"
#include "maintenance/DuplicateFinder.h"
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
        const bool takesValue
            = arg == QLatin1String("--catalogue") || arg == QLatin1String("--by") || arg == QLatin1String("--format");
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
        if (arg == QLatin1String("--catalogue")) {
            options.catalogue = value;
        } else if (arg == QLatin1String("--by")
            && (value == QLatin1String("bytes") || value == QLatin1String("music"))) {
            options.kind = value == QLatin1String("bytes") ? DuplicateKind::SameBytes : DuplicateKind::SameMusic;
        } else if (arg == QLatin1String("--format")
            && (value == QLatin1String("json") || value == QLatin1String("text"))) {
            options.json = value == QLatin1String("json");
        } else {
            *status = usageError(QStringLiteral("%1 does not take %2").arg(arg, value));
            return std::nullopt;
        }
    }
    return options;
}

// One line per group: the count, then size, volume and name of each file, escaped.
void writeTextLine(const sdx::cli::LineOutput& lines, const DuplicateGroup& group)
{
    QByteArray line = QByteArray::number(static_cast<qint64>(group.size())) + " files";
    for (const DuplicateMember& m : group)
        line += '\t' + QByteArray::number(m.fileSize) + '\t' + lines.name(m.diskVolume) + '\t' + lines.name(m.longName);
    lines.write(line);
}

// With -0 one line per file, the name last and as it is: the group's number, size,
// volume, name.
void writeNulLines(const sdx::cli::LineOutput& lines, const DuplicateGroup& group, int number)
{
    for (const DuplicateMember& m : group) {
        lines.write(QByteArray::number(number) + '\t' + QByteArray::number(m.fileSize) + '\t' + lines.name(m.diskVolume)
            + '\t' + lines.name(m.longName));
    }
}

QByteArray jsonLine(const DuplicateGroup& group)
{
    QByteArray line = "{\"count\":" + QByteArray::number(static_cast<qint64>(group.size())) + ",\"files\":[";
    for (std::size_t i = 0; i < group.size(); ++i) {
        const DuplicateMember& m = group[i];
        if (i)
            line += ',';
        line += "{\"DiskVolume\":" + sdx::cli::jsonString(m.diskVolume) + ",\"FileSize\":"
            + QByteArray::number(m.fileSize) + ",\"LongName\":" + sdx::cli::jsonString(m.longName) + '}';
    }
    return line + "]}";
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
        // A read-only catalogue gets no fingerprints: its records without them are left
        // out, and one made before fingerprints were kept has none to compare.
        if (db->isReadOnly() && !db->hasTable(QLatin1String(sdx::catalogue::kFingerprintTable)))
            throw sdx::AppError(sdx::err::PermissionDenied,
                QStringLiteral("The catalogue %1 is read-only and has no fingerprints; duplicates are found in a "
                               "catalogue that can be written.")
                    .arg(path));
        const std::vector<sdx::maintenance::UnprintedRecord> unprinted
            = sdx::maintenance::recordsWithoutFingerprints(*db);
        int leftOut = 0;
        int changed = 0; // present, but not as its fingerprints were taken, and not read again
        if (db->isReadOnly()) {
            leftOut = static_cast<int>(unprinted.size());
        } else {
            sdx::maintenance::FingerprintReader reader(*db);
            for (const sdx::maintenance::UnprintedRecord& record : unprinted) {
                if (!reader.read(record))
                    ++(record.changed ? changed : leftOut);
            }
        }
        std::vector<DuplicateGroup> groups = sdx::maintenance::findDuplicateGroups(*db, options->kind);
        sdx::maintenance::sortLargestFirst(groups);
        const sdx::cli::LineOutput lines(nul);
        int number = 0;
        for (const DuplicateGroup& group : groups) {
            ++number;
            if (options->json)
                lines.write(jsonLine(group));
            else if (nul)
                writeNulLines(lines, group, number);
            else
                writeTextLine(lines, group);
        }
        if (leftOut > 0 && db->isReadOnly())
            err << "left out: " << leftOut << " records without fingerprints (the catalogue is read-only)\n";
        else if (leftOut > 0)
            err << "left out: " << leftOut << " records whose files are not present\n";
        if (changed > 0)
            err << "left out: " << changed
                << " records whose files changed since they were read and could not be read again\n";
        db->close();
        return 0;
    } catch (const sdx::AppError& error) {
        err << "sonduvex-cli duplicates: " << path << ": " << error.description() << '\n';
        return 1;
    }
}
