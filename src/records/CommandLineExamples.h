#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

namespace sdx::catalogue {
class Database;
}

namespace sdx::records {

// The find condition of the command line's examples (records/QueryGrammar.h) over a
// catalogue: the Style and Class names are looked up in its lists, each list read
// once and only when an example names it. Throws AppError 2 for a refused example and
// the store's AppError when a list cannot be read.
QString conditionFromArguments(
    const QStringList& arguments, const std::shared_ptr<catalogue::Database>& database, const QLocale& locale);

} // namespace sdx::records
