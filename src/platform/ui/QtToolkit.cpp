#include "platform/ui/QtToolkit.h"

#include "platform/DialogPath.h"
#include "platform/ErrorNumbers.h"
#include "platform/FileDialogFilter.h"
#include "platform/ui/ChoiceDialog.h"
#include "platform/ui/TitleRoom.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QStorageInfo>
#include <QUrl>

namespace sdx {
namespace {

using SB = QMessageBox::StandardButton;

QList<SB> buttonOrder(int code)
{
    switch (code & mb::ButtonsMask) {
    case mb::OkCancel:
        return { SB::Ok, SB::Cancel };
    case mb::AbortRetryIgnore:
        return { SB::Abort, SB::Retry, SB::Ignore };
    case mb::YesNoCancel:
        return { SB::Yes, SB::No, SB::Cancel };
    case mb::YesNo:
        return { SB::Yes, SB::No };
    case mb::RetryCancel:
        return { SB::Retry, SB::Cancel };
    default:
        return { SB::Ok };
    }
}

// The window a box or dialog belongs to: the active one, but never a window that goes
// away by itself (the splash closes on its timer), since a box goes with its parent.
QWidget* dialogParent()
{
    QWidget* active = QApplication::activeWindow();
    if (active && active->windowType() == Qt::SplashScreen)
        return nullptr;
    return active;
}

// The program breaks lines as "\n\r" (and sometimes "\r\n"); Qt breaks at "\n" only and
// would show the carriage returns.
QString displayLines(QString text)
{
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A box with Abort, Retry and Ignore has no cancelling answer: Escape and the close
// box do nothing there (Qt would take them for Abort, which can end the program).
class NoCancelFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

QString titleOr(const QString& title, const QString& fallback)
{
    return title.isEmpty() ? fallback : title;
}

} // namespace

QString messageBoxDisplayText(const QString& text)
{
    return displayLines(text);
}

QMessageBox::StandardButtons messageBoxButtons(int buttonsAndIcon)
{
    QMessageBox::StandardButtons buttons;
    for (SB b : buttonOrder(buttonsAndIcon))
        buttons |= b;
    return buttons;
}

QMessageBox::Icon messageBoxIcon(int buttonsAndIcon)
{
    switch (buttonsAndIcon & mb::IconMask) {
    case mb::Critical:
        return QMessageBox::Critical;
    case mb::Question:
        return QMessageBox::Question;
    case mb::Exclamation:
        return QMessageBox::Warning;
    case mb::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButton messageBoxDefaultButton(int buttonsAndIcon)
{
    const QList<SB> order = buttonOrder(buttonsAndIcon);
    const qsizetype index = (buttonsAndIcon >> 8) & 3;
    return index < order.size() ? order.at(index) : order.first();
}

int answerForButton(QMessageBox::StandardButton button, int buttonsAndIcon)
{
    switch (button) {
    case SB::Ok:
        return answer::Ok;
    case SB::Cancel:
        return answer::Cancel;
    case SB::Abort:
        return answer::Abort;
    case SB::Retry:
        return answer::Retry;
    case SB::Ignore:
        return answer::Ignore;
    case SB::Yes:
        return answer::Yes;
    case SB::No:
        return answer::No;
    default:
        break;
    }
    switch (buttonsAndIcon & mb::ButtonsMask) {
    case mb::OkCancel:
    case mb::YesNoCancel:
    case mb::RetryCancel:
        return answer::Cancel;
    case mb::YesNo:
        return answer::No;
    case mb::AbortRetryIgnore:
        return answer::Abort;
    default:
        return answer::Ok;
    }
}

QtToolkit::~QtToolkit()
{
    if (m_pointer != MousePointer::Default && QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

int QtToolkit::msgBox(const QString& text, int buttonsAndIcon, const QString& title)
{
    // Only the user answers a box. Should its parent window close or hide while it is
    // open, which takes the box with it, it is asked again over the window that is left.
    for (int asked = 1;; ++asked) {
        QWidget* const owner = dialogParent();
        const QPointer<QWidget> parent = owner;
        QPointer<QMessageBox> box = new QMessageBox(messageBoxIcon(buttonsAndIcon), titleOr(title, kAppTitle),
            displayLines(text), messageBoxButtons(buttonsAndIcon), owner);
        box->setObjectName(QStringLiteral("msgBox"));
        // File names and error texts are shown as they are, never read as markup.
        box->setTextFormat(Qt::PlainText);
        box->setDefaultButton(messageBoxDefaultButton(buttonsAndIcon));
        keepTitleUncut(*box);
        NoCancelFilter noCancel;
        if ((buttonsAndIcon & mb::ButtonsMask) == mb::AbortRetryIgnore)
            box->installEventFilter(&noCancel);
        box->exec();
        QAbstractButton* const clicked = box ? box->clickedButton() : nullptr;
        const int answer = answerForButton(box ? box->standardButton(clicked) : QMessageBox::NoButton, buttonsAndIcon);
        const bool ownerWent = owner && (!parent || !parent->isVisible());
        delete box;
        if (clicked || !ownerWent || asked >= 10)
            return answer;
    }
}

std::optional<QString> QtToolkit::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(
        dialogParent(), titleOr(title, kAppTitle), displayLines(prompt), QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

int QtToolkit::choose(const ChoiceRequest& request)
{
    return showChoiceDialog(dialogParent(), request);
}

FileDialogResult QtToolkit::showOpen(const FileDialogRequest& request)
{
    QFileDialog dialog(dialogParent(), titleOr(request.title, QStringLiteral("Open")));
    dialog.setObjectName(QStringLiteral("dlgOpen"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(qtNameFilters(request.filter));
    if (request.executablesOnly) {
        // The system dialog cannot filter by permission; Qt's own can.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDot);
    }
    QString ext = request.defaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    dialog.setDefaultSuffix(ext.toLower());
    if (!request.initialDir.isEmpty())
        dialog.setDirectory(request.initialDir);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return { err::DialogCancelled, {} };
    const QString chosen = platform::fromDialogPath(QDir::fromNativeSeparators(dialog.selectedFiles().first()));
    return { 0, withDefaultExtension(chosen, request.defaultExt) };
}

QList<QUrl> folderBrowserPlaces()
{
    QList<QUrl> places { QUrl::fromLocalFile(QDir::homePath()) };
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            roots << volume.rootPath();
    }
    roots.sort();
    for (const QString& root : roots) {
        const QUrl url = QUrl::fromLocalFile(root);
        if (!places.contains(url))
            places << url;
    }
    return places;
}

std::optional<QString> QtToolkit::browseForFolder(const QString& title, const QString& startFolder)
{
    QFileDialog dialog(dialogParent(), titleOr(title, kAppTitle));
    dialog.setObjectName(QStringLiteral("dlgBrowseFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Without a preset folder the browser opens where a desktop's folder browser opens
    // by itself, never in whatever folder the program was started from.
    dialog.setDirectory(startFolder.isEmpty() ? QDir::homePath() : startFolder);
    dialog.setSidebarUrls(folderBrowserPlaces());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString folder = dialog.selectedFiles().first();
    if (folder.isEmpty())
        return std::nullopt;
    return platform::fromDialogPath(QDir::fromNativeSeparators(folder));
}

void QtToolkit::clipboardClear()
{
    QGuiApplication::clipboard()->clear();
}

void QtToolkit::clipboardSetText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    // The clipboard of this program answers from what it was given; anything else
    // means the system clipboard did not take the text.
    if (clipboard->text() != text)
        throw AppError(err::ClipboardUnavailable, QStringLiteral("Can't open Clipboard"));
}

void QtToolkit::beep()
{
    QApplication::beep();
}

void QtToolkit::setMousePointer(MousePointer pointer)
{
    if (pointer == m_pointer)
        return;
    // One override cursor of ours at most, so "default" always takes it off again.
    if (pointer == MousePointer::Hourglass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    m_pointer = pointer;
}

void QtToolkit::doEvents()
{
    QCoreApplication::processEvents();
}

QPoint QtToolkit::cursorPos() const
{
    return QCursor::pos();
}

} // namespace sdx
