// sonduvex-cli duplicates [--catalogue FILE] [--by bytes|music] [--format json|text]
//
// Lists the groups of catalogued files that are twins: the same bytes (default) or
// the same music. Records without fingerprints get them first from their files when
// these are present; the others are left out and counted on stderr. Only the
// fingerprint table is written; no file on disk and no record changes.

#include "Commands.h"
#include "Usage.h"

#include "catalogue/Database.h"
#include "catalogue/DatabaseLocation.h"
#include "maintenance/DuplicateFinder.h"
#include "platform/AppError.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

QString textLine(const DuplicateGroup& group)
{
    QString line = QString::number(group.size()) + QStringLiteral(" files");
    for (const DuplicateMember& m : group)
        line += QStringLiteral("\t%1\t%2\t%3").arg(QString::number(m.fileSize), m.diskVolume, m.longName);
    return line;
}

QString jsonLine(const DuplicateGroup& group)
{
    QJsonArray files;
    for (const DuplicateMember& m : group)
        files.append(QJsonObject { { QStringLiteral("LongName"), m.longName },
            { QStringLiteral("DiskVolume"), m.diskVolume }, { QStringLiteral("FileSize"), m.fileSize } });
    const QJsonObject object { { QStringLiteral("count"), static_cast<qint64>(group.size()) },
        { QStringLiteral("files"), files } };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

int runDuplicates(const QStringList& args)
{
    int status = 0;
    const std::optional<DuplicatesOptions> options = parse(args, &status);
    if (!options)
        return status;
    QTextStream err(stderr);
    const QString path = options->catalogue.isEmpty() ? sdx::catalogue::defaultDatabasePath() : options->catalogue;
    try {
        const std::shared_ptr<sdx::catalogue::Database> db = sdx::catalogue::Database::open(path);
        const std::vector<sdx::maintenance::UnprintedRecord> unprinted
            = sdx::maintenance::recordsWithoutFingerprints(*db);
        sdx::maintenance::FingerprintReader reader(*db);
        int leftOut = 0;
        for (const sdx::maintenance::UnprintedRecord& record : unprinted)
            leftOut += reader.read(record) ? 0 : 1;
        std::vector<DuplicateGroup> groups = sdx::maintenance::findDuplicateGroups(*db, options->kind);
        sdx::maintenance::sortLargestFirst(groups);
        QTextStream out(stdout);
        for (const DuplicateGroup& group : groups)
            out << (options->json ? jsonLine(group) : textLine(group)) << '\n';
        out.flush();
        if (leftOut > 0)
            err << "left out: " << leftOut << " records whose files are not present\n";
        db->close();
        return 0;
    } catch (const sdx::AppError& error) {
        err << "sonduvex-cli duplicates: " << path << ": " << error.description() << '\n';
        return 1;
    }
}
