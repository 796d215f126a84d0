/*
 * Finds the help document on disk and shows it in a text browser inside a window of its own.
 * Callers first ask documentPath for the file, then construct the window with that path and call
 * showContents, which can be repeated on the same window. The extra search folders are shared by
 * the whole process and must be set before the lookup.
 */
#include "shell/ui/HelpWindow.h"

#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace sdx::shell {
namespace {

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
    QStringList folders = extraFolders();
    // The first folder that holds the file wins, so an extra folder takes precedence over the
    // application directory.
    folders << QCoreApplication::applicationDirPath() << programFolder();
    for (const QString& folder : folders) {
        // An empty name would turn into a path at the file system root.
        if (folder.isEmpty())
            continue;
        const QFileInfo candidate(folder + QLatin1Char('/') + kDocumentName);
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return {};
}

HelpWindow::HelpWindow(const QString& documentPath, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Sonduvex32 Help"));
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    m_browser->setOpenExternalLinks(false);
    m_browser->setSource(QUrl::fromLocalFile(documentPath));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(640, 520);
}

void HelpWindow::showContents()
{
    m_browser->scrollToAnchor(QStringLiteral("contents"));
    show();
    raise();
    activateWindow();
}

} // namespace sdx::shell
