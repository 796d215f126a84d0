#include "Commands.h"
#include "NameOutput.h"
#include "Usage.h"

#include "maintenance/ActivityLog.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/MidiInfoJson.h"
#include "music/MusicDetails.h"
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

QJsonArray textsOf(const std::vector<std::string>& texts)
{
    QJsonArray out;
    for (const std::string& t : texts)
        out.append(QString::fromStdString(t));
    return out;
}

// The "music" object of an info line: what the notes, programs and texts of the file
// hold, from the bytes already read for its values.
QJsonObject musicJson(const sdx::music::MusicDetails& d)
{
    QJsonArray channels;
    for (const sdx::music::ChannelMusic& c : d.channels) {
        QJsonArray programs;
        QJsonArray banks;
        for (const sdx::music::ProgramUse& p : c.programs) {
            programs.append(p.program);
            banks.append(QJsonArray { p.bankMsb, p.bankLsb });
        }
        channels.append(
            QJsonObject { { QStringLiteral("channel"), c.channel }, { QStringLiteral("programs"), programs },
                { QStringLiteral("banks"), banks }, { QStringLiteral("notes"), static_cast<qint64>(c.notes) },
                { QStringLiteral("lowest"), c.lowest }, { QStringLiteral("highest"), c.highest } });
    }
    const char* standard = sdx::music::standardName(d.standard);
    return QJsonObject {
        { QStringLiteral("notes"), static_cast<qint64>(d.notes) },
        { QStringLiteral("drums"), d.drums },
        { QStringLiteral("polyphony"), static_cast<qint64>(d.polyphony) },
        { QStringLiteral("standard"), standard ? QJsonValue(QString::fromLatin1(standard)) : QJsonValue() },
        { QStringLiteral("lyrics"), static_cast<qint64>(d.lyrics) },
        { QStringLiteral("markers"), static_cast<qint64>(d.markers) },
        { QStringLiteral("trackNames"), textsOf(d.trackNames) },
        { QStringLiteral("instrumentNames"), textsOf(d.instrumentNames) },
        { QStringLiteral("channels"), channels },
    };
}

} // namespace

// sonduvex-cli info [--music] FILE...: one JSON object per line and file, the values the
// file would get in the catalogue (with --music also what its music holds). Writes no
// catalogue and no log. Exit status 1 when a file could not be read or adding it would
// report a failure (the others are still printed), 2 without a file.
int runInfo(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList files;
    bool music = false;
    bool operands = false;
    for (const QString& arg : args) {
        if (!operands && arg == sdx::cli::kEndOfOptions)
            operands = true;
        else if (!operands && arg == QLatin1String("--music"))
            music = true;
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
            if (music)
                object.insert(QStringLiteral("music"), musicJson(sdx::music::collectMusicDetails(file.bytes)));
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
