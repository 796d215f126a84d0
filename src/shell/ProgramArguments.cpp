/*
 * Turns the command line into a single action in one pass, and holds the usage and version texts.
 * The first option that decides the outcome returns from inside the loop, so "--help --bogus"
 * gives Help and "--bogus --help" a usage error. File names are only collected there and judged
 * after the loop, so "a.mid b.mid --help" still gives Help.
 */
#include "shell/ProgramArguments.h"

#include <QDir>

namespace sdx::shell {

ProgramArguments parseProgramArguments(const QStringList& arguments, const QString& workingFolder)
{
    ProgramArguments parsed;
    bool optionsEnded = false;
    QStringList files;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            return { ProgramArguments::Action::Help, {}, {} };
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            return { ProgramArguments::Action::Version, {}, {} };
        } else if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            // A lone "-" is not an option here; it falls through and counts as a file name.
            return { ProgramArguments::Action::UsageError, {}, QStringLiteral("unknown option '%1'").arg(argument) };
        } else {
            files << argument;
        }
    }
    if (files.size() > 1)
        return { ProgramArguments::Action::UsageError, {}, QStringLiteral("only one file can be opened at a time") };
    if (!files.isEmpty()) {
        // An empty name must stop here, since resolving it would give the working folder itself.
        if (files.first().isEmpty())
            return { ProgramArguments::Action::UsageError, {}, QStringLiteral("the file name is empty") };
        // cleanPath() works on the text alone: "../a.mid" from "/home/u" becomes "/home/a.mid",
        // whether or not the file exists.
        parsed.file = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(files.first()));
    }
    return parsed;
}

QString programUsageText()
{
    return QStringLiteral("Usage: sonduvex32 [FILE]\n"
                          "       sonduvex32 --help | --version\n"
                          "\n"
                          "Sonduvex32, the MIDI file catalogue. With FILE (a .mid or .rmi file), the\n"
                          "window shows its record, or offers to add the file when it is not catalogued.\n"
                          "When the program is running already, the file is handed to that window.\n"
                          "\n"
                          "  -h, --help     show this help and exit\n"
                          "      --version  show the version and exit\n"
                          "\n"
                          "The command-line companion is sonduvex-cli(1).\n");
}

QString programVersionText()
{
    // SDX_VERSION must be a macro holding a string literal, as it is joined to its neighbours at
    // compile time.
    return QStringLiteral("sonduvex32 " SDX_VERSION "\n");
}

} // namespace sdx::shell
