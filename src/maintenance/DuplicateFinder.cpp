#include "maintenance/DuplicateFinder.h"

#include "catalogue/Database.h"
#include "catalogue/DateNumber.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/StoredRowStatement.h"
#include "maintenance/FileExists.h"
#include "maintenance/FileFingerprints.h"
#include "maintenance/MidiFileRead.h"
#include "platform/AppError.h"
#include "platform/VolumeLabel.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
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

// A hash as a key that equals another's when the store's GROUP BY would put them
// together: its kind, then its value.
void hashKeyOf(const catalogue::StoredValue& value, std::string& key)
{
    key.clear();
    switch (value.kind) {
    case catalogue::StoredValue::Kind::Integer:
        key += 'i';
        key += std::to_string(value.integer);
        break;
    case catalogue::StoredValue::Kind::Real:
        key += 'r';
        key.append(reinterpret_cast<const char*>(&value.real), sizeof value.real);
        break;
    case catalogue::StoredValue::Kind::Text:
        key += 't';
        key += value.text;
        break;
    case catalogue::StoredValue::Kind::Null:
        break;
    }
}

QString textOf(const catalogue::StoredValue& value)
{
    switch (value.kind) {
    case catalogue::StoredValue::Kind::Text:
        return QString::fromUtf8(value.text.data(), static_cast<qsizetype>(value.text.size()));
    case catalogue::StoredValue::Kind::Integer:
        return QString::number(value.integer);
    case catalogue::StoredValue::Kind::Real:
        return QString::number(value.real);
    case catalogue::StoredValue::Kind::Null:
        break;
    }
    return QString();
}

qint64 integerOf(const catalogue::StoredValue& value)
{
    switch (value.kind) {
    case catalogue::StoredValue::Kind::Integer:
        return value.integer;
    case catalogue::StoredValue::Kind::Real:
        return static_cast<qint64>(value.real);
    case catalogue::StoredValue::Kind::Text:
        return QString::fromUtf8(value.text.data(), static_cast<qsizetype>(value.text.size())).toLongLong();
    case catalogue::StoredValue::Kind::Null:
        break;
    }
    return 0;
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
    // A catalogue opened while another program held it locked may still lack the
    // table (opening does not wait for it); it is made now, or the store's refusal
    // is what the caller reports.
    QSqlDatabase connection = db.connection();
    catalogue::ensureFingerprintTable(connection);
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    catalogue::Database::prepare(query,
        QStringLiteral("SELECT d.\"RecordKey\", d.\"LongName\", d.\"DiskVolume\" FROM \"tabData\" d "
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
        catalogue::Database::prepare(
            query, QStringLiteral("SELECT \"FileSize\", \"LastDate\" FROM \"tabData\" WHERE \"RecordKey\" = ?"));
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
    // The hashes have no index (keeping one up to date cost every added record a page
    // of its own), so one pass over the fingerprints finds the records whose hash may
    // occur more than once; only the rows of those are joined with their records.
    std::vector<qint64> twinKeys;
    {
        catalogue::StoredRowStatement rows(db.connection(),
            QStringLiteral("SELECT \"RecordKey\", %1 FROM \"tabFingerprint\" WHERE %1 IS NOT NULL").arg(column), {});
        // Each hash as 64 bits: two hashes that only share these bits make candidates
        // too, which the grouping by the whole hash below drops again.
        std::vector<std::pair<std::size_t, qint64>> hashAndKey;
        std::array<catalogue::StoredValue, 2> row;
        std::string hash;
        while (rows.next(row)) {
            hashKeyOf(row[1], hash);
            hashAndKey.emplace_back(std::hash<std::string> {}(hash), row[0].integer);
        }
        std::sort(hashAndKey.begin(), hashAndKey.end());
        for (std::size_t i = 0; i < hashAndKey.size(); ++i) {
            const bool twin = (i > 0 && hashAndKey[i - 1].first == hashAndKey[i].first)
                || (i + 1 < hashAndKey.size() && hashAndKey[i + 1].first == hashAndKey[i].first);
            if (twin)
                twinKeys.push_back(hashAndKey[i].second);
        }
        std::sort(twinKeys.begin(), twinKeys.end());
    }
    if (twinKeys.empty())
        return {};
    std::string keyList = "[";
    for (const qint64 key : twinKeys) {
        if (keyList.size() > 1)
            keyList += ',';
        keyList += std::to_string(key);
    }
    keyList += ']';
    // A stale row may still make a "group" of one fresh record, which is dropped below.
    catalogue::StoredRowStatement twins(db.connection(),
        QStringLiteral("SELECT d.\"RecordKey\", d.\"LongName\", d.\"DiskVolume\", d.\"FileSize\", f.%1 "
                       "FROM json_each(?) k JOIN \"tabFingerprint\" f ON f.\"RecordKey\" = k.value "
                       "JOIN \"tabData\" d ON d.\"RecordKey\" = f.\"RecordKey\" WHERE f.%1 IS NOT NULL AND %2")
            .arg(column, catalogue::freshFingerprintCondition()),
        { QString::fromStdString(keyList) });
    std::unordered_map<std::string, std::size_t> groupOf;
    std::vector<DuplicateGroup> groups;
    std::array<catalogue::StoredValue, 5> row;
    std::string groupKey;
    while (twins.next(row)) {
        DuplicateMember member { row[0].integer, textOf(row[1]), textOf(row[2]), integerOf(row[3]) };
        hashKeyOf(row[4], groupKey);
        // The same bytes also need the same size (a hash covers at most the bytes read).
        if (bytes)
            groupKey += '/' + std::to_string(member.fileSize);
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
    catalogue::Database::prepare(
        query, QStringLiteral("UPDATE \"tabData\" SET \"DuplicateTitle\" = ? WHERE \"RecordKey\" = ?"));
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
