#include "Usage.h"

#include <QStringList>
#include <QTextStream>

namespace sdx::cli {
namespace {

struct CommandUsage
{
    const char* name;
    const char* text;
};

const CommandUsage kCommands[] = {
    { "info",
        "usage: sonduvex-cli info FILE...\n"
        "  Prints, as one JSON object per file, the values each file would get in the\n"
        "  catalogue and the failure messages the analysis would show. Writes nothing.\n" },
    { "scan",
        "usage: sonduvex-cli scan FOLDER [--catalogue FILE] [--assume-volume-label LABEL]\n"
        "  Adds every .mid and .rmi file of the folder tree to the catalogue.\n"
        "  --catalogue FILE             the catalogue (default: Sonduvex.mdb beside the program);\n"
        "                               created empty when it does not exist\n"
        "  --assume-volume-label LABEL  the volume label to use where it cannot be read\n" },
    { "create-catalogue",
        "usage: sonduvex-cli create-catalogue FILE\n"
        "  Writes a new empty catalogue; an existing catalogue is left alone.\n" },
    { "find",
        "usage: sonduvex-cli find [--catalogue FILE] [FIELD=EXAMPLE ...] [--sort FIELD[:desc]]\n"
        "                         [--format json|csv|line] [--limit N]\n"
        "  Prints the records find mode would find for the examples (all without one).\n"
        "  FIELD=EXAMPLE    an example as typed into the record page's box for FIELD\n"
        "                   (Title=lo*, Tempo=120, LastDate=12.07.1997, Style=Pop, Lyrics=yes)\n"
        "  --catalogue FILE the catalogue (default: Sonduvex.mdb beside the program)\n"
        "  --sort FIELD     the order, FIELD:desc for descending (default: as stored)\n"
        "  --format FORMAT  json: one object per line (default); csv: RFC 4180 with a header;\n"
        "                   line: the record line of Copy Record to Clipboard, one per record\n"
        "  --limit N        at most N records\n" },
    { "stats",
        "usage: sonduvex-cli stats [--catalogue FILE] [--format table|json]\n"
        "  Counts records per volume, MIDI format, key and time signature, the files with\n"
        "  lyrics and the total play time.\n"
        "  --catalogue FILE the catalogue (default: Sonduvex.mdb beside the program)\n"
        "  --format FORMAT  table (default) or json\n" },
    { "duplicates",
        "usage: sonduvex-cli duplicates [--catalogue FILE] [--by bytes|music] [--format json|text]\n"
        "  Lists the groups of catalogued files that are twins, largest groups first.\n"
        "  Records without fingerprints get them from their files when these are present.\n"
        "  --catalogue FILE the catalogue (default: Sonduvex.mdb beside the program)\n"
        "  --by KIND        bytes: the same size and contents (default); music: the same notes\n"
        "  --format FORMAT  text: one tab-separated line per group (default); json: one object per line\n" },
    { "similar",
        "usage: sonduvex-cli similar FILE|--record KEY [--catalogue FILE] [--min PERCENT] [--limit N]\n"
        "                            [--format json|text]\n"
        "  Lists the catalogued records whose music is similar to the file's (catalogued or\n"
        "  not) or the record's, most similar first, with the similarity 0-100.\n"
        "  Records without a signature get it from their files when these are present.\n"
        "  --catalogue FILE the catalogue (default: Sonduvex.mdb beside the program)\n"
        "  --record KEY     the record with that RecordKey instead of a file\n"
        "  --min PERCENT    the least similarity listed (default 60)\n"
        "  --limit N        at most N records\n"
        "  --format FORMAT  json: one object per line, similarity and every field (default);\n"
        "                   text: similarity, RecordKey, DiskVolume and LongName, tab-separated\n" },
    { "update",
        "usage: sonduvex-cli update [--catalogue FILE] [--where FIELD=EXAMPLE]...\n"
        "  Reads the MIDI information of the selected records' files again, as the update\n"
        "  window does; a missing file is logged and its record left as it is.\n"
        "  --catalogue FILE       the catalogue (default: Sonduvex.mdb beside the program)\n"
        "  --where FIELD=EXAMPLE  only the records find mode would find for the example, as\n"
        "                         typed into the record page's box for FIELD (repeatable;\n"
        "                         every record without one)\n" },
    { "compare",
        "usage: sonduvex-cli compare [--catalogue FILE] [--where FIELD=EXAMPLE]...\n"
        "  Logs every selected record whose file is missing, as the compare window does.\n"
        "  --catalogue FILE       the catalogue (default: Sonduvex.mdb beside the program)\n"
        "  --where FIELD=EXAMPLE  only the records find mode would find for the example, as\n"
        "                         typed into the record page's box for FIELD (repeatable;\n"
        "                         every record without one)\n" },
};

} // namespace

QString programUsage()
{
    QString text = QStringLiteral("usage: sonduvex-cli COMMAND [ARGUMENTS]\n"
                                  "       sonduvex-cli --help | --version | COMMAND --help\n\n"
                                  "Exit status: 0 done, 1 a file or record could not be handled or the run "
                                  "was stopped, 2 bad usage.\n");
    for (const CommandUsage& command : kCommands)
        text += QLatin1Char('\n') + QString::fromUtf8(command.text);
    return text;
}

QString commandUsage(const QString& command)
{
    for (const CommandUsage& known : kCommands) {
        if (command == QLatin1String(known.name))
            return QString::fromUtf8(known.text);
    }
    return {};
}

QString versionText()
{
    return QStringLiteral("sonduvex-cli " SDX_VERSION "\n");
}

int usageError(const QString& command, const QString& text)
{
    QTextStream(stderr) << "sonduvex-cli " << command << ": " << text << '\n' << commandUsage(command);
    return 2;
}

} // namespace sdx::cli
