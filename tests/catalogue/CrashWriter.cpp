// Stores records into a catalogue until it is killed, reporting each stored path on
// stdout once Update has returned. Used by the crash-safety test.
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    try {
        auto db = sdx::catalogue::Database::open(QString::fromLocal8Bit(argv[1]));
        auto set = sdx::catalogue::Recordset::open(db, QStringLiteral("tabData"));
        for (int i = 0;; ++i) {
            const QString path = QStringLiteral("/midi/crash/%1.mid").arg(i);
            set->addNew();
            set->setValue(QStringLiteral("LongName"), path);
            set->setValue(QStringLiteral("DiskVolume"), QStringLiteral("MIDI"));
            set->setValue(QStringLiteral("Title"), QStringLiteral("Song %1").arg(i));
            set->update();
            std::printf("%s\n", path.toUtf8().constData());
            std::fflush(stdout);
        }
    } catch (const sdx::AppError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
