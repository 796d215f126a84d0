/*
 * Lays out four widgets by hand in one shown window and checks that clippedTexts reports just the
 * two cut ones, each as object name, colon and text.
 */
#include "support/TextFitCheck.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace sdx::test {
namespace {

// The check the window tests rely on finds what is cut, and only that.
TEST(TextFitCheck, FindsTheLabelAndTheButtonTooSmallForTheirText)
{
    QWidget window;
    auto* fits = new QLabel(QStringLiteral("Files"), &window);
    fits->setObjectName(QStringLiteral("fits"));
    fits->adjustSize();
    auto* cut = new QLabel(QStringLiteral("A rather long text that cannot fit"), &window);
    cut->setObjectName(QStringLiteral("cut"));
    cut->setGeometry(0, 40, 30, 30);
    auto* button = new QPushButton(QStringLiteral("&Configuration"), &window);
    button->setObjectName(QStringLiteral("button"));
    button->setGeometry(0, 80, 20, 10);
    auto* path = new QLabel(QStringLiteral("/a/very/long/path/shown/cut/on/purpose.mid"), &window);
    // The Ignored width policy sets this label apart from the one named cut: 20 pixels are too
    // narrow for its path as well, yet it must stay out of the result.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    path->setGeometry(0, 100, 20, 30);
    window.show();
    EXPECT_EQ(clippedTexts(&window),
        QStringList(
            { QStringLiteral("cut: A rather long text that cannot fit"), QStringLiteral("button: &Configuration") }));
}

} // namespace
} // namespace sdx::test
