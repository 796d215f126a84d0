/*
 * Runs a scan from a small window and shows how it goes. cmdSearch_Click prepares m_run and calls
 * its walk, which reports back through the WalkObserver overrides and returns once the walk is
 * over. In between, walkYields handles pending events, so button clicks arrive while that call is
 * still on the stack. The captions of the two buttons decide what a click does and have to change
 * in step with the walk. The constructor marks the program busy and Form_Unload takes that back
 * once.
 */
#include "scan/ui/frmWinSeek.h"

#include "catalogue/MainHost.h"
#include "catalogue/RecordSource.h"
#include "platform/AppError.h"
#include "platform/Globals.h"
#include "platform/NativePath.h"
#include "platform/Toolkit.h"
#include "platform/VolumeLabel.h"
#include "platform/ui/AnnouncedText.h"
#include "platform/ui/CenterForm.h"
#include "platform/ui/ScreenTwips.h"
#include "scan/FolderListing.h"
#include "scan/ScanPipeline.h"
#include "scan/ui/FoundFilesModel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace sdx::scan {
namespace {

// The first three counts are given even when they are 0, the folder counts only when there is
// something to tell: 3 added and 1 duplicate give "3 added, 1 already catalogued, 0 failed".
QString summaryText(const ScanCounts& counts)
{
    QString text = QStringLiteral("%1 added, %2 already catalogued, %3 failed")
                       .arg(counts.added)
                       .arg(counts.duplicates)
                       .arg(counts.failed);
    if (counts.otherVolumeFolders > 0)
        text += QStringLiteral(", %1 folders on another volume left out").arg(counts.otherVolumeFolders);
    if (counts.foldersFailed > 0)
        text += QStringLiteral(", %1 folders could not be read").arg(counts.foldersFailed);
    return text;
}

} // namespace
namespace {

const QString kSearchCaption = QStringLiteral("&Search");
const QString kResetCaption = QStringLiteral("&Reset");
const QString kExitCaption = QStringLiteral("E&xit");
const QString kCancelCaption = QStringLiteral("&Cancel");

// The lambda keeps a reference to the host, so the host has to outlive the pipeline.
std::unique_ptr<ScanPipeline> mainRecordSet(catalogue::MainHost& host)
{
    // The record set is looked up for every file: the main window owns it.
    return std::make_unique<ScanPipeline>(
        [&host] { return host.dattabData().recordset(); }, ScanPipeline::defaultWorkers());
}

// Geometry in twips, as the window was laid out.
QRect twipsRect(int left, int top, int width, int height)
{
    // A twip is 1/1440 inch: a button of 1455 by 405 is about 1.01 by 0.28 inch.
    return QRect(pointToPixels(QPointF(left, top)), sizeToPixels(QSizeF(width, height)));
}

} // namespace

// m_run is handed this window as its observer before any control exists, so no walk may start
// until buildControls has run.
frmWinSeek::frmWinSeek(catalogue::MainHost& host, ScanRun::AddFile addFile)
    : QDialog(nullptr,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_host(host)
    , m_run(*this, std::move(addFile))
{
    // An addFile given by the caller takes precedence; the pipeline on the main window's record
    // set is set up only without one.
    if (!m_run.hasAddFile())
        m_run.usePipeline(mainRecordSet(host));
    // A window taken away while its walk runs (the program ends: a shutdown hides it
    // without its close handling) stores nothing more: the walk only finds its way out.
    m_run.setPassOver([this] { return !isVisible(); });
    setObjectName(QStringLiteral("frmWinSeek"));
    // Closing deletes the window, so it has to be created with new and must not be used once it
    // has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Sonduvex32 Scan"));
    buildControls();

    // Loading: busy rule, caption, centred over the main window, main window minimised.
    gbBusy = true;
    // From here on Form_Unload has a busy state to take back.
    m_loaded = true;
    setWindowTitle(QStringLiteral("Searchpath ") + gsSearchPath);
    // Has to come before setBusy, which minimises the main window this one is centred over.
    p_CenterForm(this, m_host.mainWindow());
    m_host.setBusy(true);
}

frmWinSeek::~frmWinSeek()
{
    // Covers a window destroyed without an accepted close, which would otherwise leave the program
    // busy. The host must still exist at this point.
    Form_Unload();
}

void frmWinSeek::buildControls()
{
    setFixedSize(sizeToPixels(QSizeF(6480, 2310)));

    lblfound = new QLabel(this);
    lblfound->setObjectName(QStringLiteral("lblfound"));
    lblfound->setGeometry(twipsRect(120, 120, 1000, 285));

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setAccessibleName(QStringLiteral("Files found"));
    lblCount->setGeometry(twipsRect(1200, 120, 1500, 285));

    lblFoundFiles = new QLabel(this);
    lblFoundFiles->setObjectName(QStringLiteral("lblFoundFiles"));
    lblFoundFiles->setAccessibleName(QStringLiteral("File being catalogued"));
    lblFoundFiles->setGeometry(twipsRect(120, 480, 6240, 285));
    lblFoundFiles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    lblOtherVolumes = new QLabel(this);
    lblOtherVolumes->setObjectName(QStringLiteral("lblOtherVolumes"));
    lblOtherVolumes->setGeometry(twipsRect(120, 765, 6240, 285));
    lblOtherVolumes->hide();

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setAccessibleName(QStringLiteral("What the scan did"));
    lblSummary->setGeometry(twipsRect(120, 1560, 6240, 285));
    lblSummary->hide();

    cmdSearch = new QPushButton(kSearchCaption, this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdSearch->setGeometry(twipsRect(1560, 1080, 1455, 405));
    cmdSearch->setDefault(true);
    connect(cmdSearch, &QPushButton::clicked, this, &frmWinSeek::cmdSearch_Click);

    cmdExit = new QPushButton(kExitCaption, this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(twipsRect(3465, 1080, 1455, 405));
    connect(cmdExit, &QPushButton::clicked, this, &frmWinSeek::cmdExit_Click);

    prgSeek = new QProgressBar(this);
    prgSeek->setObjectName(QStringLiteral("prgSeek"));
    prgSeek->setAccessibleName(QStringLiteral("Progress in the current folder"));
    prgSeek->setGeometry(twipsRect(0, 1950, 6480, 360));
    // QProgressBar shows a busy animation when both ends are 0; 0 to 1 with the value 0 gives an
    // empty bar.
    prgSeek->setRange(0, 1);
    prgSeek->setValue(0);
    prgSeek->setTextVisible(false);

    // The hidden listing controls: the found list, the current folder's subfolders and
    // matching files, the drive (mount point) of the search folder and the pattern box.
    lstFoundFiles = new QListView(this);
    lstFoundFiles->setObjectName(QStringLiteral("lstFoundFiles"));
    m_foundModel = new FoundFilesModel(m_run.found(), this);
    lstFoundFiles->setModel(m_foundModel);
    lstFoundFiles->hide();

    dirList = new QListWidget(this);
    dirList->setObjectName(QStringLiteral("dirList"));
    dirList->hide();
    filList = new QListWidget(this);
    filList->setObjectName(QStringLiteral("filList"));
    filList->hide();
    drvList = new QComboBox(this);
    drvList->setObjectName(QStringLiteral("drvList"));
    drvList->hide();
    txtSearchSpec = new QLineEdit(QStringLiteral("*.*"), this);
    txtSearchSpec->setObjectName(QStringLiteral("txtSearchSpec"));
    txtSearchSpec->hide();
}

void frmWinSeek::cmdSearch_Click()
{
    // A click handed over while the walk yields must not start a second walk.
    if (m_run.walking())
        return;
    // One button serves both steps: the caption turns to "&Reset" after a walk and p_Reset turns
    // it back, so walk and reset alternate.
    if (cmdSearch->text() == kResetCaption) {
        p_Reset();
        return;
    }
    // A refused preparation leaves captions and state untouched, and the next click tries again.
    if (!m_run.prepare(gsSearchPath))
        return;
    try {
        drvList->clear();
        drvList->addItem(volumeLabels().mountPoint(gsSearchPath));
    } catch (const AppError&) {
        // The drive list is only shown nowhere; the walk itself reports unreadable folders.
    }
    // Changed before the walk starts, because cmdExit_Click reads this caption to tell a cancel
    // from an exit.
    cmdExit->setText(kCancelCaption);
    m_state = State::Walking;
    m_run.walk();
    // The display interval may have held back the last file found; it is shown now. A walk that
    // found nothing leaves shown at true and paints no file.
    if (!m_progress.shown)
        showProgress();
    // A cancelled walk comes through here as well: it ends in Done, with its summary, and needs a
    // reset before the next one.
    cmdSearch->setText(kResetCaption);
    cmdSearch->setFocus();
    setWindowTitle(QStringLiteral("Searching done"));
    setAnnouncedText(lblSummary, summaryText(m_run.counts()));
    lblSummary->show();
    cmdExit->setText(kExitCaption);
    prgSeek->setValue(0);
    m_state = State::Done;
}

void frmWinSeek::cmdExit_Click()
{
    // Cancelling only clears gbRunning and leaves the window open. The caption goes back to
    // "E&xit" when walk() has returned to cmdSearch_Click.
    if (cmdExit->text() == kCancelCaption) {
        gbRunning = false;
        setWindowTitle(QStringLiteral("Cancel acknowledged"));
        return;
    }
    // Closing would delete the window while its own walk() is still running further up the stack.
    if (m_run.walking())
        return;
    m_host.p_RefreshData();
    m_host.p_CheckDataForm();
    // closeEvent looks for this flag; without it the close() below would be refused like the close
    // box.
    m_unloading = true;
    close();
}

void frmWinSeek::p_Reset()
{
    setWindowTitle(QStringLiteral("Searchpath ") + gsSearchPath);
    // The list is emptied first and the model told afterwards, since the model shows that very
    // list.
    m_run.reset();
    m_foundModel->cleared();
    // Puts shown back to true and maximum to 1, so a next walk that finds nothing does not paint
    // the last file of this one.
    m_progress = {};
    setAnnouncedText(lblCount, QStringLiteral(" "));
    setAnnouncedText(lblFoundFiles, QStringLiteral(" "));
    lblfound->setText(QStringLiteral(" "));
    lblOtherVolumes->clear();
    lblOtherVolumes->hide();
    lblSummary->clear();
    lblSummary->hide();
    gbRunning = false;
    prgSeek->setValue(0);
    cmdSearch->setText(kSearchCaption);
    cmdExit->setText(kExitCaption);
    dirList->clear();
    filList->clear();
    m_state = State::Ready;
}

void frmWinSeek::closeEvent(QCloseEvent* event)
{
    if (!m_unloading) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void frmWinSeek::reject()
{
    // Escape closes nothing, like the close box.
}

void frmWinSeek::Form_Unload()
{
    // A normal exit comes here twice, from closeEvent and later from the destructor. Deletion
    // after a close is deferred, so without this guard the second call could clear a busy state
    // that another window has set meanwhile.
    if (!m_loaded)
        return;
    m_loaded = false;
    gbBusy = false;
    m_host.setBusy(false);
}

void frmWinSeek::walkEntersFolder(const QString& folder)
{
    // The caption and the file line name the same folder: a file of the folder left
    // is no longer shown once another is entered.
    setWindowTitle(QStringLiteral("...searching ") + platform::readablePath(folder));
    // The line is blanked with a space, hence the trimming. A line already blank is not announced
    // again.
    if (!lblFoundFiles->text().trimmed().isEmpty())
        setAnnouncedText(lblFoundFiles, QStringLiteral(" "));
}

void frmWinSeek::walkShowsFilesLabel()
{
    lblfound->setText(QStringLiteral("Files"));
}

void frmWinSeek::walkListsFolder(const FolderListing& listing)
{
    dirList->clear();
    for (const FolderListing::Subfolder& subfolder : listing.subfolders())
        dirList->addItem(platform::readablePath(subfolder.path));
    filList->clear();
    filList->addItems(listing.fileNames());
}

void frmWinSeek::walkStartsFiles(int fileCount)
{
    // Only remembered here: walkFoundFile carries it over and showProgress puts it on the bar.
    m_progress.maximum = fileCount;
}

void frmWinSeek::walkFoundFile(const QString& path, int numberInFolder, int foundSoFar)
{
    // Stays outside the interval test below: the model has to hear of each file, or its row count
    // falls behind the found list.
    m_foundModel->appended();
    // The old maximum is read before the assignment, so the folder's file count survives from file
    // to file.
    m_progress = { path, numberInFolder, m_progress.maximum, foundSoFar, false };
    // With 40 ms, the first file is shown because the timer has not started, one 25 ms later is
    // skipped, and one 41 ms after the first is shown. An interval of 0 shows every file.
    if (m_displayIntervalMs <= 0 || !m_sinceShown.isValid() || m_sinceShown.elapsed() >= m_displayIntervalMs)
        showProgress();
}

void frmWinSeek::showProgress()
{
    // Names the folder of the file, "/music/a" for "/music/a/x.mid", which also corrects the title
    // after the walk has come back from a subfolder.
    if (!m_progress.path.isEmpty())
        setWindowTitle(QStringLiteral("...searching ") + platform::readablePath(QFileInfo(m_progress.path).path()));
    setAnnouncedText(lblFoundFiles, platform::readablePath(m_progress.path));
    // The maximum goes first, because QProgressBar ignores a value outside its range: after a
    // folder of 3 files, a value of 50 would be lost if it were set before a maximum of 200.
    prgSeek->setMaximum(m_progress.maximum);
    prgSeek->setValue(m_progress.number);
    setAnnouncedText(lblCount, QLatin1Char(' ') + QString::number(m_progress.found));
    m_progress.shown = true;
    m_sinceShown.start();
}

void frmWinSeek::walkYields()
{
    // Clicks are delivered inside this call and so in the middle of the walk, which is why both
    // click handlers ask m_run.walking().
    toolkit().doEvents();
}

void frmWinSeek::walkLeavesOutFolder(const QString& folder)
{
    // The folders themselves are named in the activity log.
    (void)folder;
    // The run counts the folder before it calls, so the total read here already includes it.
    lblOtherVolumes->setText(
        QStringLiteral("Folders on another volume, left out: %1").arg(m_run.counts().otherVolumeFolders));
    lblOtherVolumes->show();
}

} // namespace sdx::scan
