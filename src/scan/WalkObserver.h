#pragma once

#include <QString>

namespace sdx::scan {

class FolderListing;

// What the folder walk shows as it goes. The scan window puts it on its controls,
// the command line on the terminal; tests record it.
class WalkObserver
{
public:
    virtual ~WalkObserver() = default;

    // A subfolder is about to be walked ("...searching " + folder).
    virtual void walkEntersFolder(const QString& folder) = 0;
    // A folder was entered and the walk goes on (lblfound "Files").
    virtual void walkShowsFilesLabel() = 0;
    // The folder listing now shows this folder (on entry, and again whenever the walk
    // of one of its subfolders has returned).
    virtual void walkListsFolder(const FolderListing& listing) = 0;
    // The files of a folder are about to be catalogued (progress maximum).
    virtual void walkStartsFiles(int fileCount) = 0;
    // A file was found and added to the found list: its full path, its number within
    // its folder (1 for the first) and the number of files found so far.
    virtual void walkFoundFile(const QString& path, int numberInFolder, int foundSoFar) = 0;
    // Pending user input is handled here; this is where Cancel takes effect.
    virtual void walkYields() = 0;
    // A subfolder on another volume (a file system mounted inside the tree) was left
    // out; the scan run has counted and logged it.
    virtual void walkLeavesOutFolder(const QString& folder) { (void)folder; }
};

} // namespace sdx::scan
