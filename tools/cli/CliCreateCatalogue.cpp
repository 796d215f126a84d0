#include "Commands.h"
#include "Usage.h"

#include "catalogue/Database.h"
#include "catalogue/ServerLocation.h"
#include "platform/AppError.h"

#include <QTextStream>

// create-catalogue FILE|LOCATION: provides a new empty catalogue. An existing file is
// never touched: it is fine when it opens as a catalogue, an error otherwise. A server
// location (postgresql://...) gets the schema in its empty database the same way.
int runCreateCatalogue(const QStringList& args)
{
    QTextStream err(stderr);
    QStringList files;
    bool operands = false;
    for (const QString& arg : args) {
        if (!operands && arg == sdx::cli::kEndOfOptions)
            operands = true;
        else if (!operands && sdx::cli::isOption(arg))
            return sdx::cli::usageError(QStringLiteral("create-catalogue"), QStringLiteral("unknown option ") + arg);
        else
            files << arg;
    }
    if (files.size() != 1 || files.first().isEmpty()) {
        return sdx::cli::usageError(QStringLiteral("create-catalogue"), QStringLiteral("one file expected"));
    }
    const QString path = files.first();
    try {
        // A file that exists already (or that another process creates meanwhile) must
        // open as a catalogue.
        // A catalogue that cannot be written is no catalogue to add to.
        if (!sdx::catalogue::Database::createIfMissing(path))
            sdx::catalogue::Database::open(path)->requireWritable();
        return 0;
    } catch (const sdx::AppError& error) {
        err << sdx::catalogue::shownLocation(path) << ": " << error.description() << '\n';
        return 1;
    }
}
