/*
 * Turns the arguments of a command that runs over a found set into options, and those into an open
 * catalogue with the selected records ready to be walked. parse only checks and collects words;
 * the examples stay as typed and are judged in open, since that needs the database. open goes in
 * order from the path to the database and tabData, the find condition and the filtered recordset,
 * each step building on the ones before. A step that fails prints its reason, sets *status and
 * returns nothing; on success *status is left untouched.
 */
#include "FoundSetOptions.h"

#include "NameOutput.h"
#include "Usage.h"

#include "catalogue/Database.h"
#include "catalogue/DatabaseLocation.h"
#include "catalogue/Recordset.h"
#include "catalogue/ServerLocation.h"
#include "platform/AppError.h"
#include "records/CommandLineExamples.h"

#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

std::optional<FoundSetOptions> FoundSetOptions::parse(const QString& command, const QStringList& arguments)
{
    FoundSetOptions options;
    QStringList args = arguments;
    // The -0 and --null before "--" are taken out first, so the loop below can treat each option
    // it accepts as a name followed by a value.
    options.nul = sdx::cli::takeNullOption(args);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // "--" is accepted as the last word only; with anything after it, it falls through to the
        // usage error.
        if (arg == sdx::cli::kEndOfOptions && i + 1 == args.size())
            break;
        if (arg != QLatin1String("--catalogue") && arg != QLatin1String("--where")
            && arg != QLatin1String("--format")) {
            sdx::cli::usageError(command,
                sdx::cli::isOption(arg) ? QStringLiteral("unknown option ") + arg
                                        : QStringLiteral("unexpected argument ") + arg);
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            sdx::cli::usageError(command, arg + QStringLiteral(" needs a value"));
            return std::nullopt;
        }
        const QString& value = args[++i];
        // Of several --catalogue or --format options the last one counts, while the --where
        // examples add up.
        if (arg == QLatin1String("--catalogue")) {
            options.catalogue = value;
        } else if (arg == QLatin1String("--format")) {
            if (value != QLatin1String("text") && value != QLatin1String("json")) {
                sdx::cli::usageError(command, QStringLiteral("unknown format ") + value);
                return std::nullopt;
            }
            options.json = value == QLatin1String("json");
        } else {
            options.examples << value;
        }
    }
    return options;
}

std::optional<FoundSet> FoundSet::open(const QString& command, const FoundSetOptions& options, int* status)
{
    QTextStream err(stderr);
    FoundSet set;
    set.cataloguePath = sdx::catalogue::commandCatalogue(options.catalogue);
    // A server catalogue is looked for by opening it.
    if (!sdx::catalogue::isServerLocation(set.cataloguePath) && !QFileInfo(set.cataloguePath).isFile()) {
        err << "sonduvex-cli " << command << ": " << set.cataloguePath << ": no such catalogue\n";
        *status = 1;
        return std::nullopt;
    }
    try {
        set.database = sdx::catalogue::Database::open(set.cataloguePath);
        set.tabData = sdx::catalogue::Recordset::open(set.database, QStringLiteral("tabData"));
    } catch (const sdx::AppError& error) {
        err << "sonduvex-cli " << command << ": " << set.cataloguePath << ": " << error.description() << '\n';
        *status = 1;
        return std::nullopt;
    }

    // The examples become the find condition exactly as find mode builds it.
    try {
        set.condition = sdx::records::conditionFromArguments(options.examples, set.database, QLocale());
    } catch (const sdx::AppError& error) {
        // Number 2 is answered as bad usage, with the status usageError returns; any other number
        // counts as a failure of the catalogue and gives 1.
        if (error.number() == 2) {
            *status = sdx::cli::usageError(command, error.description());
        } else {
            err << "sonduvex-cli " << command << ": " << set.cataloguePath << ": " << error.description() << '\n';
            *status = 1;
        }
        return std::nullopt;
    }
    try {
        // With an empty condition found stays null, and records() then gives the whole of tabData.
        if (!set.condition.isEmpty()) {
            set.tabData->setFilter(set.condition);
            set.found = set.tabData->openRecordset();
        }
        sdx::catalogue::Recordset* records = set.records();
        // bof and eof hold together only for an empty set, which is left alone. Otherwise the trip
        // to the last record and back leaves the set counted with its first record current.
        if (!(records->bof() && records->eof())) {
            records->moveLast();
            records->moveFirst();
        }
    } catch (const sdx::AppError& error) {
        err << "sonduvex-cli " << command << ": " << set.cataloguePath << ": " << error.description() << '\n';
        *status = 1;
        return std::nullopt;
    }
    return set;
}
