#include "Commands.h"
#include "Usage.h"

#include "maintenance/MidiFileRead.h"
#include "maintenance/MidiInfoJson.h"
#include "platform/AppError.h"

#include <QJsonDocument>
#include <QTextStream>

// sonduvex-cli info FILE...: one JSON object per line and file, the values the file
// would get in the catalogue. Writes no catalogue and no log. Exit status 1 when a
// file could not be read (the others are still printed), 2 without a file.
int runInfo(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList files;
    bool operands = false;
    for (const QString& arg : args) {
        if (!operands && arg == sdx::cli::kEndOfOptions)
            operands = true;
        else if (!operands && sdx::cli::isOption(arg))
            return sdx::cli::usageError(QStringLiteral("info"), QStringLiteral("unknown option ") + arg);
        else
            files << arg;
    }
    if (files.isEmpty()) {
        return sdx::cli::usageError(QStringLiteral("info"), QStringLiteral("no file given"));
    }
    int status = 0;
    for (const QString& path : files) {
        try {
            const sdx::maintenance::MidiFileRead file = sdx::maintenance::readMidiFile(path);
            out << QJsonDocument(sdx::maintenance::midiInfoJson(path, file)).toJson(QJsonDocument::Compact) << '\n';
            out.flush();
        } catch (const sdx::AppError& error) {
            err << "sonduvex-cli: " << path << ": " << error.description() << '\n';
            err.flush();
            status = 1;
        }
    }
    return status;
}
