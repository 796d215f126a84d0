#include "catalogue/LikeFunction.h"

#include "catalogue/SqliteHandle.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace sdx::catalogue {

namespace {

// Every code point whose case folding is another one, with its folding: the values
// that match a pattern character other than themselves.
const std::vector<std::pair<char32_t, char32_t>>& foldedPairs()
{
    static const std::vector<std::pair<char32_t, char32_t>> pairs = [] {
        std::vector<std::pair<char32_t, char32_t>> found;
        for (char32_t c = 1; c <= 0x10ffff; ++c) {
            const char32_t folded = QChar::toCaseFolded(c);
            if (folded != c)
                found.push_back({ c, folded });
        }
        return found;
    }();
    return pairs;
}

using Ranges = std::vector<std::pair<char32_t, char32_t>>;

bool inRanges(const Ranges& ranges, char32_t c)
{
    return std::any_of(ranges.begin(), ranges.end(), [c](const auto& r) { return c >= r.first && c <= r.second; });
}

// The values (code points) whose case folding lies in the ranges, as sorted,
// separate ranges. Values are folded before they are compared, so a value in a range
// whose folding is outside it does not match, and one outside whose folding is inside does.
Ranges valuesFoldingInto(const Ranges& ranges)
{
    std::vector<char32_t> out;
    std::vector<char32_t> in;
    for (const auto& [value, folded] : foldedPairs()) {
        const bool valueIn = inRanges(ranges, value);
        const bool foldedIn = inRanges(ranges, folded);
        if (valueIn && !foldedIn)
            out.push_back(value);
        else if (!valueIn && foldedIn)
            in.push_back(value);
    }
    // Points of the ranges, with NUL and the surrogates left out: no text holds them.
    Ranges cut;
    const auto addCut = [&](char32_t from, char32_t to) {
        for (const auto& [a, b] : Ranges { { 1, 0xd7ff }, { 0xe000, 0x10ffff } }) {
            const char32_t lo = std::max(from, a);
            const char32_t hi = std::min(to, b);
            if (lo <= hi)
                cut.push_back({ lo, hi });
        }
    };
    Ranges sorted = ranges;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [from, to] : sorted) {
        char32_t start = from;
        for (const char32_t gap : out) { // sorted, as foldedPairs is
            if (gap < start || gap > to)
                continue;
            if (gap > start)
                addCut(start, gap - 1);
            start = gap + 1;
        }
        if (start <= to)
            addCut(start, to);
    }
    for (const char32_t c : in)
        cut.push_back({ c, c });
    std::sort(cut.begin(), cut.end());
    Ranges merged;
    for (const auto& r : cut) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    return merged;
}

QString escaped(char32_t c)
{
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'))
        return QString(QChar(static_cast<char16_t>(c)));
    if (c <= 0xffff)
        return QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(static_cast<uint>(c), 8, 16, QLatin1Char('0'));
}

// A bracket expression of the ranges; [^] for none at all when negated, and a class
// that matches nothing when not.
QString bracket(const Ranges& ranges, bool negate)
{
    if (ranges.empty())
        return negate ? QStringLiteral(".") : QStringLiteral("[^\\u0001-\\U0010ffff]");
    QString out = negate ? QStringLiteral("[^") : QStringLiteral("[");
    for (const auto& [from, to] : ranges) {
        out += escaped(from);
        if (to != from)
            out += QLatin1Char('-') + escaped(to);
    }
    return out + QLatin1Char(']');
}

// A compiled pattern of the store's like. Both sides are compared case-folded, so
// a and A, ä and Ä are the same letter. Every token but * stands for exactly one
// character, which lets the matcher backtrack only to the last * it passed.
class LikePattern
{
public:
    explicit LikePattern(const QString& pattern)
    {
        const QList<uint> chars = pattern.toCaseFolded().toUcs4();
        for (qsizetype i = 0; i < chars.size(); ++i) {
            const char32_t c = chars[i];
            if (c == U'*') {
                if (m_tokens.empty() || m_tokens.back().kind != Token::AnyRun)
                    m_tokens.push_back({ Token::AnyRun, 0, -1 });
            } else if (c == U'?') {
                m_tokens.push_back({ Token::AnyOne, 0, -1 });
            } else if (c == U'#') {
                m_tokens.push_back({ Token::Digit, 0, -1 });
            } else if (c == U'[') {
                i = parseList(chars, i);
            } else {
                m_tokens.push_back({ Token::Literal, c, -1 });
            }
        }
    }

    bool matches(const QString& value) const
    {
        const QList<uint> chars = value.toCaseFolded().toUcs4();
        return run(static_cast<size_t>(chars.size()), [&](size_t i) { return static_cast<char32_t>(chars[i]); });
    }

    // A value as SQLite hands it over; plain ASCII is matched without conversion.
    bool matchesUtf8(const char* value, int bytes) const
    {
        const auto* u = reinterpret_cast<const unsigned char*>(value);
        bool ascii = true;
        for (int i = 0; i < bytes && ascii; ++i)
            ascii = u[i] < 0x80;
        if (!ascii)
            return matches(QString::fromUtf8(value, bytes));
        return run(static_cast<size_t>(bytes), [&](size_t i) {
            const char32_t c = u[i];
            return c >= U'A' && c <= U'Z' ? c + 32 : c;
        });
    }

    QString regex() const
    {
        QString out = QStringLiteral("^");
        for (const Token& token : m_tokens) {
            switch (token.kind) {
            case Token::AnyRun:
                out += QStringLiteral(".*");
                break;
            case Token::AnyOne:
                out += QLatin1Char('.');
                break;
            case Token::Digit:
                out += QStringLiteral("[0-9]");
                break;
            case Token::Literal:
                out += bracket(valuesFoldingInto({ { token.ch, token.ch } }), false);
                break;
            case Token::List: {
                const CharList& list = m_lists[static_cast<size_t>(token.list)];
                out += bracket(valuesFoldingInto(list.ranges), list.negate);
                break;
            }
            }
        }
        return out + QLatin1Char('$');
    }

private:
    struct Token
    {
        enum Kind { Literal, AnyOne, Digit, List, AnyRun } kind;
        char32_t ch;
        int list; // index into m_lists for List
    };
    struct CharList
    {
        bool negate = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };

    // [abc], [a-z], [!a-z]. A [ that is never closed stands for itself; [] stands for
    // nothing at all.
    qsizetype parseList(const QList<uint>& chars, qsizetype open)
    {
        qsizetype close = open + 1;
        while (close < chars.size() && chars[close] != U']')
            ++close;
        if (close >= chars.size()) {
            m_tokens.push_back({ Token::Literal, U'[', -1 });
            return open;
        }
        CharList list;
        qsizetype i = open + 1;
        if (i < close - 1 && chars[i] == U'!') {
            list.negate = true;
            ++i;
        }
        for (; i < close; ++i) {
            const char32_t from = chars[i];
            if (i + 2 < close && chars[i + 1] == U'-') {
                const char32_t to = chars[i + 2];
                list.ranges.push_back({ std::min(from, to), std::max(from, to) });
                i += 2;
            } else {
                list.ranges.push_back({ from, from });
            }
        }
        if (!list.ranges.empty()) {
            m_lists.push_back(std::move(list));
            m_tokens.push_back({ Token::List, 0, static_cast<int>(m_lists.size()) - 1 });
        }
        return close;
    }

    bool matchOne(const Token& token, char32_t c) const
    {
        switch (token.kind) {
        case Token::Literal:
            return c == token.ch;
        case Token::AnyOne:
            return true;
        case Token::Digit:
            return c >= U'0' && c <= U'9';
        case Token::List: {
            const CharList& list = m_lists[static_cast<size_t>(token.list)];
            bool inList = false;
            for (const auto& [from, to] : list.ranges)
                inList = inList || (c >= from && c <= to);
            return inList != list.negate;
        }
        case Token::AnyRun:
            break;
        }
        return false;
    }

    template <typename CharAt> bool run(size_t length, CharAt charAt) const
    {
        const size_t count = m_tokens.size();
        constexpr size_t none = static_cast<size_t>(-1);
        size_t p = 0, v = 0, starP = none, starV = 0;
        while (v < length) {
            if (p < count && m_tokens[p].kind == Token::AnyRun) {
                starP = p++;
                starV = v;
            } else if (p < count && matchOne(m_tokens[p], charAt(v))) {
                ++p;
                ++v;
            } else if (starP != none) {
                p = starP + 1;
                v = ++starV;
            } else {
                return false;
            }
        }
        while (p < count && m_tokens[p].kind == Token::AnyRun)
            ++p;
        return p == count;
    }

    std::vector<Token> m_tokens;
    std::vector<CharList> m_lists;
};

} // namespace

bool likeMatches(const QString& value, const QString& pattern)
{
    return LikePattern(pattern).matches(value);
}

QString likePatternAsRegex(const QString& pattern)
{
    return LikePattern(pattern).regex();
}

namespace {

void deletePattern(void* pattern)
{
    delete static_cast<LikePattern*>(pattern);
}

// sdx_like(value, pattern). A null on either side gives null, as SQL's own LIKE does,
// so a record whose field is empty never matches and NOT sdx_like(...) excludes it too.
void sdxLike(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const int valueBytes = sqlite3_value_bytes(args[0]);
    // The pattern is the same for every row of a statement: compile it once and keep
    // it with the statement.
    if (const auto* cached = static_cast<const LikePattern*>(sqlite3_get_auxdata(context, 1))) {
        sqlite3_result_int(context, cached->matchesUtf8(value, valueBytes) ? 1 : 0);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
    auto compiled = std::make_unique<LikePattern>(QString::fromUtf8(text, sqlite3_value_bytes(args[1])));
    sqlite3_result_int(context, compiled->matchesUtf8(value, valueBytes) ? 1 : 0);
    // SQLite owns it from here and may free it at once.
    sqlite3_set_auxdata(context, 1, compiled.release(), deletePattern);
}

} // namespace

void registerLikeFunction(const QSqlDatabase& connection)
{
    sqlite3* db = sqliteHandle(connection);
    // Deterministic and innocuous: the result depends on the arguments only, so SQLite
    // may evaluate it once per distinct input and use it in indexes and views.
    const int rc = sqlite3_create_function_v2(db, "sdx_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
        nullptr, sdxLike, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw AppError(err::GenericStore, QString::fromUtf8(sqlite3_errstr(rc)));
}

} // namespace sdx::catalogue
