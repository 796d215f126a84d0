#pragma once

#include "maintenance/FileToRecord.h"
#include "scan/FoundFiles.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace sdx::catalogue {
class Recordset;
}

namespace sdx::scan {

class ScanPipeline;
class WalkObserver;

inline const QString kScanPattern = QStringLiteral("*.mid;*.rmi");

struct ScanCounts
{
    int found = 0; // files found by the walk (lblCount)
    int added = 0;
    int duplicates = 0; // already catalogued, passed over silently
    int failed = 0; // reported by OpenFileForMidiInfo, nothing stored
    int otherVolumeFolders = 0; // subfolders left out as they belong to another volume
    int foldersFailed = 0; // could not be listed (reported); their files are not in the counts
};

// One folder scan without any window: the search of the scan window ("&Search")
// and of `sonduvex-cli scan` alike. It walks the search folder with DirDiver and
// hands every file found to the AddFile function, normally OpenFileForMidiInfo on
// the catalogue's tabData record set.
class ScanRun
{
public:
    using AddFile = std::function<maintenance::AddOutcome(const QString& path)>;

    // OpenFileForMidiInfo adding to tabData. A file already catalogued under
    // gsDiskVolume is a duplicate at once, without being read again.
    static AddFile addingTo(catalogue::Recordset& tabData);
    // The same for whichever record set the function gives at the moment a file is
    // added (the main window's, which it may re-open); none is a failure (error 91).
    static AddFile addingTo(std::function<catalogue::Recordset*()> tabData);

    using Outcome = std::function<void(const QString& path, maintenance::AddOutcome outcome)>;

    ScanRun(WalkObserver& observer, AddFile addFile, int foundCapacity = FoundFiles::kCapacity);
    ~ScanRun();

    // Adds the files through the pipeline (workers ahead of the walk, batched commits)
    // instead of the AddFile function.
    void usePipeline(std::unique_ptr<ScanPipeline> pipeline);
    // Whether the folders are listed ahead of the walk on a thread of their own (the
    // walk goes and shows the same either way); by default only when the pipeline
    // runs ahead. settled: see FoldersAhead (its own by default).
    void setListAhead(bool listAhead, std::optional<std::chrono::milliseconds> settled = {})
    {
        m_listAhead = listAhead;
        m_listSettled = settled;
    }
    bool hasAddFile() const { return static_cast<bool>(m_addFile); }
    // Receives every file's final outcome in walk order (an added file once it is
    // committed).
    void setOutcome(Outcome outcome) { m_outcome = std::move(outcome); }
    // While this gives true, files are passed over (counted as duplicates) without
    // being read or stored.
    void setPassOver(std::function<bool()> passOver) { m_passOver = std::move(passOver); }

    // Sets gsPattern and checks that the search folder can be listed. A folder that
    // cannot shows "Drive not ready" (device unavailable or not ready) or the error's
    // text with "( frmWinSeek.cmdSearch_Click)", and gives false.
    bool prepare(const QString& searchFolder);
    // Walks the prepared search folder (DirDiver) and returns when the walk ends,
    // complete, cancelled or abandoned. Gives the abandon flag.
    bool walk();
    // Empties the found list and the counts.
    void reset();

    bool walking() const { return m_walking; }
    // The last walk was stopped by a failure of the catalogue itself (locked by another
    // program, disk full, damaged): one message was shown and no further file was read.
    bool stoppedByCatalogue() const { return m_stoppedByCatalogue; }
    const ScanCounts& counts() const { return m_counts; }
    const FoundFiles& found() const { return m_found; }
    const QString& searchFolder() const { return m_searchFolder; }

private:
    void catalogue(const QString& path);
    void leaveOut(const QString& folder);
    void settle(const QString& path, maintenance::AddOutcome outcome);

    WalkObserver& m_observer;
    AddFile m_addFile;
    std::unique_ptr<ScanPipeline> m_pipeline;
    Outcome m_outcome;
    std::function<bool()> m_passOver;
    std::optional<bool> m_listAhead;
    std::optional<std::chrono::milliseconds> m_listSettled;
    FoundFiles m_found;
    ScanCounts m_counts;
    QString m_searchFolder;
    int m_subfolderCount = 0;
    bool m_walking = false;
    bool m_stoppedByCatalogue = false;
};

} // namespace sdx::scan
