// sonduvex-cli similar FILE|--record KEY [--catalogue FILE] [--min PERCENT] [--limit N]
//                      [--format json|text]
//
// Lists the catalogued records whose music is similar to a file's (catalogued or not)
// or a record's, most similar first. Records without a signature get theirs first from
// their files when these are present; the others are left out and counted on stderr.
// Only the signature tables are written; no file on disk and no record changes.

#include "Commands.h"
#include "RecordExport.h"
#include "Usage.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/DatabaseLocation.h"
#include "catalogue/Schema.h"
#include "catalogue/StoredRecord.h"
#include "catalogue/StoredRowStatement.h"
#include "maintenance/FingerprintRun.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/SimilarFinder.h"
#include "platform/AppError.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Turns a MIDI file or a catalogued record into a signature, ranks the catalogue's records against
// it and prints one line per match to stdout. runSimilar takes its settings from parse, has
// missing signatures filled in before it looks any up, and then fetches the full row of each match
// by its key. A SQLite catalogue delivers that row through a StoredRowStatement and a server
// through serverRow; both fill the same vector, so the output code need not know which it was.
// Messages go to stderr.
struct SimilarOptions
{
    QString catalogue;
    QString file;
    // Optional instead of a reserved number, because parse accepts any whole number as a key.
    std::optional<qint64> record;
    int minimum = 60;
    // 0 means that the option was not given; parse refuses a written 0, so the two cannot be
    // confused.
    std::size_t limit = 0;
    bool json = true;
};

int usageError(const QString& text)
{
    return sdx::cli::usageError(QStringLiteral("similar"), text);
}

// Reads the arguments from left to right and stops at the first one it cannot take, with the
// message printed and the exit status in *status. On success *status is left alone, so the caller
// has to test the result and not the status. A repeated option replaces its earlier value, while a
// second file is an error.
std::optional<SimilarOptions> parse(const QStringList& args, int* status)
{
    SimilarOptions options;
    // Yields nullopt itself, so that an error path is one return statement and cannot forget to
    // set *status.
    const auto fail = [&](const QString& text) {
        *status = usageError(text);
        return std::nullopt;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Only a double dash marks an option here, so a name such as -take.mid counts as the file.
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!options.file.isEmpty())
                return fail(QStringLiteral("more than one file: ") + arg);
            options.file = arg;
            continue;
        }
        // Every option of this command takes a value, so one lookup and one test for a following
        // argument serve them all, and the last branch below can only be --format.
        static const QStringList kTakeValues { QStringLiteral("--catalogue"), QStringLiteral("--record"),
            QStringLiteral("--min"), QStringLiteral("--limit"), QStringLiteral("--format") };
        if (!kTakeValues.contains(arg))
            return fail(QStringLiteral("unknown argument ") + arg);
        if (i + 1 >= args.size())
            return fail(arg + QStringLiteral(" needs a value"));
        // Steps over the value so that the loop goes on with the next option. The value is taken
        // as it stands, even if it begins with dashes.
        const QString& value = args[++i];
        bool ok = true;
        if (arg == QLatin1String("--catalogue")) {
            options.catalogue = value;
        } else if (arg == QLatin1String("--record")) {
            options.record = value.toLongLong(&ok);
        } else if (arg == QLatin1String("--min")) {
            options.minimum = value.toInt(&ok);
            // A number out of range is refused like a text that is no number: 101 converts, fails
            // here and ends as "--min does not take 101".
            ok = ok && options.minimum >= 0 && options.minimum <= 100;
        } else if (arg == QLatin1String("--limit")) {
            const qlonglong n = value.toLongLong(&ok);
            ok = ok && n > 0;
            // Converted only when positive, since a negative number would wrap round to a huge
            // unsigned limit.
            options.limit = ok ? static_cast<std::size_t>(n) : 0;
        } else {
            ok = value == QLatin1String("json") || value == QLatin1String("text");
            options.json = value == QLatin1String("json");
        }
        if (!ok)
            return fail(QStringLiteral("%1 does not take %2").arg(arg, value));
    }
    // Exactly one source must be given. With both the test reads false == false, with neither true
    // == true, and either way it fails; one alone makes the sides differ.
    if (options.file.isEmpty() == !options.record)
        return fail(QStringLiteral("give a FILE or --record KEY"));
    return options;
}

// The record's line as find --format json writes it, the figure put first.
QByteArray jsonLine(std::span<const sdx::catalogue::StoredValue> row, int figure)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&buffer, &size);
    if (!memory)
        throw sdx::AppError(1, QStringLiteral("Out of memory."));
    {
        // The inner block ends the writer's life before the stream under it is closed.
        sdx::cli::RecordWriter writer(QStringLiteral("json"), sdx::catalogue::tabData(), memory);
        writer.begin();
        writer.write(row);
    }
    // open_memstream guarantees the buffer pointer and size only after a flush or close, so the
    // copy below has to wait for this.
    std::fclose(memory);
    QByteArray record(buffer, static_cast<qsizetype>(size));
    // The byte array holds its own copy; the stream's buffer belongs to the caller and has to be
    // freed.
    std::free(buffer);
    // {"Title":...}\n becomes {"similarity":N,"Title":...}\n
    return "{\"similarity\":" + QByteArray::number(figure) + ',' + record.mid(1);
}

} // namespace

namespace {

// One row of a server catalogue as the SQLite handle gives it; the texts are kept in
// `texts` for as long as the row is read. False when there is none.
bool serverRow(const sdx::catalogue::Database& db, const QString& sql, qint64 recordKey,
    std::vector<sdx::catalogue::StoredValue>& row, std::vector<std::string>& texts)
{
    using Kind = sdx::catalogue::StoredValue::Kind;
    QSqlQuery query(db.connection());
    sdx::catalogue::Database::prepare(query, sql);
    query.bindValue(0, recordKey);
    sdx::catalogue::Database::exec(query);
    if (!query.next())
        return false;
    // Column i, field i and texts[i] belong together: the SELECT must name the fields in tabData()
    // order, and texts must be at least as long as row.
    for (std::size_t i = 0; i < row.size(); ++i) {
        const QVariant value = query.value(static_cast<int>(i));
        sdx::catalogue::StoredValue& stored = row[i];
        // The caller reuses row for each match, so a null column must not keep the value of the
        // record before it.
        stored = {};
        if (value.isNull())
            continue;
        // Read by the field's declared kind: the server's driver may give numbers as texts.
        const QString type = sdx::catalogue::sqlType(sdx::catalogue::tabData().fields[static_cast<qsizetype>(i)].type);
        if (type == QLatin1String("INTEGER")) {
            stored.kind = Kind::Integer;
            stored.integer = value.toLongLong();
        } else if (type == QLatin1String("REAL")) {
            stored.kind = Kind::Real;
            stored.real = value.toDouble();
        } else {
            stored.kind = Kind::Text;
            // The text is stored here first because the row only refers to it; the next call
            // overwrites it, so a row is good until then.
            texts[i] = value.toString().toStdString();
            stored.text = texts[i];
        }
    }
    return true;
}

} // namespace

int runSimilar(const QStringList& args)
{
    int status = 0;
    const std::optional<SimilarOptions> options = parse(args, &status);
    if (!options)
        return status;
    QTextStream err(stderr);
    const QString path = options->catalogue.isEmpty() ? sdx::catalogue::defaultDatabasePath() : options->catalogue;
    sdx::similarity::Signature signature;
    if (!options->file.isEmpty()) {
        // The file first: a file that cannot be read needs no catalogue.
        try {
            signature = sdx::similarity::signatureOf(sdx::maintenance::readMidiFile(options->file).bytes);
        } catch (const sdx::AppError& error) {
            err << "sonduvex-cli similar: " << options->file << ": " << error.description() << '\n';
            return 1;
        }
    }
    std::shared_ptr<sdx::catalogue::Database> db;
    try {
        db = sdx::catalogue::Database::open(path);
    } catch (const sdx::AppError& error) {
        err << "sonduvex-cli similar: " << path << ": " << error.description() << '\n';
        return 1;
    }
    // From here on the catalogue is open, and each way out closes it, the error path included.
    try {
        // Each file without a signature is read once, for whatever else it lacks too.
        const int leftOut = sdx::maintenance::readMissingAnalysis(*db,
            sdx::maintenance::recordsMissingAnalysis(*db, sdx::maintenance::kSignaturePart),
            sdx::maintenance::kSignaturePart, {})
                                .leftOut;
        // Looked up only after the missing signatures were filled in, so a record that had none
        // before this run can still be the one compared with.
        if (options->record) {
            const std::optional<sdx::similarity::Signature> stored
                = sdx::maintenance::storedSignature(*db, *options->record);
            if (!stored) {
                err << "sonduvex-cli similar: no record " << *options->record << " with its file read\n";
                db->close();
                return 1;
            }
            signature = *stored;
        }
        // Only a message: the search still runs and the exit status is not changed by it.
        if (signature.empty())
            err << "sonduvex-cli similar: " << (options->record ? QString::number(*options->record) : options->file)
                << ": no melody to compare\n";
        const std::vector<sdx::maintenance::SimilarRecord> found = sdx::maintenance::findSimilar(
            *db, signature, options->minimum, options->limit, options->record.value_or(0));

        // Names the columns in schema order, which is what lets both ways of reading match them to
        // the fields by position.
        QString fields;
        for (const sdx::catalogue::FieldDef& field : sdx::catalogue::tabData().fields)
            fields += (fields.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1Char('"') + field.name
                + QLatin1Char('"');
        // Sized once before the loop, because serverRow fills as many columns as the vector has
        // and does not resize it.
        std::vector<sdx::catalogue::StoredValue> row(static_cast<std::size_t>(sdx::catalogue::tabData().fields.size()));
        // A server has no SQLite handle: its rows come through Qt SQL.
        const bool isFile = &db->backend() == &sdx::catalogue::sqliteBackend();
        std::vector<std::string> texts(row.size());
        for (const sdx::maintenance::SimilarRecord& similar : found) {
            const QString sql = QStringLiteral("SELECT %1 FROM \"tabData\" WHERE \"RecordKey\" = ?").arg(fields);
            // Declared outside the branch so that the statement is still open while the line is
            // built from the row.
            std::optional<sdx::catalogue::StoredRowStatement> statement;
            if (isFile) {
                statement.emplace(db->connection(), sql, QVariantList { similar.recordKey });
                if (!statement->next(row))
                    continue; // deleted meanwhile
            } else if (!serverRow(*db, sql, similar.recordKey, row, texts)) {
                continue;
            }
            QByteArray line;
            if (options->json) {
                line = jsonLine(row, similar.similarity);
            } else {
                static const int longName
                    = sdx::catalogue::fieldIndexOf(sdx::catalogue::tabData(), QStringLiteral("LongName"));
                static const int volume
                    = sdx::catalogue::fieldIndexOf(sdx::catalogue::tabData(), QStringLiteral("DiskVolume"));
                const auto text = [&](int i) {
                    const std::string_view v = row[static_cast<std::size_t>(i)].text;
                    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
                };
                // The arg call with several texts replaces all places in one pass, so a %1 within
                // a file name is printed as it stands.
                line = QStringLiteral("%1\t%2\t%3\t%4\n")
                           .arg(QString::number(similar.similarity), QString::number(similar.recordKey), text(volume),
                               text(longName))
                           .toUtf8();
            }
            std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
        }
        if (leftOut > 0)
            err << "left out: " << leftOut << " records whose files are not present\n";
        db->close();
        // stdout is buffered, so a full disk may show only at this flush, which then gives exit
        // status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const sdx::AppError& error) {
        err << "sonduvex-cli similar: " << path << ": " << error.description() << '\n';
        db->close();
        return 1;
    }
}
