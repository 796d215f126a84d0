/*
 * Builds the about box in its constructor and fills it before it is shown. The constructor creates
 * the labels and the OK button, lays them out and ends with load, which centres the box and writes
 * the version and memory texts. showModal then runs it until it is closed. A double click on the
 * icon is caught by an event filter, which closes the box and starts the splash.
 */
#include "shell/ui/frmAbout.h"

#include "platform/MemoryStatus.h"
#include "platform/ui/ScreenTwips.h"
#include "shell/AboutTexts.h"
#include "shell/ui/ProgramIcons.h"
#include "shell/ui/WindowPlacement.h"
#include "shell/ui/frmSplash.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace sdx::shell {
namespace {

// Twips are 1440 to the inch, so at 96 dpi (15 twips to a pixel) the icon comes to 49 by 45
// pixels.
constexpr double kIconWidthTwips = 735;
constexpr double kIconHeightTwips = 675;

QLabel* makeLabel(QWidget* parent, int index, const QString& text, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("lbltxt_%1").arg(index));
    // Callers choose the horizontal side only; vertical centring is added here for every label.
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

void setBold(QLabel* label, bool underline = false)
{
    QFont font = label->font();
    font.setBold(true);
    font.setUnderline(underline);
    label->setFont(font);
}

} // namespace

frmAbout::frmAbout(QWidget* mainWindow)
    : QDialog(mainWindow,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About..."));
    // The size is fixed before load centres the box, because centring depends on it. At 96 dpi it
    // is 293 by 189 pixels.
    setFixedSize(sizeToPixels(QSizeF(kWidthTwips, kHeightTwips), screenOf(mainWindow)));

    const QSize iconSize = sizeToPixels(QSizeF(kIconWidthTwips, kIconHeightTwips), screenOf(mainWindow));
    m_picIcon = new QLabel(this);
    m_picIcon->setObjectName(QStringLiteral("picIcon"));
    m_picIcon->setFixedSize(iconSize);
    m_picIcon->setScaledContents(true);
    m_picIcon->setPixmap(programIcon().pixmap(iconSize));
    setWindowIcon(programIcon());
    m_picIcon->setAccessibleName(QStringLiteral("Sonduvex32"));
    // A plain QLabel has no double-click signal, so the box watches the label's events itself.
    m_picIcon->installEventFilter(this);

    m_lbltxt[0] = makeLabel(this, 0, QString());
    setBold(m_lbltxt[0]);
    m_lbltxt[1] = makeLabel(this, 1, QStringLiteral("Catalogue of Standard MIDI Files"));
    m_lbltxt[2] = makeLabel(this, 2, QStringLiteral("by Tolvengar"));
    // Each label sits at the index that is also part of its object name. Index 4 is skipped and
    // stays null, so loops over the array must allow for that.
    m_lbltxt[3] = makeLabel(this, 3, QStringLiteral("Physical memory"), Qt::AlignRight);
    setBold(m_lbltxt[3], true);
    m_lbltxt[5] = makeLabel(this, 5, QStringLiteral("Total :"), Qt::AlignRight);
    setBold(m_lbltxt[5]);
    m_lbltxt[6] = makeLabel(this, 6, QString());
    m_lbltxt[7] = makeLabel(this, 7, QStringLiteral("Available :"), Qt::AlignRight);
    setBold(m_lbltxt[7]);
    m_lbltxt[8] = makeLabel(this, 8, QString());

    m_cmdOk = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setDefault(true);
    m_cmdOk->setAutoDefault(true);
    connect(m_cmdOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    for (int index : { 0, 1, 2 })
        texts->addWidget(m_lbltxt[index]);
    auto* top = new QHBoxLayout;
    top->addWidget(m_picIcon, 0, Qt::AlignTop | Qt::AlignLeft);
    top->addLayout(texts, 1);

    auto* memory = new QGridLayout;
    memory->addWidget(m_lbltxt[3], 0, 0);
    memory->addWidget(m_lbltxt[5], 1, 0);
    memory->addWidget(m_lbltxt[6], 1, 1);
    memory->addWidget(m_lbltxt[7], 2, 0);
    memory->addWidget(m_lbltxt[8], 2, 1);
    memory->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOk);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addStretch(1);
    outer->addLayout(memory);
    outer->addLayout(buttons);

    // Comes last because load writes into labels 0, 6 and 8, which must exist by then.
    load();
}

void frmAbout::load()
{
    // No window icon: an empty picture instead of the program's.
    QPixmap none(16, 16);
    none.fill(Qt::transparent);
    setWindowIcon(QIcon(none));
    p_CenterForm(this, m_mainWindow);
    // Read once for each box; the figures do not change while it is open.
    const MemoryStatus memory = readMemoryStatus();
    m_lbltxt[0]->setText(versionText(programFileVersion()));
    m_lbltxt[6]->setText(totalMemoryText(memory.totalBytes));
    m_lbltxt[8]->setText(availableMemoryText(memory.totalBytes, memory.loadPercent));
}

void frmAbout::showModal(QWidget* mainWindow)
{
    // The box lives on the stack: exec returns when it is closed, and the box is destroyed on
    // leaving this method.
    frmAbout box(mainWindow);
    box.exec();
}

QLabel* frmAbout::lbltxt(int index) const
{
    return index >= 0 && index < 9 ? m_lbltxt[index] : nullptr;
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picIcon && event->type() == QEvent::MouseButtonDblClick) {
        // The splash comes back for its full time once the box has gone.
        QPointer<QWidget> mainWindow = m_mainWindow;
        // This only hides the box and ends its exec loop. The object lives on until this handler
        // has returned, so the lines below may still run.
        accept();
        frmSplash::showSplash(mainWindow);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace sdx::shell
