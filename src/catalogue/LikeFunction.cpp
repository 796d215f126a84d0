#include "catalogue/LikeFunction.h"

namespace sdx::catalogue {

// Placeholder until the store's like lands.
bool likeMatches(const QString& value, const QString& pattern)
{
    return value.compare(pattern, Qt::CaseInsensitive) == 0;
}

void registerLikeFunction(const QSqlDatabase&) { }

} // namespace sdx::catalogue
