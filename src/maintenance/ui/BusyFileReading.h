#pragma once

#include "maintenance/FingerprintRun.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>

#include <vector>

namespace sdx::catalogue {
class Database;
class MainHost;
} // namespace sdx::catalogue

namespace sdx::maintenance {

// The progress of reading files (for fingerprints or signatures), with its Cancel
// button, in a window of its own while the main window is busy. The label shows the
// file at most every few hundredths of a second. The reading stops at Cancel and when
// the program is ending (gbRunning cleared by the main window's unload).
class FileReadingProgress
{
public:
    FileReadingProgress(const QString& objectName, const QString& title, const QString& text, int total);
    // After each file: false when the reading is to stop.
    bool step(int done, const QString& path);

private:
    QProgressDialog m_dialog;
    QElapsedTimer m_shown;
};

// The busy rule for the time of the reading, as for the scan and the runs: the main
// window minimised with its toolbar and menus disabled, so that a close asks and is
// refused and the system's end of the program stops the reading.
class BusyReading
{
public:
    explicit BusyReading(catalogue::MainHost& host);
    ~BusyReading();
    BusyReading(const BusyReading&) = delete;
    BusyReading& operator=(const BusyReading&) = delete;

private:
    catalogue::MainHost& m_host;
};

// The texts of a command's offer of the one-time run: the question for one record and
// for several (%1: how many), and the progress window's object name and text.
struct ReadingOffer
{
    QString title;
    QString oneRecord;
    QString records;
    QString objectName;
    QString progressText;
};

struct OfferOutcome
{
    int leftOut = 0; // records that still lack what was needed (not read, refused, not reached)
    bool ending = false; // the program is ending: nothing more is to be written or shown
};

// Offers to read the files of the records that lack the parts `needed`, and when the
// user agrees reads each once for every part it lacks (see readMissingAnalysis), busy,
// with progress and Cancel; what was read stays stored.
OfferOutcome offerMissingAnalysis(catalogue::MainHost& host, const catalogue::Database& db,
    const std::vector<RecordToRead>& missing, unsigned needed, const ReadingOffer& offer);

// The offer of the music details, for the commands that show, find or count them:
// "Sonduvex32 Music details", "N records have no music details yet. ...". Throws AppError
// when the records cannot be listed.
OfferOutcome offerMusicDetails(catalogue::MainHost& host, const catalogue::Database& db);

} // namespace sdx::maintenance
