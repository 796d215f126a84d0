// Copies a catalogue and stops halfway through tabData, saying "halfway" on stdout,
// until it is killed (the copy's kill test).
#include "catalogue/CatalogueCopy.h"
#include "platform/AppError.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    try {
        sdx::catalogue::copyCatalogue(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
            [](const QString& table, qint64 done, qint64 total) {
                if (table != QLatin1String("tabData") || done == 0 || done * 2 < total)
                    return;
                std::printf("halfway\n");
                std::fflush(stdout);
                for (;;)
                    ::pause();
            });
    } catch (const sdx::AppError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
