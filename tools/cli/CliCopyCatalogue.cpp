/*
 * Turns the arguments into two locations, lets copyCatalogue do the whole copy, and reports its
 * per-table counts with status 0, or an AppError on standard error with status 1.
 */
#include "Commands.h"
#include "Usage.h"

#include "catalogue/CatalogueCopy.h"
#include "platform/AppError.h"

#include <QTextStream>

// copy-catalogue FROM TO: every table of FROM into a new or empty TO, in one
// transaction, verified before it is committed; the rows of each table on standard
// output.
int runCopyCatalogue(const QStringList& args)
{
    const QString command = QStringLiteral("copy-catalogue");
    QStringList locations;
    // Set by the first end-of-options mark; from then on each argument is a location, even one
    // that looks like an option or a second mark.
    bool operands = false;
    for (const QString& arg : args) {
        if (!operands && arg == sdx::cli::kEndOfOptions)
            operands = true;
        else if (!operands && sdx::cli::isOption(arg))
            return sdx::cli::usageError(command, QStringLiteral("unknown option ") + arg);
        else
            locations << arg;
    }
    // The count is tested first, so that indexes 0 and 1 exist when the empty check reads them.
    if (locations.size() != 2 || locations[0].isEmpty() || locations[1].isEmpty())
        return sdx::cli::usageError(command, QStringLiteral("two catalogues expected, FROM and TO"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        // Nothing is printed before this returns, so a copy that throws leaves standard output
        // empty.
        const QList<sdx::catalogue::CopiedTable> copied = sdx::catalogue::copyCatalogue(locations[0], locations[1]);
        qint64 rows = 0;
        for (const sdx::catalogue::CopiedTable& table : copied) {
            out << table.table << '\t' << table.rows << '\n';
            rows += table.rows;
        }
        // Only a count of exactly 1 is singular: 0 gives "0 rows".
        out << "copied and verified: " << rows << " row" << (rows == 1 ? "" : "s") << " in " << copied.size()
            << " table" << (copied.size() == 1 ? "" : "s") << '\n';
        return 0;
    } catch (const sdx::AppError& error) {
        err << "sonduvex-cli " << command << ": " << error.description() << '\n';
        return 1;
    }
}
