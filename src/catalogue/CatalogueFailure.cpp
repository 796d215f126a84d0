/*
 * Sorts store errors by number, once to decide whether a run over many records has to stop and
 * once to word the error for the user. The rewritten error keeps its number, so callers can still
 * branch on it.
 */
#include "catalogue/CatalogueFailure.h"

#include "platform/ErrorNumbers.h"

namespace sdx::catalogue {
namespace {

constexpr int kNoEditInProgress = 3020; // update or setValue without addNew or edit

} // namespace

bool failsTheWholeCatalogue(const AppError& storeFailure)
{
    switch (storeFailure.number()) {
    case err::DuplicateKey:
    case err::FieldTooSmall:
    case err::Overflow:
    case err::TypeMismatch:
    case err::NoCurrentRecord:
    case kNoEditInProgress:
        return false;
    // A number not listed above counts against the whole catalogue, so an error that concerns a
    // single record must be added there or it ends the run.
    default:
        return true;
    }
}

AppError catalogueFailure(const AppError& storeFailure, const QString& cataloguePath)
{
    switch (storeFailure.number()) {
    case err::CatalogueLocked:
        return AppError(storeFailure.number(),
            QStringLiteral("The catalogue %1 is in use by another program, which keeps it locked; "
                           "nothing was stored. Try again when that program has finished with it.")
                .arg(cataloguePath));
    case err::DiskFull:
        return AppError(storeFailure.number(),
            QStringLiteral("The disk holding the catalogue %1 is full; nothing more was stored. "
                           "Free some space and scan again to add the rest.")
                .arg(cataloguePath));
    default:
        // Both texts go into one arg() call, so a path containing %2 is not itself filled in.
        return AppError(storeFailure.number(),
            QStringLiteral("The catalogue %1 cannot take new records: %2")
                .arg(cataloguePath, storeFailure.description()));
    }
}

} // namespace sdx::catalogue
