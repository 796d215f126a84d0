/*
 * Holds the help text of the command line program and hands it out whole, by command, or as part
 * of an error message. One constant table pairs each command's name with its text, and both
 * lookups read it, so a change to an entry shows in the full help, the command's help and its
 * usage errors alike. The main program also uses the lookup by name to decide whether a command
 * exists, before it dispatches. Nothing here keeps state that changes, so the functions may be
 * called in any order.
 */
#include "Usage.h"

#include <QStringList>
#include <QTextStream>

namespace sdx::cli {
namespace {

// Plain character pointers to string literals, which live as long as the program. The table
// therefore needs no construction at start and owns nothing that must be freed.
struct CommandUsage
{
    // The word typed after the program's name, compared in full and with its case. Keep it in
    // ASCII: the lookup reads it as Latin-1, while the text beside it is read as UTF-8.
    const char* name;
    // Has to end with a line end, because the callers append or print it as it is and add none
    // after it. It must not be empty either: an empty result of commandUsage means that the
    // command is unknown, and the main program would then refuse this one.
    const char* text;
};

// The order here is the order in the full help. An entry alone makes a name pass the main
// program's check, but its dispatch needs a test of its own: a name without one falls through to
// the last line there and runs find. The adjacent literals of an entry join into one text, so each
// line carries its own line end, and the comma after the name must stay or name and text would
// merge. The update and compare entries repeat the same option lines, so a change to one belongs
// in the other too.
const CommandUsage kCommands[] = {
    { "info",
        "usage: sonduvex-cli info [--music] FILE...\n"
        "  Prints, as one JSON object per file, the values each file would get in the\n"
        "  catalogue and the failure messages the analysis would show. Writes nothing.\n"
        "  --music  adds \"music\", what the file's music holds: notes (note-ons with a\n"
        "           velocity above 0), drums (true when channel 10 has a note), polyphony\n"
        "           (most notes sounding at once), standard (\"GM\", \"GS\", \"XG\" by the\n"
        "           file's reset message, or null), lyrics and markers (how many of those\n"
        "           meta events), trackNames and instrumentNames (their texts in file\n"
        "           order), and channels: for each channel 1-16 with a note, in channel\n"
        "           order, {channel, programs, banks, notes, lowest, highest}: the\n"
        "           programs that sounded, each once in order of first use (0 before the\n"
        "           first program change; on channel 10 they select a drum kit), the bank\n"
        "           [msb, lsb] in force when each first sounded, the note count and the\n"
        "           lowest and highest key\n" },
    { "scan",
        "usage: sonduvex-cli scan FOLDER [--catalogue FILE] [--assume-volume-label LABEL]\n"
        "                         [--report-added] [-0]\n"
        "  Adds every .mid and .rmi file of the folder tree to the catalogue.\n"
        "  --catalogue FILE             the catalogue (default: Sonduvex.mdb beside the program);\n"
        "                               created empty when it does not exist\n"
        "  --assume-volume-label LABEL  the volume label to use where it cannot be read\n"
        "  --report-added               a line \"added<TAB>NAME\" for every file stored\n"
        "  -0, --null                   lines end with NUL, names unescaped; the summary goes\n"
        "                               to standard error\n" },
    { "create-catalogue",
        "usage: sonduvex-cli create-catalogue FILE\n"
        "       sonduvex-cli create-catalogue postgresql://[user@]host[:port]/dbname\n"
        "  Writes a new empty catalogue; an existing catalogue is left alone. A location\n"
        "  makes the catalogue in the server's empty database (no password in it: libpq's\n"
        "  password file, ~/.pgpass or PGPASSFILE, gives it). --catalogue takes a location too.\n" },
    { "copy-catalogue",
        "usage: sonduvex-cli copy-catalogue FROM TO\n"
        "  Copies every record, style, class, fingerprint, similarity signature and music\n"
        "  detail of the catalogue FROM into TO, keys and all, in one transaction that is\n"
        "  committed only once the rows and contents of every table read back the same.\n"
        "  TO is created when it does not exist and must otherwise be an empty catalogue;\n"
        "  a failure or an interruption leaves it empty (one that did not exist is then an\n"
        "  empty catalogue). Prints the rows of each table copied, then the total.\n" },
    { "find",
        "usage: sonduvex-cli find [--catalogue FILE] [EXAMPLE ...] [--sort FIELD[:desc]]\n"
        "                         [--format json|json-array|csv|line] [--fields F1,F2,...] [--limit N] [-0]\n"
        "  Prints the records that match every example (all records without one).\n"
        "  EXAMPLE is one of\n"
        "    FIELD=VALUE      as typed into the record page's box for FIELD in find mode: a text\n"
        "                     matches the beginning of the field in any case, * ? # [..] are\n"
        "                     wildcards (Title=lo*); a number or date in the regional format\n"
        "                     (Tempo=120, LastDate=12.07.1997); Style=Pop, Lyrics=yes\n"
        "    FIELD!=VALUE     the records VALUE does not match, empty fields too\n"
        "    FIELD=LOW..HIGH  numbers and dates, ends included, either may be left out\n"
        "                     (Tempo=100..140, FileSize=..1000000)\n"
        "    FIELD<VALUE, FIELD<=VALUE, FIELD>VALUE, FIELD>=VALUE   numbers and dates, quoted\n"
        "                     for the shell ('Tempo>=120')\n"
        "  Dates are also read in ISO 8601 (2026-01-01, 2027-01-01T19:00:35Z as the JSON\n"
        "  output writes them); a date without a time is that whole day. A field given\n"
        "  twice must match both times. An example the field cannot take is refused.\n"
        "  What the music holds, as info --music reads it, in the same forms:\n"
        "    Instrument=NAME  a General MIDI program sounds on any channel but 10: the name\n"
        "                     from its beginning, any case, with wildcards (Instrument=*Organ*),\n"
        "                     or a program number 0-127 or range (Instrument=16..23)\n"
        "    Drums=yes|no     a note on channel 10      Karaoke=yes|no   lyric events\n"
        "    Notes=N          notes, also a range or < > (Notes=100..500, 'Notes>1000')\n"
        "    Channels=N       the channels with notes, as Notes (Channels=1)\n"
        "    Standard=GM|GS|XG|none   the standard the file declares\n"
        "  yes/no also true/false, 1/0. Records without music details are not found by\n"
        "  these; their number is said on standard error.\n"
        "  --catalogue FILE the catalogue (default: Sonduvex.mdb beside the program)\n"
        "  --sort FIELD     the order, FIELD:desc for descending (default: as stored)\n"
        "  --format FORMAT  json: one object per line (default); json-array: one JSON array;\n"
        "                   csv: RFC 4180 with a header; line: the record line of Copy Record\n"
        "                   to Clipboard, one per record\n"
        "  --fields LIST    the fields to write and their order (csv, json, line)\n"
        "  --limit N        at most N records\n"
        "  -0, --null       json and line records end with NUL instead of a line end\n" },
    { "stats",
        "usage: sonduvex-cli stats [--catalogue FILE] [--format table|json]\n"
        "  Counts records per volume, MIDI format, key and time signature, the files with\n"
        "  lyrics and the total play time, and from the music details the files per\n"
        "  instrument (General MIDI program, channel 10 left out) and the files with drums\n"
        "  and with lyric events (karaoke). Records without details get them from their\n"
        "  files when these are present; the others are counted.\n"
        "  --catalogue FILE the catalogue (default: Sonduvex.mdb beside the program)\n"
        "  --format FORMAT  table (default) or json\n" },
    { "duplicates",
        "usage: sonduvex-cli duplicates [--catalogue FILE] [--by bytes|music|similar] [--min PERCENT]\n"
        "                               [--format json|text] [-0]\n"
        "  Lists the groups of catalogued files that are twins, largest groups first.\n"
        "  Records without fingerprints (signatures) get them from their files when these are\n"
        "  present.\n"
        "  --catalogue FILE the catalogue (default: Sonduvex.mdb beside the program)\n"
        "  --by KIND        bytes: the same size and contents (default); music: the same notes;\n"
        "                   similar: music at least PERCENT similar, also through versions in\n"
        "                   between, each file with its highest similarity in its group\n"
        "  --min PERCENT    the threshold of --by similar, 1-100 (default 60)\n"
        "  --format FORMAT  text: one tab-separated line per group (default); json: one object per line\n"
        "  -0, --null       one line per file (group number, size, volume, name) ending with NUL,\n"
        "                   the name unescaped; --by similar puts the similarity before the size\n" },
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
        "usage: sonduvex-cli update [--catalogue FILE] [--where FIELD=EXAMPLE]... [--format text|json] [-0]\n"
        "  Reads the MIDI information of the selected records' files again, as the update\n"
        "  window does; a missing file is logged and its record left as it is.\n"
        "  --catalogue FILE       the catalogue (default: Sonduvex.mdb beside the program)\n"
        "  --where EXAMPLE        only the records that match the example, as for find\n"
        "                         (repeatable, all must match; every record without one)\n"
        "  --format FORMAT        text: a line \"missing<TAB>NAME\" (update: also \"failed<TAB>NAME\")\n"
        "                         for every file concerned, then the summary (default); json: one\n"
        "                         object per file, the summary on standard error\n"
        "  -0, --null             those lines end with NUL, names unescaped; the summary goes to\n"
        "                         standard error\n" },
    { "compare",
        "usage: sonduvex-cli compare [--catalogue FILE] [--where FIELD=EXAMPLE]... [--format text|json] [-0]\n"
        "  Logs every selected record whose file is missing, as the compare window does.\n"
        "  --catalogue FILE       the catalogue (default: Sonduvex.mdb beside the program)\n"
        "  --where EXAMPLE        only the records that match the example, as for find\n"
        "                         (repeatable, all must match; every record without one)\n"
        "  --format FORMAT        text: a line \"missing<TAB>NAME\" (update: also \"failed<TAB>NAME\")\n"
        "                         for every file concerned, then the summary (default); json: one\n"
        "                         object per file, the summary on standard error\n"
        "  -0, --null             those lines end with NUL, names unescaped; the summary goes to\n"
        "                         standard error\n" },
};

} // namespace

// Builds a new string at each call from the fixed head and the table. The main program prints it
// on standard output when help is asked for, and on standard error when the command is absent or
// unknown.
QString programUsage()
{
    // The head ends with a single line end, because the loop below supplies the empty line that
    // separates it from the first command.
    QString text = QStringLiteral("usage: sonduvex-cli COMMAND [ARGUMENTS]\n"
                                  "       sonduvex-cli --help | --version | COMMAND --help\n\n"
                                  "Exit status: 0 done, 1 a file or record could not be handled or the run "
                                  "was stopped, 2 bad usage.\n");
    // The line end put in front of each text leaves one empty line between entries, as the text
    // before it has already ended its own line. A text without its final line end would lose that
    // gap.
    for (const CommandUsage& command : kCommands)
        text += QLatin1Char('\n') + QString::fromUtf8(command.text);
    return text;
}

// Walks the table from the top and gives the first entry whose name fits, so a second entry with
// the same name would show in the full help but never be found here.
QString commandUsage(const QString& command)
{
    for (const CommandUsage& known : kCommands) {
        // The whole word must agree, case included: "find" gives its text, while "Find" and "fin"
        // run through the table without a match.
        if (command == QLatin1String(known.name))
            return QString::fromUtf8(known.text);
    }
    // A null string, for which isEmpty is true. The main program relies on this to report an
    // unknown command and return 2, so a fallback text here would let any word through to the
    // dispatch, where it would run as find.
    return {};
}

// Ends with a line end of its own, so the main program writes it unchanged.
QString versionText()
{
    // The literals are joined when compiling, so SDX_VERSION must expand to a string literal in
    // quotes; a bare number or a variable would not compile.
    return QStringLiteral("sonduvex-cli " SDX_VERSION "\n");
}

// Looks at the form of the argument alone, not at whether a command knows such an option. A caller
// has to compare with kEndOfOptions before asking: "--" also counts as an option here, and a file
// name such as "-song.mid" can be told from one only by its place after it.
bool isOption(const QString& argument)
{
    // The length test keeps a lone "-" out: its size is 1, so the result is false, while "-0" with
    // size 2 gives true. An empty argument fails the same test. A negative number such as "-5"
    // counts as an option as well.
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
}

// Reports and returns the status in one call, so a command can end with "return usageError(...)".
// It does not leave the program itself; a caller that drops the result would carry on with the bad
// arguments.
int usageError(const QString& command, const QString& text)
{
    // The text comes without a line end, which is added here: command "find" and text "bad limit"
    // give "sonduvex-cli find: bad limit", then the usage of find. For a name that is not in the
    // table the usage is empty and the first line stands alone. The stream is a temporary, so it
    // is flushed at the end of this statement, before the function returns.
    QTextStream(stderr) << "sonduvex-cli " << command << ": " << text << '\n' << commandUsage(command);
    // The same value the main program returns for an absent or unknown command, so a script can
    // tell wrong usage from a failed run, which gives 1.
    return 2;
}

} // namespace sdx::cli
