#include "catalogue/SortedKeys.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/StoredRowStatement.h"
#include "catalogue/TextCollation.h"

#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sdx::catalogue {
namespace {

QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

QString selectSql(const KeySelection& selection, const QString& columns)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, quoted(selection.table));
    if (!selection.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + selection.where;
    return sql;
}

// One record of a sort by text: its key and its text's sort key.
struct TextEntry
{
    // 16 bytes of the sort key, big-endian, zero-padded, while sorting; before that
    // `high` is where the text or sort key starts in its buffer.
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    qint64 key = 0;
    const char* sortKey = nullptr;
    std::uint32_t length = 0; // of the text, then of the sort key
};

// The records of a sort by text as read: nulls apart, the others with their texts in
// one buffer.
struct TextRead
{
    std::vector<qint64> nulls;
    std::vector<TextEntry> entries;
    std::string texts;
};

// Reads key and text of every selected record; false when a value is neither text nor
// null (the store orders such values by rules of their own).
bool readTexts(const QSqlDatabase& connection, const KeySelection& selection, TextRead& read)
{
    StoredRowStatement statement(connection,
        selectSql(selection, quoted(selection.keyColumn) + QStringLiteral(", ") + quoted(selection.terms[0].field)),
        selection.bindings);
    sqlite3_stmt* row = statement.handle();
    while (statement.step()) {
        const qint64 key = sqlite3_column_int64(row, 0);
        const int type = sqlite3_column_type(row, 1);
        if (type == SQLITE_NULL) {
            read.nulls.push_back(key);
            continue;
        }
        if (type != SQLITE_TEXT)
            return false;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
        TextEntry entry;
        entry.key = key;
        entry.high = read.texts.size();
        entry.length = static_cast<std::uint32_t>(sqlite3_column_bytes(row, 1));
        read.texts.append(text ? text : "", entry.length);
        read.entries.push_back(entry);
    }
    return true;
}

// ASCII sort keys for every entry, kept in `keys`; false (and the entries as they
// were) as soon as a text is not ASCII.
bool makeAsciiSortKeys(TextRead& read, std::string& keys)
{
    keys.reserve(read.texts.size());
    std::vector<std::size_t> ends;
    ends.reserve(read.entries.size());
    for (const TextEntry& entry : read.entries) {
        if (!appendAsciiSortKey(std::string_view(read.texts.data() + entry.high, entry.length), keys))
            return false;
        ends.push_back(keys.size());
    }
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        const std::size_t start = i == 0 ? 0 : ends[i - 1];
        read.entries[i].sortKey = keys.data() + start;
        read.entries[i].length = static_cast<std::uint32_t>(ends[i] - start);
    }
    return true;
}

// Replaces the texts of entries [begin, end) by their collation sort keys, kept in
// `keys`; false for a text that is not well-formed UTF-8.
bool makeSortKeys(TextRead& read, std::size_t begin, std::size_t end, TextSortKeyMaker& maker, std::string& keys)
{
    for (std::size_t i = begin; i < end; ++i) {
        TextEntry& entry = read.entries[i];
        const std::size_t start = keys.size();
        if (!maker.append(std::string_view(read.texts.data() + entry.high, entry.length), keys))
            return false;
        entry.high = start;
        entry.length = static_cast<std::uint32_t>(keys.size() - start);
    }
    return true;
}

// Large sets are split over a few threads: making a key costs far more than reading a
// text, and each part needs nothing but its own texts and collator.
unsigned keyThreads(std::size_t texts)
{
    constexpr std::size_t kTextsPerThread = 20000;
    constexpr unsigned kMostThreads = 4;
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::clamp<std::size_t>(texts / kTextsPerThread, 1, std::min(cores, kMostThreads)));
}

// Collation sort keys for every entry, in `arenas` (one per part); false as
// makeSortKeys.
bool makeAllSortKeys(TextRead& read, std::vector<std::string>& arenas)
{
    const std::size_t count = read.entries.size();
    const unsigned parts = keyThreads(count);
    arenas.resize(parts);
    std::vector<std::unique_ptr<TextSortKeyMaker>> makers;
    for (unsigned p = 0; p < parts; ++p)
        makers.push_back(std::make_unique<TextSortKeyMaker>());
    const auto bound = [&](unsigned p) { return count * p / parts; };
    std::vector<char> partWellFormed(parts, 0);
    std::vector<std::exception_ptr> failures(parts);
    const auto makePart = [&](unsigned p) {
        try {
            partWellFormed[p] = makeSortKeys(read, bound(p), bound(p + 1), *makers[p], arenas[p]) ? 1 : 0;
        } catch (...) {
            failures[p] = std::current_exception();
        }
    };
    // The first part on this thread, the others on threads of their own.
    std::vector<std::thread> threads;
    threads.reserve(parts);
    for (unsigned p = 1; p < parts; ++p) {
        try {
            threads.emplace_back(makePart, p);
        } catch (const std::system_error&) {
            makePart(p); // no thread to be had: this part here as well
        }
    }
    makePart(0);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    const bool wellFormed = std::all_of(partWellFormed.begin(), partWellFormed.end(), [](char ok) { return ok != 0; });
    // Only now, with every arena at its final size, do pointers into them stay valid.
    for (unsigned p = 0; p < parts && wellFormed; ++p) {
        for (std::size_t i = bound(p); i < bound(p + 1); ++i)
            read.entries[i].sortKey = arenas[p].data() + read.entries[i].high;
    }
    return wellFormed;
}

std::uint64_t bytesAt(const TextEntry& entry, std::size_t offset)
{
    unsigned char bytes[8] = {};
    if (entry.length > offset)
        std::memcpy(bytes, entry.sortKey + offset, std::min<std::size_t>(entry.length - offset, 8));
    std::uint64_t value = 0;
    for (const unsigned char byte : bytes)
        value = value << 8 | byte;
    return value;
}

// Sorts by sort key, then by record key, 16 bytes of the sort keys at a time: entries
// that agree so far are sorted by their next 16 bytes, each byte read once, instead of
// comparing whole sort keys far apart in memory again and again. A sort key has no
// zero byte, so the zero padding of one that ends orders it before the longer ones.
void sortBySortKey(std::vector<TextEntry>& entries, bool descending)
{
    constexpr std::size_t kStep = 16;
    struct Part
    {
        std::size_t begin;
        std::size_t end;
        std::size_t offset; // the part's entries agree on the sort keys' bytes before it
    };
    const auto sameBytes = [](const TextEntry& a, const TextEntry& b) { return a.high == b.high && a.low == b.low; };
    std::vector<Part> parts { { 0, entries.size(), 0 } };
    while (!parts.empty()) {
        const Part part = parts.back();
        parts.pop_back();
        const auto begin = entries.begin() + static_cast<std::ptrdiff_t>(part.begin);
        const auto end = entries.begin() + static_cast<std::ptrdiff_t>(part.end);
        for (auto entry = begin; entry != end; ++entry) {
            entry->high = bytesAt(*entry, part.offset);
            entry->low = bytesAt(*entry, part.offset + 8);
        }
        std::sort(begin, end, [descending](const TextEntry& a, const TextEntry& b) {
            if (a.high != b.high)
                return descending ? a.high > b.high : a.high < b.high;
            if (a.low != b.low)
                return descending ? a.low > b.low : a.low < b.low;
            return a.key < b.key;
        });
        const std::size_t next = part.offset + kStep;
        for (std::size_t i = part.begin; i < part.end;) {
            std::size_t j = i + 1;
            bool longer = entries[i].length > next;
            while (j < part.end && sameBytes(entries[j], entries[i])) {
                longer = longer || entries[j].length > next;
                ++j;
            }
            if (j - i > 1 && longer)
                parts.push_back({ i, j, next });
            i = j;
        }
    }
}

// Nulls (ordered by key) first when ascending, last when not, as the store orders them.
std::vector<qint64> withNulls(std::vector<qint64> nulls, const std::vector<qint64>& values, bool descending)
{
    std::sort(nulls.begin(), nulls.end());
    std::vector<qint64> keys;
    keys.reserve(nulls.size() + values.size());
    if (!descending)
        keys.insert(keys.end(), nulls.begin(), nulls.end());
    keys.insert(keys.end(), values.begin(), values.end());
    if (descending)
        keys.insert(keys.end(), nulls.begin(), nulls.end());
    return keys;
}

// The sort by one text field; nothing when the store's order cannot be had this way.
std::optional<std::vector<qint64>> sortByText(const QSqlDatabase& connection, const KeySelection& selection)
{
    TextRead read;
    if (!readTexts(connection, selection, read))
        return std::nullopt;
    // Nearly every title is plain ASCII, and ASCII keys are made many times faster; the
    // first other text leaves the keys to the collator.
    std::string asciiKeys;
    std::vector<std::string> arenas;
    if (!makeAsciiSortKeys(read, asciiKeys)) {
        asciiKeys = std::string();
        if (!makeAllSortKeys(read, arenas))
            return std::nullopt;
    }
    read.texts = std::string(); // every entry points at its sort key now
    const bool descending = selection.terms[0].descending;
    sortBySortKey(read.entries, descending);
    std::vector<qint64> keys;
    keys.reserve(read.entries.size());
    for (const TextEntry& entry : read.entries)
        keys.push_back(entry.key);
    return withNulls(std::move(read.nulls), keys, descending);
}

template <typename Value> std::vector<qint64> keysByValue(std::vector<std::pair<Value, qint64>>& rows, bool descending)
{
    std::sort(rows.begin(), rows.end(), [descending](const auto& a, const auto& b) {
        if (a.first != b.first)
            return descending ? a.first > b.first : a.first < b.first;
        return a.second < b.second;
    });
    std::vector<qint64> keys;
    keys.reserve(rows.size());
    for (const auto& row : rows)
        keys.push_back(row.second);
    return keys;
}

// The sort by one field of whole numbers or of real numbers; nothing when its values
// mix the two or hold anything else but nulls (the store compares those by rules of
// its own).
std::optional<std::vector<qint64>> sortByNumber(const QSqlDatabase& connection, const KeySelection& selection)
{
    StoredRowStatement statement(connection,
        selectSql(selection, quoted(selection.keyColumn) + QStringLiteral(", ") + quoted(selection.terms[0].field)),
        selection.bindings);
    sqlite3_stmt* row = statement.handle();
    std::vector<qint64> nulls;
    std::vector<std::pair<qint64, qint64>> integers;
    std::vector<std::pair<double, qint64>> reals;
    while (statement.step()) {
        const qint64 key = sqlite3_column_int64(row, 0);
        switch (sqlite3_column_type(row, 1)) {
        case SQLITE_NULL:
            nulls.push_back(key);
            break;
        case SQLITE_INTEGER:
            integers.emplace_back(sqlite3_column_int64(row, 1), key);
            break;
        case SQLITE_FLOAT:
            reals.emplace_back(sqlite3_column_double(row, 1), key);
            break;
        default:
            return std::nullopt;
        }
        if (!integers.empty() && !reals.empty())
            return std::nullopt;
    }
    const bool descending = selection.terms[0].descending;
    return withNulls(std::move(nulls),
        reals.empty() ? keysByValue(integers, descending) : keysByValue(reals, descending), descending);
}

} // namespace

namespace {

std::vector<qint64> readServerKeys(const QSqlDatabase& connection, const KeySelection& selection)
{
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    Database::prepare(query,
        selectSql(selection, quoted(selection.keyColumn)) + QStringLiteral(" ORDER BY ")
            + orderByClause(selection.terms, selection.keyColumn, *selection.backend));
    for (qsizetype i = 0; i < selection.bindings.size(); ++i)
        query.bindValue(static_cast<int>(i), selection.bindings[i]);
    Database::exec(query);
    std::vector<qint64> keys;
    if (const int size = query.size(); size > 0)
        keys.reserve(static_cast<std::size_t>(size));
    while (query.next())
        keys.push_back(query.value(0).toLongLong());
    return keys;
}

} // namespace

std::vector<qint64> readKeysInStoreOrder(const QSqlDatabase& connection, const KeySelection& selection)
{
    if (selection.backend && selection.backend != &sqliteBackend())
        return readServerKeys(connection, selection);
    StoredRowStatement statement(connection,
        selectSql(selection, quoted(selection.keyColumn)) + QStringLiteral(" ORDER BY ")
            + orderByClause(selection.terms, selection.keyColumn),
        selection.bindings);
    std::vector<qint64> keys;
    while (statement.step())
        keys.push_back(sqlite3_column_int64(statement.handle(), 0));
    return keys;
}

std::vector<qint64> readSortedKeys(const QSqlDatabase& connection, const KeySelection& selection)
{
    if (selection.backend && selection.backend != &sqliteBackend())
        return readServerKeys(connection, selection);
    if (selection.terms.size() == 1) {
        std::optional<std::vector<qint64>> keys
            = selection.terms[0].text ? sortByText(connection, selection) : sortByNumber(connection, selection);
        if (keys)
            return std::move(*keys);
    }
    return readKeysInStoreOrder(connection, selection);
}

} // namespace sdx::catalogue
