/*
 * Checks the toolkit calls that wrap Qt's message boxes, input, file and choice dialogs, cursor,
 * clipboard and event loop. The mapping tests compare numeric message box codes with Qt's buttons,
 * icons and answers without opening a window. The dialog tests first arm onNextModal and then make
 * the blocking call; the armed action runs inside the dialog's own event loop, notes what it sees
 * in the test's locals and ends the dialog, and the test compares afterwards. An action therefore
 * has to close its window, or the call does not return.
 */
#include "platform/ui/QtToolkit.h"

#include "../RawTempDir.h"
#include "platform/ErrorNumbers.h"
#include "platform/NativePath.h"
#include "platform/ui/TitleRoom.h"
#include "support/GuiWait.h"
#include "support/TextFitCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace sdx;
using SB = QMessageBox::StandardButton;

// Runs the action on the next modal window as soon as it is open (the toolkit call
// that opens it blocks until it is closed).
void onNextModal(std::function<void(QWidget*)> action)
{
    // The window does not exist yet when the action is armed, so the timer polls until the
    // dialog's event loop runs and a modal window is there. Each arming serves one window, so a
    // call that opens one has to follow it.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the action runs, because an action may process events itself and a
            // further timeout would start it a second time.
            timer->stop();
            // The running lambda and the action it captured belong to this timer's connection, so
            // the timer may only be deleted after the lambda has returned.
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// Types the name into the open file dialog's name field, as a user does. Qt's dialog
// keeps a selectFile() on its open window only while the name field is not yet focused,
// and the field gets the focus whenever the window system activates the window, so the
// test waits for that and then fills the field itself.
void typeFileName(QFileDialog* dialog, const QString& name)
{
    // A failed ASSERT leaves only this function; the caller still goes on to end the dialog.
    ASSERT_TRUE(test::waitUntil([dialog] { return dialog->isActiveWindow(); }, 30000))
        << "the dialog never became active";
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr) << "the name field has the focus";
    // The focus is looked up for the whole application, so this makes sure that the field belongs
    // to this dialog and not to another window.
    ASSERT_EQ(field->window(), dialog);
    field->setText(name);
}

// A code is a sum of button set, icon and default button. 4 + 256 is the Yes/No set without an
// icon and with the second button, No, as default; 36 is the same set with 32 for the question
// icon.
TEST(QtToolkitMapping, ButtonSetsIconsAndDefaultButton)
{
    struct Case
    {
        int code;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        SB defaultButton;
    };
    const Case cases[] = {
        { 0, SB::Ok, QMessageBox::NoIcon, SB::Ok }, { 1 + 64, SB::Ok | SB::Cancel, QMessageBox::Information, SB::Ok },
        { 2 + 48, SB::Abort | SB::Retry | SB::Ignore, QMessageBox::Warning, SB::Abort },
        { 3 + 32, SB::Yes | SB::No | SB::Cancel, QMessageBox::Question, SB::Yes },
        { 36, SB::Yes | SB::No, QMessageBox::Question, SB::Yes },
        { 5 + 16, SB::Retry | SB::Cancel, QMessageBox::Critical, SB::Retry },
        { 16, SB::Ok, QMessageBox::Critical, SB::Ok },
        { 4 + 256, SB::Yes | SB::No, QMessageBox::NoIcon, SB::No }, // second button is the default
        { 2 + 512, SB::Abort | SB::Retry | SB::Ignore, QMessageBox::NoIcon, SB::Ignore },
        { 4 + 512, SB::Yes | SB::No, QMessageBox::NoIcon, SB::Yes }, // no third button: the first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageBoxButtons(c.code), c.buttons) << c.code;
        EXPECT_EQ(messageBoxIcon(c.code), c.icon) << c.code;
        EXPECT_EQ(messageBoxDefaultButton(c.code), c.defaultButton) << c.code;
    }
}

// "\n\r" counts as one break, just like "\r\n", a lone "\r" and a lone "\n". In "a\n\r\n\rb" the
// pairs have to be taken from the left: taking the "\r\n" in the middle first would leave three
// breaks instead of two. The last row shows that markup passes through unchanged.
TEST(QtToolkitMapping, LineBreaksAsQtShowsThem)
{
    const std::pair<const char*, const char*> cases[] = {
        { "a\n\r\n\rb", "a\n\nb" },
        { "a\r\nb", "a\nb" },
        { "a\rb", "a\nb" },
        { "a\nb", "a\nb" },
        { "<b>not bold</b>", "<b>not bold</b>" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(messageBoxDisplayText(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// The answer depends on the button alone as long as one was clicked. Without a click the button
// set decides: set 3 has both No and Cancel and gives 2, Cancel, while set 4 has no Cancel and
// gives 7, No.
TEST(QtToolkitMapping, AnswerCodes)
{
    struct Case
    {
        SB button;
        int code;
        int answer;
    };
    const Case cases[] = {
        { SB::Ok, 0, 1 },
        { SB::Cancel, 1, 2 },
        { SB::Abort, 2, 3 },
        { SB::Retry, 2, 4 },
        { SB::Ignore, 2, 5 },
        { SB::Yes, 4, 6 },
        { SB::No, 4, 7 },
        // Closed without a button: the set's cancelling answer.
        { SB::NoButton, 0, 1 },
        { SB::NoButton, 1, 2 },
        { SB::NoButton, 2, 3 },
        { SB::NoButton, 3, 2 },
        { SB::NoButton, 4, 7 },
        { SB::NoButton, 5, 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(answerForButton(c.button, c.code), c.answer) << int(c.button) << " in set " << c.code;
}

// Every test gets a fresh toolkit, but the cursor and the clipboard belong to the application and
// carry over from one test to the next.
class QtToolkitTest : public ::testing::Test
{
protected:
    QtToolkit tk;
};

TEST_F(QtToolkitTest, MessageBoxShowsTextTitleButtonsAndReturnsTheClickedAnswer)
{
    QString title, text;
    QMessageBox::StandardButtons buttons;
    // Capturing the locals by reference works because the action runs while msgBox is still
    // blocking, so they are alive.
    onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        buttons = box->standardButtons();
        // With plain text, a message that contains markup characters is shown as it stands.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        box->button(SB::Retry)->click();
    });
    EXPECT_EQ(tk.msgBox(QStringLiteral("Fehler beim Editieren\n\r\n\rx"), 2 + 48, {}), answer::Retry);
    EXPECT_EQ(title, QStringLiteral("Sonduvex32")) << "empty title is the application title";
    EXPECT_EQ(text, QStringLiteral("Fehler beim Editieren\n\nx")) << "two line breaks, no carriage returns";
    EXPECT_EQ(buttons, SB::Abort | SB::Retry | SB::Ignore);
}

TEST_F(QtToolkitTest, MessageBoxKeepsAGivenTitleAndEscapeOnYesNoIsNo)
{
    QString title;
    onNextModal([&](QWidget* w) {
        title = w->windowTitle();
        // Ends the box without a click on any button; in the Yes/No set this counts as No.
        static_cast<QMessageBox*>(w)->reject();
    });
    EXPECT_EQ(tk.msgBox(QStringLiteral("Exit Sonduvex32?"), 36, QStringLiteral("Sonduvex32 by Tolvengar")), answer::No);
    EXPECT_EQ(title, QStringLiteral("Sonduvex32 by Tolvengar"));
}

TEST_F(QtToolkitTest, EscapeAndTheCloseBoxDoNothingOnAbortRetryIgnore)
{
    bool stillOpen = false;
    onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        // The events go straight to the box, so the test does not depend on which window has the
        // keyboard focus.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &release);
        box->close(); // the close box
        // Lets a close that is only queued take effect, so that isVisible() tells the final state.
        QCoreApplication::processEvents();
        stillOpen = box->isVisible();
        // This click is what ends the box. Had Escape or the close box ended it earlier, the
        // answer could not be Ignore.
        box->button(SB::Ignore)->click();
    });
    EXPECT_EQ(tk.msgBox(QStringLiteral("oops! it's not a feature, it's a bug"), 2 + 48, {}), answer::Ignore);
    EXPECT_TRUE(stillOpen) << "a reflexive Escape must not answer Abort";

    // Where a cancelling answer exists, Escape still gives it.
    onNextModal([](QWidget* w) {
        // The Retry/Cancel set has a cancelling button, so here the key alone has to end the box.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &escape);
    });
    EXPECT_EQ(tk.msgBox(QStringLiteral("Retry?"), 5 + 16, {}), answer::Cancel);
}

TEST_F(QtToolkitTest, InputBoxReturnsTheTextOrNothingWhenCancelled)
{
    QString label;
    onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        label = dialog->labelText();
        // The preset text has to be in the field before the action replaces it; the returned
        // "Jazz" then shows that the edited text is handed back and not the preset.
        EXPECT_EQ(dialog->textValue(), QStringLiteral("Pop"));
        dialog->setTextValue(QStringLiteral("Jazz"));
        dialog->accept();
    });
    EXPECT_EQ(tk.inputBox(QStringLiteral("New style:"), {}, QStringLiteral("Pop")), std::optional<QString>("Jazz"));
    EXPECT_EQ(label, QStringLiteral("New style:"));

    // Cancelling gives no value at all, which a caller can tell apart from an empty text that was
    // accepted.
    onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(tk.inputBox(QStringLiteral("New style:"), {}, {}), std::nullopt);
}

TEST_F(QtToolkitTest, OpenDialogFiltersDefaultExtensionAndCancel)
{
    QTemporaryDir dir;
    // The unnamed QFile closes at the end of the statement and leaves an empty file behind, which
    // is enough for a dialog that asks for an existing one.
    QFile(dir.path() + "/cat.mdb").open(QIODevice::WriteOnly);

    FileDialogRequest request;
    request.title = QStringLiteral("Select Database");
    // Descriptions and patterns alternate between the '|' signs, so this text holds two filters.
    // The pattern *.* has to reach Qt as *, because as a Qt wildcard it would hide names without a
    // dot.
    request.filter = QStringLiteral("Sonduvex32 Database (*.mdb)|*.mdb|Alle Dateien (*.*)|*.*");
    request.initialDir = dir.path();
    // The extension is given in capitals while the file on disk is cat.mdb. Where file names are
    // case-sensitive, simply appending it would give cat.MDB, which does not exist.
    request.defaultExt = QStringLiteral(".MDB");
    request.mustExist = true;

    QStringList filters;
    QFileDialog::FileMode mode {};
    onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        mode = dialog->fileMode();
        typeFileName(dialog, QStringLiteral("cat")); // without extension
        // QFileDialog makes accept() protected, but it is public in QDialog. The call is virtual,
        // so the file dialog's own handling of the typed name still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    const FileDialogResult chosen = tk.showOpen(request);
    EXPECT_EQ(filters, (QStringList { "Sonduvex32 Database (*.mdb)", "Alle Dateien (*)" }));
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_EQ(chosen.error, 0);
    EXPECT_EQ(chosen.fileName, dir.path() + "/cat.mdb");

    onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    // The same request again, now cancelled: the caller learns of it through the error code, and
    // the file name stays empty.
    const FileDialogResult cancelled = tk.showOpen(request);
    EXPECT_EQ(cancelled.error, err::DialogCancelled);
    EXPECT_TRUE(cancelled.fileName.isEmpty());
}

TEST_F(QtToolkitTest, FolderDialogShowsOnlyFolders)
{
    QTemporaryDir dir;
    bool dirsOnly = false;
    onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // Both settings are needed: Directory mode makes a folder the result, and ShowDirsOnly
        // keeps files out of the list.
        dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly) && dialog->fileMode() == QFileDialog::Directory;
        typeFileName(dialog, dir.path());
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(tk.browseForFolder(QStringLiteral("Select folder"), dir.path()), std::optional<QString>(dir.path()));
    EXPECT_TRUE(dirsOnly);

    onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(tk.browseForFolder(QStringLiteral("Select folder"), dir.path()), std::nullopt);
}

// The desktop's own dialogs show names that are not UTF-8 and hand them back through
// the toolkit's decoding (each such byte as U+FFFD); Qt's dialog would refuse such a
// text, so the test ends the dialog the way a desktop dialog does.
TEST_F(QtToolkitTest, DialogsHandBackTheBytesOfNamesThatAreNotUtf8)
{
    // The names made below are not UTF-8, and this folder class can remove them again at the end.
    test::RawTempDir dir;
    const QByteArray root = dir.path();
    // The path is put together from bytes because 0xe4 alone is not valid UTF-8. The escape ends
    // before the 'r', which is not a hex digit.
    ASSERT_EQ(::mkdir(root + "/M\xe4rsche", 0700), 0);
    ::close(::open(root + "/M\xe4rsche/Kan\xfcle.mdb", O_WRONLY | O_CREAT, 0600));
    // The name as typed in the folder the dialog opened at.
    const auto acceptAs = [](const QByteArray& bytes) {
        // The bytes are captured by value because the action runs only after acceptAs has
        // returned.
        onNextModal([bytes](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            typeFileName(dialog, QFile::decodeName(bytes));
            // done() skips the checks that accept() makes on the typed name.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
    };

    acceptAs("M\xe4rsche");
    EXPECT_EQ(tk.browseForFolder(QStringLiteral("Select folder"), QString::fromUtf8(root)),
        std::optional<QString>(platform::decodePath(root + "/M\xe4rsche")));

    FileDialogRequest request;
    request.initialDir = QString::fromUtf8(root);
    request.defaultExt = QStringLiteral(".MDB");
    request.mustExist = true;
    acceptAs("M\xe4rsche/Kan\xfcle"); // without extension
    const FileDialogResult chosen = tk.showOpen(request);
    EXPECT_EQ(chosen.error, 0);
    // Compared as bytes, so the chosen name has to lead back to the very file on disk, with 0xe4
    // and 0xfc intact and the extension in the case the file has.
    EXPECT_EQ(platform::encodePath(chosen.fileName), root + "/M\xe4rsche/Kan\xfcle.mdb");
}

TEST_F(QtToolkitTest, FolderDialogWithoutAPresetOpensAtHomeWithTheVolumesBeside)
{
    QTemporaryDir startedIn;
    const QString before = QDir::currentPath();
    // Moves the process to another folder so that the folder it was started in and the home folder
    // differ; otherwise the test could not tell which of them the dialog opened at.
    ASSERT_TRUE(QDir::setCurrent(startedIn.path()));
    QString opened;
    QList<QUrl> places;
    onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        opened = dialog->directory().absolutePath();
        places = dialog->sidebarUrls();
        static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_EQ(tk.browseForFolder(QString(), QString()), std::nullopt);
    // Put back before the checks, because the working folder belongs to the whole process and
    // startedIn is deleted when the test ends.
    QDir::setCurrent(before);
    EXPECT_EQ(opened, QDir::homePath()) << "not the folder the program was started in";
    // first() needs a list that is not empty, so the test stops here if there are no places.
    ASSERT_FALSE(places.isEmpty());
    EXPECT_EQ(places.first(), QUrl::fromLocalFile(QDir::homePath()));
    EXPECT_TRUE(places.contains(QUrl::fromLocalFile(QStringLiteral("/")))) << "the mounted volumes follow";
}

TEST_F(QtToolkitTest, HourglassIsTheWaitOverrideCursorAndDefaultRemovesIt)
{
    // A cursor left over from elsewhere would make the checks below meaningless, so the test does
    // not go on with one.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    tk.setMousePointer(MousePointer::Hourglass);
    tk.setMousePointer(MousePointer::Hourglass); // twice: still one cursor to take off
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(tk.mousePointer(), MousePointer::Hourglass);
    // Qt keeps override cursors on a stack. That a single Default leaves none shows that the two
    // Hourglass calls pushed only one.
    tk.setMousePointer(MousePointer::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(tk.mousePointer(), MousePointer::Default);
    tk.setMousePointer(MousePointer::Default); // not shown: nothing to take off
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtToolkitTest, ClipboardAndDoEvents)
{
    tk.clipboardSetText(QStringLiteral("\"Title\";\"Artist\""));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\"Title\";\"Artist\""));
    tk.clipboardClear();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    bool ran = false;
    // A timer of zero length fires only when events are processed, so the flag shows that doEvents
    // really ran the event loop.
    QTimer::singleShot(0, [&] { ran = true; });
    tk.doEvents();
    EXPECT_TRUE(ran);
}

// A box with a short text is still as wide as a title bar needs for its whole title
// (with a bold title font and the window's icon and buttons beside it).
TEST_F(QtToolkitTest, MessageBoxIsWideEnoughForItsTitle)
{
    const std::pair<const char*, const char*> boxes[] = {
        { "Sonduvex32 compact database", "Compacting done" },
        { "Sonduvex32 by Tolvengar", "Exit Sonduvex32?" },
        { "Sonduvex32 Update midi info", "Drive not ready" },
        { "Sonduvex32 Configuration", "OK" },
        { "Sonduvex32 Find duplicates", "No duplicates found" },
    };
    for (const auto& [title, text] : boxes) {
        SCOPED_TRACE(title);
        int width = 0;
        int needed = 0;
        onNextModal([&](QWidget* w) {
            QFont bold = w->font();
            bold.setBold(true);
            // Measured here from the box's own font in bold, independently of titleBarWidth, so
            // that the width is checked against two separate figures.
            needed = QFontMetrics(bold).horizontalAdvance(QString::fromLatin1(title));
            width = w->width();
            static_cast<QMessageBox*>(w)->accept();
        });
        tk.msgBox(QString::fromLatin1(text), mb::Information, QString::fromLatin1(title));
        EXPECT_GE(width, titleBarWidth(QString::fromLatin1(title), QApplication::font()));
        // Four line heights stand for the icon and the buttons: a bold title 200 pixels wide in a
        // font 16 pixels high asks for at least 200 + 64 = 264.
        EXPECT_GE(width, needed + 4 * QFontMetrics(QApplication::font()).height()) << "room for icon and buttons";
    }
}

// Sends both halves of a key stroke directly to the widget, without going through the window
// system or the current focus.
void pressKey(QWidget* target, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The position in this list is the answer: "Same bytes" is 0 and "Same music" is 1. The '&' marks
// the shortcut letter and remains part of the caption.
ChoiceRequest twoChoices()
{
    ChoiceRequest request;
    request.title = QStringLiteral("Sonduvex32 Find duplicates");
    request.prompt = QStringLiteral("Which files count as duplicates?");
    request.choices = { { QStringLiteral("Same &bytes"), QStringLiteral("Exact copies.") },
        { QStringLiteral("Same &music"), QStringLiteral("The same notes.") } };
    return request;
}

// Each choice is a button with its caption and its line of meaning; the one clicked,
// or the default one under Enter, is the answer; Cancel, Escape and the close box
// give -1.
TEST_F(QtToolkitTest, ChoiceDialogAnswersTheChoiceTakenOrMinusOneWhenCancelled)
{
    struct Case
    {
        const char* name;
        std::function<void(QDialog*)> act;
        int expected;
    };
    // Each action has to end the dialog. The keys go to the dialog itself and not to a button, so
    // Enter takes effect only through the default button. The number in a button's object name is
    // its position, counted from 0.
    const Case cases[] = {
        { "second clicked", [](QDialog* d) { d->findChild<QAbstractButton*>("cmdChoice_1")->click(); }, 1 },
        { "Enter on the default", [](QDialog* d) { pressKey(d, Qt::Key_Return); }, 0 },
        { "Cancel", [](QDialog* d) { d->findChild<QAbstractButton*>("cmdChoiceCancel")->click(); }, -1 },
        { "Escape", [](QDialog* d) { pressKey(d, Qt::Key_Escape); }, -1 },
        { "close box", [](QDialog* d) { d->close(); }, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList shown;
        QStringList clipped;
        QString title;
        onNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), QStringLiteral("dlgChoice"));
            title = dialog->windowTitle();
            // The prompt comes first and then one "caption / description" entry for each button,
            // so a single list comparison checks both texts and order.
            shown << dialog->findChild<QLabel*>("lblChoicePrompt")->text();
            for (int i = 0; i < 2; ++i) {
                auto* b = dialog->findChild<QCommandLinkButton*>(QStringLiteral("cmdChoice_%1").arg(i));
                ASSERT_NE(b, nullptr);
                shown << b->text() + QStringLiteral(" / ") + b->description();
            }
            // Clipping and width can only be measured while the dialog is open with its final
            // layout, so this happens before the action.
            clipped = test::clippedTexts(dialog);
            EXPECT_GE(dialog->width(), titleBarWidth(dialog->windowTitle(), dialog->font()));
            // Comes last because it closes the dialog; the findings are compared after choose()
            // has returned.
            c.act(dialog);
        });
        EXPECT_EQ(tk.choose(twoChoices()), c.expected);
        EXPECT_EQ(title, QStringLiteral("Sonduvex32 Find duplicates"));
        EXPECT_EQ(shown,
            (QStringList {
                "Which files count as duplicates?", "Same &bytes / Exact copies.", "Same &music / The same notes." }));
        // An empty list means that no text in the dialog was cut off; on a failure the comparison
        // prints the clipped ones.
        EXPECT_EQ(clipped, QStringList());
    }
}

} // namespace
