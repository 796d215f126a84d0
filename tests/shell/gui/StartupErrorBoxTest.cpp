// The box that reports a catalogue which cannot be opened at start-up, shown by the
// real toolkit with the real splash: it stays until the user answers it, also after
// the splash has gone, and the answer decides.

#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "platform/Globals.h"
#include "platform/Settings.h"
#include "platform/ui/QtToolkit.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/frmSplash.h"
#include "support/GuiWait.h"
#include "support/MemorySettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace sdx::shell {
namespace {

using SB = QMessageBox::StandardButton;

enum class Trouble { Damaged, Locked };

struct AnswerCase
{
    const char* name;
    Trouble trouble;
    SB answer;
    bool mendFirst; // the cause is removed before the answer (file replaced, lock released)
    bool loads; // load() goes on (true) or ends the program (false)
    bool opened; // the catalogue is open afterwards
};

class StartupErrorBox : public ::testing::TestWithParam<AnswerCase>
{
protected:
    void SetUp() override
    {
        resetGlobals();
        setToolkit(&toolkit);
        settings.setValue(key::DatabaseName, path());
        frmSplash::setTimerIntervalForTests(100);
    }
    void TearDown() override
    {
        holder.reset();
        frmSplash::closeSplashIfVisible();
        frmSplash::setTimerIntervalForTests(0);
        test::waitUntil([] { return frmSplash::current() == nullptr; }, 500);
        setToolkit(nullptr);
        resetGlobals();
    }
    QString path() const { return dir.path() + QStringLiteral("/Sonduvex.mdb"); }

    QTemporaryDir dir;
    QtToolkit toolkit;
    test::MemorySettings settings;
    std::shared_ptr<catalogue::Database> holder;
};

TEST_P(StartupErrorBox, StaysUntilAnsweredAndTheAnswerDecides)
{
    const AnswerCase& c = GetParam();
    if (c.trouble == Trouble::Damaged) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a catalogue at all, just some text\n");
    } else {
        catalogue::Database::createEmpty(path());
        holder = catalogue::Database::open(path());
        holder->execute(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        holder->execute(QStringLiteral("BEGIN EXCLUSIVE"));
    }

    frmtabData window;
    window.instanceLock = [] { return true; };
    int ended = 0;
    window.endProgram = [&ended] { ++ended; };
    frmSplash::showSplash(&window);

    // Acts while the box is open: waits until the splash has been gone for a while
    // (its tick would have closed the box), then answers.
    bool visibleAfterSplash = false;
    QString boxText;
    QPointer<QMessageBox> answered;
    QElapsedTimer splashGone;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (frmSplash::current()) {
            splashGone.invalidate();
            return;
        }
        if (!splashGone.isValid())
            splashGone.start();
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (splashGone.elapsed() < 600 || !box || box == answered)
            return;
        answered = box;
        if (!boxText.isEmpty()) {
            box->button(c.answer)->click(); // the following steps fail too: same answer
            return;
        }
        visibleAfterSplash = box->isVisible();
        boxText = box->text();
        if (c.mendFirst) {
            if (c.trouble == Trouble::Damaged) {
                QFile::remove(path());
                catalogue::Database::createEmpty(path());
            } else {
                holder->execute(QStringLiteral("ROLLBACK"));
                holder.reset();
            }
        }
        box->button(c.answer)->click();
    });
    poll.start();
    // Should nothing come up, nothing hangs either.
    QTimer::singleShot(20000, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->buttons().first()->click();
    });

    const bool loaded = window.load();

    EXPECT_TRUE(visibleAfterSplash) << "the box went with the splash";
    EXPECT_TRUE(boxText.startsWith(QStringLiteral("oops! it's not a feature, it's a bug"))) << boxText.toStdString();
    if (c.trouble == Trouble::Locked) {
        EXPECT_TRUE(boxText.contains(QStringLiteral("is in use by another program"))) << boxText.toStdString();
    }
    EXPECT_EQ(loaded, c.loads);
    EXPECT_EQ(ended, c.loads ? 0 : 1);
    EXPECT_EQ(window.dattabData().isOpen(), c.opened);
}

INSTANTIATE_TEST_SUITE_P(Answers, StartupErrorBox,
    ::testing::Values(
        AnswerCase { "DamagedRetryAfterTheFileWasReplaced", Trouble::Damaged, SB::Retry, true, true, true },
        AnswerCase { "DamagedIgnoreGoesOn", Trouble::Damaged, SB::Ignore, false, true, false },
        AnswerCase { "DamagedAbortEnds", Trouble::Damaged, SB::Abort, false, false, false },
        AnswerCase { "LockedRetryAfterTheLockWasReleased", Trouble::Locked, SB::Retry, true, true, true }),
    [](const ::testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace sdx::shell
