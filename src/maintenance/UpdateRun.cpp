#include "maintenance/UpdateRun.h"

#include "catalogue/BatchCommit.h"
#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/KeptStatement.h"
#include "catalogue/MusicTable.h"
#include "catalogue/Recordset.h"
#include "catalogue/Schema.h"
#include "catalogue/SimilarityTable.h"
#include "catalogue/StoredRecord.h"
#include "catalogue/StoredRowStatement.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/FileExists.h"
#include "maintenance/TrappedSink.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "similarity/Signature.h"

#include <QSqlQuery>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace sdx::maintenance {
namespace {

// Rows the run's set reads with one statement (see UpdateLookAhead's window).
constexpr int kReadAheadRows = 2048;

// The fields of a new record the file gives that are the record's own.
const QStringList kNeverRewritten { QStringLiteral("LongName"), QStringLiteral("DiskVolume") };

void showFailures(const std::vector<midi::Failure>& failures)
{
    TrappedSink shown;
    for (const midi::Failure& failure : failures)
        shown.report(failure);
}

UpdateOutcome rewriteFrom(const AnalysedFile& analysed, const QString& path, catalogue::Recordset& foundSet);

UpdateOutcome failedWith(const AppError& error, catalogue::Recordset& foundSet)
{
    try {
        foundSet.cancelUpdate(); // an edit begun is not saved
    } catch (const AppError&) {
    }
    // Deleted by another program after the run read it: nothing left to rewrite.
    if (isRecordDeleted(error))
        return UpdateOutcome::Deleted;
    if (isDeviceGroup(error.number()))
        showDriveNotReady();
    else
        reportTrapped(error, QStringLiteral("( modSonduvex.UpdateMidi_Do)"));
    return UpdateOutcome::Failed;
}

// Whether rewriting the record from this reading shows nothing at all: no failure, no
// log entry, every value fits its field (then the worker made its stored form).
bool showsNothing(const AnalysedFile& analysed, const catalogue::Recordset& foundSet)
{
    return !analysed.readError && analysed.tempoAndLengthFailures.empty() && !analysed.maybeNoMidi && analysed.record
        && foundSet.takesStored(*analysed.record);
}

// The fields of a stored record the update writes: those set, less the record's own.
quint64 rewrittenFields(const catalogue::StoredRecord& record)
{
    // Worked out once per table rather than by name for every record.
    thread_local const catalogue::TableDef* table = nullptr;
    thread_local quint64 rewritable = 0;
    if (table != &record.source()) {
        table = &record.source();
        rewritable = 0;
        for (int i = 0; i < table->fields.size(); ++i) {
            const catalogue::FieldDef& field = table->fields[i];
            if (!field.autoNumber && !kNeverRewritten.contains(field.name))
                rewritable |= quint64 { 1 } << i;
        }
    }
    return record.fieldsSet() & rewritable;
}

struct RewriteStatements
{
    catalogue::KeptStatement read; // "SELECT <the fields> FROM ... WHERE <key> = ?1"
    catalogue::KeptStatement write; // "UPDATE ... SET <the fields> WHERE <key> = ?1"
};

// Kept once for each set of fields.
const RewriteStatements& rewriteStatements(const catalogue::TableDef& table, quint64 fields)
{
    static std::mutex mutex;
    static std::map<std::pair<const catalogue::TableDef*, quint64>, RewriteStatements> statements;
    const std::lock_guard lock(mutex);
    const auto found = statements.find({ &table, fields });
    if (found != statements.end())
        return found->second;
    QStringList columns;
    QStringList assignments;
    int place = 1;
    for (int i = 0; i < table.fields.size(); ++i) {
        const catalogue::FieldDef& field = table.fields[i];
        if (fields & (quint64 { 1 } << i)) {
            columns << QStringLiteral("\"%1\"").arg(field.name);
            assignments << QStringLiteral("\"%1\" = ?%2").arg(field.name).arg(++place);
        }
    }
    const QString key = catalogue::keyColumn(table);
    RewriteStatements made {
        catalogue::KeptStatement(QStringLiteral("SELECT %1 FROM \"%2\" WHERE \"%3\" = ?1")
                                     .arg(columns.join(QStringLiteral(", ")), table.name, key)),
        catalogue::KeptStatement(QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"%3\" = ?1")
                                     .arg(table.name, assignments.join(QStringLiteral(", ")), key)),
    };
    return statements.emplace(std::pair { &table, fields }, std::move(made)).first->second;
}

// Whether the stored row under the key holds exactly the record's rewritten fields;
// *exists tells whether there is such a row.
bool holdsRewritten(const catalogue::Database& db, const catalogue::KeptStatement& read,
    const catalogue::StoredRecord& record, quint64 fields, catalogue::Bookmark key, bool* exists)
{
    catalogue::KeptRows rows(db.preparedStatement(read));
    sqlite3_bind_int64(rows.handle(), 1, key);
    *exists = rows.step();
    if (!*exists)
        return false;
    int column = 0;
    for (int i = 0; i < record.source().fields.size(); ++i) {
        if ((fields & (quint64 { 1 } << i)) && !catalogue::columnHolds(rows.handle(), column++, record.value(i)))
            return false;
    }
    return true;
}

// The details, signature and roll picture of a record rewritten from the analysis,
// each row left as it is where it already holds the same (see keepAnalysedMusic).
void keepChangedMusic(const catalogue::Database& db, catalogue::Bookmark key, const AnalysedFile& analysed) noexcept
{
    if (!analysed.musicDetails || !analysed.signature)
        return;
    try {
        catalogue::storeChangedMusic(db, key, *analysed.musicDetails, analysed.musicThumbnail);
        QByteArray signature;
        if (!analysed.signature->empty()) {
            const std::vector<std::uint8_t> bytes = similarity::toBytes(*analysed.signature);
            signature = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        }
        catalogue::storeChangedSimilarity(db, key, signature);
    } catch (const std::exception&) { // AppError from the store, or no memory
    }
}

// The same rewrite on a server catalogue, which has no SQLite handle: through Qt SQL,
// its places in order and the key last. False when the record is gone.
bool rewriteOnServer(
    const catalogue::Database& db, const catalogue::StoredRecord& record, quint64 fields, catalogue::Bookmark key)
{
    static std::mutex mutex;
    static std::map<std::pair<const catalogue::TableDef*, quint64>, catalogue::KeptStatement> statements;
    const catalogue::TableDef& table = record.source();
    const catalogue::KeptStatement* kept = nullptr;
    {
        const std::lock_guard lock(mutex);
        auto found = statements.find({ &table, fields });
        if (found == statements.end()) {
            QStringList assignments;
            for (int i = 0; i < table.fields.size(); ++i) {
                if (fields & (quint64 { 1 } << i))
                    assignments << QStringLiteral("\"%1\" = ?").arg(table.fields[i].name);
            }
            const QString sql
                = QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"%3\" = ?")
                      .arg(table.name, assignments.join(QStringLiteral(", ")), catalogue::keyColumn(table));
            found = statements.emplace(std::pair { &table, fields }, catalogue::KeptStatement(sql)).first;
        }
        kept = &found->second;
    }
    QSqlQuery& query = db.preparedQuery(*kept);
    int place = 0;
    for (int i = 0; i < table.fields.size(); ++i) {
        if (!(fields & (quint64 { 1 } << i)))
            continue;
        const catalogue::StoredRecord::Value& value = record.value(i);
        QVariant bound;
        switch (value.kind) {
        case catalogue::StoredRecord::Value::Kind::Integer:
            bound = QVariant::fromValue(value.integer);
            break;
        case catalogue::StoredRecord::Value::Kind::Real:
            bound = QVariant(value.real);
            break;
        case catalogue::StoredRecord::Value::Kind::Text:
            bound = QString::fromUtf8(value.text);
            break;
        case catalogue::StoredRecord::Value::Kind::Null:
            break;
        }
        query.bindValue(place++, bound);
    }
    query.bindValue(place, QVariant::fromValue(key));
    catalogue::Database::exec(query);
    const bool changed = query.numRowsAffected() > 0;
    query.finish();
    return changed;
}

// Writes the rewritten fields of the record in their stored form straight to the
// current record of the set (its values as the worker converted them, bound as they
// are: no conversion on this thread), then its fingerprints and music. The run's own
// set reads each record once and moves on, so the row it read before is never shown
// again. A row that already holds exactly what it would be given is left as it is: the
// usual update finds the file unchanged, and the store's writes of equal rows were most
// of this thread's time.
UpdateOutcome rewriteStored(const AnalysedFile& analysed, catalogue::Recordset& foundSet)
{
    const catalogue::StoredRecord& record = *analysed.record;
    const std::shared_ptr<catalogue::Database> db = foundSet.database();
    db->requireWritable();
    const quint64 fields = rewrittenFields(record);
    const catalogue::Bookmark key = foundSet.bookmark();
    // A record rewritten with other values has had its file changed (the companion
    // rows keep its FileSize and LastDate): they are written without comparing first.
    bool recordChanged = true;
    if (&db->backend() != &catalogue::sqliteBackend()) {
        if (!rewriteOnServer(*db, record, fields, key))
            return UpdateOutcome::Deleted;
    } else {
        const RewriteStatements& statements = rewriteStatements(record.source(), fields);
        bool exists = false;
        recordChanged = !holdsRewritten(*db, statements.read, record, fields, key, &exists);
        if (recordChanged) {
            if (!exists)
                return UpdateOutcome::Deleted;
            sqlite3_stmt* statement = db->preparedStatement(statements.write);
            sqlite3_bind_int64(statement, 1, key);
            int place = 1;
            for (int i = 0; i < record.source().fields.size(); ++i) {
                if (fields & (quint64 { 1 } << i))
                    catalogue::bindStoredValue(statement, ++place, record.value(i));
            }
            catalogue::Database::runPrepared(statement);
            if (sqlite3_changes(sqlite3_db_handle(statement)) == 0)
                return UpdateOutcome::Deleted;
        }
    }
    if (analysed.fingerprints) {
        try {
            if (recordChanged)
                catalogue::storeFingerprint(*db, key, *analysed.fingerprints, &record);
            else
                catalogue::storeChangedFingerprint(*db, key, *analysed.fingerprints, record);
        } catch (const std::exception&) {
        }
    }
    // Read back, not as bound: the record's rows of its earlier reading are replaced.
    if (recordChanged)
        keepAnalysedMusic(*db, key, analysed);
    else
        keepChangedMusic(*db, key, analysed);
    return UpdateOutcome::Rewritten;
}

// UpdateMidi_Do inside the run's batch: a record whose rewriting shows nothing is
// written in the open batch; before anything is shown or logged, beforeShowing()
// commits the batch, and the record is then written on its own as UpdateMidi_Do
// writes it. *batched tells which.
// The analysis is left in `analysed` for the caller to free.
UpdateOutcome rewriteInBatch(const QString& path, catalogue::Recordset& foundSet, RecordFile& file,
    std::optional<AnalysedFile>& analysed, catalogue::BatchCommit& batch, const std::function<void()>& beforeShowing,
    bool* batched)
{
    *batched = false;
    try {
        analysed = file.analysisIfFound(path);
    } catch (const AppError& error) {
        beforeShowing();
        return failedWith(error, foundSet);
    }
    if (analysed && showsNothing(*analysed, foundSet)) {
        try {
            batch.beforeRecord();
            const UpdateOutcome outcome = rewriteStored(*analysed, foundSet);
            batch.afterRecord();
            *batched = outcome == UpdateOutcome::Rewritten;
            return outcome;
        } catch (const AppError& error) {
            if (isRecordDeleted(error))
                return UpdateOutcome::Deleted;
            beforeShowing();
            return failedWith(error, foundSet);
        }
    }
    beforeShowing();
    if (!analysed) {
        try {
            // A file of a share that is not mounted has no local path: named by its share.
            appendLogEntry(kLogUpdateNotFound, path.isEmpty() ? shownFileOf(foundSet) : path);
            return UpdateOutcome::NotFound;
        } catch (const AppError& error) {
            return failedWith(error, foundSet);
        }
    }
    return rewriteFrom(*analysed, path, foundSet);
}

} // namespace

UpdateOutcome UpdateMidi_Do(const QString& path, catalogue::Recordset& foundSet)
{
    RecordFile file;
    return UpdateMidi_Do(path, foundSet, file);
}

UpdateOutcome UpdateMidi_Do(const QString& path, catalogue::Recordset& foundSet, RecordFile& file)
{
    try {
        std::optional<AnalysedFile> analysed = file.analysisIfFound(path);
        if (!analysed) {
            appendLogEntry(kLogUpdateNotFound, path.isEmpty() ? shownFileOf(foundSet) : path);
            return UpdateOutcome::NotFound;
        }
        return rewriteFrom(*analysed, path, foundSet);
    } catch (const AppError& error) {
        return failedWith(error, foundSet);
    }
}

namespace {

UpdateOutcome rewriteFrom(const AnalysedFile& analysed, const QString& path, catalogue::Recordset& foundSet)
{
    try {
        // Shown as reading the file shows it: the read error, the failures of the
        // tempo and the sequence length, the log entry, then each field's failures
        // as that field is set.
        if (analysed.readError)
            throw *analysed.readError;
        showFailures(analysed.tempoAndLengthFailures);
        if (analysed.maybeNoMidi)
            appendLogEntry(kLogUpdateNoMidi, path);

        foundSet.edit();
        for (const AnalysedFile::Field& field : analysed.fields) {
            showFailures(field.failures);
            if (!kNeverRewritten.contains(field.name))
                foundSet.setValue(field.name, field.value);
        }
        foundSet.update();
        // The fingerprints follow the new analysis values (the record stays current);
        // a store that refuses them is not an error of the file (see keepFingerprints).
        if (const std::shared_ptr<catalogue::Database> db = foundSet.database(); db && analysed.fingerprints) {
            try {
                catalogue::storeFingerprint(*db, foundSet.bookmark(), *analysed.fingerprints);
            } catch (const std::exception&) {
            }
        }
        if (const std::shared_ptr<catalogue::Database> db = foundSet.database())
            keepAnalysedMusic(*db, foundSet.bookmark(), analysed);
        return UpdateOutcome::Rewritten;
    } catch (const AppError& error) {
        return failedWith(error, foundSet);
    }
}

} // namespace

void UpdateRun::UpdateMidi_Init()
{
    m_recordsReadAhead = 0;
    run([this](catalogue::Recordset& set, int n) {
        UpdateLookAhead ahead(m_workers);
        // The workers foresee only the rows the set has read: blocks as long as their
        // look-ahead.
        set.setReadAhead(kReadAheadRows);
        // The records whose rewriting shows nothing go into few transactions; a
        // record's progress is shown only once its transaction was committed.
        catalogue::BatchCommit batch(set.database(), std::max(m_batchRecords, 1));
        int shown = 0; // records whose progress was shown
        int unsettled = 0; // rewritten in the open batch
        const auto settle = [&](int done) {
            try {
                batch.commit();
            } catch (const AppError&) {
                m_counts.rewritten -= unsettled; // nothing of the batch was stored
                unsettled = 0;
                throw;
            }
            unsettled = 0;
            while (shown < done)
                m_observer.runProgress(++shown);
        };
        try {
            for (int i = 0; i != n;) {
                if (const std::optional<QString> path = longNameOfCurrent(set)) {
                    RecordFile file = ahead.reached(*path, set);
                    bool batched = false;
                    std::optional<AnalysedFile> analysed;
                    const UpdateOutcome outcome = rewriteInBatch(
                        *path, set, file, analysed, batch, [&] { settle(i); }, &batched);
                    if (analysed)
                        ahead.discard(std::move(*analysed));
                    if (file.madeAhead())
                        ++m_recordsReadAhead;
                    if (batched)
                        ++unsettled;
                    switch (outcome) {
                    case UpdateOutcome::Rewritten:
                        ++m_counts.rewritten;
                        break;
                    case UpdateOutcome::NotFound:
                        ++m_counts.missing;
                        break;
                    case UpdateOutcome::Failed:
                        ++m_counts.failed;
                        break;
                    case UpdateOutcome::Deleted:
                        ++m_counts.deleted;
                        break;
                    }
                }
                m_counts.done = ++i;
                if (!batch.open() || batch.due())
                    settle(i);
                m_observer.runYields();
                if (!gbRunning)
                    break;
                set.moveNext();
            }
        } catch (const AppError&) {
            // What was rewritten before the failure stays rewritten.
            try {
                settle(m_counts.done);
            } catch (const AppError&) {
            }
            throw;
        }
        settle(m_counts.done);
    });
}

void UpdateRun::report(const AppError& failure)
{
    reportTrapped(failure, QStringLiteral("( modSonduvex.(Allgemein)_UpdateMidi_Init)"));
}

} // namespace sdx::maintenance
