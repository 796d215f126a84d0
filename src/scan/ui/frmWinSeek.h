#pragma once

#include "scan/ScanRun.h"
#include "scan/WalkObserver.h"

#include <QDialog>
#include <QElapsedTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace sdx::catalogue {
class MainHost;
}

namespace sdx::scan {

class FoundFilesModel;

// The scan window: "&Search" walks gsSearchPath and catalogues every MIDI file
// found; "&Cancel" stops the walk, "&Reset" makes it ready for another walk, "E&xit"
// refreshes the main window and closes. While it is loaded the main window is busy
// (minimised, toolbar and menus File, Edit and Options disabled, gbBusy set). The
// title-bar close box and Escape are refused: the window closes only through Exit.
class frmWinSeek : public QDialog, private WalkObserver
{
    Q_OBJECT
public:
    enum class State { Ready, Walking, Done };

    // addFile: how a found file becomes a record; by default OpenFileForMidiInfo on
    // the main window's record set (dattabData).
    explicit frmWinSeek(catalogue::MainHost& host, ScanRun::AddFile addFile = {});
    ~frmWinSeek() override;

    State state() const { return m_state; }
    const ScanRun& run() const { return m_run; }

    // The file being catalogued, its number and the count are shown at most this
    // often (milliseconds; 0: for every file). Painting the window for each of
    // thousands of files a second would cost more than cataloguing them, and no eye
    // follows faster than this; the last file of a walk is always shown.
    static constexpr int kDisplayIntervalMs = 40;
    void setDisplayInterval(int milliseconds) { m_displayIntervalMs = milliseconds; }

public slots:
    void cmdSearch_Click();
    void cmdExit_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildControls();
    void p_Reset();
    void Form_Unload();
    void showProgress();

    void walkEntersFolder(const QString& folder) override;
    void walkShowsFilesLabel() override;
    void walkListsFolder(const FolderListing& listing) override;
    void walkStartsFiles(int fileCount) override;
    void walkFoundFile(const QString& path, int numberInFolder, int foundSoFar) override;
    void walkYields() override;
    void walkLeavesOutFolder(const QString& folder) override;

    catalogue::MainHost& m_host;
    ScanRun m_run;
    State m_state = State::Ready;
    bool m_loaded = false;
    bool m_unloading = false;

    struct Progress
    {
        QString path;
        int number = 0;
        int maximum = 1;
        int found = 0;
        bool shown = true;
    };
    Progress m_progress;
    int m_displayIntervalMs = kDisplayIntervalMs;
    QElapsedTimer m_sinceShown;

    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdExit = nullptr;
    QLabel* lblfound = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblFoundFiles = nullptr;
    QLabel* lblOtherVolumes = nullptr; // shown once a folder on another volume was left out
    QLabel* lblSummary = nullptr; // what the walk did, once it is done
    QProgressBar* prgSeek = nullptr;
    QListView* lstFoundFiles = nullptr;
    FoundFilesModel* m_foundModel = nullptr;
    QListWidget* dirList = nullptr;
    QListWidget* filList = nullptr;
    QComboBox* drvList = nullptr;
    QLineEdit* txtSearchSpec = nullptr;
};

} // namespace sdx::scan
