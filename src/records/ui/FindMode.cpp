/*
 * Runs search by example on the record page as three phases that share the page's inputs, its
 * record set and the global gbFindMode. Entering unbinds and empties the inputs so that they can
 * hold examples. Running turns the examples into a condition, binds the inputs again and puts a
 * filtered set in place of the one shown. Leaving restores the commands and reads the whole
 * catalogue again. showFound takes the same path with a ready condition instead of examples. The
 * phases run as lists of steps, so later steps check whether earlier ones succeeded before relying
 * on them.
 */
#include "records/ui/FindMode.h"

#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "records/MusicDetailsNeeded.h"
#include "records/WaitPointer.h"
#include "records/ui/MusicExampleFields.h"
#include "records/ui/RecordListView.h"
#include "records/ui/RecordPage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

namespace sdx::records {
namespace {

// A found set to its last record and back, so that its record count is complete; then
// its first record shows once, before the count is put up.
void completeCount(RecordPage& page, RecordPage::DisplayHold& once)
{
    catalogue::Recordset* rs = page.recordset();
    // bof and eof both true mean an empty set, which has no last record to move to. In that case
    // the hold is not released here and no record is shown by this function.
    if (rs && !(rs->bof() && rs->eof())) {
        rs->moveLast();
        rs->moveFirst();
        once.release();
    }
}

const QString kFindMode = QStringLiteral(" FindMode");

// Gives the field name that a detached input keeps in its property. A null input or one without
// the property gives an empty string, which callers treat as "not a field to search".
QString tagOf(const QWidget* input)
{
    return input ? input->property("tag").toString() : QString();
}

bool isCheckBox(const QWidget* input)
{
    return qobject_cast<const QCheckBox*>(input) != nullptr;
}

} // namespace

// The music row is created as a child of the page, which therefore owns it; m_music is a plain
// pointer and must not be deleted here.
FindMode::FindMode(RecordPage& page)
    : m_page(page)
{
    setObjectName(QStringLiteral("FindMode"));
    m_music = new MusicExampleFields(&page);
    m_music->hide();
    page.addFindModeRow(m_music);
    // A music example makes the find runnable as a typed one does.
    connect(m_music, &MusicExampleFields::changed, &page, &RecordPage::p_EditUpdate);
}

bool FindMode::active() const
{
    return gbFindMode;
}

void FindMode::askToSave()
{
    // An answer other than Yes discards the changes. Saving can fail and leave the record in edit
    // mode, so both callers test editInProgress() afterwards instead of assuming the question
    // settled it.
    const int answer = toolkit().msgBox(
        QStringLiteral("Data changed, save?"), mb::YesNo + mb::Question, QStringLiteral("Sonduvex32 Warning"));
    if (answer == answer::Yes)
        m_page.cmdUpdate_Click();
    else
        m_page.cmdIgnore_Click();
}

// --- enter ---------------------------------------------------------------------------

void FindMode::detachInputs()
{
    const QList<QWidget*> inputs = m_page.inputs();
    for (QWidget* input : inputs) {
        if (!isCheckBox(input))
            RecordPage::setBackground(input, RecordPage::windowBackground());
    }
    // Unbinding has to come before the emptying below. On a bound input, blank content would
    // differ from the loaded value and count as a change to the current record.
    m_page.unbindInputs();
    for (QWidget* input : inputs) {
        if (auto* line = qobject_cast<QLineEdit*>(input)) {
            line->setText(QString());
            line->setReadOnly(false);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(input)) {
            text->setPlainText(QString());
            text->setReadOnly(false);
        } else if (auto* check = qobject_cast<QCheckBox*>(input)) {
            // Greyed stands for no condition.
            check->setTristate(true);
            // collectAndRebind skips a box in this state, so an untouched check box does not
            // narrow the find.
            check->setCheckState(Qt::PartiallyChecked);
        } else if (auto* combo = qobject_cast<QComboBox*>(input)) {
            // An editable list can show typed text with no row chosen, so the row and the text are
            // cleared separately.
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
        }
        input->setEnabled(true);
    }
}

void FindMode::highlightIndexedInputs()
{
    const std::shared_ptr<catalogue::Database> db = m_page.dattabData().database();
    if (!db)
        return;
    // Inputs are matched by tag, which holds the field while they are detached, so this has to run
    // after detachInputs. That order also keeps the highlight from being overwritten by the plain
    // background set there.
    for (const QString& field : db->indexFields(QStringLiteral("tabData"))) {
        for (QWidget* input : m_page.inputs()) {
            if (tagOf(input).compare(field, Qt::CaseInsensitive) == 0)
                RecordPage::setBackground(input, RecordPage::highlight3D());
        }
    }
}

void FindMode::cmdSearchEnter_Click()
{
    WaitPointer wait;
    RecordPageHost& host = m_page.host();
    const QString source = QStringLiteral("cmdSearchEnter_Click");
    const StepsResult begun = runSteps(kOopsText, source,
        {
            [&] {
                gbFindMode = true;
                host.setWindowCaption(kAppTitle + kFindMode);
                host.p_PlaymodeBtnDisable();
            },
            [&] {
                // An enabled Update command is the sign of unsaved changes. They must be saved or
                // dropped before the next group of steps empties the inputs.
                if (m_page.action(RecordCommand::Update)->isEnabled())
                    askToSave();
            },
        });
    if (begun == StepsResult::Aborted)
        return;
    if (m_page.editInProgress()) {
        // The save failed (and said so): the record stays in edit mode with its changes
        // in the inputs instead of having them emptied for examples.
        gbFindMode = false;
        host.setWindowCaption(kAppTitle + QStringLiteral(" EditMode"));
        return;
    }
    runSteps(kOopsText, source,
        {
            [&] {
                detachInputs();
                m_music->clear();
                m_music->setEnabled(true);
                m_music->show();
            },
            [&] { highlightIndexedInputs(); },
            [&] {
                m_page.setNavigationEnabled(false);
                m_page.setNavigationCaption(QString());
            },
            [&] {
                // Search is off because no example has been entered yet. SearchEnter comes back on
                // in showFindResult, so that a found set can be searched again, or in
                // restoreBrowseCommands on leaving.
                for (RecordCommand c :
                    { RecordCommand::Clipboard, RecordCommand::Edit, RecordCommand::Ignore, RecordCommand::Delete,
                        RecordCommand::DeleteMore, RecordCommand::Search, RecordCommand::SearchEnter })
                    m_page.action(c)->setEnabled(false);
                m_page.cmdEditStyle()->setEnabled(false);
                m_page.cmdEditClass()->setEnabled(false);
                host.setToolbarButtonEnabled(QStringLiteral("find"), false);
                host.setToolbarButtonEnabled(QStringLiteral("TogglePlayMode"), false);
                m_page.action(RecordCommand::SearchExit)->setEnabled(true);
            },
            [&] { m_page.setListViewEnabled(false); },
        });
}

// --- run -----------------------------------------------------------------------------

void FindMode::collectAndRebind()
{
    m_examples.clear();
    const catalogue::Recordset* rs = m_page.recordset();
    for (QWidget* input : m_page.inputs()) {
        const QString field = tagOf(input);
        if (field.isEmpty())
            continue;
        if (auto* line = qobject_cast<QLineEdit*>(input)) {
            if (!line->text().trimmed().isEmpty()) {
                if (!rs)
                    throw AppError(err::NoCurrentRecord, errorDescription(err::NoCurrentRecord));
                // Trimming serves just to detect a blank box; the text goes into the example as
                // typed. The field type comes from the open record set, hence the error above when
                // there is none.
                m_examples << FindExample::textBox(field, rs->fieldType(field), line->text());
                RecordPage::setBackground(input, RecordPage::windowBackground());
            }
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(input)) {
            if (!text->toPlainText().trimmed().isEmpty()) {
                if (!rs)
                    throw AppError(err::NoCurrentRecord, errorDescription(err::NoCurrentRecord));
                m_examples << FindExample::textBox(field, rs->fieldType(field), text->toPlainText());
                RecordPage::setBackground(input, RecordPage::windowBackground());
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(input)) {
            // The text is tested rather than the row index, so typed text that matches no row
            // still counts as an example.
            if (!combo->currentText().isEmpty()) {
                // The list holds the rows of its source in their order, the ID with each.
                QList<FindExample::LookupRow> rows;
                for (int i = 0; i < combo->count(); ++i)
                    rows.append({ combo->itemText(i), combo->itemData(i, Qt::UserRole).toLongLong() });
                m_examples << FindExample::lookupList(field, combo->currentText(), rows);
                RecordPage::setBackground(input, RecordPage::windowBackground());
            }
        } else if (auto* check = qobject_cast<QCheckBox*>(input)) {
            // A cleared box is an example just as a ticked one is; the greyed state alone adds
            // nothing.
            if (check->checkState() != Qt::PartiallyChecked)
                m_examples << FindExample::checkBox(field, check->checkState());
        }
    }
    // Binding comes after the whole loop, because it shows the current record in the inputs and
    // would overwrite examples not yet read.
    m_page.bindInputs();
}

void FindMode::filterCurrentSet()
{
    catalogue::Recordset* rs = m_page.recordset();
    if (!rs)
        throw AppError(err::NoCurrentRecord, errorDescription(err::NoCurrentRecord));
    // The user's regional settings decide which dates are valid and which decimal
    // separator a typed number uses.
    m_lastCondition = buildFindCondition(m_examples, QLocale());
    // All must hold: the page's examples and the music examples.
    const QString music = !m_music->isHidden() && m_music->isEnabled() ? m_music->condition(QLocale()) : QString();
    m_musicExamples = !music.isEmpty();
    if (m_musicExamples) {
        // With a page condition P and a music condition M the result is P, then "And ", then M,
        // with no space added before the And. With no page examples it is M alone.
        m_lastCondition += (m_lastCondition.isEmpty() ? QString() : QStringLiteral("And ")) + music;
        // Records catalogued before their details were kept are read first, if the
        // user agrees, so that the find can take them in.
        m_musicOffered = m_page.host().offerMusicDetails();
    }
    // The set shown now is the one searched: a find in the found state searches it.
    rs->setFilter(m_lastCondition);
    // The filter takes effect in the new set opened from the old one. If a set of 200 records was
    // narrowed to 30, the next find therefore looks through those 30. An error before this call
    // leaves the shown set in place.
    m_page.dattabData().setRecordset(rs->openRecordset());
}

void FindMode::needMusicDetails()
{
    if (m_musicOffered) // the offer has told the user
        return;
    // Without an open database the count is taken as 0 and no note appears.
    const std::shared_ptr<catalogue::Database> db = m_page.dattabData().database();
    const qint64 missing = db ? recordsWithoutMusicDetails(*db) : 0;
    if (missing > 0)
        toolkit().msgBox(missingMusicDetailsNote(missing), mb::Information, QStringLiteral("Sonduvex32 Find"));
}

void FindMode::showFindResult()
{
    // The examples that found the set stay in view, no longer to be changed.
    m_music->setEnabled(false);
    catalogue::Recordset* rs = m_page.recordset();
    const bool found = rs && !(rs->bof() && rs->eof());
    // An empty result ends find mode at once, after the message. The return is needed because
    // cmdSearchExit_Click has by then set the commands for browsing, which the lines below would
    // change again.
    if (!found) {
        m_page.setNavigationCaption(QStringLiteral(" "));
        toolkit().msgBox(QStringLiteral("No entries found"), mb::Exclamation, QStringLiteral("Sonduvex32 Find"));
        cmdSearchExit_Click();
        return;
    }
    m_page.p_CheckDataForm();
    RecordPageHost& host = m_page.host();
    m_page.action(RecordCommand::SearchEnter)->setEnabled(true);
    host.setToolbarButtonEnabled(QStringLiteral("find"), true);
    host.setToolbarButtonEnabled(QStringLiteral("TogglePlayMode"), true);
    m_page.action(RecordCommand::Search)->setEnabled(false);
    // The count is complete because completeCount has already visited the last record. Zero was
    // handled above, so 1 gives "1 Record found" and 2 gives "2 Records found".
    const int n = rs->recordCount();
    m_page.setNavigationCaption(
        QString::number(n) + (n > 1 ? QStringLiteral(" Records found") : QStringLiteral(" Record found")));
    m_page.setListViewEnabled(true);
}

void FindMode::cmdSearch_Click()
{
    WaitPointer wait;
    // Set once the new set is in place, and read by the last step. Without it, ignoring an error
    // in the filter step would report the old set as the result.
    bool filtered = false;
    // Re-binding, the new set and the count each move the record: it is shown once.
    RecordPage::DisplayHold once(m_page);
    runSteps(QStringLiteral("Fehler beim Suchen"), QStringLiteral("cmdSearch_Click"),
        {
            [&] { collectAndRebind(); },
            [&] {
                filterCurrentSet();
                filtered = true;
            },
            [&] {
                // Ignore after a condition the store refused: the set stays as it was.
                if (!filtered)
                    return;
                completeCount(m_page, once);
                if (m_musicExamples)
                    needMusicDetails();
                showFindResult();
            },
        });
    // These belong to a single find and are reset even when a step failed, so the next find does
    // not show a music note or skip one because of this one.
    m_examples.clear();
    m_musicExamples = false;
    m_musicOffered = false;
}

void FindMode::setGroups(const Groups& groups)
{
    // An empty field name removes the grouping from the list, which is how markLeft ends it. If
    // the page's table is not a RecordListView, the groups are just remembered.
    m_groups = groups;
    if (auto* list = qobject_cast<RecordListView*>(m_page.grdTable()))
        list->setGroupColumn(groups.field);
}

void FindMode::showFound(const QString& condition, const QString& order, const Groups& groups)
{
    // In the found state find mode is already on and entering is skipped. Otherwise entering may
    // ask about unsaved changes and fail, so the flag is tested a second time.
    if (!active())
        cmdSearchEnter_Click();
    if (!active())
        return; // the record being edited could not be saved
    WaitPointer wait;
    bool filtered = false;
    RecordPage::DisplayHold once(m_page);
    runSteps(QStringLiteral("Fehler beim Suchen"), QStringLiteral("showFound"),
        {
            [&] { m_page.bindInputs(); },
            [&] {
                const std::shared_ptr<catalogue::Database> db = m_page.dattabData().database();
                if (!db)
                    throw AppError(err::NoCurrentRecord, errorDescription(err::NoCurrentRecord));
                // The whole catalogue, not only the set found before.
                auto all = catalogue::Recordset::open(db, QStringLiteral("tabData"));
                all->setFilter(condition);
                all->setSort(order);
                m_lastCondition = condition;
                m_page.dattabData().setRecordset(all->openRecordset());
                // Marked before the grouping, so that an ignored error in setGroups still lets the
                // last step show the new set.
                filtered = true;
                setGroups(groups);
            },
            [&] {
                if (!filtered)
                    return;
                completeCount(m_page, once);
                showFindResult();
            },
        });
}

// --- leave ---------------------------------------------------------------------------

void FindMode::rebindInputs()
{
    // The tag marks the inputs that are still detached, so their backgrounds are reset before
    // bindInputs attaches them again.
    for (QWidget* input : m_page.inputs()) {
        if (!tagOf(input).isEmpty() && !isCheckBox(input))
            RecordPage::setBackground(input, RecordPage::windowBackground());
    }
    m_page.bindInputs();
}

void FindMode::restoreBrowseCommands()
{
    RecordPageHost& host = m_page.host();
    // Turning SearchExit off also removes one of the signs that shownInFindMode looks for.
    for (RecordCommand c : { RecordCommand::Search, RecordCommand::SearchExit, RecordCommand::DeleteMore })
        m_page.action(c)->setEnabled(false);
    m_page.action(RecordCommand::SearchEnter)->setEnabled(true);
    host.setToolbarButtonEnabled(QStringLiteral("find"), true);
    m_page.action(RecordCommand::Clipboard)->setEnabled(true);
    host.setToolbarButtonEnabled(QStringLiteral("TogglePlayMode"), true);
    host.p_PlaymodeBtnEnable();
}

void FindMode::markLeft()
{
    // Runs as the last step of leaving, so active() stays true while the earlier steps work. The
    // last condition is kept and can still be read afterwards.
    setGroups({});
    m_music->hide();
    m_music->clear();
    gbFindMode = false;
    m_page.host().setWindowCaption(kAppTitle);
}

void FindMode::cmdSearchExit_Click()
{
    WaitPointer wait;
    const QString source = QStringLiteral("cmdSearchExit_Click");
    const StepsResult asked = runStep(kOopsText, source, [&] {
        if (m_page.editInProgress())
            askToSave();
    });
    if (asked == StepsResult::Aborted)
        return;
    if (m_page.editInProgress()) {
        // The save failed (and said so): find mode stays, and re-reading the set would
        // throw away what was typed.
        return;
    }
    // Re-binding and re-reading the whole catalogue show the record once.
    RecordPage::DisplayHold once(m_page);
    // p_RefreshData below leads to endBeforeReread, which would otherwise repeat these steps in
    // the middle of leaving. The rollback restores the flag on every way out of the function.
    const QScopedValueRollback<bool> leaving(m_leaving, true);
    runSteps(kOopsText, source,
        {
            [&] { rebindInputs(); },
            [&] { restoreBrowseCommands(); },
            [&] {
                // Drops every filter and order: the whole catalogue again.
                m_page.p_RefreshData();
                m_page.p_CheckDataForm();
                m_page.setListViewEnabled(true);
            },
            [&] { markLeft(); },
        });
}

bool FindMode::shownInFindMode() const
{
    // One sign is enough. An ignored error can leave them disagreeing, for instance the flag
    // already cleared while the inputs are still unbound.
    return gbFindMode || m_page.action(RecordCommand::SearchExit)->isEnabled() || !m_page.inputsBound();
}

void FindMode::endBeforeReread()
{
    // Takes the same steps as cmdSearchExit_Click apart from reading the set, which the caller is
    // about to do itself. Outside find mode it changes nothing.
    if (m_leaving || !shownInFindMode())
        return;
    runSteps(kOopsText, QStringLiteral("p_RefreshData"),
        {
            [&] { rebindInputs(); },
            [&] { restoreBrowseCommands(); },
            [&] { m_page.setListViewEnabled(true); },
            [&] { markLeft(); },
        });
}

} // namespace sdx::records
