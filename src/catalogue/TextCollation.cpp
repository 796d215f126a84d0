#include "catalogue/TextCollation.h"

#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>

namespace sdx::catalogue {
namespace {

int asciiFold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Pure ASCII pairs (the common case) compare byte by byte; anything else goes through
// QString's case folding.
int compareTexts(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    const int common = std::min(lengthA, lengthB);
    bool ascii = true;
    for (int i = 0; i < common; ++i) {
        if (pa[i] >= 0x80 || pb[i] >= 0x80) {
            ascii = false;
            break;
        }
        const int diff = asciiFold(pa[i]) - asciiFold(pb[i]);
        if (diff != 0)
            return diff;
    }
    if (ascii) {
        const auto restIsAscii = [](const unsigned char* p, int from, int to) {
            return std::all_of(p + from, p + to, [](unsigned char c) { return c < 0x80; });
        };
        if (restIsAscii(pa, common, lengthA) && restIsAscii(pb, common, lengthB))
            return lengthA - lengthB;
    }
    const QString textA = QString::fromUtf8(reinterpret_cast<const char*>(pa), lengthA);
    const QString textB = QString::fromUtf8(reinterpret_cast<const char*>(pb), lengthB);
    return textA.compare(textB, Qt::CaseInsensitive);
}

} // namespace

void registerTextCollation(const QSqlDatabase& connection)
{
    const QVariant handle = connection.driver()->handle();
    sqlite3* db = nullptr;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        db = *static_cast<sqlite3* const*>(handle.constData());
    if (!db)
        throw AppError(err::GenericStore, QStringLiteral("The catalogue connection is not open."));
    const QByteArray name = kTextCollation.toUtf8();
    if (sqlite3_create_collation(db, name.constData(), SQLITE_UTF8, nullptr, compareTexts) != SQLITE_OK)
        throw AppError(err::GenericStore, QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace sdx::catalogue
