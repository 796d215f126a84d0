/*
 * Gives a benchmark the memory reading of its own process and a catalogue whose rows depend only
 * on their index, so runs with the same record count work on the same data. The catalogue is
 * created empty, opened, filled through one bulk insert, committed and closed, in that order.
 */
#pragma once

// Pieces the benchmarks share: peak memory and the generated 200,000-record catalogue.

#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"

#include <QDateTime>
#include <QString>
#include <QTime>

#include <sys/resource.h>

namespace sdx::bench {

inline constexpr int kCatalogueRecords = 200000;

// The highest resident size since the process began, so it never falls: a small phase after a
// large one still reports the large one's peak.
inline double peakRssMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

// Writes a new catalogue FILE with RECORDS records of typical values, in one transaction.
inline void fillCatalogue(const QString& file, int records)
{
    catalogue::Database::createEmpty(file);
    auto db = catalogue::Database::open(file);
    catalogue::BulkInsert insert(db, QStringLiteral("tabData"),
        { QStringLiteral("Title"), QStringLiteral("Lyrics"), QStringLiteral("Author"), QStringLiteral("LongName"),
            QStringLiteral("FileSize"), QStringLiteral("LastDate"), QStringLiteral("Tempo"), QStringLiteral("Length"),
            QStringLiteral("NumberOfTracks"), QStringLiteral("MidiFormat"), QStringLiteral("KeySign"),
            QStringLiteral("TimeSign"), QStringLiteral("LengthTime"), QStringLiteral("CopyrightNotice"),
            QStringLiteral("DiskVolume") });
    const QDateTime base(QDate(1998, 3, 1), QTime(12, 0));
    for (int i = 0; i < records; ++i) {
        // Values follow the order of the column list above. Record 1000 gets Artist 23 (1000 %
        // 977), folder0, size 21000 and tempo 80.
        insert.add({ QStringLiteral("Song number %1").arg(i), i % 3 == 0, QStringLiteral("Artist %1").arg(i % 977),
            QStringLiteral("/media/midi/folder%1/song%2.mid").arg(i % 500).arg(i), 20000 + i % 50000,
            base.addSecs(i * 61LL), 60 + i % 140, 96000 + i, 1 + i % 16, i % 2, QStringLiteral("C major"),
            QStringLiteral("4/4"), QTime(0, i % 10, i % 60), QStringLiteral("(c) 1998 Somebody"),
            QStringLiteral("MIDI_CD") });
    }
    insert.commit();
    db->close();
}

} // namespace sdx::bench
