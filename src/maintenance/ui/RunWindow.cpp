#include "maintenance/ui/RunWindow.h"

#include "catalogue/MainHost.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "platform/AppError.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "platform/ui/CenterForm.h"
#include "platform/ui/ScreenTwips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace sdx::maintenance {
namespace {

// Geometry in twips, as the window was laid out.
QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(pointToPixels(QPointF(left, top)), sizeToPixels(QSizeF(width, height)));
}

// What a screen reader says for a button: its caption without the access key mark.
QString spokenCaption(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

} // namespace

RunWindow::RunWindow(catalogue::MainHost& host, const RunWindowTexts& texts)
    : QDialog(nullptr,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_host(host)
    , m_mainWindow(host.mainWindow())
    , m_hasMainWindow(host.mainWindow() != nullptr)
    , m_texts(texts)
{
    setObjectName(m_texts.windowName);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(m_texts.title);
    buildControls();
    Form_Load();
}

RunWindow::~RunWindow()
{
    // The system ending the program unloads the window too.
    Form_Unload();
}

FoundSet RunWindow::foundSetOf(catalogue::MainHost& host)
{
    return [&host] { return host.dattabData().recordset(); };
}

void RunWindow::buildControls()
{
    setFixedSize(sizeToPixels(QSizeF(5655, 1695)));

    m_frame = new QGroupBox(this);
    m_frame->setObjectName(m_texts.frameName);
    m_frame->setGeometry(twipsRect(120, 60, 5415, 1035));

    m_start = new QPushButton(m_texts.startCaption, m_frame);
    m_start->setObjectName(m_texts.startName);
    m_start->setAccessibleName(spokenCaption(m_texts.startCaption));
    connect(m_start, &QPushButton::clicked, this, [this] { startClicked(); });

    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_frame);
    m_cancel->setObjectName(m_texts.cancelName);
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelClicked(); });

    placeButtons();

    m_counts = new QLabel(m_frame);
    m_counts->setObjectName(m_texts.countsName);
    m_counts->setGeometry(twipsRect(120, 780, 5175, 240));
    m_counts->setAlignment(Qt::AlignCenter);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(m_texts.progressName);
    m_progress->setGeometry(twipsRect(0, 1335, 5655, 360));
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->setTextVisible(false);
    // An empty found set shows an empty bar, not the busy indicator of a 0..0 range.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
}

void RunWindow::Form_Load()
{
    gbBusy = true;
    m_loaded = true;
    p_CenterForm(this, m_host.mainWindow());
    setCancelCaption(kExitCaption);
    // Minimised, toolbar and menus File, Edit and Options disabled; the record page
    // shows no record while the main window is busy.
    m_host.setBusy(true);
    // The last record and back, so that the record count is complete and the first
    // found record is current.
    if (catalogue::Recordset* set = m_host.dattabData().recordset()) {
        try {
            set->moveLast();
            set->moveFirst();
        } catch (const AppError&) {
            // A set that cannot move shows its failure when the run starts on it.
        }
    }
}

void RunWindow::Form_Unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    ShowRunLog();
    gbBusy = false;
    if (m_mainWindow || !m_hasMainWindow)
        m_host.setBusy(false);
}

void RunWindow::setCancelCaption(const QString& caption)
{
    m_cancel->setText(caption);
    m_cancel->setAccessibleName(spokenCaption(caption));
    placeButtons();
}

void RunWindow::placeButtons()
{
    // The designed button size, or larger where the desktop's font needs it; the pair
    // stays centred where it was designed to stand.
    const QRect start = twipsRect(1800, 360, 800, 375);
    const QRect cancel = twipsRect(2815, 360, 800, 375);
    const int gap = cancel.left() - start.right() - 1;
    const QSize startSize = start.size().expandedTo(m_start->minimumSizeHint());
    const QSize cancelSize = cancel.size().expandedTo(m_cancel->minimumSizeHint());
    const int height = std::max(startSize.height(), cancelSize.height());
    const int centreX = (start.left() + cancel.right() + 1) / 2;
    const int top = start.center().y() - height / 2;
    const int left = centreX - (startSize.width() + gap + cancelSize.width()) / 2;
    m_start->setGeometry(left, top, startSize.width(), height);
    m_cancel->setGeometry(left + startSize.width() + gap, top, cancelSize.width(), height);
}

void RunWindow::startClicked()
{
    // A click handed over while the run yields must not start a second run.
    if (foundSetRun().running())
        return;
    setWindowTitle(m_texts.runningCaption + QString::number(foundSetRun().foundCount()) + QStringLiteral(" records"));
    startRun();
}

void RunWindow::cancelClicked()
{
    const QString caption = m_cancel->text();
    if (caption == kCancelCaption) {
        gbRunning = false;
        setWindowTitle(m_texts.doneCaption);
    } else if (caption == kExitCaption && !foundSetRun().running()) {
        m_unloading = true;
        close();
    }
}

void RunWindow::closeEvent(QCloseEvent* event)
{
    // Only the Exit button closes the window.
    if (!m_unloading) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void RunWindow::reject()
{
    // Escape closes nothing, like the close box.
}

void RunWindow::runStarts(int recordCount)
{
    m_progress->setRange(0, std::max(recordCount, 1));
    m_start->setEnabled(false);
    m_counts->clear();
    m_cancel->setFocus();
    setCancelCaption(kCancelCaption);
}

void RunWindow::runProgress(int done)
{
    m_progress->setValue(done);
}

void RunWindow::runYields()
{
    toolkit().doEvents();
}

void RunWindow::runFinishes()
{
    setCancelCaption(kExitCaption);
    m_progress->setValue(0);
    m_start->setEnabled(true);
    if (isMinimized())
        showNormal();
    setWindowTitle(m_texts.doneCaption);
    m_counts->setText(countsText(foundSetRun().counts(), m_texts.rewrites));
}

} // namespace sdx::maintenance
