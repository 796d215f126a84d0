/*
 * Serves records to a table view, read-only, through a cursor of its own that reads blocks of rows
 * on demand. reload() opens the cursor, counts the rows and maps the columns to fields; data() and
 * bookmarkAt() then fetch through block(), which answers from the cache or reads the block and
 * drops the least recently used one when the cache is full. These const methods move the shared
 * cursor and change the cache, so even reading is not free of side effects.
 */
#include "records/ui/RecordGridModel.h"

#include "catalogue/RecordSource.h"
#include "platform/AppError.h"
#include "records/DisplayFormat.h"
#include "records/GridColumns.h"

namespace sdx::records {

RecordGridModel::RecordGridModel(catalogue::RecordSource& source, QObject* parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
}

RecordGridModel::~RecordGridModel() = default;

void RecordGridModel::reload()
{
    beginResetModel();
    m_cursor.reset();
    m_rows = 0;
    m_cursorRow = -1;
    m_blocks.clear();
    m_columnField.clear();
    m_fieldTypes.clear();
    m_stale = false;
    catalogue::Recordset* set = m_source.recordset();
    if (set) {
        try {
            // Scrolling the list moves this cursor and not the source's recordset.
            m_cursor = set->openRecordset();
            const QStringList names = m_cursor->fieldNames();
            for (const GridColumn& column : gridColumns()) {
                const int at = static_cast<int>(names.indexOf(column.field));
                // Holds a position in m_fieldTypes, not in the field names, or -1 for a column the
                // set lacks. If the second of three columns is missing, the map reads 0, -1, 1.
                m_columnField << (at < 0 ? -1 : static_cast<int>(m_fieldTypes.size()));
                if (at >= 0)
                    m_fieldTypes << m_cursor->fieldType(column.field);
            }
            // Both flags set at once means an empty set, where there is no last record to move to.
            // Otherwise the cursor ends on the last row, and m_cursorRow records that.
            if (!m_cursor->bof() || !m_cursor->eof()) {
                m_cursor->moveLast();
                m_rows = m_cursor->recordCount();
                m_cursorRow = m_rows - 1;
            }
        } catch (const AppError&) {
            // A set that cannot be read shows as an empty list.
            m_cursor.reset();
            m_rows = 0;
        }
    }
    endResetModel();
}

int RecordGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int RecordGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(gridColumns().size());
}

// Moves the cursor only if it is not already on the zero-based row. The caller must have checked
// that m_cursor exists.
void RecordGridModel::seek(int row) const
{
    if (m_cursorRow != row) {
        m_cursor->setAbsolutePosition(row);
        m_cursorRow = row;
    }
}

// The pointer is good only until a later call loads or evicts a block, so callers use it at once.
// Null means there is no cursor or the row is out of range.
const RecordGridModel::Block* RecordGridModel::block(int row) const
{
    if (!m_cursor || row < 0 || row >= m_rows)
        return nullptr;
    const int number = row / kBlockRows;
    auto found = m_blocks.find(number);
    if (found != m_blocks.end()) {
        found->lastUse = ++m_useCounter;
        return &*found;
    }
    Block fresh;
    // With blocks of 100 rows, say, row 250 of 260 belongs to block 2, which covers rows 200 to
    // 259 because the last block is cut at m_rows.
    const int first = number * kBlockRows;
    const int last = std::min(m_rows, first + kBlockRows) - 1;
    try {
        seek(first);
        const QList<GridColumn>& columns = gridColumns();
        for (int r = first; r <= last; ++r) {
            if (r > first) {
                m_cursor->moveNext();
                // Counted only after moveNext succeeds, so m_cursorRow does not run ahead of the
                // cursor.
                ++m_cursorRow;
            }
            QVariantList values;
            try {
                for (int c = 0; c < columns.size(); ++c)
                    values << (m_columnField[c] < 0 ? QVariant() : m_cursor->value(columns[c].field));
            } catch (const AppError&) {
                // Deleted through another set meanwhile: the row shows empty until reload.
                values = QVariantList(columns.size());
            }
            fresh.values << values;
            fresh.bookmarks << m_cursor->bookmark();
        }
    } catch (const AppError&) {
        // After a failed move the counted row may be wrong, so the real position is read back
        // before the next seek. The rest of the block is filled with empty rows and bookmark 0,
        // which keeps row offsets valid; it stays cached like this until evicted or reloaded.
        m_cursorRow = m_cursor->absolutePosition();
        while (fresh.values.size() < last - first + 1) {
            fresh.values << QVariantList(gridColumns().size());
            fresh.bookmarks << 0;
        }
    }
    // Evicting before the insert keeps the cache within kMaxBlocks and cannot hit the block just
    // read.
    evict();
    fresh.lastUse = ++m_useCounter;
    return &*m_blocks.insert(number, fresh);
}

void RecordGridModel::evict() const
{
    while (m_blocks.size() >= kMaxBlocks) {
        auto oldest = m_blocks.begin();
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        m_blocks.erase(oldest);
    }
}

int RecordGridModel::cachedRows() const
{
    int rows = 0;
    for (const Block& b : m_blocks)
        rows += static_cast<int>(b.values.size());
    return rows;
}

catalogue::Bookmark RecordGridModel::bookmarkAt(int row) const
{
    const Block* b = block(row);
    return b ? b->bookmarks.value(row % kBlockRows) : 0;
}

void RecordGridModel::setCurrentRow(int row)
{
    if (row == m_currentRow)
        return;
    const int old = m_currentRow;
    m_currentRow = row;
    // The old row may lie beyond the end if a reload has shortened the list, so each row is
    // checked before its header is repainted.
    if (old >= 0 && old < m_rows)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < m_rows)
        emit headerDataChanged(Qt::Vertical, row, row);
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const
{
    // This also rejects rows and columns beyond the current counts, which the unguarded at() calls
    // below rely on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GridColumn& column = gridColumns().at(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((column.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const Block* b = block(index.row());
    if (!b)
        return {};
    const QVariant value = b->values.at(index.row() % kBlockRows).at(index.column());
    const int typeAt = m_columnField.value(index.column(), -1);
    // Must come before the type lookup, since -1 is no position in m_fieldTypes; such a column
    // shows empty.
    if (typeAt < 0)
        return {};
    if (column.yesNo)
        return yesNoText(value);
    return displayText(value, m_fieldTypes.at(typeAt));
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= gridColumns().size())
            return {};
        return gridColumns().at(section).caption;
    }
    // The record selector column marks the current record only.
    return section == m_currentRow ? QStringLiteral("\u25B6") : QString();
}

Qt::ItemFlags RecordGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without Qt::ItemIsEditable, views do not open an editor on a cell.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool RecordGridModel::setData(const QModelIndex&, const QVariant&, int)
{
    return false; // the list view never changes a record
}

bool RecordGridModel::insertRows(int, int, const QModelIndex&)
{
    // False tells the caller that nothing was inserted; the row count changes only in reload().
    return false;
}

bool RecordGridModel::removeRows(int, int, const QModelIndex&)
{
    return false;
}

} // namespace sdx::records
