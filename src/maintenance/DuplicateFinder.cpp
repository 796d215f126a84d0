#include "maintenance/DuplicateFinder.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/DateNumber.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/StoredRowStatement.h"
#include "maintenance/FileAnalysis.h"
#include "maintenance/FileExists.h"
#include "maintenance/FileFingerprints.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/SimilarFinder.h"
#include "maintenance/SimilarGroups.h"
#include "platform/AppError.h"
#include "platform/MountTable.h"
#include "platform/NativePath.h"
#include "platform/VolumeLabel.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include <sys/stat.h>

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

// Two stored values as SQL's IS compares them: numbers by value, whatever their kind.
bool sameStored(const catalogue::StoredValue& a, const catalogue::StoredValue& b)
{
    using Kind = catalogue::StoredValue::Kind;
    const auto number = [](const catalogue::StoredValue& v) {
        return v.kind == Kind::Integer ? static_cast<double>(v.integer) : v.real;
    };
    const bool aNumber = a.kind == Kind::Integer || a.kind == Kind::Real;
    const bool bNumber = b.kind == Kind::Integer || b.kind == Kind::Real;
    if (aNumber && bNumber)
        return a.kind == Kind::Integer && b.kind == Kind::Integer ? a.integer == b.integer : number(a) == number(b);
    if (a.kind != b.kind)
        return false;
    return a.kind == Kind::Null || a.text == b.text;
}

struct FileState
{
    qint64 size = 0;
    qint64 lastChanged = 0; // seconds since the epoch, as the analysis takes it
};

// As fFileExists counts a file present (a plain file, not hidden, links followed), with
// its size and time from the same look-up: one system call per record.
std::optional<FileState> plainFileState(const QString& path)
{
    const QByteArray native = platform::encodePath(path);
    const qsizetype nameStart = native.lastIndexOf('/') + 1;
    if (native.isEmpty() || (nameStart < native.size() && native[nameStart] == '.'))
        return std::nullopt;
    struct stat info
    {
    };
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileState { static_cast<qint64>(info.st_size), static_cast<qint64>(info.st_mtim.tv_sec) };
}

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<qint64>(dayOfEra) - 719468;
}

// Whether a date number (catalogue::toDateNumber: local time) names the local time of
// the given second, to the millisecond as fromDateNumber reads it. Computed here rather
// than through QDateTime: it is asked for every catalogued file.
bool sameLocalTime(double number, qint64 secsSinceEpoch)
{
    constexpr qint64 kMsecsPerDay = 86400000;
    const auto seconds = static_cast<time_t>(secsSinceEpoch);
    struct tm local
    {
    };
    if (!::localtime_r(&seconds, &local))
        return false;
    const qint64 days = daysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                            static_cast<unsigned>(local.tm_mday))
        - daysFromCivil(1899, 12, 30);
    const qint64 msecs = (local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec) * 1000;
    double whole = 0;
    const double fraction = std::fabs(std::modf(number, &whole));
    qint64 numberDays = static_cast<qint64>(whole);
    qint64 numberMsecs = std::llround(fraction * kMsecsPerDay);
    if (numberMsecs >= kMsecsPerDay) {
        numberMsecs -= kMsecsPerDay;
        numberDays += number < 0 ? -1 : 1;
    }
    return numberDays == days && numberMsecs == msecs;
}

// The size and date a fingerprint row was taken with, and those of its record.
struct PrintedState
{
    const catalogue::StoredValue& recordSize;
    const catalogue::StoredValue& recordDate;
    const catalogue::StoredValue& rowSize;
    const catalogue::StoredValue& rowDate;
};

bool rowIsOf(const PrintedState& printed, const FileState& file)
{
    using Kind = catalogue::StoredValue::Kind;
    if (printed.rowSize.kind != Kind::Integer || printed.rowSize.integer != file.size)
        return false;
    if (printed.rowDate.kind != Kind::Real && printed.rowDate.kind != Kind::Integer)
        return false;
    const double date
        = printed.rowDate.kind == Kind::Real ? printed.rowDate.real : static_cast<double>(printed.rowDate.integer);
    return sameLocalTime(date, file.lastChanged);
}

enum class PrintState {
    Fresh,
    FileChanged, // the file at the record's path is not the one read
    RecordChanged, // the file cannot be looked at, and the record is not as it was read
};

// A row stands for the file as it is now when the file at the record's path still has
// the row's size and time. A file that cannot be looked at (gone, its disk not mounted,
// the path on a disk of another label) keeps the fingerprints of the record's state:
// the catalogue knows no other.
class FreshnessCheck
{
public:
    PrintState state(const QString& longName, const QString& diskVolume, const PrintedState& printed)
    {
        const QString path = recordFilePath(longName, diskVolume); // where this machine has it
        const std::optional<FileState> file = plainFileState(path);
        if (file && rowIsOf(printed, *file))
            return PrintState::Fresh; // as it was read; no label needed
        if (file) {
            const QString label = m_labels.labelOf(path);
            if (label.isEmpty() || label == diskVolume)
                return PrintState::FileChanged;
        }
        const bool asRead
            = sameStored(printed.rowSize, printed.recordSize) && sameStored(printed.rowDate, printed.recordDate);
        return asRead ? PrintState::Fresh : PrintState::RecordChanged;
    }

private:
    VolumeLabelCache m_labels;
};

// Runs statements in one transaction; rolled back unless committed.
class Transaction
{
public:
    explicit Transaction(const catalogue::Database& db)
        : m_db(db)
    {
        m_db.execute(m_db.backend().beginWrite());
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
    catalogue::StoredRowStatement rows(connection,
        QStringLiteral("SELECT d.\"RecordKey\", d.\"LongName\", d.\"DiskVolume\", f.\"RecordKey\" IS NOT NULL, "
                       "d.\"FileSize\", d.\"LastDate\", f.\"FileSize\", f.\"LastDate\" FROM \"tabData\" d "
                       "LEFT JOIN \"tabFingerprint\" f ON f.\"RecordKey\" = d.\"RecordKey\" ORDER BY d.\"RecordKey\""),
        {});
    FreshnessCheck check;
    std::vector<UnprintedRecord> out;
    std::array<catalogue::StoredValue, 8> row;
    while (rows.next(row)) {
        UnprintedRecord record { row[0].integer, recordFilePath(textOf(row[1]), textOf(row[2])), textOf(row[2]) };
        const bool printed = row[3].integer != 0;
        const PrintState state = printed
            ? check.state(record.longName, record.diskVolume, { row[4], row[5], row[6], row[7] })
            : PrintState::RecordChanged;
        if (state == PrintState::Fresh)
            continue;
        record.changed = state == PrintState::FileChanged;
        out.push_back(std::move(record));
    }
    return out;
}

QString VolumeLabelCache::labelOf(const QString& path)
{
    const QString folder = QFileInfo(path).path();
    if (folder != m_lastFolder || m_lastFolder.isEmpty()) {
        try {
            m_lastLabel = volumeLabels().label(path);
        } catch (const AppError&) {
            m_lastLabel.clear();
        }
        m_lastFolder = folder;
    }
    return m_lastLabel;
}

bool VolumeLabelCache::onVolume(const QString& path, const QString& diskVolume)
{
    // The same path on another disk is another file.
    const QString label = labelOf(path);
    return !label.isEmpty() && label == diskVolume;
}

FingerprintReader::FingerprintReader(const catalogue::Database& db)
    : m_db(db)
{
}

bool FingerprintReader::read(const UnprintedRecord& record)
{
    if (!fFileExists(record.longName) || !m_labels.onVolume(record.longName, record.diskVolume))
        return false;
    try {
        const MidiFileRead file = readMidiFile(record.longName);
        // The size and time of the bytes read: a record whose FileSize or LastDate are
        // out of date (or were edited) still gets the fingerprints of its file. The
        // details and signature come from the same bytes.
        return (storeReadAnalysis(m_db, record.recordKey, analysisOf(file, kEveryAnalysisPart)) & kFingerprintPart)
            != 0;
    } catch (const AppError&) {
        return false;
    }
}

std::vector<DuplicateGroup> findDuplicateGroups(const catalogue::Database& db, DuplicateKind kind)
{
    if (kind == DuplicateKind::SimilarMusic)
        return findSimilarGroups(db, kDefaultSimilarMinimum).value_or(std::vector<DuplicateGroup> {});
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
    FreshnessCheck check;
    std::unordered_map<std::string, std::size_t> groupOf;
    std::vector<DuplicateGroup> groups;
    std::array<catalogue::StoredValue, 8> row;
    std::string groupKey;
    // The candidates' rows, a bounded number of bound keys at a time (both stores take
    // them the same way). A stale row may still make a "group" of one fresh record,
    // which is dropped below. Only the candidates' files are looked at: a file changed
    // since its fingerprints were taken is no one's twin (the search offers to read it
    // again first).
    constexpr std::size_t kKeysPerQuery = 500;
    for (std::size_t first = 0; first < twinKeys.size(); first += kKeysPerQuery) {
        const std::size_t count = std::min(kKeysPerQuery, twinKeys.size() - first);
        QVariantList keys;
        keys.reserve(static_cast<qsizetype>(count));
        for (std::size_t i = first; i < first + count; ++i)
            keys << QVariant(twinKeys[i]);
        QStringList places(static_cast<qsizetype>(count), QStringLiteral("?"));
        catalogue::StoredRowStatement twins(db.connection(),
            QStringLiteral("SELECT d.\"RecordKey\", d.\"LongName\", d.\"DiskVolume\", f.\"FileSize\", f.%1, "
                           "d.\"FileSize\", d.\"LastDate\", f.\"LastDate\" FROM \"tabFingerprint\" f "
                           "JOIN \"tabData\" d ON d.\"RecordKey\" = f.\"RecordKey\" WHERE f.%1 IS NOT NULL AND "
                           "f.\"RecordKey\" IN (%2)")
                .arg(column, places.join(QStringLiteral(", "))),
            keys);
        while (twins.next(row)) {
            const catalogue::StoredValue& size = row[3].kind == catalogue::StoredValue::Kind::Null ? row[5] : row[3];
            DuplicateMember member { row[0].integer, textOf(row[1]), textOf(row[2]), integerOf(size) };
            if (check.state(member.longName, member.diskVolume, { row[5], row[6], row[3], row[7] })
                != PrintState::Fresh)
                continue;
            hashKeyOf(row[4], groupKey);
            // The same bytes also need the same size (a hash covers at most the bytes read).
            if (bytes)
                groupKey += '/' + std::to_string(member.fileSize);
            auto [it, added] = groupOf.try_emplace(groupKey, groups.size());
            if (added)
                groups.emplace_back();
            groups[it->second].push_back(std::move(member));
        }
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
    db.execute(QStringLiteral(
        "UPDATE \"tabData\" SET \"DuplicateTitle\" = 0 WHERE \"DuplicateTitle\" IS NULL OR \"DuplicateTitle\" <> 0"));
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
