#include "catalogue/TextCollation.h"

#include "catalogue/SqliteHandle.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <numeric>

namespace sdx::catalogue {
namespace {

struct CollatorCloser
{
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

// The root collation ("" is the root locale, never the user's) at secondary strength.
Collator openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open("", &status));
    if (U_FAILURE(status) || !collator)
        throw AppError(
            err::GenericStore, QStringLiteral("The text collation cannot be opened: %1.").arg(u_errorName(status)));
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    return collator;
}

int byCollator(const UCollator* collator, std::string_view a, std::string_view b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ucol_strcollUTF8(
        collator, a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status)) // not UTF-8 after all: keep a definite order
        return a.compare(b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

// Each ASCII character's place in the collation at secondary strength: equal places
// for letters that differ only in case, 0 for characters the collation ignores
// (control characters). In the root collation every ASCII character has one primary
// weight and the common secondary weight, so ASCII texts compare as the sequences of
// these places (the tests check this against the collator).
struct AsciiOrder
{
    std::array<std::uint8_t, 128> place {};
};

const AsciiOrder& asciiOrder()
{
    static const AsciiOrder order = [] {
        const Collator collator = openCollator();
        AsciiOrder table;
        std::array<char, 128> characters {};
        std::iota(characters.begin(), characters.end(), 0);
        const auto text = [&](const char& c) { return std::string_view(&c, 1); };
        std::stable_sort(characters.begin(), characters.end(),
            [&](const char& x, const char& y) { return byCollator(collator.get(), text(x), text(y)) < 0; });
        std::uint8_t place = 0;
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const char& c = characters[i];
            if (byCollator(collator.get(), text(c), std::string_view()) == 0) {
                table.place[static_cast<unsigned char>(c)] = 0;
                continue;
            }
            if (place == 0 || byCollator(collator.get(), text(characters[i - 1]), text(c)) != 0)
                ++place;
            table.place[static_cast<unsigned char>(c)] = place;
        }
        return table;
    }();
    return order;
}

constexpr int kNotAscii = 1000; // compareAscii met a byte it has no place for

bool isAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

// Compares while both texts are ASCII. The first ASCII difference decides: what
// follows cannot change it, since no character of the root collation forms a
// contraction with an ASCII character before it, and the combining marks a
// decomposed accented letter brings have no primary weight. Gives kNotAscii when a
// non-ASCII byte comes before any difference.
int compareAscii(const AsciiOrder& order, std::string_view a, std::string_view b)
{
    // Equal ASCII bytes are equal places (or ignorable in both): skip them at once.
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < common && a[i] == b[i] && isAscii(a[i]))
        ++i;
    std::size_t j = i;
    const auto ignorable = [&order](char c) { return isAscii(c) && order.place[static_cast<unsigned char>(c)] == 0; };
    for (;;) {
        while (i < a.size() && ignorable(a[i]))
            ++i;
        while (j < b.size() && ignorable(b[j]))
            ++j;
        const bool endA = i == a.size();
        const bool endB = j == b.size();
        if (endA && endB)
            return 0;
        if ((!endA && !isAscii(a[i])) || (!endB && !isAscii(b[j])))
            return kNotAscii; // a non-ASCII character may still be ignorable
        if (endA || endB)
            return endA ? -1 : 1;
        const int diff = order.place[static_cast<unsigned char>(a[i])] - order.place[static_cast<unsigned char>(b[j])];
        if (diff != 0)
            return diff;
        ++i;
        ++j;
    }
}

int compare(const UCollator* collator, std::string_view a, std::string_view b)
{
    const int ascii = compareAscii(asciiOrder(), a, b);
    return ascii != kNotAscii ? ascii : byCollator(collator, a, b);
}

// One collator per connection: a connection is used by one thread at a time, a
// collator must not be shared between threads.
int compareForSqlite(void* collator, int lengthA, const void* a, int lengthB, const void* b)
{
    return compare(static_cast<const UCollator*>(collator),
        std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

void closeCollator(void* collator)
{
    ucol_close(static_cast<UCollator*>(collator));
}

const UCollator* sharedCollator()
{
    static const Collator collator = openCollator();
    return collator.get();
}

std::mutex g_sharedCollatorMutex;

} // namespace

int compareCatalogueTexts(std::string_view a, std::string_view b)
{
    const std::lock_guard lock(g_sharedCollatorMutex);
    return compare(sharedCollator(), a, b);
}

int compareCatalogueTextsByCollator(std::string_view a, std::string_view b)
{
    const std::lock_guard lock(g_sharedCollatorMutex);
    return byCollator(sharedCollator(), a, b);
}

TextSortKeyMaker::TextSortKeyMaker()
    : m_collator(openCollator().release())
{
}

TextSortKeyMaker::~TextSortKeyMaker()
{
    ucol_close(m_collator);
}

bool TextSortKeyMaker::append(std::string_view utf8, std::string& out)
{
    // Without substitution: an ill-formed sequence fails instead of becoming U+FFFD.
    m_utf16.resize(utf8.size() + 1); // UTF-16 never needs more units than UTF-8 bytes
    int32_t units = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(m_utf16.data()), static_cast<int32_t>(m_utf16.size()), &units, utf8.data(),
        static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status))
        return false;
    const std::size_t start = out.size();
    std::size_t room = std::max<std::size_t>(32, utf8.size() * 4);
    for (;;) {
        out.resize(start + room);
        // The length returned counts the terminating zero byte, which is left out.
        const int32_t length = ucol_getSortKey(m_collator, reinterpret_cast<const UChar*>(m_utf16.data()), units,
            reinterpret_cast<uint8_t*>(out.data() + start), static_cast<int32_t>(room));
        if (length <= 0) {
            out.resize(start);
            return false;
        }
        if (static_cast<std::size_t>(length) <= room) {
            out.resize(start + static_cast<std::size_t>(length) - 1);
            return true;
        }
        room = static_cast<std::size_t>(length);
    }
}

bool appendAsciiSortKey(std::string_view text, std::string& out)
{
    // The places of the characters the collation does not ignore: compareAscii compares
    // exactly these sequences, a shorter one first.
    const AsciiOrder& order = asciiOrder();
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* key = out.data() + start;
    for (const char c : text) {
        if (!isAscii(c)) {
            out.resize(start);
            return false;
        }
        const std::uint8_t place = order.place[static_cast<unsigned char>(c)];
        *key = static_cast<char>(place);
        key += place != 0 ? 1 : 0;
    }
    out.resize(static_cast<std::size_t>(key - out.data()));
    return true;
}

void registerTextCollation(const QSqlDatabase& connection)
{
    sqlite3* db = sqliteHandle(connection);
    asciiOrder(); // built once, before any sort needs it
    Collator collator = openCollator();
    const QByteArray name = kTextCollation.toUtf8();
    if (sqlite3_create_collation_v2(db, name.constData(), SQLITE_UTF8, collator.get(), compareForSqlite, closeCollator)
        != SQLITE_OK)
        throw AppError(err::GenericStore, QString::fromUtf8(sqlite3_errmsg(db)));
    collator.release(); // the connection owns it now and closes it with itself
}

} // namespace sdx::catalogue
