// sonduvex-cli find [--catalogue FILE] [FIELD=EXAMPLE ...] [--sort FIELD[:desc]]
//                   [--format json|csv|line] [--limit N]
//
// The records find mode would find for the examples (the same reading of examples and
// the same condition), in the order the window sorts them, streamed one record at a
// time so that a whole catalogue exports in flat memory.

#include "Commands.h"
#include "MusicDetailsRun.h"
#include "NameOutput.h"
#include "RecordExport.h"
#include "Usage.h"

#include "catalogue/Database.h"
#include "catalogue/DatabaseLocation.h"
#include "catalogue/Recordset.h"
#include "catalogue/Schema.h"
#include "platform/AppError.h"
#include "platform/NativePath.h"
#include "records/CommandLineExamples.h"
#include "records/DisplayFormat.h"
#include "records/MusicDetailsNeeded.h"
#include "records/MusicExamples.h"
#include "records/RecordLine.h"

#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

struct FindOptions
{
    QString catalogue;
    QStringList examples;
    QString sortField; // as typed
    bool descending = false;
    QString format = QStringLiteral("json");
    std::optional<qint64> limit;
    std::optional<std::vector<qsizetype>> fields; // --fields, as indexes into tabData's fields
};

int usageError(const QString& text)
{
    return sdx::cli::usageError(QStringLiteral("find"), text);
}

std::optional<FindOptions> parse(const QStringList& args, int* status)
{
    FindOptions options;
    bool operands = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!operands && arg == sdx::cli::kEndOfOptions) {
            operands = true;
            continue;
        }
        if (operands || !sdx::cli::isOption(arg)) {
            options.examples << arg;
            continue;
        }
        const bool takesValue = arg == QLatin1String("--catalogue") || arg == QLatin1String("--sort")
            || arg == QLatin1String("--format") || arg == QLatin1String("--limit") || arg == QLatin1String("--fields");
        if (takesValue) {
            if (i + 1 >= args.size()) {
                *status = usageError(arg + QStringLiteral(" needs a value"));
                return std::nullopt;
            }
            const QString value = args[++i];
            if (arg == QLatin1String("--catalogue")) {
                options.catalogue = value;
            } else if (arg == QLatin1String("--format")) {
                options.format = value;
            } else if (arg == QLatin1String("--fields")) {
                QString unknown;
                options.fields = sdx::cli::chosenFields(sdx::catalogue::tabData(), value, &unknown);
                if (!options.fields) {
                    *status = usageError(
                        QStringLiteral("--fields: no such field, or one given twice: \"%1\"").arg(unknown));
                    return std::nullopt;
                }
            } else if (arg == QLatin1String("--limit")) {
                bool ok = false;
                options.limit = value.toLongLong(&ok);
                if (!ok || *options.limit < 0) {
                    *status = usageError(QStringLiteral("--limit takes a count of records"));
                    return std::nullopt;
                }
            } else {
                const qsizetype colon = value.indexOf(QLatin1Char(':'));
                options.sortField = colon < 0 ? value : value.left(colon);
                const QString direction = colon < 0 ? QString() : value.mid(colon + 1).toLower();
                if (!direction.isEmpty() && direction != QLatin1String("desc") && direction != QLatin1String("asc")) {
                    *status = usageError(QStringLiteral("--sort takes FIELD, FIELD:asc or FIELD:desc"));
                    return std::nullopt;
                }
                options.descending = direction == QLatin1String("desc");
            }
        } else {
            *status = usageError(QStringLiteral("unknown option ") + arg);
            return std::nullopt;
        }
    }
    if (!sdx::cli::recordFormatKnown(options.format)) {
        *status = usageError(QStringLiteral("unknown format ") + options.format);
        return std::nullopt;
    }
    return options;
}

// The sort clause from the catalogue's own field name, never from the typed text.
std::optional<QString> sortClause(const FindOptions& options)
{
    // An empty string means no sort was asked for; nullopt means the catalogue has no such field.
    // runFind relies on this difference to report only the second as a usage error.
    if (options.sortField.isEmpty())
        return QString();
    const sdx::catalogue::FieldDef* field = sdx::catalogue::tabData().field(options.sortField);
    if (!field)
        return std::nullopt;
    // For a descending sort by LongName this gives "[LongName] DESC".
    return QStringLiteral("[%1]%2").arg(field->name, options.descending ? QStringLiteral(" DESC") : QString());
}

// The record line of "Copy Record to Clipboard" with the name's own bytes where the
// clipboard shows it readably (a Latin-1 byte as its character): the line must name
// the file. The name is the last quoted value followed by a ';' (only the signatures
// and the copyright notice come after it, and the notice ends the line).
QByteArray lineWithOwnName(const sdx::catalogue::Recordset& record)
{
    const QString line = sdx::records::recordLine(record);
    const QString name = record.value(QStringLiteral("LongName")).toString();
    const QString shown = QLatin1Char('"') + sdx::platform::readablePath(name) + QStringLiteral("\";");
    const qsizetype at = line.lastIndexOf(shown);
    if (at < 0)
        return line.toUtf8();
    return line.left(at + 1).toUtf8() + sdx::platform::encodePath(name) + line.mid(at + shown.size() - 2).toUtf8();
}

// The chosen fields as the record line writes its values: in the user's regional
// format, texts in double quotes, separated by ';'; a name with its own bytes.
QByteArray chosenLine(const sdx::catalogue::Recordset& record, const std::vector<qsizetype>& fields)
{
    QByteArray line;
    for (const qsizetype at : fields) {
        const sdx::catalogue::FieldDef& field = sdx::catalogue::tabData().fields[at];
        const QVariant value = record.value(field.name);
        if (!line.isEmpty())
            line += ';';
        const bool text = field.type == sdx::catalogue::dbText || field.type == sdx::catalogue::dbMemo;
        const QByteArray shown = field.name == QLatin1String("LongName")
            ? sdx::platform::encodePath(value.toString())
            : sdx::records::displayText(value, field.type, QLocale()).toUtf8();
        line += text ? '"' + shown + '"' : shown;
    }
    return line;
}

// Records without music details are not found by the music examples: the files of
// those that are present are read first (the one-time run), and what is still missing
// is said on the error stream (once, as a find sees it), so that the output stays the
// records alone.
void needMusicDetails(const sdx::catalogue::Database& database, QTextStream& err)
{
    if (sdx::records::recordsWithoutMusicDetails(database) == 0)
        return;
    sdx::cli::readMissingMusicDetails(database);
    const qint64 missing = sdx::records::recordsWithoutMusicDetails(database);
    if (missing > 0)
        err << "sonduvex-cli find: " << sdx::records::missingMusicDetailsNote(missing) << '\n';
}

} // namespace

int runFind(const QStringList& arguments)
{
    QStringList args = arguments;
    const bool nul = sdx::cli::takeNullOption(args);
    int status = 0;
    const std::optional<FindOptions> options = parse(args, &status);
    if (!options)
        return status;
    if (nul && (options->format == QLatin1String("csv") || options->format == QLatin1String("json-array")))
        return usageError(QStringLiteral("-0 goes with json and line, not with ") + options->format);
    const std::optional<QString> sort = sortClause(*options);
    if (!sort)
        return usageError(QStringLiteral("no such field to sort by: ") + options->sortField);

    QTextStream err(stderr);
    const QString cataloguePath = sdx::catalogue::commandCatalogue(options->catalogue);
    std::shared_ptr<sdx::catalogue::Database> database;
    try {
        database = sdx::catalogue::Database::open(cataloguePath);
    } catch (const sdx::AppError& error) {
        err << "sonduvex-cli find: " << cataloguePath << ": " << error.description() << '\n';
        return 1;
    }
    try {
        // The user's regional settings decide which dates are valid and which decimal
        // separator a typed number uses, as in the window.
        QString condition;
        try {
            condition = sdx::records::conditionFromArguments(options->examples, database, QLocale());
        } catch (const sdx::AppError& error) {
            database->close();
            if (error.number() == 2)
                return usageError(error.description());
            throw;
        }
        if (std::any_of(options->examples.cbegin(), options->examples.cend(), sdx::records::isMusicExample)) {
            needMusicDetails(*database, err);
            err.flush();
        }
        // The base of the find only: none of its records is read.
        const auto all = sdx::catalogue::Recordset::openWithoutRecords(database, QStringLiteral("tabData"));
        all->setFilter(condition);
        all->setSort(*sort);

        if (options->format == QLatin1String("line")) {
            const auto found = all->openRecordset();
            all->close();
            // The record line of "Copy Record to Clipboard", one per record: read
            // record by record, as the clipboard command reads the current one.
            qint64 written = 0;
            for (found->moveFirst(); !found->eof() && (!options->limit || written < *options->limit);
                 found->moveNext()) {
                const QByteArray line
                    = (options->fields ? chosenLine(*found, *options->fields) : lineWithOwnName(*found))
                    + (nul ? '\0' : '\n');
                std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
                ++written;
            }
            found->close();
            database->close();
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        sdx::cli::RecordWriter writer(options->format, sdx::catalogue::tabData(), stdout);
        writer.setNullEnds(nul);
        if (options->fields)
            writer.setColumns(*options->fields);
        writer.begin();
        qint64 written = 0;
        // One pass of the store: the found records' rows as the query finds them.
        all->readEachFoundRow([&](std::span<const sdx::catalogue::StoredValue> row) {
            if (options->limit && written >= *options->limit)
                return false;
            writer.write(row);
            ++written;
            return true;
        });
        writer.end();
        all->close();
        database->close();
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const sdx::AppError& error) {
        err << "sonduvex-cli find: " << error.description() << '\n';
        database->close();
        return error.number() == 2 ? 2 : 1;
    }
}
