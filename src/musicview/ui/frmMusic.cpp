/*
 * Shows the music of the main window's current record and keeps a cursor on its play. A move in
 * the recordset leads to showCurrentRecord, which either starts a read on the pool or takes what
 * the catalogue keeps; both ways end in display. Each request takes a new serial, and a result
 * carrying an older one is dropped. While the window is visible a timer runs followPlay, which
 * turns the clock's tick into seconds for the roll; playFrom goes the other way, from a clicked
 * time to a tick.
 */
#include "musicview/ui/frmMusic.h"

#include "catalogue/MainHost.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "external/PlayClock.h"
#include "maintenance/FileExists.h"
#include "musicview/MusicTexts.h"
#include "musicview/ui/PianoRoll.h"
#include "musicview/ui/ThumbnailView.h"
#include "platform/AppError.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace sdx::musicview {
namespace {

QLabel* plainLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText); // texts from files are never markup
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

bool samePath(const QString& a, const QString& b)
{
    // Equal strings settle it without a look at the files, and so two empty paths match; QFileInfo
    // then catches different spellings of one path.
    return a == b || (!a.isEmpty() && QFileInfo(a) == QFileInfo(b));
}

} // namespace

const QString frmMusic::kTitle = QStringLiteral("Sonduvex32 Music");
const QString frmMusic::kAbsentText = QStringLiteral("The file is not present: showing what the catalogue keeps.");
const QString frmMusic::kNoMusicText = QStringLiteral("The catalogue keeps no music details for this record.");
const QString frmMusic::kReadingText = QStringLiteral("Reading the file\u2026");

frmMusic::frmMusic(catalogue::MainHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_host(host)
{
    setObjectName(QStringLiteral("frmMusic"));
    setWindowTitle(kTitle);
    // Two reads can run at once, so one slow file does not hold up the record chosen after it; a
    // third waits in the queue.
    m_pool.setMaxThreadCount(2);
    build();
    m_follow = new QTimer(this);
    m_follow->setInterval(kFollowIntervalMs);
    connect(m_follow, &QTimer::timeout, this, &frmMusic::followPlay);
    for (auto signal : { &catalogue::RecordSource::repositioned, &catalogue::RecordSource::recordsetChanged })
        connect(&m_host.dattabData(), signal, this, [this] {
            // A hidden window need not read, as showEvent asks for the current record anyway.
            if (isVisible())
                showCurrentRecord();
        });
}

frmMusic::~frmMusic()
{
    // A result that arrives after this is dropped with the window's posted events.
    m_pool.clear();
    // Running reads hold a pointer to this window for the call they post back, so the destructor
    // blocks until the last has finished; clear() has already taken out those not started.
    m_pool.waitForDone();
}

void frmMusic::build()
{
    auto* layout = new QVBoxLayout(this);
    m_file = plainLabel(QStringLiteral("lblFile"), this);
    m_state = plainLabel(QStringLiteral("lblState"), this);
    m_state->setWordWrap(true);
    m_file->setAccessibleName(QStringLiteral("File"));
    m_state->setAccessibleName(QStringLiteral("State"));
    m_figures = plainLabel(QStringLiteral("lblFigures"), this);
    m_figures->setAccessibleName(QStringLiteral("Figures"));
    m_names = plainLabel(QStringLiteral("lblNames"), this);
    m_names->setAccessibleName(QStringLiteral("Track and instrument names"));
    m_names->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    m_channels = new QTableWidget(0, 4, this);
    m_channels->setObjectName(QStringLiteral("grdChannels"));
    m_channels->setAccessibleName(QStringLiteral("Channels"));
    m_channels->setHorizontalHeaderLabels(
        { QStringLiteral("Channel"), QStringLiteral("Instrument"), QStringLiteral("Notes"), QStringLiteral("Range") });
    m_channels->verticalHeader()->hide();
    m_channels->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_channels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_channels->setSelectionBehavior(QAbstractItemView::SelectRows);

    m_legend = new QListWidget(this);
    m_legend->setObjectName(QStringLiteral("lstChannels"));
    m_legend->setAccessibleName(QStringLiteral("Channels shown in the roll"));
    m_legend->setMaximumWidth(160);
    // The item carries its channel counted from 0, as the roll wants it. m_roll is made further
    // down, before any item exists to change.
    connect(m_legend, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        m_roll->setChannelShown(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    });

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_figures);
    middle->addWidget(m_channels, 1);
    middle->addWidget(m_names);
    middle->addWidget(m_legend);

    m_roll = new PianoRoll(this);
    connect(m_roll, &PianoRoll::playRequested, this, &frmMusic::playFrom);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrRoll"));
    m_scroll->setAccessibleName(QStringLiteral("Piano roll"));
    m_scroll->setWidget(m_roll);
    // The roll fixes its own size from length and zoom; a resizable widget would be left to the
    // scroll area to size.
    m_scroll->setWidgetResizable(false);
    m_scroll->setMinimumHeight(220);
    m_thumbnail = new ThumbnailView(this);
    m_thumbnail->hide();
    auto* hint
        = new QLabel(QStringLiteral("Click the roll to play from there; Ctrl+wheel or + and - zoom in time."), this);
    hint->setObjectName(QStringLiteral("lblHint"));

    layout->addWidget(m_file);
    layout->addWidget(m_state);
    layout->addLayout(middle);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_thumbnail, 1);
    layout->addWidget(hint);
    resize(900, 600);

    // Without WA_DeleteOnClose closing only hides the window, so showMusicView finds the same one
    // again.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void frmMusic::setPlayClock(external::PlayClock* clock, StartPlay startPlay)
{
    m_clock = clock;
    m_startPlay = std::move(startPlay);
    // Covers a clock that comes while the window is open; otherwise showEvent starts the timer.
    if (isVisible() && m_clock)
        m_follow->start();
}

void frmMusic::showAndRaise()
{
    if (!isVisible())
        show(); // the show event reads the current record
    else
        showCurrentRecord();
    raise();
    activateWindow();
}

void frmMusic::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showCurrentRecord();
    if (m_clock)
        m_follow->start();
}

void frmMusic::hideEvent(QHideEvent* event)
{
    // The clock is not asked while nobody sees the cursor. Reads underway go on, and their results
    // are still taken back.
    m_follow->stop();
    QWidget::hideEvent(event);
}

void frmMusic::clearView(const QString& state)
{
    // Emptied along with the widgets, so that playFrom and followPlay find no roll and do nothing
    // with the old record.
    m_shown = {};
    m_roll->setRoll(nullptr);
    m_thumbnail->setGrid(std::nullopt);
    m_thumbnail->hide();
    m_scroll->show();
    m_file->clear();
    m_figures->clear();
    m_names->clear();
    m_channels->setRowCount(0);
    m_legend->clear();
    m_state->setText(state);
}

void frmMusic::showCurrentRecord()
{
    // Taken before anything can return, so that moving to no record also makes the reads underway
    // out of date.
    const quint64 serial = ++m_serial;
    m_reading = false;
    const catalogue::Recordset* set = m_host.dattabData().recordset();
    qint64 key = 0;
    QString longName;
    try {
        if (!set || set->bof() || set->eof() || set->editMode() == 2) {
            clearView(QStringLiteral("No current record."));
            emit musicShown();
            return;
        }
        key = set->bookmark();
        longName = set->value(QStringLiteral("LongName")).toString();
    } catch (const AppError&) {
        clearView(QStringLiteral("No current record."));
        emit musicShown();
        return;
    }
    if (maintenance::fFileExists(longName)) {
        // The old record's music goes at once, so it never stands under the new file name while
        // the worker reads.
        clearView(kReadingText);
        m_file->setText(longName);
        m_reading = true;
        // This and m_reading change only on the window's thread, here and in the posted call, so
        // they need no lock.
        ++m_underway;
        m_pool.start([this, serial, key, longName] {
            // The worker uses just its own copies of key and name; the recordset may have moved on
            // by now.
            std::optional<RecordMusic> read = readFileMusic(key, longName);
            QMetaObject::invokeMethod(
                this,
                [this, serial, key, longName, read = std::move(read)]() mutable {
                    // Counted down before the serial is checked, so that dropped results leave the
                    // count too.
                    --m_underway;
                    // With requests 5 and 6 underway, the result of 5 finds m_serial at 6 and
                    // returns, leaving m_reading set for 6.
                    if (serial != m_serial)
                        return; // a newer record was asked for meanwhile
                    m_reading = false;
                    if (read) {
                        display(std::move(*read));
                    } else {
                        // Gone or unreadable between the look and the read.
                        RecordMusic stored;
                        // The catalogue is read in this posted call and not in the worker, since
                        // storedRecordMusic must run on the catalogue's thread.
                        try {
                            if (const auto db = m_host.dattabData().database())
                                stored = storedRecordMusic(*db, key, longName);
                        } catch (const AppError&) {
                        }
                        display(std::move(stored));
                    }
                },
                Qt::QueuedConnection);
        });
        return;
    }
    RecordMusic stored;
    // Set beforehand, so that the view still names the record when there is no database or the
    // read throws.
    stored.recordKey = key;
    stored.longName = longName;
    try {
        if (const auto db = m_host.dattabData().database())
            stored = storedRecordMusic(*db, key, longName);
    } catch (const AppError&) {
        // The store refused: the view says the file is absent and shows nothing kept.
    }
    display(std::move(stored));
}

void frmMusic::display(RecordMusic music)
{
    // Must come before m_shown is filled, since clearView empties it.
    clearView({});
    m_shown = std::move(music);
    m_file->setText(m_shown.longName);
    // An absent file with stored details gets one sentence; without them, a second says that
    // nothing is kept.
    if (!m_shown.present)
        m_state->setText(m_shown.details ? kAbsentText : kAbsentText + QLatin1Char(' ') + kNoMusicText);
    if (const auto& d = m_shown.details) {
        QStringList figures = figureLines(*d);
        // The length comes from the roll, so an absent file's figures go without it.
        if (m_shown.roll)
            figures << QStringLiteral("Length: %1 s").arg(m_shown.roll->roll.length, 0, 'f', 1);
        m_figures->setText(figures.join(QLatin1Char('\n')));
        m_names->setText(nameLines(*d).join(QLatin1Char('\n')));
        const std::vector<ChannelRow> rows = channelRows(*d);
        m_channels->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const ChannelRow& row = rows[static_cast<std::size_t>(r)];
            m_channels->setItem(r, 0, cell(row.channel));
            m_channels->setItem(r, 1, cell(row.instrument));
            m_channels->setItem(r, 2, cell(row.notes));
            m_channels->setItem(r, 3, cell(row.range));
        }
        m_channels->resizeColumnToContents(0);
        // Filling the list would otherwise emit itemChanged for these items, as if the user had
        // ticked them.
        const QSignalBlocker quiet(m_legend);
        for (const music::ChannelMusic& c : d->channels) {
            auto* item = new QListWidgetItem(QStringLiteral("Channel %1").arg(c.channel), m_legend);
            // The details count channels from 1, the roll from 0: channel 10 becomes 9, the drum
            // channel in the roll's colours.
            item->setData(Qt::UserRole, c.channel - 1);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
            QPixmap swatch(12, 12);
            swatch.fill(PianoRoll::channelColor(c.channel - 1));
            item->setIcon(QIcon(swatch));
        }
        if (m_legend->count() > 0)
            m_legend->setCurrentRow(0);
    }
    // The roll keeps its hidden channels from one file to the next. Without this, one hidden for
    // the last record would stay hidden while its new legend item is ticked.
    for (int channel = 0; channel < 16; ++channel)
        m_roll->setChannelShown(channel, true);
    if (m_shown.present) {
        m_roll->setRoll(m_shown.roll);
    } else {
        m_scroll->hide();
        m_thumbnail->setGrid(m_shown.thumbnail);
        // With no thumbnail stored, both pictures stay hidden and the text stands alone.
        m_thumbnail->setVisible(m_shown.thumbnail.has_value());
    }
    // Places the cursor now and not at the next timer tick, so that it is right when musicShown
    // goes out.
    followPlay();
    emit musicShown();
}

bool frmMusic::playsShownFile() const
{
    if (!m_clock || !m_shown.present)
        return false;
    const std::optional<external::PlayPosition> at = m_clock->playPosition();
    // Play mode may be on another file, so a position alone is not enough; the names must match.
    return at && samePath(at->fileName, m_shown.longName);
}

void frmMusic::followPlay()
{
    // Without a roll ticks cannot be turned into seconds, so the cursor goes.
    if (!m_clock || !m_shown.roll || !m_shown.present) {
        m_roll->setCursorSeconds(std::nullopt);
        return;
    }
    const std::optional<external::PlayPosition> at = m_clock->playPosition();
    if (!at || !samePath(at->fileName, m_shown.longName)) {
        m_roll->setCursorSeconds(std::nullopt);
        return;
    }
    // A negative tick counts as the start; cast as it is, -1 would become a huge unsigned number.
    const double seconds = m_shown.roll->roll.secondsAt(static_cast<std::uint64_t>(std::max(at->tick, 0)));
    // Compared before the cursor is set. Scrolling just on a change leaves the user free to look
    // elsewhere while the play stands still.
    const bool moved = m_roll->cursorSeconds() != seconds;
    m_roll->setCursorSeconds(seconds);
    if (moved)
        m_scroll->ensureVisible(static_cast<int>(m_roll->xAt(seconds)), m_scroll->verticalScrollBar()->value(),
            m_scroll->viewport()->width() / 3, 0);
}

void frmMusic::playFrom(double seconds)
{
    if (!m_clock || !m_shown.roll || !m_shown.present)
        return;
    // seekPlay takes an int, so the tick is capped at the largest 32-bit one before the cast.
    const std::uint64_t tick = std::min<std::uint64_t>(m_shown.roll->roll.tickAt(seconds), 0x7FFFFFFF);
    // Play mode is started only when this file is not playing already. An empty m_startPlay is
    // tested first, as calling it would throw; when play does not start, nothing is sought.
    if (!playsShownFile() && !(m_startPlay && m_startPlay()))
        return;
    m_clock->seekPlay(static_cast<int>(tick));
    // Moves the cursor at once instead of up to 40 ms later.
    followPlay();
}

} // namespace sdx::musicview
