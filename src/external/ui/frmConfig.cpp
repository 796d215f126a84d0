/*
 * Modal dialog for the outside programs: the sequencer slots with one active choice, the mixer and
 * the viewer. The constructor builds the controls, then fills them from the settings and connects
 * each path box so that a change of its text goes straight to its key. A "..." button takes the
 * other way round: the picked path is stored first and the box is then reloaded from the settings.
 * Since nothing waits for a confirmation, Back and the title bar's close button amount to the
 * same.
 */
#include "external/ui/frmConfig.h"

#include "external/ConfigSlots.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Settings.h"
#include "platform/Toolkit.h"
#include "platform/ui/CenterForm.h"
#include "platform/ui/ScreenTwips.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sdx::external {
namespace {

// A twip is 1/1440 inch, so at 96 dots per inch 15 of them make a pixel and the designed size
// comes to 269 by 292 pixels.
constexpr double kWidthTwips = 4035;
constexpr double kHeightTwips = 4380;
const QString kDlgTag = QStringLiteral("( frmConfig.(Allgemein)_fDlgConfig)");

// Every change is stored at once. A settings store that cannot be written (a read-only
// settings folder) is reported by the routine that tried, and the window goes on.
void storeSetting(const QString& key, const QString& value, const QString& routine)
{
    try {
        settings().setValue(key, value);
    } catch (const AppError& error) {
        // The routine's name goes into the tag of the report: a failed store from the mixer box
        // reads "( frmConfig.txtMixer_Change)". The exception must end here, because these calls
        // come from Qt slots and Qt does not support exceptions passing through its signal
        // delivery.
        reportTrapped(error, QStringLiteral("( frmConfig.%1)").arg(routine));
    }
}

QPushButton* dotsButton(const QString& name, const QString& accessible, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(name);
    button->setAccessibleName(accessible);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a path box
    // would then press one of them.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* pathBox(const QString& name, const QString& accessible, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessible);
    return box;
}

} // namespace

frmConfig::frmConfig(QWidget* parent)
    : QDialog(parent)
{
    buildControls();
    load();
}

void frmConfig::buildControls()
{
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("Sonduvex32 Config"));
    // CustomizeWindowHint drops the default decorations, leaving just the title and the close
    // button asked for here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // The designed size is the least; the window grows where the desktop's font needs
    // more room, so that no row is cut.
    setMinimumSize(sizeToPixels(QSizeF(kWidthTwips, kHeightTwips), screenOf(parentWidget())));

    auto* layout = new QVBoxLayout(this);

    auto* sequencers = new QGroupBox(QStringLiteral("Sequencer"), this);
    sequencers->setObjectName(QStringLiteral("fraSequencer"));
    auto* grid = new QGridLayout(sequencers);
    m_options = new QButtonGroup(this);
    m_options->setExclusive(true); // one active sequencer, however it is chosen
    // What the two columns are for.
    auto* activeHeader = new QLabel(QStringLiteral("Active"), sequencers);
    activeHeader->setObjectName(QStringLiteral("lblActive"));
    auto* programHeader = new QLabel(QStringLiteral("Program (path or command with options)"), sequencers);
    programHeader->setObjectName(QStringLiteral("lblProgram"));
    grid->addWidget(activeHeader, 0, 0);
    grid->addWidget(programHeader, 0, 1, 1, 2);
    for (int i = 0; i < kSequencerSlots; ++i) {
        const QString slot = QString::number(i + 1);
        m_optSeq[i] = new QRadioButton(slot, sequencers);
        m_optSeq[i]->setToolTip(QStringLiteral("Load files into sequencer %1").arg(slot));
        m_optSeq[i]->setObjectName(QStringLiteral("optSeq_%1").arg(i));
        m_optSeq[i]->setAccessibleName(QStringLiteral("Active sequencer %1").arg(slot));
        // The button's id is the zero-based index that idToggled hands to optSeq_Click, while the
        // visible number, the other object names and cmdConfigSeq_Click count from 1. The first
        // row is thus id 0 and optSeq_0, but txtSequenzer1 and slot 1.
        m_options->addButton(m_optSeq[i], i);
        m_txtSequenzer[i]
            = pathBox(QStringLiteral("txtSequenzer") + slot, QStringLiteral("Sequencer ") + slot, sequencers);
        m_cmdConfigSeq[i]
            = dotsButton(QStringLiteral("cmdConfigSeq") + slot, QStringLiteral("Choose sequencer ") + slot, sequencers);
        grid->addWidget(m_optSeq[i], i + 1, 0);
        grid->addWidget(m_txtSequenzer[i], i + 1, 1);
        grid->addWidget(m_cmdConfigSeq[i], i + 1, 2);
        connect(m_cmdConfigSeq[i], &QPushButton::clicked, this, [this, i] { cmdConfigSeq_Click(i + 1); });
    }
    // The choice is stored when the option becomes chosen, by a click, a key or an
    // assistive tool's action alike (the latter never clicks).
    connect(m_options, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        // Moving the choice toggles two options, the old one off and the new one on; only the
        // latter stores. While load() sets the options, m_loading keeps the stored choice from
        // being written back.
        if (checked && !m_loading)
            optSeq_Click(index);
    });
    layout->addWidget(sequencers);

    // The box and button are references to the members, which stay unset until the row is made, so
    // the connections must follow the addRow calls. The caption also serves the accessible names:
    // "Mixer" gives "Choose mixer".
    auto addRow = [&](const QString& caption, const QString& frameName, QLineEdit*& box, const QString& boxName,
                      QPushButton*& button, const QString& buttonName) {
        auto* frame = new QGroupBox(caption, this);
        frame->setObjectName(frameName);
        auto* row = new QHBoxLayout(frame);
        box = pathBox(boxName, caption, frame);
        button = dotsButton(buttonName, QStringLiteral("Choose ") + caption.toLower(), frame);
        row->addWidget(box);
        row->addWidget(button);
        layout->addWidget(frame);
    };
    addRow(QStringLiteral("Mixer"), QStringLiteral("fraMixer"), m_txtMixer, QStringLiteral("txtMixer"),
        m_cmdConfigMixer, QStringLiteral("cmdConfigMixer"));
    addRow(QStringLiteral("Viewer"), QStringLiteral("fraViewer"), m_txtViewer, QStringLiteral("txtViewer"),
        m_cmdConfigViewer, QStringLiteral("cmdConfigViewer"));
    connect(m_cmdConfigMixer, &QPushButton::clicked, this, &frmConfig::cmdConfigMixer_Click);
    connect(m_cmdConfigViewer, &QPushButton::clicked, this, &frmConfig::cmdConfigViewer_Click);

    m_btnOKextProg = new QPushButton(QStringLiteral("&Back"), this);
    m_btnOKextProg->setObjectName(QStringLiteral("btnOKextProg"));
    m_btnOKextProg->setAutoDefault(false);
    connect(m_btnOKextProg, &QPushButton::clicked, this, &QDialog::accept);
    layout->addStretch();
    layout->addWidget(m_btnOKextProg, 0, Qt::AlignHCenter);
    resize(minimumSize().expandedTo(sizeHint()));
}

void frmConfig::load()
{
    p_CenterForm(this, parentWidget());
    SettingsStore& store = settings();
    bindBox(m_txtMixer, key::Mixer);
    for (int i = 0; i < kSequencerSlots; ++i)
        bindBox(m_txtSequenzer[i], sequencerKey(i));
    bindBox(m_txtViewer, key::Viewer);
    // The setting holds the key of a slot, not a program. An index that matches no slot leaves
    // every option unchecked in the loop below.
    const int chosen = activeOptionIndex(store.value(key::ActiveSequencer));
    m_loading = true;
    // An exclusive group cannot show "none chosen" by itself.
    m_options->setExclusive(false);
    for (int i = 0; i < kSequencerSlots; ++i)
        m_optSeq[i]->setChecked(i == chosen);
    // Exclusivity has to come back before the user can click, or two sequencers could be chosen
    // together.
    m_options->setExclusive(true);
    m_loading = false;
}

// Fills the box from its key; from then on every change of its text is stored.
void frmConfig::bindBox(QLineEdit* box, const QString& key)
{
    // Filled before the signal is connected, so loading stores nothing. A second call for the same
    // box would add a second connection and store each change twice.
    box->setText(settings().value(key));
    const QString routine = box->objectName() + QStringLiteral("_Change");
    connect(
        box, &QLineEdit::textChanged, this, [key, routine](const QString& text) { storeSetting(key, text, routine); });
}

void frmConfig::optSeq_Click(int index)
{
    const QString slotKey = sequencerKey(index);
    if (slotKey.isEmpty())
        return;
    // Coming from the toggle handler, the options already stand like this; setChecked emits
    // nothing for an unchanged state, so the loop does not start the handler again.
    for (int i = 0; i < kSequencerSlots; ++i)
        m_optSeq[i]->setChecked(i == index);
    // Storing the slot's key rather than its path lets the program in that slot change while the
    // slot stays active.
    storeSetting(key::ActiveSequencer, slotKey, QStringLiteral("optSeq_Click"));
}

// Returns an empty string both for a cancelled dialog, silently, and for a failed one, after a
// report; pickInto takes either as "keep what is stored". The last pick is cleared first, so
// neither case leaves an old path in m_picked.
QString frmConfig::fDlgConfig()
{
    m_picked.clear();
    FileDialogRequest request;
    request.title = QStringLiteral("Sonduvex Select Exe-File");
    // "Program (*.exe)|*.exe": programs here have no extension, so the dialog lists
    // every file the user may run.
    request.filter = QStringLiteral("Program (*)|*");
    request.executablesOnly = true;
    request.initialDir = QStringLiteral("/usr/bin");
    const FileDialogResult result = toolkit().showOpen(request);
    if (result.error == err::DialogCancelled)
        return {};
    if (result.error != 0) {
        reportTrapped(AppError(result.error, errorDescription(result.error)), kDlgTag);
        return {};
    }
    m_picked = result.fileName;
    return m_picked;
}

// The box is refilled from the settings, not from the picked path, so after a failed store it
// shows what is really kept. A slotIndex of -1 stands for the mixer and the viewer, which have no
// option to look at.
void frmConfig::pickInto(QLineEdit* box, const QString& key, int slotIndex)
{
    const QString path = fDlgConfig();
    if (!path.isEmpty()) {
        const QString routine
            = slotIndex >= 0 ? QStringLiteral("cmdConfigSeq_Click") : QStringLiteral("cmdConfig_Click");
        storeSetting(key, path, routine);
        // Choosing a program for a slot does not make that slot active; the active key is written
        // again only if its option is already checked.
        if (slotIndex >= 0 && m_optSeq[slotIndex]->isChecked())
            storeSetting(key::ActiveSequencer, key, routine);
    }
    // The reload is a change of the box and stores the same text again.
    box->setText(settings().value(key));
}

void frmConfig::cmdConfigSeq_Click(int slot)
{
    // Slots count from 1 here and the arrays from 0, so slot 1 uses index 0; a number outside the
    // range would index past the arrays.
    if (slot < 1 || slot > kSequencerSlots)
        return;
    pickInto(m_txtSequenzer[slot - 1], sequencerKey(slot - 1), slot - 1);
}

void frmConfig::cmdConfigMixer_Click()
{
    pickInto(m_txtMixer, key::Mixer, -1);
}

void frmConfig::cmdConfigViewer_Click()
{
    pickInto(m_txtViewer, key::Viewer, -1);
}

void showConfiguration(QWidget* mainWindow)
{
    frmConfig window(mainWindow);
    // Blocks until the window closes. The result is not needed, as each change was stored when it
    // was made.
    window.exec();
}

} // namespace sdx::external
