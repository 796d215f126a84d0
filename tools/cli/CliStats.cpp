// sonduvex-cli stats [--catalogue FILE] [--format table|json]
//
// Counts over the whole catalogue: records, files with lyrics, the total play time, the
// records per volume, MIDI format, key and time signature, and from the music details
// the files per instrument and the share of files with drums and with lyric events.
// Writes nothing but the details of records that had none (the one-time run).

#include "Commands.h"
#include "MusicDetailsRun.h"
#include "Usage.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/DatabaseLocation.h"
#include "catalogue/MusicTable.h"
#include "music/GeneralMidiNames.h"
#include "platform/AppError.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>

#include <cmath>
#include <vector>

namespace {

// Counts a whole catalogue with aggregate SQL and prints the figures as a table or as one line of
// JSON. runStats checks the arguments, opens the catalogue and has missing music details read
// before collect runs its queries, so that details added by this run are counted too. collect puts
// everything into one Stats value; the database is then closed, and printTable or printJson works
// from that value alone. Both take their percentages from shareOf, measured against the records
// with fresh details and not against the whole catalogue.
struct Group
{
    QVariant value; // null for records without a value
    qint64 count = 0;
};

// One grouped count with its names for both outputs. The names are plain pointers and are not
// owned, so they have to be string literals or live as long.
struct Breakdown
{
    const char* title; // table heading
    const char* key; // JSON key
    const char* field;
    std::vector<Group> groups;
};

// A file that uses several programs counts under each of them, so these counts can add up to more
// than the number of files.
struct Instrument
{
    int program = 0;
    qint64 files = 0;
};

// From the music details of the records that have fresh ones.
struct MusicStats
{
    // The whole against which the drum and karaoke shares are taken.
    qint64 withDetails = 0;
    qint64 withoutDetails = 0;
    qint64 withDrums = 0;
    qint64 withKaraoke = 0; // lyric meta events in the file
    std::vector<Instrument> instruments; // most files first; channel 10 left out
};

// The figures start at 0, so a catalogue without the music table still gives a complete set to
// print.
struct Stats
{
    qint64 records = 0;
    qint64 withLyrics = 0;
    qint64 playSeconds = 0;
    std::vector<Breakdown> breakdowns;
    MusicStats music;
};

// Runs one statement without parameters and hands back the query standing before its first row, so
// callers have to call next() before they read a value.
QSqlQuery run(const sdx::catalogue::Database& database, const QString& sql)
{
    QSqlQuery query(database.connection());
    // Has to be set before the query is executed. The callers read the rows once from first to
    // last, so the earlier ones need not be kept.
    query.setForwardOnly(true);
    sdx::catalogue::Database::prepare(query, sql);
    sdx::catalogue::Database::exec(query);
    return query;
}

Stats collect(const sdx::catalogue::Database& database)
{
    // Play times are rounded to whole seconds record by record and then added: a LengthTime of
    // 0.0025 gives 0.0025 * 86400 = 216 seconds.
    Stats stats;
    // A play time is a time of day standing for a length: its fraction of a day.
    QSqlQuery totals = run(database,
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN \"Lyrics\" <> 0 THEN 1 ELSE 0 END), 0), "
                       "COALESCE(SUM(CAST(ROUND(\"LengthTime\" * 86400) AS INTEGER)), 0) FROM \"tabData\""));
    // An aggregate without GROUP BY gives one row even for an empty table; SUM is null there,
    // which COALESCE turns into 0.
    if (totals.next()) {
        stats.records = totals.value(0).toLongLong();
        stats.withLyrics = totals.value(1).toLongLong();
        stats.playSeconds = totals.value(2).toLongLong();
    }
    stats.breakdowns = {
        { "Volumes", "volumes", "DiskVolume", {} },
        { "MIDI formats", "formats", "MidiFormat", {} },
        { "Keys", "keys", "KeySign", {} },
        { "Time signatures", "timeSignatures", "TimeSign", {} },
    };
    // By reference, since the groups are filled into the list itself.
    for (Breakdown& breakdown : stats.breakdowns) {
        // The field names come from the list above, never from the command line.
        const QString field = QStringLiteral("\"%1\"").arg(QString::fromLatin1(breakdown.field));
        // Groups of one size by their value, the records without one first on either kind of catalogue.
        QSqlQuery groups = run(database,
            QStringLiteral("SELECT %1, COUNT(*) FROM \"tabData\" GROUP BY %1 ORDER BY COUNT(*) DESC, %2")
                .arg(field, database.backend().orderTerm(field, false, false)));
        // GROUP BY gathers all null values into one group, so a breakdown has at most one group
        // without a value.
        while (groups.next())
            breakdown.groups.push_back({ groups.value(0), groups.value(1).toLongLong() });
    }
    // A read-only catalogue from before the details were kept has none to count.
    if (database.hasTable(QLatin1String(sdx::catalogue::kMusicTable))) {
        // Both queries below apply this same condition over the same joined tables m and d, so the
        // instruments are counted from the same records as the drum and karaoke figures.
        const QString fresh = sdx::catalogue::freshMusicCondition(database.backend());
        QSqlQuery music = run(database,
            QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN m.\"Drums\" <> 0 THEN 1 ELSE 0 END), 0), "
                           "COALESCE(SUM(CASE WHEN m.\"Lyrics\" > 0 THEN 1 ELSE 0 END), 0) "
                           "FROM \"tabMusic\" m JOIN \"tabData\" d ON d.\"RecordKey\" = m.\"RecordKey\" WHERE %1")
                .arg(fresh));
        if (music.next()) {
            stats.music.withDetails = music.value(0).toLongLong();
            stats.music.withDrums = music.value(1).toLongLong();
            stats.music.withKaraoke = music.value(2).toLongLong();
        }
        QSqlQuery programs = run(database,
            QStringLiteral("SELECT p.\"Program\", COUNT(*) FROM \"tabMusicProgram\" p JOIN \"tabMusic\" m ON "
                           "m.\"RecordKey\" = p.\"RecordKey\" JOIN \"tabData\" d ON d.\"RecordKey\" = m.\"RecordKey\" "
                           "WHERE %1 GROUP BY p.\"Program\" ORDER BY COUNT(*) DESC, p.\"Program\"")
                .arg(fresh));
        while (programs.next())
            stats.music.instruments.push_back({ programs.value(0).toInt(), programs.value(1).toLongLong() });
    }
    // Worked out outside the table test: without a music table withDetails is still 0, and all
    // records count as being without details.
    stats.music.withoutDetails = stats.records - stats.music.withDetails;
    return stats;
}

// A share of the files with details, as a percentage with one decimal.
double shareOf(qint64 part, qint64 whole)
{
    // Scaled to tenths of a percent before rounding: 1 of 3 gives 333.3, rounded to 333, and so
    // 33.3. An empty whole gives 0 instead of a division by zero.
    return whole > 0 ? std::round(1000.0 * static_cast<double>(part) / static_cast<double>(whole)) / 10.0 : 0.0;
}

QString programName(int program)
{
    // A program without a name gives an empty text; its number is printed beside it in either
    // format.
    const char* name = sdx::music::gmProgramName(program);
    return name ? QString::fromLatin1(name) : QString();
}

// Hours are not wrapped into days: 93784 seconds give 26:03:04, from 93784 / 3600 = 26, 1563 % 60
// = 3 and 93784 % 60 = 4.
QString playTimeText(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void printTable(const Stats& stats, QTextStream& out)
{
    out << "records:         " << stats.records << '\n'
        << "with lyrics:     " << stats.withLyrics << '\n'
        << "total play time: " << playTimeText(stats.playSeconds) << '\n';
    for (const Breakdown& breakdown : stats.breakdowns) {
        out << '\n' << breakdown.title << ":\n";
        for (const Group& group : breakdown.groups) {
            const QString value = group.value.isNull() ? QStringLiteral("(none)") : group.value.toString();
            // The count is padded to 8 places so that the values line up. The value goes in last,
            // because a percent sign with a digit in it would otherwise be taken for a place by a
            // later arg call.
            out << QStringLiteral("  %1  %2\n").arg(group.count, 8).arg(value);
        }
    }
    const MusicStats& music = stats.music;
    out << "\nmusic details:   " << music.withDetails << " (without: " << music.withoutDetails << ")\n"
        << "with drums:      " << music.withDrums
        << QStringLiteral(" (%1 %)\n").arg(shareOf(music.withDrums, music.withDetails), 0, 'f', 1)
        << "karaoke:         " << music.withKaraoke
        << QStringLiteral(" (%1 %)\n").arg(shareOf(music.withKaraoke, music.withDetails), 0, 'f', 1);
    out << "\nInstruments (files, channel 10 left out):\n";
    for (const Instrument& instrument : music.instruments)
        out << QStringLiteral("  %1  %2 %3\n")
                   .arg(instrument.files, 8)
                   .arg(instrument.program, 3)
                   .arg(programName(instrument.program));
}

void printJson(const Stats& stats, QTextStream& out)
{
    // QJsonObject keeps its keys sorted, so the order of insertion here and below does not show in
    // the output.
    QJsonObject object {
        { QStringLiteral("records"), stats.records },
        { QStringLiteral("withLyrics"), stats.withLyrics },
        { QStringLiteral("totalPlaySeconds"), stats.playSeconds },
        { QStringLiteral("totalPlayTime"), playTimeText(stats.playSeconds) },
    };
    for (const Breakdown& breakdown : stats.breakdowns) {
        QJsonArray groups;
        for (const Group& group : breakdown.groups)
            groups.append(QJsonObject {
                // A null text would come out as "" otherwise.
                { QStringLiteral("value"),
                    group.value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(group.value) },
                { QStringLiteral("count"), group.count },
            });
        // The breakdown's key becomes a top-level member, so it must differ from the fixed names
        // used in this function or one would replace the other.
        object.insert(QString::fromLatin1(breakdown.key), groups);
    }
    const MusicStats& music = stats.music;
    QJsonArray instruments;
    for (const Instrument& instrument : music.instruments)
        instruments.append(QJsonObject {
            { QStringLiteral("program"), instrument.program },
            { QStringLiteral("name"), programName(instrument.program) },
            { QStringLiteral("count"), instrument.files },
        });
    object.insert(QStringLiteral("withMusicDetails"), music.withDetails);
    object.insert(QStringLiteral("withoutMusicDetails"), music.withoutDetails);
    object.insert(QStringLiteral("withDrums"), music.withDrums);
    // Given as a number and not as text, 0 when no record has details.
    object.insert(QStringLiteral("drumsPercent"), shareOf(music.withDrums, music.withDetails));
    object.insert(QStringLiteral("withKaraoke"), music.withKaraoke);
    object.insert(QStringLiteral("karaokePercent"), shareOf(music.withKaraoke, music.withDetails));
    object.insert(QStringLiteral("instruments"), instruments);
    // Compact form has no line breaks of its own, so the whole result is one line.
    out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
}

} // namespace

int runStats(const QStringList& args)
{
    QTextStream err(stderr);
    QString cataloguePath;
    QString format = QStringLiteral("table");
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Accepted only as the last argument, since this command takes no operands that could
        // follow it.
        if (arg == sdx::cli::kEndOfOptions && i + 1 == args.size())
            break;
        if ((arg == QLatin1String("--catalogue") || arg == QLatin1String("--format")) && i + 1 < args.size()) {
            (arg == QLatin1String("--catalogue") ? cataloguePath : format) = args[++i];
        } else {
            return sdx::cli::usageError(QStringLiteral("stats"),
                (sdx::cli::isOption(arg) ? QStringLiteral("unknown option ") : QStringLiteral("unexpected ")) + arg);
        }
    }
    // Tested after the loop, so of a repeated --format only the last counts, and before the
    // catalogue is opened, so a wrong format has no effect on it.
    if (format != QLatin1String("table") && format != QLatin1String("json")) {
        return sdx::cli::usageError(QStringLiteral("stats"), QStringLiteral("unknown format ") + format);
    }
    cataloguePath = sdx::catalogue::commandCatalogue(cataloguePath);
    try {
        const auto database = sdx::catalogue::Database::open(cataloguePath);
        // Has to come before collect; otherwise records whose details are read in this run would
        // be counted as having none.
        const sdx::cli::MusicDetailsGap gap = sdx::cli::readMissingMusicDetails(*database);
        const Stats stats = collect(*database);
        // The queries were local to collect and are gone by now, and the printing below needs only
        // the collected values.
        database->close();
        QTextStream out(stdout);
        if (format == QLatin1String("json"))
            printJson(stats, out);
        else
            printTable(stats, out);
        // Flushed before the note on the gap is written to err, so that on a terminal the figures
        // come first.
        out.flush();
        sdx::cli::reportMusicDetailsGap(gap, err);
        return 0;
    } catch (const sdx::AppError& error) {
        err << "sonduvex-cli stats: " << cataloguePath << ": " << error.description() << '\n';
        return 1;
    }
}
