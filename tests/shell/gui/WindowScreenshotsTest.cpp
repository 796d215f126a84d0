/*
 * Opens windows of the program in turn and hands each to capture, which expects clippedTexts to
 * report nothing and may save a picture. captureBothSizes repeats this for a maximised window, and
 * captureModal serves dialogs whose opening command returns only after they close. Windows that
 * are not reached through a pointer are found by object name with topLevel. The scan test also
 * sets the globals gsSearchPath and gsDiskVolume, which TearDown clears again.
 */
#include "support/GuiMainWindowFixture.h"

#include "external/ui/frmConfig.h"
#include "platform/Globals.h"
#include "scan/ui/frmWinSeek.h"
#include "shell/ui/frmSplash.h"
#include "support/GuiWait.h"
#include "support/TextFitCheck.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

// Every window as a user first sees it, at the default size and (where the window can
// grow) maximised: no label's or button's text may be cut at the desktop's font. With
// SDX_SCREENSHOT_DIR set the pictures are also written there (scripts/screenshots.sh).
namespace sdx::test {
namespace {

using shell::frmtabData;

class WindowScreenshots : public GuiMainWindowFixture
{
protected:
    void TearDown() override
    {
        // GoogleTest runs TearDown after a failed ASSERT too, so the globals do not leak into the
        // next test. The fixture's own TearDown is overridden here and has to be called
        // explicitly.
        shell::frmSplash::closeSplashIfVisible();
        gsSearchPath.clear();
        gsDiskVolume.clear();
        GuiMainWindowFixture::TearDown();
    }

    // Checks the window's texts and writes its picture when asked to.
    void capture(QWidget* window, const QString& name)
    {
        SCOPED_TRACE(name.toStdString());
        // A failed ASSERT leaves only this function, not the test, so a caller that uses the
        // window afterwards must check the pointer itself.
        ASSERT_NE(window, nullptr);
        waitUntil([&] { return window->isVisible(); });
        // Lets pending layout and paint events run before the texts are measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTexts(window), QStringList());
        const QString dir = qEnvironmentVariable("SDX_SCREENSHOT_DIR");
        // Without the variable only the picture is skipped; the text check has already been made.
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }
    // At the default size, then maximised and back.
    void captureBothSizes(QWidget* window, const QString& name)
    {
        capture(window, name);
        window->showMaximized();
        // The window system may apply the new state later, so the second picture has to wait for
        // it. Should it never come, the function returns before capturing a wrong size.
        ASSERT_TRUE(waitUntil([&] { return window->isMaximized(); }));
        capture(window, name + QStringLiteral("-maximised"));
        window->showNormal();
        ASSERT_TRUE(waitUntil([&] { return !window->isMaximized(); }));
    }
    static QWidget* topLevel(const char* name)
    {
        // Hidden windows are passed over, so a closed window that still exists counts as gone. The
        // tests rely on this when they wait for topLevel to return null.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String(name) && top->isVisible())
                return top;
        }
        return nullptr;
    }
    // A modal window: captured while the command that opened it waits, then closed.
    void captureModal(const std::function<void()>& open, const QString& name)
    {
        bool seen = false;
        // Queued before open() is called, because open() blocks in the dialog's own event loop.
        // That loop fires the timer, the lambda captures the dialog and rejects it, and only then
        // does open() return.
        QTimer::singleShot(0, [&] {
            QDialog* box = nullptr;
            waitUntil([&] {
                box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                return box && box->isVisible();
            });
            // If no dialog came up, seen stays false and the expectation at the end reports it.
            if (!box)
                return;
            seen = true;
            capture(box, name);
            box->reject();
        });
        open();
        EXPECT_TRUE(seen) << name.toStdString();
    }
    void addRecords()
    {
        catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Brandenburgisches Konzert Nr. 3") },
            { QStringLiteral("Author"), QStringLiteral("Johann Sebastian Bach") },
            { QStringLiteral("LongName"),
                QStringLiteral("/media/midi/MIDI_USB/Klassik/Bach/Brandenburgisches Konzert Nr 3 G-Dur.mid") },
            { QStringLiteral("DiskVolume"), QStringLiteral("MIDI_USB") } });
        // RunWindowsAndHelp searches for this title.
        catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Air") } });
    }
};

TEST_F(WindowScreenshots, MainWindowPagesAndFindMode)
{
    addRecords();
    frmtabData& w = openMainWindow();
    auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("tabAnsicht"));
    ASSERT_NE(tabs, nullptr);
    captureBothSizes(&w, QStringLiteral("main-single-view"));
    tabs->setCurrentIndex(1);
    captureBothSizes(&w, QStringLiteral("main-list-view"));
    // Back to the first tab, where the pictures of edit and find mode are taken.
    tabs->setCurrentIndex(0);
    // Edit mode with the keyboard focus on the style list.
    ASSERT_TRUE(clickMenuItem(204));
    w.recordPage().cboFields(0)->setFocus(Qt::TabFocusReason);
    // A widget has the focus only once its window is active, which can take a moment; without the
    // wait the picture might lack the focus mark.
    ASSERT_TRUE(waitUntil([&] { return w.recordPage().cboFields(0)->hasFocus(); }));
    capture(&w, QStringLiteral("main-edit-mode"));
    // Edit mode is discarded before find mode is switched on.
    ASSERT_TRUE(clickMenuItem(205));
    ASSERT_TRUE(clickMenuItem(211));
    captureBothSizes(&w, QStringLiteral("main-find-mode"));
}

TEST_F(WindowScreenshots, EmptyCatalogue)
{
    frmtabData& w = openMainWindow();
    captureBothSizes(&w, QStringLiteral("main-empty-catalogue"));
}

TEST_F(WindowScreenshots, RunWindowsAndHelp)
{
    addRecords();
    frmtabData& w = openMainWindow();
    // The run windows work on a found set.
    ASSERT_TRUE(clickMenuItem(211));
    QLineEdit* title = w.recordPage().txtFields(0);
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Air"));
    w.recordPage().button(records::RecordCommand::Search)->click();
    // Stops here if the search did not leave find mode on, since both runs below depend on it.
    ASSERT_TRUE(gbFindMode);
    const struct
    {
        int command;
        const char* window;
        const char* exit;
        const char* picture;
    } runs[] = {
        { 409, "frmUpdate", "cmdCancelUpdate", "update" },
        { 410, "frmCompare", "cmdCancelCompare", "compare" },
    };
    for (const auto& run : runs) {
        ASSERT_TRUE(clickMenuItem(run.command)) << run.window;
        QWidget* form = topLevel(run.window);
        capture(form, QString::fromLatin1(run.picture));
        // capture has already reported a missing form, but the test goes on, so findChild must not
        // be called through a null pointer. The ASSERT below then ends the test.
        auto* exit = form ? form->findChild<QPushButton*>(QString::fromLatin1(run.exit)) : nullptr;
        ASSERT_NE(exit, nullptr) << run.exit;
        QTest::mouseClick(exit, Qt::LeftButton);
        // The first run window must be gone before the next command is clicked.
        EXPECT_TRUE(waitUntil([&] { return !topLevel(run.window); })) << run.window;
    }
    ASSERT_TRUE(clickMenuItem(501));
    ASSERT_NE(window().helpWindow(), nullptr);
    captureBothSizes(window().helpWindow(), QStringLiteral("help"));
}

TEST_F(WindowScreenshots, ListEditors)
{
    addRecords();
    frmtabData& w = openMainWindow();
    const struct
    {
        QAbstractButton* button;
        const char* window;
        const char* picture;
    } editors[] = {
        { w.recordPage().cmdEditStyle(), "frmqryStyle", "style-editor" },
        { w.recordPage().cmdEditClass(), "frmqryClass", "class-editor" },
    };
    for (const auto& editor : editors) {
        ASSERT_TRUE(editor.button->isEnabled()) << editor.window;
        QTest::mouseClick(editor.button, Qt::LeftButton);
        QWidget* form = nullptr;
        // The condition also stores the window it finds, so form is set as soon as the editor is
        // visible.
        ASSERT_TRUE(waitUntil([&] { return (form = topLevel(editor.window)) != nullptr; })) << editor.window;
        capture(form, QString::fromLatin1(editor.picture));
        form->close();
        EXPECT_TRUE(waitUntil([&] { return !topLevel(editor.window); })) << editor.window;
    }
}

TEST_F(WindowScreenshots, ConfigurationAboutAndScan)
{
    addRecords();
    frmtabData& w = openMainWindow();
    captureModal([&] { clickMenuItem(401); }, QStringLiteral("configuration"));
    captureModal([&] { clickMenuItem(505); }, QStringLiteral("about"));

    // A scan of an empty folder, at its end.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Both globals are set before the scan window is created. The window is declared after the
    // folder and therefore destroyed first, while the folder still exists.
    gsSearchPath = folder.path();
    gsDiskVolume = QStringLiteral("MIDI_USB");
    auto scan = std::make_unique<scan::frmWinSeek>(w);
    scan->show();
    capture(scan.get(), QStringLiteral("scan"));
}

} // namespace
} // namespace sdx::test
