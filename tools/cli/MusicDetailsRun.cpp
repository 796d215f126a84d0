/*
 * Finds the records that lack music details, has their files read unless the catalogue is
 * read-only, and tells what is still missing in one or two lines.
 */
#include "MusicDetailsRun.h"

#include "catalogue/Database.h"
#include "maintenance/FingerprintRun.h"

namespace sdx::cli {

MusicDetailsGap readMissingMusicDetails(const catalogue::Database& db)
{
    MusicDetailsGap gap;
    // Looked up before the read-only test, so that a catalogue that cannot be written still gets
    // its count.
    const std::vector<maintenance::RecordToRead> missing = maintenance::recordsWithoutMusicDetails(db);
    if (db.isReadOnly()) {
        gap.readOnly = true;
        gap.without = static_cast<int>(missing.size());
        return gap;
    }
    const maintenance::FingerprintRunResult result
        = maintenance::readMissingAnalysis(db, missing, maintenance::kMusicDetailsPart, {});
    gap.without = result.leftOut;
    gap.absent = result.absent;
    return gap;
}

void reportMusicDetailsGap(const MusicDetailsGap& gap, QTextStream& err)
{
    if (gap.without == 0)
        return;
    if (gap.readOnly) {
        err << "left out: " << gap.without << " records without music details (the catalogue is read-only)\n";
        return;
    }
    if (gap.absent > 0)
        err << "left out: " << gap.absent << " records without music details whose files are not present\n";
    // absent is a part of without: 5 without and 2 absent give one line for 2 records and one for
    // the other 3.
    if (gap.without > gap.absent)
        err << "left out: " << gap.without - gap.absent
            << " records without music details whose files could not be read or changed since they were "
               "catalogued\n";
}

} // namespace sdx::cli
