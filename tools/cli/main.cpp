#include "Commands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

int usage()
{
    QTextStream err(stderr);
    err << "usage: sonduvex-cli info FILE...\n"
           "       sonduvex-cli scan FOLDER [--catalogue FILE]\n"
           "       sonduvex-cli create-catalogue FILE\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The system's zone named once: without TZ the C library looks at /etc/localtime
    // again for every date it converts, which costs more than the rest of an export.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("info"))
        return runInfo(args);
    if (command == QLatin1String("scan"))
        return runScan(args);
    if (command == QLatin1String("create-catalogue"))
        return runCreateCatalogue(args);
    if (command == QLatin1String("stats"))
        return runStats(args);
    if (command == QLatin1String("find"))
        return runFind(args);
    return usage();
}
