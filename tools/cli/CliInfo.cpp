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
    if (args.isEmpty()) {
        return sdx::cli::usageError(QStringLiteral("info"), QStringLiteral("no file given"));
    }
    int status = 0;
    for (const QString& path : args) {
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
