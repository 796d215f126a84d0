// Opening record sets: over a table or query, for adding only, narrowed by a filter,
// or over the very records another set holds.

#include "catalogue/RecordsetImpl.h"

namespace sdx::catalogue {

// Builds record sets in two stages: first a set with its source, key column, condition and order
// but no keys, then, where records are wanted, the ordered key list. A set opened from another
// carries over that set's condition and either compiles its filter into a narrower one or copies
// its keys as they stand. Row values are not read here; the key list only fixes which records the
// set has and their order.
Recordset::Recordset()
    : d(std::make_unique<Impl>())
{
}

Recordset::~Recordset() = default;

std::unique_ptr<Recordset> Recordset::open(std::shared_ptr<Database> database, const QString& sourceName)
{
    std::unique_ptr<Recordset> set = openWithoutRecords(std::move(database), sourceName);
    set->d->loadKeys();
    return set;
}

std::unique_ptr<Recordset> Recordset::openWithoutRecords(std::shared_ptr<Database> database, const QString& sourceName)
{
    if (!database || !database->isOpen())
        throw AppError(kObjectClosed, QStringLiteral("Object invalid or no longer set."));
    const TableDef* def = sourceDef(sourceName);
    if (!def) {
        throw AppError(kInputTableNotFound,
            QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(sourceName));
    }
    std::unique_ptr<Recordset> set(new Recordset);
    Impl& d = *set->d;
    d.db = std::move(database);
    d.sourceName = def->name;
    d.def = def;
    // For a saved query the two differ: with qryStyle, def gives the fields shown while table is
    // tabStyle, whose key column identifies the rows.
    d.table = baseTableOf(sourceName);
    d.key = keyColumn(*d.table);
    d.orderBy = orderByClause(std::vector<SortTerm> {}, d.key, d.db->backend());
    return set;
}

std::unique_ptr<Recordset> Recordset::openForAdding(std::shared_ptr<Database> database, const QString& sourceName)
{
    std::unique_ptr<Recordset> set = openWithoutRecords(std::move(database), sourceName);
    // No keys are loaded, so the set starts empty even when the table has rows; joinAdded appends
    // the keys of records added later.
    set->d->at = Impl::At::BeforeFirst;
    set->d->reached = 0;
    return set;
}

std::unique_ptr<Recordset> Recordset::openRecordset() const
{
    std::unique_ptr<Recordset> set = openFilteredUnread();
    set->d->loadKeys();
    return set;
}

void Recordset::readEachFoundRow(const std::function<bool(std::span<const StoredValue> row)>& visit) const
{
    openFilteredUnread()->readEachStoredRow(visit);
}

std::unique_ptr<Recordset> Recordset::openFilteredUnread() const
{
    d->ensureOpen();
    const CompiledCondition condition = compileCondition(d->filterText, *d->def, d->db->backend());
    std::unique_ptr<Recordset> set(new Recordset);
    Impl& n = *set->d;
    n.db = d->db;
    n.sourceName = d->sourceName;
    n.def = d->def;
    n.table = d->table;
    n.key = d->key;
    // The new set holds the records of this one that meet the filter: both conditions apply.
    QStringList terms;
    // The brackets keep an OR inside either condition: (A OR B) AND (C), where A OR B AND C would
    // also let through rows that meet only A.
    if (!d->where.isEmpty())
        terms << QLatin1Char('(') + d->where + QLatin1Char(')');
    if (!condition.sqlWhere.isEmpty())
        terms << QLatin1Char('(') + condition.sqlWhere + QLatin1Char(')');
    n.where = terms.join(QStringLiteral(" AND "));
    // Same order as the terms above, since the values are bound by position.
    n.bindings = d->bindings + condition.bindings;
    // A blank sort text keeps the order this set already has.
    n.sortTerms = d->sortText.trimmed().isEmpty() ? d->sortTerms : sortTerms(d->sortText, *d->def);
    n.orderBy = orderByClause(n.sortTerms, n.key, n.db->backend());
    return set;
}

std::unique_ptr<Recordset> Recordset::openOverSameRecords() const
{
    d->ensureOpen();
    std::unique_ptr<Recordset> set = openWithoutRecords(d->db, d->sourceName);
    Impl& n = *set->d;
    n.where = d->where;
    n.bindings = d->bindings;
    n.sortTerms = d->sortTerms;
    n.orderBy = d->orderBy;
    n.filterText = d->filterText;
    n.sortText = d->sortText;
    // Copied without a query, so a record deleted meanwhile keeps its place and is found missing
    // only when read. Must precede startAtFirst, which picks the position by whether keys is
    // empty.
    n.keys = d->keys;
    n.startAtFirst();
    return set;
}

std::vector<Bookmark> Recordset::keys() const
{
    d->ensureOpen();
    return { d->keys.begin(), d->keys.end() };
}

} // namespace sdx::catalogue
