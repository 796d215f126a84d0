/*
 * Checks that the toolbar, the main window and the splash show the program's own pictures on a
 * desktop without an icon theme. The fixture removes the theme before a test opens the main window
 * and puts it back afterwards. Pictures are compared by rendering both icons at the same size, and
 * the share of drawn pixels rules out blank ones.
 */
#include "support/GuiMainWindowFixture.h"

#include "shell/CommandTable.h"
#include "shell/ui/MainToolbar.h"
#include "shell/ui/ProgramIcons.h"
#include "shell/ui/frmSplash.h"

#include <QAction>
#include <QImage>
#include <QToolBar>

namespace sdx::test {
namespace {

// Share of pixels that are drawn at all (not fully transparent).
double coveredShare(const QImage& image)
{
    // A 16 by 16 image has 256 pixels, so a share above 0.2 takes at least 52 drawn ones. An empty
    // image would divide zero by zero, which is why callers check the size or isNull() first.
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return double(covered) / (image.width() * image.height());
}

class ProgramIcons : public GuiMainWindowFixture
{
protected:
    void SetUp() override
    {
        GuiMainWindowFixture::SetUp();
        // Theme name and search paths are static in QIcon and outlive the test, so both are saved
        // before they are replaced.
        m_themeName = QIcon::themeName();
        m_searchPaths = QIcon::themeSearchPaths();
        // A desktop without any icon theme.
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName(QStringLiteral("sonduvex-test-no-theme"));
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setThemeName(m_themeName);
        GuiMainWindowFixture::TearDown();
    }

private:
    QString m_themeName;
    QStringList m_searchPaths;
};

TEST_F(ProgramIcons, EveryToolbarButtonShowsTheProgramsOwnPictureWithoutATheme)
{
    shell::frmtabData& w = openMainWindow();
    // Walks the whole table, so a button added there without its own picture fails here.
    for (const shell::ToolButtonDef& def : shell::toolbarTable()) {
        const QString own = shell::ownToolbarIconPath(def.key);
        ASSERT_FALSE(own.isEmpty()) << def.key.toStdString();
        const QAction* action = w.toolbar().action(def.key);
        ASSERT_NE(action, nullptr) << def.key.toStdString();
        for (int size : { 16, 24, 32 }) {
            const QImage shown = action->icon().pixmap(size, size).toImage();
            ASSERT_EQ(shown.size(), QSize(size, size)) << def.key.toStdString() << " at " << size;
            // The picture drawn from our own SVG, not a blank and not something else.
            EXPECT_EQ(shown, QIcon(own).pixmap(size, size).toImage()) << def.key.toStdString() << " at " << size;
            // Two blank renderings would pass the comparison above; this one catches them.
            EXPECT_GT(coveredShare(shown), 0.2) << def.key.toStdString() << " at " << size;
        }
    }
}

TEST_F(ProgramIcons, NoThemeNameMeansTheOwnPictureAndAnUnknownKeyHasNone)
{
    EXPECT_TRUE(shell::toolbarIcon(QStringLiteral("find"), QString()).pixmap(16, 16).toImage()
        == QIcon(shell::ownToolbarIconPath(QStringLiteral("find"))).pixmap(16, 16).toImage());
    EXPECT_TRUE(shell::ownToolbarIconPath(QStringLiteral("no-such-key")).isEmpty());
    // Neither a theme nor an own picture can supply this key, so the icon stays null even though a
    // theme name is given.
    EXPECT_TRUE(shell::toolbarIcon(QStringLiteral("no-such-key"), QStringLiteral("edit-find")).isNull());
}

TEST_F(ProgramIcons, MainWindowAndSplashCarryTheProgramIcon)
{
    const QImage expected = shell::programIcon().pixmap(48, 48).toImage();
    ASSERT_FALSE(expected.isNull());
    EXPECT_GT(coveredShare(expected), 0.5);
    shell::frmtabData& w = openMainWindow();
    EXPECT_EQ(w.windowIcon().pixmap(48, 48).toImage(), expected);
    shell::frmSplash* splash = shell::frmSplash::showSplash(&w);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->windowIcon().pixmap(48, 48).toImage(), expected);
    // The splash was handed the main window, so it is closed before the test ends.
    shell::frmSplash::closeSplashIfVisible();
}

} // namespace
} // namespace sdx::test
