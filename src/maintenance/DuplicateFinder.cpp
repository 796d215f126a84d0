#include "maintenance/DuplicateFinder.h"

#include "catalogue/Database.h"
#include "catalogue/DateNumber.h"
#include "catalogue/FingerprintTable.h"
#include "maintenance/FileExists.h"
#include "maintenance/FileFingerprints.h"
#include "maintenance/MidiFileRead.h"
#include "platform/AppError.h"
#include "platform/VolumeLabel.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <unordered_map>

namespace sdx::maintenance {
namespace {

bool memberBefore(const DuplicateMember& a, const DuplicateMember& b)
{
    const int byName = a.longName.compare(b.longName);
    return byName != 0 ? byName < 0 : a.diskVolume < b.diskVolume;
}

bool groupBefore(const DuplicateGroup& a, const DuplicateGroup& b)
{
    return memberBefore(a.front(), b.front());
}

// Runs statements in one transaction; rolled back unless committed.
class Transaction
{
public:
    explicit Transaction(const catalogue::Database& db)
        : m_db(db)
    {
        m_db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.execute(QStringLiteral("ROLLBACK"));
            } catch (const AppError&) {
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit()
    {
        m_db.execute(QStringLiteral("COMMIT"));
        m_done = true;
    }

private:
    const catalogue::Database& m_db;
    bool m_done = false;
};

} // namespace

std::vector<UnprintedRecord> recordsWithoutFingerprints(const catalogue::Database& db)
{
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT d.\"RecordKey\", d.\"LongName\", d.\"DiskVolume\" FROM \"tabData\" d "
                                 "LEFT JOIN \"tabFingerprint\" f ON f.\"RecordKey\" = d.\"RecordKey\" "
                                 "WHERE f.\"RecordKey\" IS NULL OR NOT (%1) ORDER BY d.\"RecordKey\"")
                      .arg(catalogue::freshFingerprintCondition()));
    catalogue::Database::exec(query);
    std::vector<UnprintedRecord> out;
    while (query.next())
        out.push_back({ query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString() });
    return out;
}

FingerprintReader::FingerprintReader(const catalogue::Database& db)
    : m_db(db)
{
}

bool FingerprintReader::onItsVolume(const UnprintedRecord& record)
{
    const QString folder = QFileInfo(record.longName).path();
    if (folder != m_lastFolder || m_lastFolder.isEmpty()) {
        try {
            m_lastLabel = volumeLabels().label(record.longName);
        } catch (const AppError&) {
            m_lastLabel.clear();
        }
        m_lastFolder = folder;
    }
    // The same path on another disk is another file.
    return !m_lastLabel.isEmpty() && m_lastLabel == record.diskVolume;
}

bool FingerprintReader::read(const UnprintedRecord& record)
{
    if (!fFileExists(record.longName) || !onItsVolume(record))
        return false;
    try {
        const MidiFileRead file = readMidiFile(record.longName);
        // The record's size and date must be those of the file read, or the row would
        // count as fresh for a file that has changed since it was catalogued.
        QSqlQuery query(m_db.connection());
        query.prepare(QStringLiteral("SELECT \"FileSize\", \"LastDate\" FROM \"tabData\" WHERE \"RecordKey\" = ?"));
        query.addBindValue(record.recordKey);
        catalogue::Database::exec(query);
        if (!query.next() || query.value(0).toLongLong() != file.size)
            return false;
        const QVariant date = query.value(1);
        query.finish();
        if (!date.isNull() && catalogue::fromDateNumber(date.toDouble()) != file.lastChanged)
            return false;
        catalogue::storeFingerprint(m_db, record.recordKey, fingerprintsOf(file.bytes));
        return true;
    } catch (const AppError&) {
        return false;
    }
}

std::vector<DuplicateGroup> findDuplicateGroups(const catalogue::Database& db, DuplicateKind kind)
{
    const bool bytes = kind == DuplicateKind::SameBytes;
    const QString column = bytes ? QStringLiteral("\"ContentHash\"") : QStringLiteral("\"MusicHash\"");
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    // The hashes that occur more than once come from the hash's index alone; only the
    // rows of those leave the store. A stale row may still make a "group" of one
    // fresh record, which is dropped below.
    query.prepare(QStringLiteral("SELECT d.\"RecordKey\", d.\"LongName\", d.\"DiskVolume\", d.\"FileSize\", f.%1 "
                                 "FROM \"tabFingerprint\" f JOIN \"tabData\" d ON d.\"RecordKey\" = f.\"RecordKey\" "
                                 "WHERE f.%1 IN (SELECT %1 FROM \"tabFingerprint\" WHERE %1 IS NOT NULL GROUP BY %1 "
                                 "HAVING COUNT(*) > 1) AND %2")
                      .arg(column, catalogue::freshFingerprintCondition()));
    catalogue::Database::exec(query);
    std::unordered_map<QString, std::size_t> groupOf;
    std::vector<DuplicateGroup> groups;
    while (query.next()) {
        DuplicateMember member { query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
            query.value(3).toLongLong() };
        // The same bytes also need the same size (a hash covers at most the bytes read).
        const QString groupKey = bytes ? query.value(4).toString() + QLatin1Char('/') + QString::number(member.fileSize)
                                       : query.value(4).toString();
        auto [it, added] = groupOf.try_emplace(groupKey, groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(std::move(member));
    }
    std::erase_if(groups, [](const DuplicateGroup& group) { return group.size() < 2; });
    for (DuplicateGroup& group : groups)
        std::sort(group.begin(), group.end(), memberBefore);
    std::sort(groups.begin(), groups.end(), groupBefore);
    return groups;
}

void sortLargestFirst(std::vector<DuplicateGroup>& groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.size() != b.size() ? a.size() > b.size() : groupBefore(a, b);
    });
}

void numberDuplicateTitles(const catalogue::Database& db, const std::vector<DuplicateGroup>& groups)
{
    Transaction transaction(db);
    db.execute(QStringLiteral("UPDATE \"tabData\" SET \"DuplicateTitle\" = 0 WHERE \"DuplicateTitle\" IS NOT 0"));
    QSqlQuery query(db.connection());
    query.prepare(QStringLiteral("UPDATE \"tabData\" SET \"DuplicateTitle\" = ? WHERE \"RecordKey\" = ?"));
    qint64 number = 0;
    for (const DuplicateGroup& group : groups) {
        ++number;
        for (const DuplicateMember& member : group) {
            query.bindValue(0, number);
            query.bindValue(1, member.recordKey);
            catalogue::Database::exec(query);
        }
    }
    query.finish();
    transaction.commit();
}

} // namespace sdx::maintenance
