/*
 * Opens the scan window on an empty folder and checks what a screen reader is told about it.
 * Controls that can take the focus must all have a name, and the three displays that change during
 * a scan must have the fixed names listed here. No search is started.
 */
#include "../FakeMainHost.h"

#include "platform/Globals.h"
#include "scan/ui/frmWinSeek.h"
#include "support/AccessibilityCheck.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sdx::scan {
namespace {

TEST(frmWinSeekAccessibility, TheCountThePathAndTheProgressAreNamed)
{
    resetGlobals();
    test::ScriptedToolkit toolkit;
    test::TempCatalogue catalogue;
    QTemporaryDir folder;
    // Set before the window is made, which takes its search folder from this global.
    gsSearchPath = folder.path();
    QWidget mainWindow;
    mainWindow.show();
    test::FakeMainHost host { catalogue.path() };
    host.window = &mainWindow;
    QPointer<frmWinSeek> form = new frmWinSeek(host);
    form->show();

    EXPECT_EQ(test::unnamedFocusableControls(form).join(QStringLiteral(", ")).toStdString(), "");
    const std::pair<const char*, const char*> named[] = {
        { "lblCount", "Files found" },
        { "lblFoundFiles", "File being catalogued" },
        { "prgSeek", "Progress in the current folder" },
    };
    for (const auto& [object, name] : named) {
        QWidget* control = form->findChild<QWidget*>(QString::fromLatin1(object));
        ASSERT_NE(control, nullptr) << object;
        EXPECT_EQ(test::accessibleNameOf(control).toStdString(), name);
    }
    // QPointer does not own the window, so it is deleted here, while the host and the main window
    // it was given still exist.
    delete form.data();
    resetGlobals();
}

} // namespace
} // namespace sdx::scan
