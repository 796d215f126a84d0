/*
 * Runs the compact command by its shortcut on a real window with a catalogue on disk. One test
 * follows the files and the reopened record sources, one watches the status bar while the command
 * blocks the event loop, and one makes the copying step fail. The answer to the closing message
 * box must be queued before the shortcut is pressed, because the box comes up inside that call.
 */
#include "shell/ui/CompactCommand.h"
#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "records/ui/RecordPage.h"
#include "support/GuiMainWindowFixture.h"

#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QStatusBar>

namespace {

using namespace sdx;

class CompactCommand : public test::GuiMainWindowFixture
{
};

// Ctrl+R on the real window: the catalogue is compacted under the window's record
// sources and read again, the first record current and both lookup lists bound.
TEST_F(CompactCommand, CtrlRCompactsAndReopensTheCatalogue)
{
    catalogue.addStyle(QStringLiteral("Pop"));
    catalogue.addClass(QStringLiteral("Demo"));
    for (const char* title : { "First", "Second", "Third" })
        catalogue.addRecord({ { QStringLiteral("Title"), QString::fromLatin1(title) } });
    auto& w = openMainWindow();
    ASSERT_TRUE(loaded());
    // Moves away from the first record, so that position 0 afterwards proves that the records were
    // read anew.
    w.dattabData().recordset()->moveLast();

    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(pressShortcut(QKeySequence(Qt::CTRL | Qt::Key_R)));
    EXPECT_EQ(toolkit.boxTexts(), QStringList { QStringLiteral("Compacting done") });
    EXPECT_EQ(toolkit.mousePointer(), MousePointer::Default);

    const QString folder = catalogue.folder();
    // A finished run leaves the backup beside the catalogue and no working copy.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Sonduvex.BAK")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Sonduvex.NEW")));
    // Fetched again after the run; a pointer taken before it could refer to a recordset that was
    // replaced on reopening.
    catalogue::Recordset* set = w.dattabData().recordset();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->recordCount(), 3);
    EXPECT_EQ(set->absolutePosition(), 0);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("First"));
    records::RecordPage& page = w.recordPage();
    EXPECT_TRUE(page.dattabStyle().isOpen());
    EXPECT_TRUE(page.dattabClass().isOpen());
    EXPECT_EQ(page.dattabStyle().databaseName(), catalogue.path());
}

// What the status bar showed each time it was painted, with the pointer of that moment.
class PaintedStatus : public QObject
{
public:
    explicit PaintedStatus(QStatusBar* bar, const test::ScriptedToolkit& toolkit)
        : m_bar(bar)
        , m_toolkit(toolkit)
    {
        // The filter sees each paint event before the bar handles it. The bar and the toolkit are
        // only referred to, so both have to outlive their use here.
        bar->installEventFilter(this);
    }
    QStringList texts;
    // Starts true and can only turn false: a single paint without the wait pointer is remembered
    // to the end.
    bool busyWhenPainted = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_bar && event->type() == QEvent::Paint && !m_bar->currentMessage().isEmpty()) {
            // Repeated paints of one text are stored once. With an empty list value(-1) gives an
            // empty string, which differs from the message, so the first text is taken.
            if (texts.value(texts.size() - 1) != m_bar->currentMessage())
                texts << m_bar->currentMessage();
            busyWhenPainted = busyWhenPainted && m_toolkit.mousePointer() == MousePointer::Hourglass;
        }
        // The base class returns false, so the bar still gets the event and paints itself.
        return QObject::eventFilter(watched, event);
    }

private:
    QStatusBar* m_bar;
    const test::ScriptedToolkit& m_toolkit;
};

// The run holds the event loop: its status texts are painted as it goes, with the wait
// pointer, and are gone before "Compacting done" shows.
TEST_F(CompactCommand, StatusBarSaysWhatTheRunDoesWhileItHoldsTheWindow)
{
    for (const char* title : { "First", "Second" })
        catalogue.addRecord({ { QStringLiteral("Title"), QString::fromLatin1(title) } });
    auto& w = openMainWindow();
    ASSERT_TRUE(loaded());
    // Installed after loading, so texts painted while the window opened are not collected.
    PaintedStatus painted(w.stbStatusBar(), toolkit);
    // A start value that no status bar shows: if no box came up, the comparison with the empty
    // text fails instead of passing by chance.
    QString statusAtTheBox = QStringLiteral("(no box)");
    toolkit.onBox = [&](const test::ScriptedToolkit::Box&) { statusAtTheBox = w.stbStatusBar()->currentMessage(); };

    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(pressShortcut(QKeySequence(Qt::CTRL | Qt::Key_R)));
    EXPECT_EQ(toolkit.boxTexts(), QStringList { QStringLiteral("Compacting done") });
    EXPECT_EQ(painted.texts,
        (QStringList { QStringLiteral("Compacting the catalogue…"),
            QStringLiteral("Compacting the catalogue: checking and repairing it…"),
            QStringLiteral("Compacting the catalogue: writing the compacted copy…") }));
    // Means something only together with the list above, which proves that paints took place;
    // without any paint the flag would still be true.
    EXPECT_TRUE(painted.busyWhenPainted);
    EXPECT_EQ(statusAtTheBox, QString());
    EXPECT_EQ(w.stbStatusBar()->currentMessage(), QString());
}

// A failure takes the text away too, before its message.
TEST_F(CompactCommand, FailureLeavesNoStatusText)
{
    auto& w = openMainWindow();
    ASSERT_TRUE(loaded());
    // The compacted copy cannot be written (a full disk, say).
    w.commands().CompactSonduvex = [&w] {
        catalogue::CompactionProbe probe;
        probe.beforeStep = [](catalogue::CompactionStep step) {
            // The probe is called before each step, so the earlier steps run for real and the
            // error strikes just before the copy is written.
            if (step == catalogue::CompactionStep::Compact)
                throw AppError(err::DiskFull, QStringLiteral("Disk full"));
        };
        // The real run is used with the probe added, so the shortcut still passes through the
        // normal error handling.
        shell::runCompaction(w, probe);
    };
    QString statusAtTheBox = QStringLiteral("(no box)");
    toolkit.onBox = [&](const test::ScriptedToolkit::Box&) { statusAtTheBox = w.stbStatusBar()->currentMessage(); };
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(pressShortcut(QKeySequence(Qt::CTRL | Qt::Key_R)));
    ASSERT_EQ(toolkit.boxes().size(), 1);
    // The message ends with the name of the routine that reported the error, and the exception
    // does not reach the test.
    EXPECT_TRUE(toolkit.boxes()[0].text.endsWith(QStringLiteral("( modSonduvex.CompactSonduvex)")))
        << toolkit.boxes()[0].text.toStdString();
    EXPECT_EQ(statusAtTheBox, QString());
    // The wait pointer has to be taken back on the failing path as well.
    EXPECT_EQ(toolkit.mousePointer(), MousePointer::Default);
}

} // namespace
