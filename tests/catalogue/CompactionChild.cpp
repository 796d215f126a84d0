// A second program around a catalogue, for the compaction tests:
//   compact PATH STEP   compacts and ends itself with SIGKILL just before step STEP
//   compact-loop PATH   compacts again and again until it is killed
//   hold PATH MODE      keeps the catalogue open (idle, read: an open read transaction,
//                       write: a write lock), says "ready" and waits to be killed
#include "catalogue/Compaction.h"
#include "catalogue/CompanionNames.h"
#include "catalogue/Database.h"
#include "platform/AppError.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>

using namespace sdx::catalogue;

namespace {

int hold(const QString& path, const char* mode)
{
    auto db = Database::open(path);
    QSqlQuery query(db->connection());
    if (std::strcmp(mode, "read") == 0) {
        // A commit first, so that the reader's snapshot keeps frames in the WAL.
        query.exec(QStringLiteral("UPDATE tabData SET Title = Title WHERE RecordKey = 1"));
        query.exec(QStringLiteral("BEGIN"));
        query.exec(QStringLiteral("SELECT COUNT(*) FROM tabData"));
        query.next();
    } else if (std::strcmp(mode, "write") == 0) {
        query.exec(QStringLiteral("BEGIN IMMEDIATE"));
        query.exec(QStringLiteral("UPDATE tabData SET Title = Title WHERE RecordKey = 1"));
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    try {
        if (std::strcmp(argv[1], "hold") == 0 && argc == 4)
            return hold(path, argv[3]);
        if (std::strcmp(argv[1], "compact") == 0 && argc == 4) {
            const int killAt = std::atoi(argv[3]);
            CompactionProbe probe;
            probe.beforeStep = [killAt](CompactionStep step) {
                if (int(step) == killAt)
                    std::raise(SIGKILL);
            };
            compactCatalogue(companionNames(path), probe);
            return 0;
        }
        if (std::strcmp(argv[1], "compact-loop") == 0) {
            std::printf("started\n");
            std::fflush(stdout);
            for (;;)
                compactCatalogue(companionNames(path));
        }
    } catch (const sdx::AppError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 2;
}
