#include "catalogue/FilterCompiler.h"

#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

namespace sdx::catalogue {

// Placeholder until the condition parser lands: only the empty condition is known.
CompiledCondition compileCondition(const QString& condition, const TableDef&)
{
    if (condition.trimmed().isEmpty())
        return {};
    throw AppError(err::GenericStore, QStringLiteral("Syntax error in query expression '%1'.").arg(condition));
}

} // namespace sdx::catalogue
