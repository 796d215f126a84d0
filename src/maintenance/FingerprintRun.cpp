/*
 * Feeds the records to one FingerprintReader, which remembers the last folder's volume label
 * between them, and tallies each as read or leftOut.
 */
#include "maintenance/FingerprintRun.h"

namespace sdx::maintenance {

FingerprintRunResult readMissingFingerprints(
    const catalogue::Database& db, const std::vector<UnprintedRecord>& records, const FingerprintProgress& progress)
{
    FingerprintRunResult result;
    FingerprintReader reader(db);
    const int total = static_cast<int>(records.size());
    for (int i = 0; i < total; ++i) {
        if (progress && !progress(i, total, records[static_cast<std::size_t>(i)].longName)) {
            result.cancelled = true;
            // Cancelled at i = 3 of 10, the 7 records from this one on count as left out.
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

} // namespace sdx::maintenance
