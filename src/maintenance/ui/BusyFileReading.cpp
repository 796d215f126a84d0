/*
 * Asks whether to read the files of incomplete records, then reads them while the main window is
 * busy and a progress dialog offers Cancel. The global gbRunning ties the pieces together:
 * BusyReading sets and clears it, each progress step polls it, and the offer looks at it
 * afterwards to tell a program that is ending from a mere Cancel.
 */
#include "maintenance/ui/BusyFileReading.h"

#include "catalogue/MainHost.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"

namespace sdx::maintenance {

FileReadingProgress::FileReadingProgress(
    const QString& objectName, const QString& title, const QString& text, int total)
    : m_dialog(text, QStringLiteral("&Cancel"), 0, total)
{
    m_dialog.setObjectName(objectName);
    m_dialog.setWindowTitle(title);
    m_dialog.setMinimumDuration(0);
    // With auto reset on, reaching the maximum would reset the dialog.
    m_dialog.setAutoReset(false);
    m_shown.start();
}

bool FileReadingProgress::step(int done, const QString& path)
{
    m_dialog.setValue(done);
    if (m_shown.elapsed() >= 40 || done == 0) {
        m_dialog.setLabelText(path);
        m_shown.restart();
    }
    // Events are handled before the two flags are read, so a Cancel click or a close that arrives
    // here stops the reading at this step.
    toolkit().doEvents();
    return gbRunning && !m_dialog.wasCanceled();
}

BusyReading::BusyReading(catalogue::MainHost& host)
    : m_host(host)
{
    gbRunning = true;
    m_host.setBusy(true);
}

BusyReading::~BusyReading()
{
    gbRunning = false;
    m_host.setBusy(false);
}

OfferOutcome offerMissingAnalysis(catalogue::MainHost& host, const catalogue::Database& db,
    const std::vector<RecordToRead>& missing, unsigned needed, const ReadingOffer& offer)
{
    OfferOutcome outcome;
    if (missing.empty())
        return outcome;
    const int n = static_cast<int>(missing.size());
    const QString question = n == 1 ? offer.oneRecord : offer.records.arg(n);
    if (toolkit().msgBox(question, mb::YesNo + mb::Question, offer.title) != answer::Yes) {
        outcome.leftOut = n;
        return outcome;
    }
    // Declared before the dialog, so destroyed after it: the progress window is gone before the
    // main window is released.
    BusyReading busy(host);
    FileReadingProgress dialog(offer.objectName, offer.title, offer.progressText, n);
    outcome.leftOut = readMissingAnalysis(db, missing, needed, [&dialog](int done, int, const QString& path) {
        return dialog.step(done, path);
    }).leftOut;
    // Must be read while busy still lives, because its destructor clears gbRunning too. After a
    // Cancel gbRunning is still true, so ending stays false and the caller goes on with what was
    // read.
    outcome.ending = !gbRunning;
    return outcome;
}

OfferOutcome offerMusicDetails(catalogue::MainHost& host, const catalogue::Database& db)
{
    static const ReadingOffer offer {
        QStringLiteral("Sonduvex32 Music details"),
        QStringLiteral("1 record has no music details yet. Read its file if it is present now?"),
        QStringLiteral("%1 records have no music details yet. Read the files that are present now?"),
        QStringLiteral("frmMusicDetails"),
        QStringLiteral("Reading files for their music details..."),
    };
    return offerMissingAnalysis(host, db, recordsWithoutMusicDetails(db), kMusicDetailsPart, offer);
}

} // namespace sdx::maintenance
