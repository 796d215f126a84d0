#include "Commands.h"
#include "Usage.h"

#include "maintenance/MidiFileRead.h"
#include "maintenance/MidiInfoJson.h"
#include "music/MusicDetails.h"
#include "platform/AppError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace {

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
// catalogue and no log. Exit status 1 when a file could not be read (the others are
// still printed), 2 without a file.
int runInfo(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = arguments;
    const bool music = args.removeAll(QStringLiteral("--music")) > 0;
    if (args.isEmpty()) {
        return sdx::cli::usageError(QStringLiteral("info"), QStringLiteral("no file given"));
    }
    int status = 0;
    for (const QString& path : args) {
        try {
            const sdx::maintenance::MidiFileRead file = sdx::maintenance::readMidiFile(path);
            QJsonObject line = sdx::maintenance::midiInfoJson(path, file);
            if (music)
                line.insert(QStringLiteral("music"), musicJson(sdx::music::collectMusicDetails(file.bytes)));
            out << QJsonDocument(line).toJson(QJsonDocument::Compact) << '\n';
            out.flush();
        } catch (const sdx::AppError& error) {
            err << "sonduvex-cli: " << path << ": " << error.description() << '\n';
            err.flush();
            status = 1;
        }
    }
    return status;
}
