#include "maintenance/FoundSetRun.h"

#include "catalogue/Recordset.h"
#include "platform/Globals.h"
#include "platform/MountTable.h"
#include "platform/Toolkit.h"

#include <QPointer>

#include <memory>

namespace sdx::maintenance {
namespace {

// Records read with one statement during a run.
constexpr int kReadAhead = 256;

// The store's "Record is deleted.": the set still holds the record's place.
constexpr int kRecordIsDeleted = 3167;

AppError noFoundSet()
{
    return AppError(91, QStringLiteral("Object variable or With block variable not set"));
}

// The key of the set's current record; none when no record is current.
std::optional<catalogue::Bookmark> currentKey(const catalogue::Recordset& set)
{
    if (set.absolutePosition() < 0)
        return std::nullopt;
    try {
        return set.bookmark();
    } catch (const AppError&) {
        return std::nullopt;
    }
}

// The main window's set after a run. Left as the run found it, it goes to its first
// record as every run ends (where the next run and the page begin). Moved or replaced
// by the user meanwhile, it stays where the user left it; its current record is read
// again so that the page shows what the run wrote.
void leaveMainSet(catalogue::Recordset* now, const QPointer<catalogue::Recordset>& started,
    const std::optional<catalogue::Bookmark>& startedAt)
{
    if (!now)
        return;
    if (now == started.data() && currentKey(*now) == startedAt) {
        now->moveFirst();
        return;
    }
    if (const int position = now->absolutePosition(); position >= 0)
        now->setAbsolutePosition(position);
}

} // namespace

QString countsText(const RunCounts& counts, bool rewrites)
{
    QString text = QStringLiteral("%1 of %2 records visited: ").arg(counts.done).arg(counts.records);
    if (rewrites)
        text += QStringLiteral("%1 rewritten, ").arg(counts.rewritten);
    text += QStringLiteral("%1 file%2 not found").arg(counts.missing).arg(counts.missing == 1 ? "" : "s");
    if (rewrites)
        text += QStringLiteral(", %1 failed").arg(counts.failed);
    if (counts.deleted > 0)
        text += QStringLiteral(", %1 deleted meanwhile").arg(counts.deleted);
    return text;
}

FoundSetRun::FoundSetRun(FoundSet foundSet, RunObserver& observer)
    : m_observer(observer)
    , m_foundSet(std::move(foundSet))
{
}

int FoundSetRun::foundCount() const
{
    const catalogue::Recordset* set = m_foundSet ? m_foundSet() : nullptr;
    return set ? set->recordCount() : 0;
}

QString shownFileOf(const catalogue::Recordset& records)
{
    return shownFileName(
        records.value(QStringLiteral("LongName")).toString(), records.value(QStringLiteral("DiskVolume")).toString());
}

std::optional<QString> FoundSetRun::longNameOfCurrent(catalogue::Recordset& records)
{
    try {
        return recordFilePath(records.value(QStringLiteral("LongName")).toString(),
            records.value(QStringLiteral("DiskVolume")).toString());
    } catch (const AppError& error) {
        if (!isRecordDeleted(error))
            throw;
        ++m_counts.deleted;
        return std::nullopt;
    }
}

void FoundSetRun::run(const std::function<void(catalogue::Recordset& records, int recordCount)>& loop)
{
    m_counts = {};
    m_running = true;
    std::optional<AppError> failure;
    bool began = false;
    QPointer<catalogue::Recordset> started;
    std::optional<catalogue::Bookmark> startedAt;
    std::unique_ptr<catalogue::Recordset> own;
    try {
        catalogue::Recordset* found = m_foundSet ? m_foundSet() : nullptr;
        if (!found)
            throw noFoundSet();
        began = true;
        started = found;
        startedAt = currentKey(*found);
        // The run's own set, first record current; the main window's set is left to
        // the user.
        own = found->openOverSameRecords();
        own->moveLast();
        own->moveFirst();
        // The run reads the records one after the other: a block at a time.
        own->setReadAhead(kReadAhead);
        m_counts.records = own->recordCount();
        gbRunning = true;
        m_observer.runWalks(own.get());
        m_observer.runStarts(m_counts.records);
        loop(*own, m_counts.records);
    } catch (const AppError& error) {
        failure = error;
    }
    try {
        if (began)
            leaveMainSet(m_foundSet ? m_foundSet() : nullptr, started, startedAt);
    } catch (const AppError& error) {
        if (!failure)
            failure = error;
    }
    m_running = false;
    m_observer.runFinishes();
    if (failure) {
        m_counts.runFailed = true;
        report(*failure);
    }
    // Until the failure is shown, the record current in the run's set is the one the
    // run stopped at.
    m_observer.runWalks(nullptr);
}

void showDriveNotReady()
{
    toolkit().msgBox(QStringLiteral("Drive not ready"), mb::OkOnly + mb::Critical, kAppTitle);
}

bool isRecordDeleted(const AppError& error)
{
    return error.number() == kRecordIsDeleted;
}

} // namespace sdx::maintenance
