/*
 * Shows one splash at a time and brings up the main window when its timer runs out. showSplash
 * closes a splash still up, creates a new one and starts it through load. An event filter on the
 * main window notes whether it was shown in the meantime, which the tick needs for its decision.
 * Closing, by tick or by call, passes through closeEvent, which stops the timer, removes the
 * filter and clears g_current.
 */
#include "shell/ui/frmSplash.h"

#include "platform/ui/ScreenTwips.h"
#include "shell/ui/ProgramIcons.h"
#include "shell/ui/SplashPicture.h"
#include "shell/ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace sdx::shell {
namespace {

// Becomes null by itself when the splash is deleted, so it never dangles.
QPointer<frmSplash> g_current;
int g_intervalOverride = 0;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setStyleSheet(QStringLiteral("color: #f4efe2; background: transparent;"));
    return label;
}

} // namespace

frmSplash::frmSplash(QWidget* mainWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_mainWindow(mainWindow)
    , m_timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowIcon(programIcon());
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The splash deletes itself after closing, so nobody else may delete it or keep a plain
    // pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the splash is never the end of the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeToPixels(QSizeF(kWidthTwips, kHeightTwips), screenOf(this)));

    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    m_timer1->setTimerType(Qt::PreciseTimer); // a coarse timer may tick up to 5 % early
    connect(m_timer1, &QTimer::timeout, this, &frmSplash::onTimer1Tick);

    QFont version(QStringLiteral("Arial"));
    version.setPointSizeF(20.25);
    QFont product(QStringLiteral("Arial"));
    product.setPointSizeF(30);
    product.setBold(true);
    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(10);

    m_lblProduct = makeLabel(this, "lblProduct", QStringLiteral("Sonduvex32"), product);
    m_lblVersion = makeLabel(this, "lblVersion", QStringLiteral("Version 2.5"), version);
    m_lblNotice = makeLabel(this, "lblNotice", QStringLiteral("Catalogue of Standard MIDI Files"), small);
    m_lblCompany = makeLabel(this, "lblCompany", QStringLiteral("Tolvengar"), small);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->addStretch(3);
    layout->addWidget(m_lblProduct);
    layout->addWidget(m_lblVersion);
    layout->addStretch(4);
    layout->addWidget(m_lblNotice);
    layout->addWidget(m_lblCompany);

    if (m_mainWindow)
        m_mainWindow->installEventFilter(this);
}

frmSplash* frmSplash::showSplash(QWidget* mainWindow)
{
    if (g_current) {
        g_current->m_timer1->stop();
        // closeEvent clears g_current here, before the new splash is entered below.
        g_current->close();
    }
    auto* splash = new frmSplash(mainWindow);
    g_current = splash;
    splash->load();
    return splash;
}

void frmSplash::load()
{
    p_CenterForm(this);
    show();
    // Paints at once instead of waiting for the event loop, so the picture is there even if the
    // caller goes on with long work.
    repaint();
    // Zero and negative overrides both fall back to 3000 ms.
    m_timer1->setInterval(g_intervalOverride > 0 ? g_intervalOverride : kTimerInterval);
    m_timer1->start();
}

void frmSplash::closeSplashIfVisible()
{
    // Closing this way stops the timer, so the main window is not shown from here; that is left to
    // the caller.
    if (g_current && g_current->isVisible())
        g_current->close();
}

bool frmSplash::isShowing()
{
    return g_current && g_current->isVisible();
}

frmSplash* frmSplash::current()
{
    return g_current;
}

void frmSplash::setTimerIntervalForTests(int milliseconds)
{
    g_intervalOverride = milliseconds;
}

void frmSplash::onTimer1Tick()
{
    // Both values are copied before close, which sets off the deletion of this object.
    QPointer<QWidget> mainWindow = m_mainWindow;
    const bool wasShown = m_mainWindowWasShown;
    close();
    // Visible already is the usual case; a main window that was shown and has
    // closed again in the meantime must not come back.
    if (mainWindow && !wasShown && !mainWindow->isVisible())
        mainWindow->show();
}

void frmSplash::closeEvent(QCloseEvent* event)
{
    // Deletion is deferred to the event loop, so a timer left running could still tick on a closed
    // splash.
    m_timer1->stop();
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    // Only the current splash clears the pointer; an older one closing late must not wipe out its
    // successor.
    if (g_current == this)
        g_current = nullptr;
    QWidget::closeEvent(event);
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Show)
        m_mainWindowWasShown = true;
    // The filter only watches: the main window still gets the event.
    return QWidget::eventFilter(watched, event);
}

void frmSplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSplashPicture(painter, rect());
}

} // namespace sdx::shell
