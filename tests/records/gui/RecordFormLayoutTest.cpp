/*
 * Measures the record form in the real main window at its design size: texts must fit their boxes,
 * three comment lines must be visible, and labels and inputs must neither be cut off nor overlap.
 * The tests first store one typical record and open the window on the single view, then compare
 * pixel sizes with the font metrics of the widgets themselves. The limits therefore follow the
 * font in use and are not fixed numbers.
 */
#include "support/GuiMainWindowFixture.h"

#include "records/ui/RecordForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>

namespace sdx::records::test {
namespace {

using RecordFormLayoutTest = sdx::test::GuiMainWindowFixture;

// A record as a scan leaves it, with a three-line comment.
QVariantMap typicalRecord()
{
    // LengthTime is a time of day on 30 December 1899, day zero of OLE dates, so just the 3
    // minutes 25 seconds carry meaning.
    return {
        { QStringLiteral("Title"), QStringLiteral("Abendlied") },
        { QStringLiteral("Lyrics"), true },
        { QStringLiteral("Author"), QStringLiteral("Matthias Claudius") },
        { QStringLiteral("Comments"), QStringLiteral("Vierstimmiger Satz\nzweite Strophe fehlt\nvon Diskette 3") },
        { QStringLiteral("LongName"), QStringLiteral("/media/MIDI_CD/klassik/abendlied.mid") },
        { QStringLiteral("FileSize"), 18342 },
        { QStringLiteral("LastDate"), QDateTime(QDate(2024, 12, 28), QTime(22, 58, 58)) },
        { QStringLiteral("Tempo"), 120 },
        { QStringLiteral("Length"), 1440 },
        { QStringLiteral("NumberOfTracks"), 17 },
        { QStringLiteral("MidiFormat"), 1 },
        { QStringLiteral("KeySign"), QStringLiteral("C (no KeySign)") },
        { QStringLiteral("TimeSign"), QStringLiteral(" 4 / 4") },
        { QStringLiteral("LengthTime"), QDateTime(QDate(1899, 12, 30), QTime(0, 3, 25)) },
        { QStringLiteral("CopyrightNotice"), QStringLiteral("no Copyright found") },
        { QStringLiteral("DiskVolume"), QStringLiteral("MIDI_CD") },
    };
}

// The width a line box has for its text, worked out from its style.
int textRoom(const QLineEdit* box)
{
    // Rebuilds the option that QLineEdit makes for itself in a protected method. The frame width
    // and the sunken state have to be set by hand, because initFrom knows nothing of line edits
    // and the style may use them to place the contents.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    option.state |= QStyle::State_Sunken;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    // Two pixels go on the left and two on the right: contents 100 wide without text margins leave
    // 96 for the text.
    return contents.marginsRemoved(box->textMargins()).width() - 2 * 2; // QLineEdit's own margin
}

class RecordFormAtDesignSize : public RecordFormLayoutTest
{
protected:
    // The record is stored before the window opens so that the form starts out filled. Events are
    // processed before returning, so that pending layout work is done when a test begins to
    // measure.
    RecordPage& openWithTypicalRecord()
    {
        catalogue.addRecord(typicalRecord());
        shell::frmtabData& w = openMainWindow();
        RecordPage& page = w.recordPage();
        page.tabAnsicht()->setCurrentIndex(0);
        QApplication::processEvents();
        return page;
    }
    QWidget* form(RecordPage& page) { return page.tabAnsicht()->widget(0); }
};

TEST_F(RecordFormAtDesignSize, EveryBoxShowsItsContentWhole)
{
    RecordPage& page = openWithTypicalRecord();
    // The checks below only mean something at this size; a larger window could hide a box that is
    // too narrow.
    EXPECT_EQ(window().size(), QSize(630, 392)) << "the design size at 96 dpi";
    for (int i = 0; i < RecordForm::kIndexes; ++i) {
        QLineEdit* box = page.txtFields(i);
        // Indexes without a line edit give null, such as 1, 3 and 4, where the form has a check
        // box and lookup lists. Boxes 5 and 6 exist but are hidden.
        if (!box || !box->isVisible())
            continue;
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_FALSE(box->text().isEmpty());
        // One pixel more than the text is required: a text 80 wide passes with 81 of room and
        // fails with 80.
        EXPECT_GE(textRoom(box), box->fontMetrics().horizontalAdvance(box->text()) + 1) << box->text().toStdString();
        EXPECT_GE(box->height(), box->sizeHint().height()) << "squeezed";
    }
}

TEST_F(RecordFormAtDesignSize, ValueBoxesHoldTheirWidestTextsInTheCommonFormats)
{
    RecordPage& page = openWithTypicalRecord();
    // These texts are measured against the boxes and never put into them. An index appears several
    // times where the text depends on the regional format or the value, as with the three dates
    // for box 10.
    const struct
    {
        int index;
        const char* text;
    } cases[] = {
        { 9, "123456789" },
        { 10, "07.03.2024 14:05:09" },
        { 10, "3/7/2024 2:05:09 PM" },
        { 10, "12/28/2024 10:58:58 PM" },
        { 11, "240" },
        { 12, "1234567" },
        { 13, "128" },
        { 14, "2" },
        { 15, "C (no KeySign)" },
        { 15, "H/B minor" },
        { 16, " 4 / 4" },
        { 16, " 12 / 16" },
        { 17, "00:03:25" },
        { 17, "12:03:25 AM" },
        { 18, "no Copyright found" },
        { 19, "MIDI_CD_097" },
    };
    for (const auto& c : cases) {
        QLineEdit* box = page.txtFields(c.index);
        SCOPED_TRACE(c.text);
        EXPECT_GE(textRoom(box), box->fontMetrics().horizontalAdvance(QString::fromLatin1(c.text)) + 1)
            << box->objectName().toStdString();
    }
}

TEST_F(RecordFormAtDesignSize, TheCommentBoxShowsThreeLines)
{
    RecordPage& page = openWithTypicalRecord();
    QPlainTextEdit* comment = page.txtComments();
    const int lines = RecordForm::kCommentLines;
    EXPECT_EQ(lines, 3);
    // Three line spacings plus the document margin above and below: with a spacing of 15 and a
    // margin of 4 that is 3 * 15 + 2 * 4 = 53 pixels.
    const int needed
        = lines * comment->fontMetrics().lineSpacing() + 2 * static_cast<int>(comment->document()->documentMargin());
    EXPECT_GE(comment->viewport()->height(), needed);
    // All three lines of the record are on screen without scrolling.
    EXPECT_EQ(comment->verticalScrollBar()->maximum(), 0);
}

TEST_F(RecordFormAtDesignSize, LabelsAreWholeAndNothingOverlaps)
{
    RecordPage& page = openWithTypicalRecord();
    QWidget* single = form(page);
    // Below its minimum size hint a layout has to press widgets together, so this failure explains
    // many of those that may follow.
    EXPECT_GE(single->height(), single->minimumSizeHint().height()) << "the page is squeezed";
    EXPECT_GE(single->width(), single->minimumSizeHint().width()) << "the page is squeezed";

    QList<QWidget*> shown;
    // Direct children only: their geometry is in the form's coordinates and can be compared.
    // Deeper widgets, such as the viewport of the comment box, lie inside their parent and would
    // count as overlaps.
    for (QWidget* child : single->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            shown << child;
    }
    // A lower bound of 36, which keeps the loops below from passing because they found few widgets
    // or none.
    ASSERT_GE(shown.size(), 2 * 17 + 2); // labels and inputs, the "..." buttons
    for (QWidget* w : shown) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(single->rect().contains(w->geometry())) << "outside the page";
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            EXPECT_GE(label->height(), label->fontMetrics().height()) << label->text().toStdString();
        }
    }
    // Starting b after a compares each pair once and no widget with itself. Widgets that merely
    // touch pass, as intersects needs a shared pixel.
    for (qsizetype a = 0; a < shown.size(); ++a) {
        for (qsizetype b = a + 1; b < shown.size(); ++b) {
            EXPECT_FALSE(shown[a]->geometry().intersects(shown[b]->geometry()))
                << shown[a]->objectName().toStdString() << " overlaps " << shown[b]->objectName().toStdString();
        }
    }
    // Each label stands left of its input, on the same line.
    for (int i : { 0, 2, 8, 9, 10, 15, 18, 19 }) {
        const QRect label = page.lblLabels(i)->geometry();
        const QRect box = page.txtFields(i)->geometry();
        EXPECT_LT(label.right(), box.left()) << i;
        // The label's centre has to fall within the height of the box, so the two may differ in
        // height: a centre at 50 fits a box from 40 to 60.
        EXPECT_TRUE(label.center().y() >= box.top() && label.center().y() <= box.bottom()) << i;
    }
}

} // namespace
} // namespace sdx::records::test
