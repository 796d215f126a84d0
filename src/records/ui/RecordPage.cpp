#include "records/ui/RecordPage.h"

#include "catalogue/DatabaseLocation.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "platform/ui/MenuShortcutsFirst.h"
#include "records/Availability.h"
#include "records/PositionText.h"
#include "records/WaitPointer.h"
#include "records/ui/FieldBinder.h"
#include "records/ui/FieldCheckWiring.h"
#include "records/ui/NavigationBar.h"
#include "records/ui/RecordForm.h"
#include "records/ui/RecordGridModel.h"
#include "records/ui/RecordListView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace sdx::records {
namespace {

using catalogue::Recordset;

constexpr int kBookmarkRole = Qt::UserRole + 1;
constexpr int kFirstFileValue = 8; // text boxes 8..19 show values taken from the file
constexpr int kTextBoxCount = 20;

struct CommandDef
{
    RecordCommand command;
    const char* button; // object name of the hidden button, or nullptr
    const char* caption; // its caption
    bool enabled; // at start
};

const CommandDef kCommands[] = {
    { RecordCommand::Add, "cmdAdd", "&Neu", true },
    { RecordCommand::Edit, "cmdEdit", "&Editieren", true },
    { RecordCommand::Ignore, "cmdIgnore", "&Verwerfen", false },
    { RecordCommand::Update, "cmdUpdate", "&Speichern", false },
    { RecordCommand::Clipboard, "cmdClipboard", "Kopieren", true },
    { RecordCommand::Delete, "cmdDelete", "&L\u00f6schen", true },
    { RecordCommand::SearchEnter, "cmdSearchEnter", "Suchen &aktivieren", true },
    { RecordCommand::Search, "cmdSearch", "&Suchen", false },
    { RecordCommand::SearchExit, "cmdSearchExit", "Suchen aufheben", false },
    { RecordCommand::DeleteMore, nullptr, "", false },
    { RecordCommand::Refresh, "cmdRefresh", "&Neu einlesen", true },
    { RecordCommand::Cancel, "cmdCancel", "&Beenden", true },
};

catalogue::Recordset& requireSet(catalogue::RecordSource& source)
{
    if (!source.recordset())
        throw AppError(err::NoCurrentRecord, errorDescription(err::NoCurrentRecord));
    return *source.recordset();
}

bool isTextBox(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

void setLocked(QWidget* w, bool locked)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->setReadOnly(locked);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        text->setReadOnly(locked);
}

} // namespace

// --- construction --------------------------------------------------------------------

RecordPage::RecordPage(RecordPageHost& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_dattabData(std::make_unique<catalogue::RecordSource>(QStringLiteral("dattabData")))
    , m_dattabStyle(std::make_unique<catalogue::RecordSource>(QStringLiteral("dattabStyle")))
    , m_dattabClass(std::make_unique<catalogue::RecordSource>(QStringLiteral("dattabClass")))
    , m_binder(std::make_unique<FieldBinder>())
{
    setObjectName(QStringLiteral("RecordPage"));
    m_dattabData->setRecordSource(QStringLiteral("tabData"));
    m_dattabStyle->setRecordSource(QStringLiteral("tabStyle"));
    m_dattabClass->setRecordSource(QStringLiteral("tabClass"));

    buildCommands();
    buildLayout();
    connectSources();

    updatePositionText();
    installFieldChecks(*this);
}

RecordPage::~RecordPage()
{
    // The inputs and the grid go after the sources: nothing may reach them meanwhile.
    for (catalogue::RecordSource* source : { m_dattabData.get(), m_dattabStyle.get(), m_dattabClass.get() })
        source->disconnect();
}

void RecordPage::buildCommands()
{
    for (const CommandDef& def : kCommands) {
        auto* a = new QAction(QString::fromUtf8(def.caption), this);
        a->setEnabled(def.enabled);
        m_actions << a;
        QPushButton* b = nullptr;
        if (def.button) {
            // The hidden button keeps its own caption while the menu gives the shared
            // action its text; its enabled state follows the action, the one source.
            b = new QPushButton(QString::fromUtf8(def.caption), this);
            b->setObjectName(QString::fromLatin1(def.button));
            b->setEnabled(a->isEnabled());
            connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
            connect(b, &QPushButton::clicked, a, &QAction::trigger);
            b->setVisible(false); // reached through the menu and the toolbar only
        }
        m_buttons << b;
    }
    connect(action(RecordCommand::Edit), &QAction::triggered, this, &RecordPage::cmdEdit_Click);
    connect(action(RecordCommand::Ignore), &QAction::triggered, this, &RecordPage::cmdIgnore_Click);
    connect(action(RecordCommand::Update), &QAction::triggered, this, &RecordPage::cmdUpdate_Click);
    connect(action(RecordCommand::Delete), &QAction::triggered, this, &RecordPage::cmdDelete_Click);
    connect(action(RecordCommand::Refresh), &QAction::triggered, this, [this] {
        p_RefreshData();
        p_CheckDataForm();
    });
}

void RecordPage::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_tabAnsicht = new QTabWidget(this);
    m_tabAnsicht->setObjectName(QStringLiteral("tabAnsicht"));
    m_tabAnsicht->setAccessibleName(QStringLiteral("View"));
    outer->addWidget(m_tabAnsicht, 1);

    // Page 0: the record page.
    auto* single = new RecordForm;
    m_txtFields.fill(nullptr, kTextBoxCount);
    m_lblLabels.fill(nullptr, kTextBoxCount);
    for (int i = 0; i < kTextBoxCount; ++i) {
        m_txtFields[i] = single->txtFields(i);
        m_lblLabels[i] = single->lblLabels(i);
        if (m_lblLabels[i])
            m_lblLabels[i]->installEventFilter(this);
        if (m_txtFields[i])
            connect(m_txtFields[i], &QLineEdit::textChanged, this, &RecordPage::inputChanged);
    }
    m_txtComments = single->txtComments();
    connect(m_txtComments, &QPlainTextEdit::textChanged, this, &RecordPage::inputChanged);
    m_chkLyrics = single->chkLyrics();
    connect(m_chkLyrics, &QCheckBox::stateChanged, this, &RecordPage::inputChanged);
    for (int i = 0; i < 2; ++i) {
        QComboBox* combo = single->cboFields(i);
        m_cboFields[i] = combo;
        connect(combo, &QComboBox::currentIndexChanged, this, [this, i] { cboFields_Change(i); });
        connect(combo, &QComboBox::activated, this, [this, i] { cboFields_Click(i); });
        connect(combo, &QComboBox::editTextChanged, this, &RecordPage::inputChanged);
        QToolButton* editor = single->editorButton(i);
        (i == 0 ? m_cmdEditStyle : m_cmdEditClass) = editor;
        connect(editor, &QToolButton::clicked, this, [this, i] {
            const auto& hook = i == 0 ? m_editStyleHook : m_editClassHook;
            if (hook)
                hook();
        });
    }
    for (const auto& [input, field] : single->bindings()) {
        m_binder->add(input, field);
        giveMenuShortcutsPriority(input);
    }
    m_tabAnsicht->addTab(single, QStringLiteral("Single View"));

    // Page 1: the list view.
    m_grdTable = new RecordListView(*m_dattabData);
    m_grdTable->setAccessibleName(QStringLiteral("List View"));
    connect(m_grdTable->horizontalHeader(), &QHeaderView::sectionClicked, this, &RecordPage::gridHeaderClicked);
    m_tabAnsicht->addTab(m_grdTable, QStringLiteral("List View"));
    connect(m_tabAnsicht, &QTabWidget::currentChanged, this, &RecordPage::tabAnsicht_Click);

    // The navigation bar below the pages.
    m_navigation = new NavigationBar(*m_dattabData, this);
    outer->addWidget(m_navigation);
}

void RecordPage::connectSources()
{
    connect(m_dattabData.get(), &catalogue::RecordSource::repositioned, this, &RecordPage::dattabData_Reposition);
    connect(m_dattabData.get(), &catalogue::RecordSource::validate, this, &RecordPage::dattabData_Validate);
    connect(m_dattabData.get(), &catalogue::RecordSource::recordsetChanged, m_grdTable, &RecordListView::setChanged);
}

bool RecordPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto index = m_lblLabels.indexOf(qobject_cast<QLabel*>(watched));
        if (index >= 0) {
            emit labelDoubleClicked(static_cast<int>(index));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- accessors -----------------------------------------------------------------------

QAbstractButton* RecordPage::button(RecordCommand command) const
{
    return m_buttons.at(static_cast<int>(command));
}

void RecordPage::setEditStyleHook(std::function<void()> hook)
{
    m_editStyleHook = std::move(hook);
}

void RecordPage::setEditClassHook(std::function<void()> hook)
{
    m_editClassHook = std::move(hook);
}

catalogue::Recordset* RecordPage::recordset() const
{
    return m_dattabData->recordset();
}

void RecordPage::setCloseSplashHook(std::function<void()> hook)
{
    m_closeSplashHook = std::move(hook);
}

QWidget* RecordPage::textBox(int index) const
{
    if (index == 7)
        return m_txtComments;
    return txtFields(index);
}

QTableView* RecordPage::grdTable() const
{
    return m_grdTable;
}

RecordGridModel* RecordPage::gridModel() const
{
    return m_grdTable->gridModel();
}

QList<QWidget*> RecordPage::inputs() const
{
    return m_binder->inputs();
}

QString RecordPage::inputText(const QWidget* input)
{
    if (auto* combo = qobject_cast<const QComboBox*>(input))
        return combo->currentText();
    return FieldBinder::content(input);
}

bool RecordPage::bfEdit(const Recordset* recordset)
{
    return recordset && recordset->editMode() != catalogue::dbEditNone;
}

bool RecordPage::editInProgress() const
{
    return bfEdit(recordset());
}

int RecordPage::editMode() const
{
    return recordset() ? recordset()->editMode() : catalogue::dbEditNone;
}

// --- colours -------------------------------------------------------------------------

QColor RecordPage::windowBackground()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

QColor RecordPage::inactiveBorder()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Window);
}

QColor RecordPage::highlight3D()
{
    // The platform's 3-D highlight; where the theme makes it the same as the window
    // background, the next lighter shade of the theme so indexed inputs still show.
    const QPalette palette = QApplication::palette();
    const QColor light = palette.color(QPalette::Active, QPalette::Light);
    if (light != windowBackground())
        return light;
    return palette.color(QPalette::Active, QPalette::Midlight);
}

void RecordPage::setBackground(QWidget* input, const QColor& colour)
{
    if (!input)
        return;
    QPalette palette = input->palette();
    palette.setColor(QPalette::Base, colour);
    if (qobject_cast<QComboBox*>(input))
        palette.setColor(QPalette::Button, colour);
    input->setPalette(palette);
}

QColor RecordPage::background(const QWidget* input)
{
    return input ? input->palette().color(QPalette::Active, QPalette::Base) : QColor();
}

// --- binding -------------------------------------------------------------------------

RecordPage::DisplayHold::DisplayHold(RecordPage& page)
    : m_page(&page)
{
    ++page.m_displayHolds;
}

void RecordPage::DisplayHold::release()
{
    if (!m_page)
        return;
    RecordPage& page = *m_page;
    m_page = nullptr;
    if (--page.m_displayHolds > 0)
        return;
    const bool reposition = std::exchange(page.m_repositionPending, false);
    const bool record = std::exchange(page.m_recordPending, false);
    if (reposition)
        page.dattabData_Reposition();
    else if (record)
        page.showCurrentRecord();
}

void RecordPage::showCurrentRecord()
{
    if (m_displayHolds > 0) {
        m_recordPending = true;
        return;
    }
    const bool wasLoading = m_loading;
    m_loading = true;
    try {
        m_binder->load(recordset());
    } catch (const AppError&) {
        // A record that can no longer be read (deleted elsewhere) shows empty.
        m_binder->load(nullptr);
    }
    m_loading = wasLoading;
}

void RecordPage::unbindInputs()
{
    for (QWidget* input : m_binder->inputs()) {
        m_binder->detach(input);
        if (auto* combo = qobject_cast<QComboBox*>(input)) {
            combo->setEditable(true);
            giveMenuShortcutsPriority(combo->lineEdit());
        } else if (auto* check = qobject_cast<QCheckBox*>(input))
            check->setTristate(true);
    }
}

void RecordPage::bindInput(QWidget* input)
{
    if (!input || m_binder->isAttached(input))
        return;
    m_binder->attach(input);
    const bool wasLoading = m_loading;
    m_loading = true;
    if (auto* combo = qobject_cast<QComboBox*>(input))
        combo->setEditable(false);
    else if (auto* check = qobject_cast<QCheckBox*>(input))
        check->setTristate(false);
    m_loading = wasLoading;
    showCurrentRecord();
}

void RecordPage::bindInputs()
{
    DisplayHold once(*this);
    for (QWidget* input : m_binder->inputs())
        bindInput(input);
}

bool RecordPage::inputsBound() const
{
    for (QWidget* input : m_binder->inputs()) {
        if (!m_binder->isAttached(input))
            return false;
    }
    return true;
}

QString RecordPage::fieldOfInput(QWidget* input) const
{
    const QString bound = m_binder->binding(input);
    return bound.isEmpty() ? m_binder->tag(input) : bound;
}

QString RecordPage::bindingOf(QWidget* input) const
{
    return m_binder->binding(input);
}

void RecordPage::inputChanged()
{
    if (m_loading)
        return;
    p_EditUpdate();
}

// --- navigation bar ------------------------------------------------------------------

void RecordPage::setNavigationCaption(const QString& caption)
{
    m_dattabData->setCaption(caption);
}

QString RecordPage::navigationCaption() const
{
    return m_dattabData->caption();
}

void RecordPage::setNavigationEnabled(bool enabled)
{
    m_navigation->setEnabled(enabled);
}

void RecordPage::updatePositionText()
{
    const Recordset* rs = recordset();
    const int position = rs ? rs->absolutePosition() + 1 : 0;
    const int count = rs ? rs->recordCount() : 0;
    setNavigationCaption(positionText(action(RecordCommand::SearchExit)->isEnabled(), position, count));
}

void RecordPage::dattabData_Reposition()
{
    if (gbBusy) {
        m_behindWhileBusy = true;
        return;
    }
    if (m_displayHolds > 0) {
        m_repositionPending = true;
        return;
    }
    showCurrentRecord();
    updatePositionText();
    m_grdTable->followCurrentRecord();
}

void RecordPage::catchUpAfterBusy()
{
    if (!m_behindWhileBusy)
        return;
    m_behindWhileBusy = false;
    dattabData_Reposition();
}

int RecordPage::askSaveOnUnload()
{
    if (gbBusy || !action(RecordCommand::Update)->isEnabled())
        return 0;
    return toolkit().msgBox(
        QStringLiteral("Data changed, save?"), mb::YesNo + mb::Question, QStringLiteral("Exit Sonduvex32"));
}

void RecordPage::dattabData_Validate(int action, bool* save)
{
    if (action != catalogue::vbDataActionUnload)
        return;
    const int answer = askSaveOnUnload();
    if (answer == answer::Yes)
        cmdUpdate_Click();
    else if (answer != 0 && save)
        *save = false;
}

bool RecordPage::offerSaveOnClose()
{
    const int answer = askSaveOnUnload();
    if (answer == 0)
        return true;
    if (answer == answer::Yes) {
        cmdUpdate_Click();
        // Saving did not succeed: the window stays, so the typed changes are not lost.
        return !editInProgress();
    }
    // No: the pending changes are dropped and the window goes.
    if (Recordset* rs = recordset())
        rs->cancelUpdate();
    showCurrentRecord();
    p_EditUpdate();
    return true;
}

// --- list view -----------------------------------------------------------------------

void RecordPage::setListViewEnabled(bool enabled)
{
    if (!enabled && m_tabAnsicht->currentIndex() == 1)
        m_tabAnsicht->setCurrentIndex(0);
    m_tabAnsicht->setTabEnabled(1, enabled);
}

bool RecordPage::listViewEnabled() const
{
    return m_tabAnsicht->isTabEnabled(1);
}

void RecordPage::tabAnsicht_Click(int page)
{
    m_grdTable->setShown(page == 1);
}

// --- lookup lists --------------------------------------------------------------------

void RecordPage::loadLookupList(int index)
{
    QComboBox* combo = m_cboFields[index];
    const QString listField = index == 0 ? QStringLiteral("STYLE") : QStringLiteral("CLASS");
    const bool wasLoading = m_loading;
    m_loading = true;
    const QString typed = combo->isEditable() ? combo->currentText() : QString();
    combo->clear();
    Recordset* rs = datLookup(index).recordset();
    if (rs && !(rs->bof() && rs->eof())) {
        rs->moveFirst();
        while (!rs->eof()) {
            combo->addItem(rs->value(listField).toString(), rs->value(QStringLiteral("ID")));
            combo->setItemData(combo->count() - 1, rs->bookmark(), kBookmarkRole);
            rs->moveNext();
        }
        rs->moveFirst();
    }
    if (m_binder->isAttached(combo))
        m_binder->reselect(combo);
    else
        combo->setEditText(typed);
    m_loading = wasLoading;
}

void RecordPage::cboFields_Change(int index)
{
    if (m_bRebinding)
        return;
    QComboBox* combo = m_cboFields[index];
    const QVariant mark = combo->currentIndex() >= 0 ? combo->currentData(kBookmarkRole) : QVariant();
    if (!mark.isValid())
        return;
    try {
        if (Recordset* rs = datLookup(index).recordset())
            rs->setBookmark(mark.toLongLong());
    } catch (const AppError&) {
        // Positioning the row source is a convenience: a failure is passed over.
    }
}

void RecordPage::cboFields_Click(int)
{
    if (!m_loading)
        p_EditUpdate();
}

void RecordPage::syncLookupNames()
{
    for (int i = 0; i < 2; ++i) {
        QComboBox* combo = m_cboFields[i];
        QLineEdit* name = txtFields(i == 0 ? 5 : 6);
        if (!m_binder->isAttached(combo) || !m_binder->isAttached(name) || combo->currentIndex() < 0)
            continue;
        if (name->text() != combo->currentText())
            name->setText(combo->currentText());
    }
}

// --- routines of the window ----------------------------------------------------------

void RecordPage::p_RefreshData()
{
    WaitPointer wait;
    DisplayHold once(*this); // opening, re-reading and counting show one record
    QString path;
    const StepsResult located = runStep(kOopsText, QStringLiteral("p_RefreshData"), [&] {
        path = catalogue::sfGetDatabaseName(catalogue::defaultDatabasePath(), m_closeSplashHook);
        m_dattabData->setDatabaseName(path);
    });
    if (located == StepsResult::Aborted) {
        m_host.endProgramNow();
        return;
    }
    if (path.isEmpty())
        return; // the dialog was cancelled: nothing is opened, nothing is reported

    auto refreshLookup = [this](int index) {
        datLookup(index).setDatabaseName(m_dattabData->databaseName());
        datLookup(index).refresh();
        loadLookupList(index);
    };
    const StepsResult opened = runSteps(kOopsText, QStringLiteral("p_RefreshData"),
        {
            [&] { m_dattabData->setRecordSource(QStringLiteral("tabData")); },
            [&] { m_dattabData->refresh(); },
            [&] { m_bRebinding = true; },
            [&] { refreshLookup(0); },
            [&] { refreshLookup(1); },
            [&] { m_bRebinding = false; },
            [&] { p_EditUpdate(); },
            [&] {
                Recordset* rs = recordset();
                if (rs && rs->recordCount() > 0) {
                    rs->moveLast();
                    rs->moveFirst();
                }
            },
        });
    m_bRebinding = false;
    if (opened == StepsResult::Aborted)
        m_host.endProgramNow();
}

void RecordPage::p_BackFromSubForm()
{
    m_bRebinding = true;
    auto refreshLookup = [this](int index) {
        datLookup(index).setDatabaseName(m_dattabData->databaseName());
        datLookup(index).refresh();
        loadLookupList(index);
    };
    runSteps(kOopsText, QStringLiteral("p_BackFromSubForm"), { [&] { refreshLookup(0); }, [&] { refreshLookup(1); } });
    m_bRebinding = false;
}

void RecordPage::p_CheckDataForm()
{
    runSteps(kOopsText, QStringLiteral("p_CheckDataForm"),
        {
            [&] {
                const Recordset* rs = recordset();
                p_FormState(rs && rs->recordCount() > 0);
            },
            [&] { p_CheckEditStatus(); },
            [&] { p_ReadOnly(); },
        });
}

void RecordPage::p_FormState(bool ipMode)
{
    runStep(kOopsText, QStringLiteral("p_FormState"), [&] {
        const QColor colour = ipMode ? windowBackground() : inactiveBorder();
        for (QWidget* input : m_binder->inputs()) {
            if (isTextBox(input) && m_binder->isAttached(input))
                setBackground(input, colour);
        }
        // The record sources are switched off; p_CheckEditStatus decides whether the
        // navigation bar may be used.
        m_navigation->setEnabled(false);
    });
}

void RecordPage::p_CheckEditStatus()
{
    runStep(kOopsText, QStringLiteral("p_CheckEditStatus"), [&] {
        const Recordset* rs = recordset();
        RecordState state;
        state.editing = bfEdit(rs);
        state.hasRecords = rs && rs->recordCount() > 0;
        state.findActive = action(RecordCommand::SearchExit)->isEnabled();
        // Examples are being entered while the inputs are detached from their fields.
        // Not read from Enter find mode's availability: editing a found record takes
        // that away too, and Copy would then stay off for the rest of the found state.
        state.exampleEntry = state.findActive && !inputsBound();
        const Availability a = availabilityFor(state);

        action(RecordCommand::Edit)->setEnabled(a.edit);
        m_cmdEditStyle->setEnabled(a.editorButtons);
        m_cmdEditClass->setEnabled(a.editorButtons);
        action(RecordCommand::Delete)->setEnabled(a.deleteRecord);
        action(RecordCommand::DeleteMore)->setEnabled(a.deleteMore);
        action(RecordCommand::Clipboard)->setEnabled(a.clipboard);
        action(RecordCommand::Update)->setEnabled(a.update);
        action(RecordCommand::Ignore)->setEnabled(a.ignore);
        action(RecordCommand::SearchEnter)->setEnabled(a.searchEnter);
        m_host.setToolbarButtonEnabled(QStringLiteral("find"), a.searchEnter);
        m_navigation->setEnabled(a.navigation);
        if (a.playModeButtons)
            m_host.p_PlaymodeBtnEnable();
        else
            m_host.p_PlaymodeBtnDisable();
        applyBoundInputState(a.inputsWritable);
    });
}

void RecordPage::applyBoundInputState(bool editing)
{
    for (QWidget* input : m_binder->inputs()) {
        if (!m_binder->isAttached(input))
            continue;
        input->setEnabled(editing);
        if (editing)
            setLocked(input, false);
        if (qobject_cast<QComboBox*>(input))
            setBackground(input, editing ? windowBackground() : inactiveBorder());
    }
    for (int i = 0; i < kTextBoxCount; ++i) {
        QWidget* box = textBox(i);
        if (!box || !m_binder->isAttached(box))
            continue;
        if (!editing && !box->isHidden()) {
            // Browse: the visible (multi-line) boxes can be selected and scrolled.
            box->setEnabled(true);
            setLocked(box, true);
        }
        if (i < kFirstFileValue)
            continue;
        if (editing) {
            // Values taken from the file stay as the file has them, and look it: the
            // desktop's read-only background beside the editable boxes.
            setLocked(box, true);
            setBackground(box, inactiveBorder());
        } else if (recordset() && recordset()->recordCount() > 0) {
            setBackground(box, windowBackground());
        }
    }
}

void RecordPage::p_EditUpdate()
{
    runStep(kOopsText, QStringLiteral("p_EditUpdate"), [&] {
        action(RecordCommand::Update)->setEnabled(bfEdit(recordset()));
        const bool exampleEntry = !action(RecordCommand::SearchEnter)->isEnabled()
            && action(RecordCommand::SearchExit)->isEnabled() && !action(RecordCommand::Ignore)->isEnabled();
        action(RecordCommand::Search)->setEnabled(exampleEntry);
    });
}

void RecordPage::p_ReadOnly()
{
    runStep(kOopsText, QStringLiteral("P_ReadOnly"), [&] {
        const Recordset* rs = recordset();
        if (!rs)
            return;
        for (QWidget* input : m_binder->inputs()) {
            const QString field = m_binder->binding(input);
            if (field.isEmpty())
                continue;
            if (!rs->fieldUpdatable(field)) {
                setBackground(input, inactiveBorder());
                input->setEnabled(false);
            }
        }
        if (!rs->updatable()) {
            for (RecordCommand c : { RecordCommand::Edit, RecordCommand::Ignore, RecordCommand::Update,
                     RecordCommand::Delete, RecordCommand::DeleteMore })
                action(c)->setEnabled(false);
            m_host.setMenuItemEnabled(201, false);
            m_host.setMenuItemEnabled(202, false);
        }
    });
}

// --- command handlers ----------------------------------------------------------------

QString RecordPage::modeCaption(bool editing)
{
    QString caption = kAppTitle;
    if (editing)
        caption += QStringLiteral(" EditMode");
    if (gbFindMode)
        caption += QStringLiteral(" FindMode");
    return caption;
}

void RecordPage::cmdEdit_Click()
{
    WaitPointer wait;
    runSteps(QStringLiteral("Fehler beim Editieren"), QStringLiteral("cmdEdit_Click"),
        {
            [&] { requireSet(*m_dattabData).edit(); },
            [&] { p_CheckEditStatus(); },
            [&] { m_host.setWindowCaption(modeCaption(true)); },
            [&] {
                if (m_tabAnsicht->currentIndex() != 0)
                    m_tabAnsicht->setCurrentIndex(0);
                m_txtFields[0]->setFocus();
            },
            [&] { setListViewEnabled(false); },
        });
}

void RecordPage::cmdUpdate_Click()
{
    WaitPointer wait;
    bool editing = false;
    runSteps(QStringLiteral("Fehler beim Speichern"), QStringLiteral("cmdUpdate_Click"),
        {
            [&] { setListViewEnabled(true); },
            [&] {
                Recordset& rs = requireSet(*m_dattabData);
                editing = bfEdit(&rs);
                if (!editing)
                    return;
                syncLookupNames();
                m_binder->writeChanged(rs);
                rs.update();
            },
            [&] {
                if (!editing)
                    return;
                Recordset& rs = requireSet(*m_dattabData);
                if (!bfEdit(&rs) && rs.lastModified() != 0)
                    rs.setBookmark(rs.lastModified());
                p_CheckEditStatus();
            },
            [&] {
                // A store that refused the record (answered with Ignore) leaves it being
                // edited: Save stays available, so that the changes are still offered.
                const bool stillEditing = editInProgress();
                if (stillEditing)
                    p_EditUpdate();
                m_host.setWindowCaption(modeCaption(stillEditing));
            },
        });
    if (editing && !editInProgress())
        m_grdTable->setChanged();
}

void RecordPage::cmdIgnore_Click()
{
    WaitPointer wait;
    runSteps(QStringLiteral("Fehler beim Editieren"), QStringLiteral("cmdIgnore_Click"),
        {
            [&] {
                if (Recordset* rs = recordset())
                    rs->cancelUpdate();
                showCurrentRecord();
            },
            [&] { p_CheckDataForm(); },
            [&] { setListViewEnabled(true); },
            [&] { m_host.setWindowCaption(modeCaption(false)); },
        });
}

void RecordPage::cmdDelete_Click()
{
    const int answer = toolkit().msgBox(QStringLiteral("Delete Record, are You sure?"), mb::YesNo + mb::Question,
        QStringLiteral("Sonduvex32 Delete Record"));
    if (answer != answer::Yes)
        return;
    WaitPointer wait;
    runSteps(QStringLiteral("Error on delete"), QStringLiteral("cmdDelete_Click"),
        {
            [&] { requireSet(*m_dattabData).deleteCurrent(); },
            [&] {
                Recordset& rs = requireSet(*m_dattabData);
                rs.movePrevious();
                if (rs.bof() && rs.recordCount() > 0)
                    rs.moveFirst();
            },
            [&] { p_CheckDataForm(); },
        });
    showCurrentRecord();
    updatePositionText();
    m_grdTable->setChanged();
}

} // namespace sdx::records
