#include "Commands.h"
#include "NameOutput.h"
#include "Usage.h"

#include "maintenance/ActivityLog.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/MidiInfoJson.h"
#include "platform/AppError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

// The compact JSON of the object with LongName written as NameOutput.h says, so that a
// name that is no UTF-8 still names its file: QJsonDocument has no way to write a lone
// surrogate, so a stand-in goes through it and is replaced.
QByteArray infoLine(QJsonObject object, const QString& path)
{
    const QString standIn = QStringLiteral("sdx-cli-long-name-7c1e4a");
    object.insert(QStringLiteral("LongName"), standIn);
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    line.replace("\"" + standIn.toLatin1() + '"', sdx::cli::jsonString(path));
    return line;
}

} // namespace

// sonduvex-cli info FILE...: one JSON object per line and file, the values the file
// would get in the catalogue. Writes no catalogue and no log. Exit status 1 when a
// file could not be read or adding it would report a failure (the others are still
// printed), 2 without a file.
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
            QJsonObject object = sdx::maintenance::midiInfoJson(path, file);
            // A file without a sequence is what adding it would log; the list says so
            // as the log would, and a script learns from the status that it is no song.
            const bool noSequence = object.value(QStringLiteral("Length")).toInteger(-1) == 0;
            if (noSequence) {
                QJsonArray failures = object.value(QStringLiteral("failures")).toArray();
                failures.append(sdx::maintenance::kLogOpenNoMidi + path);
                object.insert(QStringLiteral("failures"), failures);
            }
            out << infoLine(object, path) << '\n';
            out.flush();
            if (!object.value(QStringLiteral("failures")).toArray().isEmpty())
                status = 1;
            if (noSequence) {
                err << "sonduvex-cli: " << path << ": no MIDI sequence could be read (not a MIDI file?)\n";
                err.flush();
            }
        } catch (const sdx::AppError& error) {
            err << "sonduvex-cli: " << path << ": " << error.description() << '\n';
            err.flush();
            status = 1;
        }
    }
    return status;
}
