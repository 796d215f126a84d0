/*
 * Finds the help document on disk and shows it in a text browser with navigation buttons and a
 * find box. The constructor loads the page and wires the controls; showContents() then scrolls to
 * the contents, places the window once and brings it to the front. The Enter, F3 and typing paths
 * all end in findNext(), which uses the browser's text cursor as its memory: the selected match is
 * where the next search begins.
 */
#include "shell/ui/HelpWindow.h"

#include "platform/ProgramFolder.h"
#include "shell/HelpPlacement.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace sdx::shell {
namespace {

// A function-local static is built at its first use, so the list can be set before any window
// exists. It is shared by the whole program.
QStringList& extraFolders()
{
    static QStringList folders;
    return folders;
}

} // namespace

void HelpWindow::setExtraSearchFolders(const QStringList& folders)
{
    extraFolders() = folders;
}

QString HelpWindow::documentPath()
{
    // The order is the priority, and the first folder holding the file wins: extra folders, then
    // the executable's folder, then programFolder().
    QStringList folders = extraFolders();
    folders << QCoreApplication::applicationDirPath() << programFolder();
    for (const QString& folder : folders) {
        // An empty entry would turn into "/sonduvex.html" and search the root of the file system.
        if (folder.isEmpty())
            continue;
        const QFileInfo candidate(folder + QLatin1Char('/') + kDocumentName);
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return {};
}

QToolButton* HelpWindow::navigationButton(const QString& name, const QString& text, const QString& themeIcon)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text);
    // A theme without this icon gives an empty one; the text beside it still names the button.
    button->setIcon(QIcon::fromTheme(themeIcon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

HelpWindow::HelpWindow(const QString& documentPath, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
    , m_findBox(new QLineEdit(this))
    , m_findNote(new QLabel(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Sonduvex32 Help"));
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    m_browser->setOpenExternalLinks(false);
    m_browser->setSource(QUrl::fromLocalFile(documentPath));

    QToolButton* back
        = navigationButton(QStringLiteral("cmdHelpBack"), QStringLiteral("&Back"), QStringLiteral("go-previous"));
    QToolButton* forward
        = navigationButton(QStringLiteral("cmdHelpForward"), QStringLiteral("&Forward"), QStringLiteral("go-next"));
    QToolButton* contents
        = navigationButton(QStringLiteral("cmdHelpContents"), QStringLiteral("&Contents"), QStringLiteral("go-home"));
    // setShortcut() replaces the Alt key that the "&" in the text gave the button, so it has to
    // follow setText(), which would overwrite it. Contents keeps its Alt+C.
    back->setShortcut(QKeySequence::Back);
    forward->setShortcut(QKeySequence::Forward);
    // The first setSource() ran before the signals below were connected, so the starting state is
    // set by hand. From then on the browser's history signals switch both buttons.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(contents, &QToolButton::clicked, this, [this] {
        // Going through setSource() enters the jump in the history, so Back can return from it;
        // showContents() merely scrolls and leaves the history alone.
        m_browser->setSource(QUrl(QStringLiteral("#contents")));
        m_browser->scrollToAnchor(QStringLiteral("contents"));
    });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);

    auto* findLabel = new QLabel(QStringLiteral("F&ind:"), this);
    findLabel->setBuddy(m_findBox);
    m_findBox->setObjectName(QStringLiteral("txtHelpFind"));
    m_findBox->setAccessibleName(QStringLiteral("Find in the help"));
    m_findBox->setPlaceholderText(QStringLiteral("Find in this page"));
    m_findBox->setClearButtonEnabled(true);
    m_findNote->setObjectName(QStringLiteral("lblHelpFindNote"));
    connect(m_findBox, &QLineEdit::returnPressed, this, [this] { findNext(false); });
    connect(m_findBox, &QLineEdit::textChanged, this, [this] {
        m_findNote->clear();
        // Searching as one types starts again from the top of what is shown.
        QTextCursor from = m_browser->textCursor();
        // Collapsing the selection to its start lets a growing word match in place. With "no"
        // selected at 10 to 12, typing "t" searches from 10 and can find "not" there; from the old
        // selection the search would begin at 12 and skip it.
        from.setPosition(from.selectionStart());
        m_browser->setTextCursor(from);
        if (!m_findBox->text().isEmpty())
            findNext(false);
    });
    auto* findShortcut = new QShortcut(QKeySequence::Find, this);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        m_findBox->setFocus(Qt::ShortcutFocusReason);
        m_findBox->selectAll();
    });
    auto* nextShortcut = new QShortcut(QKeySequence::FindNext, this);
    connect(nextShortcut, &QShortcut::activated, this, [this] { findNext(false); });
    auto* previousShortcut = new QShortcut(QKeySequence::FindPrevious, this);
    connect(previousShortcut, &QShortcut::activated, this, [this] { findNext(true); });
    auto* previousFromBox = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), m_findBox);
    // This limits Shift+Enter to the time the find box itself has the focus; the other shortcuts
    // work anywhere in the window.
    previousFromBox->setContext(Qt::WidgetShortcut);
    connect(previousFromBox, &QShortcut::activated, this, [this] { findNext(true); });

    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(contents);
    bar->addStretch();
    bar->addWidget(findLabel);
    bar->addWidget(m_findBox, 1);
    bar->addWidget(m_findNote);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(bar);
    layout->addWidget(m_browser);
    setTabOrder(m_findBox, m_browser);
    resize(640, 520);
}

bool HelpWindow::findNext(bool backwards)
{
    const QString text = m_findBox->text();
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextDocument* document = m_browser->document();
    // With a selection in the cursor, find() starts after it going forwards and before it going
    // backwards, so repeated calls step from match to match.
    QTextCursor found = document->find(text, m_browser->textCursor(), flags);
    if (found.isNull()) {
        // Round the end of the document.
        QTextCursor start(document);
        // A new cursor stands at the start of the document, which suits the forward search; a
        // backward one has to begin at the end.
        if (backwards)
            start.movePosition(QTextCursor::End);
        // The second search covers the whole document, so a single match is found again and still
        // counts as success.
        found = document->find(text, start, flags);
    }
    if (found.isNull()) {
        m_findNote->setText(QStringLiteral("Not found"));
        // The text cursor is left as it was, so a failed search does not lose the reader's place.
        return false;
    }
    m_findNote->clear();
    m_browser->setTextCursor(found);
    m_browser->ensureCursorVisible();
    return true;
}

void HelpWindow::showContents()
{
    // This runs on each call, so a help window left open further down returns to its contents.
    m_browser->scrollToAnchor(QStringLiteral("contents"));
    if (!m_placed) {
        // Beside the window it explains, not over it; where the user moves it later
        // it stays.
        QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
        QScreen* screen = main ? main->screen() : this->screen();
        if (main && screen) {
            // size() leaves out the title bar and borders, while helpWindowPosition() expects them
            // included. The difference between the two geometries is what the frame adds, and
            // move() in turn takes the frame's corner.
            const QSize frameExtra = frameGeometry().size() - geometry().size();
            const QPoint at
                = helpWindowPosition(main->frameGeometry(), size() + frameExtra, screen->availableGeometry());
            move(at);
        }
        // Set even when there was no parent window to stand beside, so placing is tried only on
        // the first call.
        m_placed = true;
    }
    show();
    // show() does nothing for a window that is already visible, so raising and activating bring it
    // out from behind others.
    raise();
    activateWindow();
}

} // namespace sdx::shell
