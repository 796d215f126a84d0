// Reading a set again after other clients changed the catalogue (the window's change
// notices), keeping the user's place in it.

#include "catalogue/RecordsetImpl.h"

#include <utility>

namespace sdx::catalogue {

bool Recordset::requery(bool keepRecords)
{
    d->ensureOpen();
    if (d->editMode != dbEditNone)
        throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
    const Impl::At wasAt = d->at;
    const qsizetype wasPos = d->pos;
    const qint64 wasKey = wasAt == Impl::At::Record ? d->keys[static_cast<size_t>(wasPos)] : 0;
    // Read before anything changes: a failed read leaves the set as it was.
    std::vector<qint64> now;
    if (keepRecords) {
        std::vector<qint64> stored
            = readSortedKeys(d->db->connection(), { d->table->name, d->key, {}, {}, {}, &d->db->backend() });
        std::sort(stored.begin(), stored.end());
        now.reserve(d->keys.size());
        for (const qint64 k : d->keys) {
            if (std::binary_search(stored.begin(), stored.end(), k))
                now.push_back(k);
        }
    } else {
        now = readSortedKeys(
            d->db->connection(), { d->table->name, d->key, d->where, d->bindings, d->sortTerms, &d->db->backend() });
    }
    const std::deque<qint64> before = std::exchange(d->keys, std::deque<qint64>(now.begin(), now.end()));
    d->ahead.clear();
    d->aheadFrom = d->aheadEnd = 0;

    const bool hadCurrent = (wasAt == Impl::At::Record || wasAt == Impl::At::Deleted) && wasPos >= 0;
    if (d->keys.empty()) {
        d->setPosition(Impl::At::BeforeFirst);
    } else if (hadCurrent || before.empty()) {
        std::unordered_map<qint64, qsizetype> place;
        place.reserve(d->keys.size());
        for (qsizetype i = 0; i < static_cast<qsizetype>(d->keys.size()); ++i)
            place.emplace(d->keys[static_cast<size_t>(i)], i);
        // The current record itself (a deleted one's place holds the record after it),
        // else the nearest one before it that is still there, else the first.
        qsizetype target = 0;
        qsizetype from = std::min<qsizetype>(wasPos, static_cast<qsizetype>(before.size()) - 1);
        if (wasAt == Impl::At::Deleted)
            from = std::min<qsizetype>(wasPos - 1, static_cast<qsizetype>(before.size()) - 1);
        for (qsizetype i = hadCurrent ? from : -1; i >= 0; --i) {
            if (const auto it = place.find(before[static_cast<size_t>(i)]); it != place.end()) {
                target = it->second;
                break;
            }
        }
        d->setPosition(Impl::At::Record, target);
    } else {
        d->setPosition(wasAt);
    }
    d->reached = static_cast<qsizetype>(d->keys.size());
    const qint64 nowKey = d->at == Impl::At::Record ? d->keys[static_cast<size_t>(d->pos)] : 0;
    if (nowKey == wasKey && d->at == wasAt)
        return false;
    emit repositioned();
    return true;
}

} // namespace sdx::catalogue
