#pragma once

#include "shell/ui/MainWindow.h"
#include "support/MemorySettings.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QKeySequence>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace sdx::test {

// The real main window over a temporary catalogue, settings held in memory and the
// scripted toolkit. The instance check always passes, ending the program is only
// counted, and the help document is taken from the source tree.
//
//   TEST_F(GuiMainWindowFixture, Something) {
//       catalogue.addRecord({ { "Title", "A" } });
//       auto& w = openMainWindow();
//       clickMenuItem(204);
//       ...
//   }
class GuiMainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and loads the window (and shows it unless told otherwise). Defined here
    // so that every test using the fixture links the window itself.
    shell::frmtabData& openMainWindow(bool show = true)
    {
        m_window = std::make_unique<shell::frmtabData>();
        prepareWindow(*m_window);
        m_loaded = m_window->load();
        if (show && m_loaded)
            showAndActivate();
        return *m_window;
    }
    shell::frmtabData& window() { return *m_window; }
    bool loaded() const { return m_loaded; }
    void showAndActivate();

    // Every command hook records its name in calls() instead of doing its work.
    void recordCommandCalls();
    const QStringList& calls() const { return m_calls; }

    // A menu item or toolbar button as the user reaches it: it must be visible and
    // enabled (with its top menu) for the click to happen; false when it could not.
    bool clickMenuItem(int index);
    bool clickToolbar(const QString& key);
    // A key press through the window's shortcut map, as from the keyboard. True when
    // a shortcut took the key.
    bool pressShortcut(const QKeySequence& keys);

    int endProgramCalls() const { return m_endProgramCalls; }

    ScriptedToolkit toolkit;
    MemorySettings settings;
    TempCatalogue catalogue;

private:
    void prepareWindow(shell::frmtabData& window);

    std::unique_ptr<shell::frmtabData> m_window;
    bool m_loaded = false;
    int m_endProgramCalls = 0;
    QStringList m_calls;
};

} // namespace sdx::test
