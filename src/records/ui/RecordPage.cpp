/*
 * Puts the record page together and wires its parts. The commands are actions that hidden buttons
 * mirror; the form and the list share a tab control above the navigation bar, and both the list
 * and the bar work on the main record source. Edits in the inputs arrive at inputChanged(), moves
 * of the set at dattabData_Reposition(), and a change of tab tells the list whether it is shown.
 * Construction runs from sources to commands, widgets and signals, because each step uses objects
 * made by the ones before.
 */
#include "records/ui/RecordPage.h"

#include "catalogue/ChangeNotices.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/ui/MenuShortcutsFirst.h"
#include "records/ui/FieldBinder.h"
#include "records/ui/FieldCheckWiring.h"
#include "records/ui/NavigationBar.h"
#include "records/ui/RecordForm.h"
#include "records/ui/RecordGridModel.h"
#include "records/ui/RecordListView.h"
#include "records/ui/RecordPageInternals.h"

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
using page::kTextBoxCount;

// Start values of one command. A null button name means that no button is made, and button() then
// returns null for that command.
struct CommandDef
{
    RecordCommand command;
    const char* button; // object name of the hidden button, or nullptr
    const char* caption; // its caption
    bool enabled; // at start
};

// The rows must stand in the order of RecordCommand: action() and button() use the enum value as
// list index, so a row out of place would hand out another command's action.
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
    // Needs the list made by buildLayout(), since one of the connections ends there.
    connectSources();

    updatePositionText();
    // Comes after buildLayout(), so the page's accessors already return the inputs.
    installFieldChecks(*this);
    setUpChangeNotices();
}

RecordPage::~RecordPage()
{
    // A notice can lead to the set being read again, so notices end before the sources are cut
    // off.
    m_notices.reset();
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
            // The signal reports changes of other properties too, such as the text; only the
            // enabled state is copied, so the button keeps its caption.
            connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
            connect(b, &QPushButton::clicked, a, &QAction::trigger);
            // Hidden explicitly, because a child that is not would appear together with the page,
            // and this one belongs to no layout.
            b->setVisible(false); // reached through the menu and the toolbar only
        }
        // A command without a button adds a null entry, which keeps this list's positions equal to
        // those of m_actions.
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
    // Gives both lists their full length first, since the loop assigns by index; indexes for which
    // the form has no box stay null.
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
        // currentIndexChanged also fires when code changes the selection, activated only when the
        // user picks an item, hence two handlers.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, i] { cboFields_Change(i); });
        connect(combo, &QComboBox::activated, this, [this, i] { cboFields_Click(i); });
        connect(combo, &QComboBox::editTextChanged, this, &RecordPage::inputChanged);
        QToolButton* editor = single->editorButton(i);
        (i == 0 ? m_cmdEditStyle : m_cmdEditClass) = editor;
        connect(editor, &QToolButton::clicked, this, [this, i] {
            // The hook is looked up at the click, not when connecting, so one set after
            // construction still takes effect; an empty one makes the button do nothing.
            const auto& hook = i == 0 ? m_editStyleHook : m_editClassHook;
            if (hook)
                hook();
        });
    }
    // The form's list decides which inputs are bound and in which order, so an input missing there
    // would be neither filled nor saved through the binder.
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
    // Connected after both pages are added: the first addTab() already changes the current index
    // from -1 to 0, and tabAnsicht_Click() would then use m_grdTable before it exists.
    connect(m_tabAnsicht, &QTabWidget::currentChanged, this, &RecordPage::tabAnsicht_Click);

    // The navigation bar below the pages.
    m_navigation = new NavigationBar(*m_dattabData, this);
    outer->addWidget(m_navigation);
}

void RecordPage::addFindModeRow(QWidget* row)
{
    auto* outer = qobject_cast<QVBoxLayout*>(layout());
    // Inserting at the bar's own index pushes the bar down by one, so the row lands directly above
    // it; a further row would go between the earlier one and the bar.
    outer->insertWidget(outer->indexOf(m_navigation), row);
}

void RecordPage::connectSources()
{
    connect(m_dattabData.get(), &catalogue::RecordSource::repositioned, this, &RecordPage::dattabData_Reposition);
    // The signal passes a pointer through which the handler answers, so the connection has to stay
    // direct: a queued call would come after the source has gone on.
    connect(m_dattabData.get(), &catalogue::RecordSource::validate, this, &RecordPage::dattabData_Validate);
    connect(m_dattabData.get(), &catalogue::RecordSource::recordsetChanged, m_grdTable, &RecordListView::setChanged);
}

bool RecordPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto index = m_lblLabels.indexOf(qobject_cast<QLabel*>(watched));
        // The position in m_lblLabels is the form index that the signal carries. Returning true
        // ends the event here; other events take the normal way.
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
    // For an editable list this is the typed text, which need not match an item; for a pick-only
    // list it is the chosen item.
    if (auto* combo = qobject_cast<const QComboBox*>(input))
        return combo->currentText();
    return FieldBinder::content(input);
}

bool RecordPage::bfEdit(const Recordset* recordset)
{
    // A null set counts as not editing, so editInProgress() can be asked while nothing is open.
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
    // Inputs of indexed fields stand out by a light tint of the selection colour on the
    // input background. The theme's 3-D highlight is often a grey, and a grey box reads
    // as read-only, while these boxes take examples like all others.
    const QPalette palette = QApplication::palette();
    const QColor base = windowBackground();
    const QColor tint = palette.color(QPalette::Active, QPalette::Highlight);
    constexpr double kShare = 0.18;
    // Moves a channel 18 percent of the way to the tint, and adding 0.5 before the cut rounds to
    // the nearest value: from 255 towards 0 gives 209.6, so 209. The result lies between the two
    // inputs and thus stays within 0 to 255.
    const auto mix = [&](int from, int to) { return static_cast<int>(from + (to - from) * kShare + 0.5); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()), mix(base.blue(), tint.blue()));
}

void RecordPage::setBackground(QWidget* input, const QColor& colour)
{
    if (!input)
        return;
    QPalette palette = input->palette();
    // Without a colour group the colour applies to the active, inactive and disabled states alike,
    // so a locked input shows it too, and background() reads the same colour back from the active
    // group.
    palette.setColor(QPalette::Base, colour);
    // Many styles draw a pick-only list like a button, where the Base colour alone would not show.
    if (qobject_cast<QComboBox*>(input))
        palette.setColor(QPalette::Button, colour);
    input->setPalette(palette);
}

QColor RecordPage::background(const QWidget* input)
{
    return input ? input->palette().color(QPalette::Active, QPalette::Base) : QColor();
}

// --- list view -----------------------------------------------------------------------

void RecordPage::setListViewEnabled(bool enabled)
{
    // Leaves the list before its tab is disabled. The change of page runs tabAnsicht_Click(0),
    // which tells the list that it is no longer shown, so it stops reading rows on changes.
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
    // Runs on changes made by code as well as on clicks. Going to page 1 reads the rows afresh;
    // any other index, including -1 for no page, switches the list off.
    m_grdTable->setShown(page == 1);
}

} // namespace sdx::records
