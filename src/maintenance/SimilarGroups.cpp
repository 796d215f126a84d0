#include "maintenance/SimilarGroups.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/SqliteHandle.h"
#include "catalogue/StoredRowStatement.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include <sqlite3.h>

namespace sdx::maintenance {
namespace {

using similarity::Signature;

constexpr std::size_t kBandBytes = 2 * similarity::kRows;
constexpr int kFirstBinByte = 5; // substr() counts from 1; the fragments come first

bool onFile(const catalogue::Database& db)
{
    return &db.backend() == &catalogue::sqliteBackend();
}

const QString kTemporaryName = QStringLiteral("sdxGroupSignature");

// The temporary table below, as the catalogue's engine names it.
QString temporary(const catalogue::Database& db)
{
    return db.backend().temporaryTable(kTemporaryName);
}

// Rows of a query: straight from the SQLite handle on a file, through Qt SQL on a
// server. Numbers, blobs and texts of the present row by column.
class Rows
{
public:
    Rows(const catalogue::Database& db, const QString& sql, const QVariantList& bindings)
    {
        if (onFile(db)) {
            m_file.emplace(db.connection(), sql, bindings);
            return;
        }
        m_server.emplace(db.connection());
        m_server->setForwardOnly(true);
        catalogue::Database::prepare(*m_server, sql);
        for (int i = 0; i < bindings.size(); ++i)
            m_server->bindValue(i, bindings[i]);
        catalogue::Database::exec(*m_server);
    }

    bool step()
    {
        if (m_file)
            return m_file->step();
        if (!m_server->next())
            return false;
        m_values.clear();
        for (int i = 0; i < m_server->record().count(); ++i)
            m_values.push_back(m_server->value(i).toByteArray());
        m_nulls.clear();
        for (int i = 0; i < m_server->record().count(); ++i)
            m_nulls.push_back(m_server->isNull(i));
        return true;
    }
    qint64 number(int column) const
    {
        return m_file ? sqlite3_column_int64(m_file->handle(), column) : m_values[column].toLongLong();
    }
    // Empty with a null data pointer for NULL.
    std::span<const std::uint8_t> bytes(int column) const
    {
        if (m_file) {
            const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_file->handle(), column));
            return { blob, static_cast<std::size_t>(sqlite3_column_bytes(m_file->handle(), column)) };
        }
        if (m_nulls[column])
            return {};
        const QByteArray& value = m_values[column];
        return { reinterpret_cast<const std::uint8_t*>(value.constData()), static_cast<std::size_t>(value.size()) };
    }
    QString text(int column) const
    {
        const std::span<const std::uint8_t> value = bytes(column);
        return value.data()
            ? QString::fromUtf8(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size()))
            : QString();
    }

private:
    std::optional<catalogue::StoredRowStatement> m_file;
    std::optional<QSqlQuery> m_server;
    std::vector<QByteArray> m_values;
    std::vector<bool> m_nulls;
};

// The fresh signatures of the catalogue, numbered 1..count in RecordKey order, in a
// temporary table of the connection: the band passes sort them without the join with
// tabData, and the groups need only a number per record. Dropped again when done.
class TemporarySignatures
{
public:
    explicit TemporarySignatures(const catalogue::Database& db)
        : m_db(db)
    {
        drop();
        const catalogue::CatalogueBackend& engine = m_db.backend();
        m_db.execute(
            QStringLiteral("CREATE TEMP TABLE \"%1\" (\"Idx\" %2, \"RecordKey\" %3 NOT NULL, \"Signature\" %4 "
                           "NOT NULL)")
                .arg(kTemporaryName, engine.temporaryKeyDeclaration(), engine.integerType(), engine.bytesType()));
        m_made = true;
        if (!m_db.hasTable(QStringLiteral("tabSimilarity")))
            return; // a read-only catalogue from before signatures: nothing to group
        // Fresh as storedSignature has it: the row was read for the record as it is.
        // Numbered in the records' order.
        const QString fresh = QStringLiteral("FROM \"tabSimilarity\" s JOIN \"tabData\" d ON d.\"RecordKey\" = "
                                             "s.\"RecordKey\" WHERE s.\"Signature\" IS NOT NULL AND "
                                             "length(s.\"Signature\") = %1 AND %2")
                                  .arg(similarity::kStoredSize)
                                  .arg(catalogue::freshRowCondition(m_db.backend(), QStringLiteral("s")));
        m_db.execute(QStringLiteral("INSERT INTO %1 (\"Idx\", \"RecordKey\", \"Signature\") SELECT row_number() OVER "
                                    "(ORDER BY s.\"RecordKey\"), s.\"RecordKey\", s.\"Signature\" %2")
                         .arg(temporary(m_db), fresh));
        Rows count(m_db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(temporary(m_db)), {});
        if (count.step())
            m_count = static_cast<std::uint32_t>(count.number(0));
    }
    ~TemporarySignatures()
    {
        if (!m_made)
            return;
        try {
            drop();
        } catch (const AppError&) {
        }
    }
    TemporarySignatures(const TemporarySignatures&) = delete;
    TemporarySignatures& operator=(const TemporarySignatures&) = delete;

    std::uint32_t count() const { return m_count; }

private:
    void drop() const
    {
        // Asked first: the server tells of a table it has not got on standard error.
        bool made = false;
        {
            Rows asked(m_db, m_db.backend().temporaryTableExistsQuery(), { kTemporaryName });
            made = asked.step();
        } // done with before the table goes
        if (!made)
            return;
        m_db.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(temporary(m_db)));
    }

    const catalogue::Database& m_db;
    bool m_made = false;
    std::uint32_t m_count = 0;
};

struct Entry
{
    std::uint32_t idx = 0;
    Signature signature;
};

bool fromColumn(const Rows& row, int column, Signature& out)
{
    const std::span<const std::uint8_t> blob = row.bytes(column);
    const std::optional<Signature> read = blob.data() ? similarity::fromBytes(blob) : std::nullopt;
    if (!read)
        return false;
    out = *read;
    return true;
}

// Reads the signatures band after band, each band sorted by its bins, and hands every
// record to visit with the records of the same bins before it (the last `window` of
// them kept). visit(entry, before) gives whether the entry is kept for the records
// after it. False when the progress cancelled.
template <typename Visit>
bool scanBands(const catalogue::Database& db, std::uint32_t count, std::size_t window, Visit visit,
    const GroupingProgress& progress, qint64 total)
{
    const qint64 perBand = count;
    std::vector<Entry> run; // between window and twice that: dropped from the front in halves
    for (std::size_t band = 0; band < similarity::kBands; ++band) {
        const qint64 done = static_cast<qint64>(band) * perBand;
        if (progress && !progress(done, total))
            return false;
        // The records with equal bins next to each other; within them equal signatures
        // too, so that copies of one file meet at once.
        Rows rows(db,
            QStringLiteral("SELECT substr(\"Signature\", %1, %2) AS k, \"Idx\", \"Signature\" FROM %3 ORDER BY k, "
                           "\"Signature\", \"Idx\"")
                .arg(db.backend().integerParameter(), db.backend().integerParameter())
                .arg(temporary(db)),
            { static_cast<qint64>(kFirstBinByte + kBandBytes * band), static_cast<qint64>(kBandBytes) });
        std::array<std::uint8_t, kBandBytes> runBins {};
        qint64 read = 0;
        run.clear();
        while (rows.step()) {
            if (++read % 4096 == 0 && progress && !progress(done + read, total))
                return false;
            Entry entry;
            entry.idx = static_cast<std::uint32_t>(rows.number(1));
            if (!fromColumn(rows, 2, entry.signature))
                continue;
            const std::uint8_t* bins = rows.bytes(0).data();
            if (!bins || rows.bytes(0).size() != kBandBytes)
                continue;
            if (std::memcmp(bins, runBins.data(), kBandBytes) != 0 || run.empty()) {
                std::memcpy(runBins.data(), bins, kBandBytes);
                run.clear();
            }
            const std::size_t from = run.size() > window ? run.size() - window : 0;
            if (visit(entry, std::span<const Entry>(run).subspan(from))) {
                if (run.size() >= 2 * window)
                    run.erase(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(window));
                run.push_back(entry);
            }
        }
    }
    return true;
}

// Union-find over the records' numbers, the smaller number the root.
class Groups
{
public:
    explicit Groups(std::uint32_t count)
        : m_parent(count + 1)
    {
        for (std::uint32_t i = 0; i <= count; ++i)
            m_parent[i] = i;
    }
    std::uint32_t find(std::uint32_t i)
    {
        while (m_parent[i] != i) {
            m_parent[i] = m_parent[m_parent[i]];
            i = m_parent[i];
        }
        return i;
    }
    void unite(std::uint32_t a, std::uint32_t b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            m_parent[std::max(a, b)] = std::min(a, b);
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_parent.size() - 1); }

private:
    std::vector<std::uint32_t> m_parent;
};

// Whether two signatures are linked; asks similarity() only when the estimate from the
// equal bins puts them near the threshold.
bool linked(const Signature& a, const Signature& b, int minimum)
{
    if (detail::figureFromBins(detail::sameBins(a, b), a.fragments, b.fragments) + 1 < minimum)
        return false;
    return similarity::similarity(a, b) >= minimum;
}

bool memberBefore(const DuplicateMember& a, const DuplicateMember& b)
{
    const int byName = a.longName.compare(b.longName);
    return byName != 0 ? byName < 0 : a.diskVolume < b.diskVolume;
}

// Each member's highest figure with another member of its group.
void setFigures(DuplicateGroup& group, const std::vector<Signature>& signatures)
{
    for (std::size_t i = 0; i < group.size(); ++i) {
        for (std::size_t j = i + 1; j < group.size(); ++j) {
            const Signature& a = signatures[i];
            const Signature& b = signatures[j];
            const int lower = std::min(group[i].similarity, group[j].similarity);
            if (detail::figureFromBins(detail::sameBins(a, b), a.fragments, b.fragments) + 1 <= lower)
                continue;
            const int figure = similarity::similarity(a, b);
            group[i].similarity = std::max(group[i].similarity, figure);
            group[j].similarity = std::max(group[j].similarity, figure);
        }
    }
}

} // namespace

namespace detail {

int figureFromBins(std::size_t same, std::uint32_t fragmentsA, std::uint32_t fragmentsB)
{
    if (fragmentsA == 0 || fragmentsB == 0)
        return 0;
    const double jaccard = static_cast<double>(same) / Signature::kBins;
    const double smaller = std::min(fragmentsA, fragmentsB);
    double share = jaccard;
    if (smaller >= similarity::kMinFragments) {
        const double common = jaccard / (1 + jaccard) * (double(fragmentsA) + double(fragmentsB));
        share = std::min(1.0, common / smaller);
    }
    return static_cast<int>(std::lround(100 * std::min(1.0, share / similarity::kFullShare)));
}

} // namespace detail

std::optional<std::vector<DuplicateGroup>> findSimilarGroups(
    const catalogue::Database& db, int minimum, const GroupingProgress& progress, std::size_t window)
{
    TemporarySignatures signatures(db);
    const std::uint32_t count = signatures.count();
    Groups groups(count);
    // The bands, then the members of the groups (unknown yet: counted as one band).
    const qint64 total = static_cast<qint64>(count) * (similarity::kBands + 1);
    const bool complete = scanBands(
        db, count, std::max<std::size_t>(1, window),
        [&](const Entry& entry, std::span<const Entry> before) {
            std::uint32_t root = groups.find(entry.idx);
            // A copy of the record before it: everything after meets that one.
            if (!before.empty() && before.back().signature == entry.signature) {
                if (similarity::similarity(entry.signature, entry.signature) >= minimum)
                    groups.unite(root, before.back().idx);
                return false;
            }
            for (auto it = before.rbegin(); it != before.rend(); ++it) {
                if (groups.find(it->idx) == root || !linked(entry.signature, it->signature, minimum))
                    continue;
                groups.unite(root, it->idx);
                root = groups.find(root);
            }
            return true;
        },
        progress, total);
    if (!complete)
        return std::nullopt;

    // The members, root by root: 8 bytes for each record that has a group.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> members;
    {
        std::vector<bool> hasMember(std::size_t { count } + 1);
        for (std::uint32_t i = 1; i <= count; ++i) {
            const std::uint32_t root = groups.find(i);
            if (root != i)
                hasMember[root] = true;
        }
        for (std::uint32_t i = 1; i <= count; ++i) {
            const std::uint32_t root = groups.find(i);
            if (root != i || hasMember[i])
                members.emplace_back(root, i);
        }
    }
    // Ordered by root, and within a root by number: the root is its smallest member.
    std::sort(members.begin(), members.end());

    std::vector<DuplicateGroup> out;
    const QString lookUp = QStringLiteral("SELECT t.\"RecordKey\", d.\"LongName\", d.\"DiskVolume\", d.\"FileSize\", "
                                          "t.\"Signature\" FROM %1 t JOIN \"tabData\" d ON d.\"RecordKey\" = "
                                          "t.\"RecordKey\" WHERE t.\"Idx\" = ?")
                               .arg(temporary(db));
    std::vector<Signature> groupSignatures;
    for (std::size_t from = 0; from < members.size();) {
        const qint64 done = static_cast<qint64>(count) * similarity::kBands
            + static_cast<qint64>(from) * count / static_cast<qint64>(members.size());
        if (progress && !progress(done, total))
            return std::nullopt;
        std::size_t to = from;
        DuplicateGroup group;
        groupSignatures.clear();
        for (; to < members.size() && members[to].first == members[from].first; ++to) {
            Rows row(db, lookUp, { static_cast<qint64>(members[to].second) });
            if (!row.step())
                continue; // its record went meanwhile
            Signature signature;
            if (!fromColumn(row, 4, signature))
                continue;
            group.push_back({ row.number(0), row.text(1), row.text(2), row.number(3) });
            groupSignatures.push_back(signature);
        }
        from = to;
        if (group.size() < 2)
            continue;
        setFigures(group, groupSignatures);
        std::sort(group.begin(), group.end(), memberBefore);
        out.push_back(std::move(group));
    }
    std::sort(out.begin(), out.end(),
        [](const DuplicateGroup& a, const DuplicateGroup& b) { return memberBefore(a.front(), b.front()); });
    if (progress && !progress(total, total))
        return std::nullopt;
    return out;
}

void forEachCandidatePair(
    const catalogue::Database& db, const std::function<void(qint64, qint64)>& pair, std::size_t window)
{
    TemporarySignatures signatures(db);
    // The numbers are RecordKeys in order: one pass gives them back.
    std::vector<qint64> keys { 0 };
    {
        Rows rows(db, QStringLiteral("SELECT \"RecordKey\" FROM %1 ORDER BY \"Idx\"").arg(temporary(db)), {});
        while (rows.step())
            keys.push_back(rows.number(0));
    }
    scanBands(
        db, signatures.count(), std::max<std::size_t>(1, window),
        [&](const Entry& entry, std::span<const Entry> before) {
            for (const Entry& other : before)
                pair(keys[other.idx], keys[entry.idx]);
            return true;
        },
        {}, 0);
}

} // namespace sdx::maintenance
