/*
 * Chains analysis and storage: the result of analyseMidiFile, given the global gsDiskVolume, goes
 * straight to storeAnalysedFile.
 */
#include "maintenance/FileToRecord.h"

#include "maintenance/AnalysedFile.h"
#include "platform/Globals.h"

namespace sdx::maintenance {

AddOutcome OpenFileForMidiInfo(const QString& path, catalogue::Recordset& tabData)
{
    return storeAnalysedFile(analyseMidiFile(path, gsDiskVolume), tabData);
}

} // namespace sdx::maintenance
