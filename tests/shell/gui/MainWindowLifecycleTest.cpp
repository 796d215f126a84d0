/*
 * Follows the main window from load() to requestClose() and checks what each ending leaves behind:
 * boxes shown, settings written, calls to end the program. Answers for message boxes are queued in
 * the toolkit before the step that asks, in the order the boxes appear. Tests of the earliest
 * loading steps build frmtabData by hand, because its instanceLock and endProgram hooks must be
 * replaced before load(); the others use openMainWindow(). The number given to requestClose() is
 * the reason for closing and decides whether the user is asked at all. gbBusy is global, so a test
 * that sets it also resets it.
 */
#include "support/GuiMainWindowFixture.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/ui/ScreenTwips.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/clsStatusbar.h"
#include "support/GuiWait.h"

#include <QFile>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>

namespace sdx::test {
namespace {

using shell::frmtabData;

// The texts are compared in full, so a change of wording in the program has to be made here too.
const QString kExitQuestion = QStringLiteral("Exit Sonduvex32?");
const QString kExitTitle = QStringLiteral("Sonduvex32 by Tolvengar");
const QString kBusyRefusal
    = QStringLiteral("Please terminate first your scan, update or compare process, then exit Sonduvex32!");

using MainWindowLifecycle = GuiMainWindowFixture;

TEST_F(MainWindowLifecycle, LoadsAtTheDesignedSizeWhichIsItsSmallest)
{
    frmtabData& w = openMainWindow();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(w.objectName(), QStringLiteral("frmtabData"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32"));
    const QSize design = sizeToPixels(QSizeF(9450, 5880), screenOf(&w));
    EXPECT_EQ(w.minimumSize(), design);
    EXPECT_EQ(w.size(), design);
    // The designed size is a lower bound only; equal minimum and maximum sizes would make the
    // window fixed.
    EXPECT_GT(w.maximumSize().width(), design.width()) << "the window may grow";
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.bMode());
    EXPECT_FALSE(w.bSort());
    EXPECT_FALSE(w.skipConfirmation());
    // The status object is wired to the timer and the status bar; the timer rests.
    EXPECT_EQ(w.statusText().Timer(), w.tmrStatusbar());
    EXPECT_EQ(w.statusText().DisplayControl(), w.stbStatusBar());
    EXPECT_EQ(w.tmrStatusbar()->objectName(), QStringLiteral("tmrStatusbar"));
    EXPECT_EQ(w.stbStatusBar()->objectName(), QStringLiteral("stbStatusBar"));
    EXPECT_FALSE(w.tmrStatusbar()->isActive());
    EXPECT_EQ(w.dattabData().databaseName(), catalogue.path());
    EXPECT_EQ(toolkit.mousePointer(), MousePointer::Default);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(MainWindowLifecycle, StoredPositionPlacesTheWindow)
{
    // Positions are stored as twips in text form. At 96 dpi, 15 twips to the pixel, 1500 and 1200
    // come to 100 and 80 pixels.
    settings.setValue(key::XPos, QStringLiteral("1500"));
    settings.setValue(key::YPos, QStringLiteral("1200"));
    frmtabData& w = openMainWindow(false);
    EXPECT_EQ(w.pos(), pointToPixels(QPointF(1500, 1200), screenOf(&w)));
}

TEST_F(MainWindowLifecycle, ASecondCopyEndsAtOnceWithoutShowingOrStoring)
{
    auto w = std::make_unique<frmtabData>();
    // A lock that returns false means another copy is already running. It is tried before the
    // catalogue is opened, so load() can give up with nothing to undo.
    w->instanceLock = [] { return false; };
    int ends = 0;
    w->endProgram = [&] { ++ends; };
    // Counts writes instead of comparing values, so that storing an unchanged value would be
    // noticed too.
    const int writesBefore = settings.writes();
    EXPECT_FALSE(w->load());
    EXPECT_TRUE(w->programEnded());
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->dattabData().isOpen());
    EXPECT_EQ(settings.writes(), writesBefore);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    // The window counts as ended, yet the hook is not called: load() returning false is what tells
    // the caller to stop.
    EXPECT_EQ(ends, 0);
}

TEST_F(MainWindowLifecycle, ALoadingStepThatFailsIsReportedAsFormLoadAndRetried)
{
    auto w = std::make_unique<frmtabData>();
    int tries = 0;
    w->instanceLock = [&] {
        // Only the first try throws. Retry must run the same step again, hence two tries in all
        // but a single box.
        if (++tries == 1)
            throw AppError(70, QStringLiteral("Permission denied"));
        return true;
    };
    // An empty hook keeps the test process alive whatever the window decides.
    w->endProgram = [] {};
    toolkit.answerBox(answer::Retry);
    EXPECT_TRUE(w->load());
    EXPECT_EQ(tries, 2);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, kOopsText + QStringLiteral("\n\r\n\rPermission denied"));
    EXPECT_EQ(toolkit.boxes()[0].buttons(), mb::AbortRetryIgnore);
    EXPECT_EQ(lastErrSource(), QStringLiteral("Form_Load"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Sonduvex32"));
    EXPECT_TRUE(w->dattabData().isOpen()) << "loading went on after the retried step";
}

TEST_F(MainWindowLifecycle, AbortEndsTheLoadingWhereItWasAndTheProgramRunsOn)
{
    auto w = std::make_unique<frmtabData>();
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit a hook returning bool.
    w->instanceLock = []() -> bool { throw AppError(71, QStringLiteral("Disk not ready")); };
    int ends = 0;
    w->endProgram = [&] { ++ends; };
    // Serves as a marker: loading sets the title in a later step, so finding it unchanged shows
    // that Abort stopped everything after the lock.
    w->setWindowTitle(QStringLiteral("before"));
    toolkit.answerBox(answer::Abort);
    // Abort gives up the rest of the loading but is no reason to quit, so load() still reports
    // true. When the catalogue fails to open, the same answer ends the program, as
    // AbortWhileOpeningTheCatalogueEndsTheProgram shows.
    EXPECT_TRUE(w->load());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("before")) << "no later step ran";
    EXPECT_FALSE(w->dattabData().isOpen());
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(w->programEnded());
}

TEST_F(MainWindowLifecycle, CancelledCatalogueDialogEndsWithoutTheExitQuestion)
{
    // The folder does not exist either, so the stored name cannot be opened and the user is asked
    // for a file.
    const QString missing = catalogue.folder() + QStringLiteral("/gone/Sonduvex.mdb");
    settings.setValue(key::DatabaseName, missing);
    toolkit.answerOpenCancel();
    frmtabData& w = openMainWindow();
    EXPECT_FALSE(loaded());
    // This flag is what keeps the exit question away when the window closes itself.
    EXPECT_TRUE(w.skipConfirmation());
    EXPECT_EQ(toolkit.openRequests().size(), 1);
    EXPECT_FALSE(toolkit.boxTexts().contains(kExitQuestion));
    // Cancelling must not overwrite the stored name; the next start tries the same catalogue
    // again.
    EXPECT_EQ(settings.m_values.value(key::DatabaseName), missing);
    EXPECT_EQ(endProgramCalls(), 1);
}

TEST_F(MainWindowLifecycle, AbortWhileOpeningTheCatalogueEndsTheProgram)
{
    // Unlike a missing file, this one exists but has the wrong content, so opening it raises an
    // error box instead of the file dialog.
    const QString foreign = catalogue.folder() + QStringLiteral("/notes.mdb");
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a catalogue, just some text of a different program\n");
    file.close();
    settings.setValue(key::DatabaseName, foreign);
    toolkit.answerBox(answer::Abort);
    frmtabData& w = openMainWindow();
    EXPECT_FALSE(loaded());
    EXPECT_TRUE(w.programEnded());
    EXPECT_EQ(endProgramCalls(), 1);
    ASSERT_FALSE(toolkit.boxes().isEmpty());
    EXPECT_TRUE(toolkit.boxes()[0].text.startsWith(kOopsText));
    EXPECT_FALSE(toolkit.boxTexts().contains(kExitQuestion));
}

// The close table on the real window: reason, answer to the exit question (0 when
// none is expected), busy flag, and the outcome.
struct CloseCase
{
    // 0 is the close box and 3 the system ending the program. Of the reasons in the table, 0 and 1
    // ask the user, while 2, 3 and 7 close without asking.
    int reason;
    int answer;
    bool busy;
    bool granted;
    // The complete list of box texts in order, so an extra box fails the row just as a missing one
    // does.
    QStringList boxes;
};

TEST_F(MainWindowLifecycle, CloseRequestTable)
{
    // Two rules show in the rows. The exit question comes first and the busy refusal only after a
    // Yes, so reason 0 with Yes while busy gives two boxes and no close. The reasons that ask
    // nothing are granted even while busy.
    const QList<CloseCase> cases {
        { 0, answer::No, false, false, { kExitQuestion } },
        { 0, answer::Yes, false, true, { kExitQuestion } },
        { 0, answer::Yes, true, false, { kExitQuestion, kBusyRefusal } },
        { 1, answer::No, false, false, { kExitQuestion } },
        { 1, answer::Yes, false, true, { kExitQuestion } },
        { 1, answer::Yes, true, false, { kExitQuestion, kBusyRefusal } },
        { 2, 0, true, true, {} },
        { 3, 0, true, true, {} },
        { 3, 0, false, true, {} },
        { 7, 0, false, true, {} },
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "reason " << c.reason << " answer " << c.answer << " busy " << c.busy);
        // Boxes from the row before would otherwise be counted again, as the comparison below
        // takes the whole list.
        toolkit.clear();
        frmtabData& w = openMainWindow();
        // Set after the window has loaded, so that the flag bears on the close alone, and reset at
        // the end of the row, before the next window opens.
        gbBusy = c.busy;
        // The counter runs on through all rows, so each row looks at the difference.
        const int endsBefore = endProgramCalls();
        if (c.answer)
            toolkit.answerBox(c.answer);
        EXPECT_EQ(w.requestClose(c.reason), c.granted);
        EXPECT_EQ(toolkit.boxTexts(), c.boxes);
        EXPECT_EQ(endProgramCalls() - endsBefore, c.granted ? 1 : 0);
        EXPECT_EQ(w.isVisible(), !c.granted);
        // Two boxes occur only in the busy rows, and the second is the refusal. The size checks
        // also keep the indexes valid for rows that expect no box.
        if (c.boxes.size() == 2) {
            EXPECT_EQ(toolkit.boxes()[1].title, QStringLiteral("Sonduvex32"));
            EXPECT_EQ(toolkit.boxes()[1].icon(), mb::Exclamation);
        }
        if (!c.boxes.isEmpty()) {
            EXPECT_EQ(toolkit.boxes()[0].title, kExitTitle);
            EXPECT_EQ(toolkit.boxes()[0].code, mb::YesNo + mb::Question);
        }
        gbBusy = false;
    }
}

TEST_F(MainWindowLifecycle, CloseBoxExitCommandAndToolbarAskFirst)
{
    frmtabData& w = openMainWindow();
    recordCommandCalls();

    // Each way out uses up one queued answer, so every attempt gets its own No.
    toolkit.answerBox(answer::No);
    w.close(); // close box: reason 0
    EXPECT_TRUE(w.isVisible());
    toolkit.answerBox(answer::No);
    ASSERT_TRUE(clickMenuItem(109));
    EXPECT_TRUE(w.isVisible());
    toolkit.answerBox(answer::No);
    ASSERT_TRUE(clickToolbar(QStringLiteral("exit")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(toolkit.boxTexts(), QStringList({ kExitQuestion, kExitQuestion, kExitQuestion }));
    // Three refusals must leave the program running; only the Yes below may end it.
    EXPECT_EQ(endProgramCalls(), 0);

    toolkit.answerBox(answer::Yes);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(endProgramCalls(), 1);
}

TEST_F(MainWindowLifecycle, UnloadSavesThePositionInTwips)
{
    frmtabData& w = openMainWindow();
    // Moves the window off its starting place, so that a stored starting position cannot pass for
    // the new one. At 96 dpi the shift is 255 by 135 twips.
    w.move(w.pos() + QPoint(17, 9));
    QCoreApplication::processEvents();
    const QPointF twips = pointToTwips(w.pos(), screenOf(&w));
    toolkit.answerBox(answer::Yes);
    ASSERT_TRUE(w.requestClose(1));
    EXPECT_EQ(settings.m_values.value(key::XPos).toDouble(), twips.x());
    EXPECT_EQ(settings.m_values.value(key::YPos), QString::number(qRound(twips.y())));
    EXPECT_EQ(endProgramCalls(), 1);
}

TEST_F(MainWindowLifecycle, UnloadWhileMinimizedStoresNoPositionAndLetsTheWindowClose)
{
    // Values known beforehand show whether anything was written, since a minimised window has no
    // useful position to store.
    settings.setValue(key::XPos, QStringLiteral("300"));
    settings.setValue(key::YPos, QStringLiteral("400"));
    frmtabData& w = openMainWindow();
    w.showMinimized();
    ASSERT_TRUE(waitUntil([&] { return w.isMinimized(); }));
    toolkit.answerBox(answer::Yes);
    ASSERT_TRUE(w.requestClose(0));
    EXPECT_EQ(settings.m_values.value(key::XPos), QStringLiteral("300"));
    EXPECT_EQ(settings.m_values.value(key::YPos), QStringLiteral("400"));
    // CloseRequestTable counts one call for the same reason and answer; the minimised state makes
    // the difference here.
    EXPECT_EQ(endProgramCalls(), 0) << "the program ends when its last window has closed";
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowLifecycle, APositionTheSettingsCannotKeepIsReportedAndTheProgramStillEnds)
{
    frmtabData& w = openMainWindow();
    // Switched on after loading, so the first write to fail is one made while closing.
    settings.failWrites = true;
    toolkit.answerBox(answer::Yes); // exit
    toolkit.answerBox(answer::Ignore); // the failure
    ASSERT_TRUE(w.requestClose(1));
    ASSERT_EQ(toolkit.boxes().size(), 2);
    EXPECT_EQ(toolkit.boxes()[1].text, kOopsText + QStringLiteral("\n\r\n\rPermission denied"));
    EXPECT_EQ(lastErrSource(), QStringLiteral("Form_Unload"));
    EXPECT_EQ(endProgramCalls(), 1);

    // The system ending the program is not held up by a box.
    toolkit.clear();
    frmtabData& again = openMainWindow();
    settings.failWrites = true;
    // Reason 3 asks nothing and must not stop for the failed write either, so no answer is queued.
    // The total of two calls includes the first window's.
    ASSERT_TRUE(again.requestClose(3));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_EQ(endProgramCalls(), 2);
}

TEST_F(MainWindowLifecycle, UnloadClosesTheHelpWindow)
{
    frmtabData& w = openMainWindow();
    w.p_DoCommand(501);
    ASSERT_NE(w.helpWindow(), nullptr);
    ASSERT_TRUE(w.helpWindow()->isVisible());
    // Reason 3 avoids the exit question. Afterwards the pointer has to read null, not refer to a
    // window already gone.
    ASSERT_TRUE(w.requestClose(3));
    EXPECT_EQ(w.helpWindow(), nullptr);
}

TEST_F(MainWindowLifecycle, MaximizingStaysAndTheNormalSizeComesBack)
{
    frmtabData& w = openMainWindow();
    const QSize normal = w.size();
    w.showMaximized();
    // The state and the size may arrive separately from the window system, so both are awaited
    // together.
    EXPECT_TRUE(waitUntil([&] { return w.isMaximized() && w.width() > normal.width(); }));
    w.showNormal();
    EXPECT_TRUE(waitUntil([&] { return !w.isMaximized() && w.size() == normal; }));
    w.showMinimized();
    EXPECT_TRUE(waitUntil([&] { return w.isMinimized(); })) << "minimizing is allowed";
}

TEST_F(MainWindowLifecycle, GrantedCloseOffersToSaveAnEditedRecordUnlessBusy)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Alt") } });
    frmtabData& w = openMainWindow();
    ASSERT_TRUE(clickMenuItem(204));
    QLineEdit* title = w.recordPage().txtFields(0);
    ASSERT_NE(title, nullptr);
    title->setText(QStringLiteral("Neu"));
    // An enabled Update shows that the edit counts as a change. Without that there would be no
    // save question to hold back, and the checks below would prove nothing.
    ASSERT_TRUE(w.recordPage().action(records::RecordCommand::Update)->isEnabled());

    // The exit question is refused: no save question, the edit goes on.
    toolkit.answerBox(answer::No);
    EXPECT_FALSE(w.requestClose(0));
    EXPECT_EQ(toolkit.boxTexts(), QStringList({ kExitQuestion }));
    EXPECT_TRUE(w.recordPage().editInProgress());

    // A system termination while busy closes without asking anything.
    toolkit.clear();
    // Busy and reason 3 together: the edit is dropped without the save question and the close is
    // still granted.
    gbBusy = true;
    EXPECT_TRUE(w.requestClose(3));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    gbBusy = false;
}

TEST_F(MainWindowLifecycle, SaveQuestionYesStoresTheRecordBeforeTheWindowGoes)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Alt") } });
    frmtabData& w = openMainWindow();
    ASSERT_TRUE(clickMenuItem(204));
    w.recordPage().txtFields(0)->setText(QStringLiteral("Neu"));
    toolkit.answerBox(answer::Yes); // exit
    toolkit.answerBox(answer::Yes); // save
    EXPECT_TRUE(w.requestClose(1));
    EXPECT_EQ(toolkit.boxTexts(), QStringList({ kExitQuestion, QStringLiteral("Data changed, save?") }));
    // Reads the table through a newly opened catalogue, so the value comes from what was stored
    // and not from the window's boxes. The one record added is the one the set starts on.
    auto rs = catalogue::Recordset::open(catalogue.open(), QStringLiteral("tabData"));
    EXPECT_EQ(rs->value(QStringLiteral("Title")).toString(), QStringLiteral("Neu"));
}

} // namespace
} // namespace sdx::test
