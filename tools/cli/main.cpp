#include "Commands.h"
#include "Usage.h"

#include "platform/NativePath.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    // The system's zone named once: without TZ the C library looks at /etc/localtime
    // again for every date it converts, which costs more than the rest of an export.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    // Each argument through the path mapping: a file or folder named in Latin-1 must
    // reach the file system with its own bytes.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << sdx::platform::decodePath(argv[i]);
    QTextStream out(stdout);
    if (args.isEmpty()) {
        QTextStream(stderr) << sdx::cli::programUsage();
        return 2;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        out << sdx::cli::programUsage();
        return 0;
    }
    if (command == QLatin1String("--version")) {
        out << sdx::cli::versionText();
        return 0;
    }
    if (sdx::cli::commandUsage(command).isEmpty()) {
        QTextStream(stderr) << "sonduvex-cli: unknown command " << command << "\n\n" << sdx::cli::programUsage();
        return 2;
    }
    const QStringList options
        = args.mid(0, args.indexOf(sdx::cli::kEndOfOptions) < 0 ? args.size() : args.indexOf(sdx::cli::kEndOfOptions));
    if (options.contains(QLatin1String("--help")) || options.contains(QLatin1String("-h"))) {
        out << sdx::cli::commandUsage(command);
        return 0;
    }
    if (command == QLatin1String("info"))
        return runInfo(args);
    if (command == QLatin1String("scan"))
        return runScan(args);
    if (command == QLatin1String("create-catalogue"))
        return runCreateCatalogue(args);
    if (command == QLatin1String("copy-catalogue"))
        return runCopyCatalogue(args);
    if (command == QLatin1String("stats"))
        return runStats(args);
    if (command == QLatin1String("duplicates"))
        return runDuplicates(args);
    if (command == QLatin1String("similar"))
        return runSimilar(args);
    if (command == QLatin1String("update"))
        return runUpdate(args);
    if (command == QLatin1String("compare"))
        return runCompare(args);
    return runFind(args);
}
