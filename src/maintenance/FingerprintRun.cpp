#include "maintenance/FingerprintRun.h"

#include "catalogue/DateNumber.h"
#include "catalogue/FingerprintTable.h"
#include "maintenance/AnalysisRing.h"
#include "maintenance/FileExists.h"
#include "maintenance/FileFingerprints.h"
#include "maintenance/MidiFileRead.h"
#include "platform/AppError.h"

#include <optional>

namespace sdx::maintenance {
namespace {

// What a worker found at a record's path: whether a file is there, and its
// fingerprints with the size and time of the bytes read, when it could be read.
struct FilePrints
{
    bool present = false;
    std::optional<catalogue::StoredFingerprint> fingerprints;
    qint64 size = 0;
    double lastDate = 0;
};

FilePrints printsAt(const QString& path)
{
    FilePrints prints;
    prints.present = fFileExists(path);
    if (!prints.present)
        return prints;
    try {
        const MidiFileRead file = readMidiFile(path);
        prints.fingerprints = fingerprintsOf(file.bytes);
        prints.size = file.size;
        prints.lastDate = catalogue::toDateNumber(file.lastChanged);
    } catch (const AppError&) {
    }
    return prints;
}

} // namespace

FingerprintRunResult readMissingFingerprints(const catalogue::Database& db, const std::vector<UnprintedRecord>& records,
    const FingerprintProgress& progress, int workers)
{
    FingerprintRunResult result;
    const int total = static_cast<int>(records.size());
    AnalysisRing<QString, FilePrints> ring(workers, "sdx-print-read", printsAt);
    if (!ring.runAhead()) {
        FingerprintReader reader(db);
        for (int i = 0; i < total; ++i) {
            if (progress && !progress(i, total, records[static_cast<std::size_t>(i)].longName)) {
                result.cancelled = true;
                result.leftOut += total - i;
                break;
            }
            if (reader.read(records[static_cast<std::size_t>(i)]))
                ++result.read;
            else
                ++result.leftOut;
        }
        return result;
    }

    // The workers look at and read the files ahead; this thread asks the volume labels
    // (only for the files that are there, as the reader does) and stores, in the
    // records' order. What was read ahead of a Cancel is forgotten with the ring.
    VolumeLabelCache labels;
    std::size_t handed = 0;
    const auto topUp = [&] {
        while (handed < records.size() && ring.room() > 0)
            ring.put(records[handed++].longName);
        ring.handOver();
    };
    topUp();
    for (int i = 0; i < total; ++i) {
        const UnprintedRecord& record = records[static_cast<std::size_t>(i)];
        if (progress && !progress(i, total, record.longName)) {
            result.cancelled = true;
            result.leftOut += total - i;
            break;
        }
        const FilePrints prints = ring.take();
        if (ring.room() >= 8) // a group at a time: one wake-up for several files
            topUp();
        bool stored = false;
        if (prints.present && labels.onVolume(record.longName, record.diskVolume) && prints.fingerprints) {
            try {
                catalogue::storeFileFingerprint(
                    db, record.recordKey, *prints.fingerprints, prints.size, prints.lastDate);
                stored = true;
            } catch (const AppError&) {
            }
        }
        ++(stored ? result.read : result.leftOut);
    }
    return result;
}

} // namespace sdx::maintenance
