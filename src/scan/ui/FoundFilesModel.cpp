/*
 * Shows the walk's found list to Qt views, with m_rows as the number of rows announced so far.
 */
#include "scan/ui/FoundFilesModel.h"

#include "platform/NativePath.h"
#include "scan/FoundFiles.h"

namespace sdx::scan {

FoundFilesModel::FoundFilesModel(const FoundFiles& found, QObject* parent)
    : QAbstractListModel(parent)
    , m_found(found)
    , m_rows(found.size())
{
}

int FoundFilesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant FoundFilesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.column() != 0 || index.row() >= m_rows)
        return {};
    if (role != Qt::DisplayRole)
        return {};
    return platform::readablePath(m_found.paths().at(index.row()));
}

void FoundFilesModel::appended()
{
    // Announced row by row: with 3 rows shown and 5 files found, row 3 is inserted, then row 4.
    while (m_rows < m_found.size()) {
        beginInsertRows(QModelIndex(), m_rows, m_rows);
        ++m_rows;
        endInsertRows();
    }
}

void FoundFilesModel::cleared()
{
    beginResetModel();
    // Taken from the list, so the count is right even if it is not empty.
    m_rows = m_found.size();
    endResetModel();
}

} // namespace sdx::scan
