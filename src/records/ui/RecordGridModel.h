#pragma once

#include "catalogue/FieldType.h"
#include "catalogue/Recordset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include <memory>

namespace sdx::catalogue {
class RecordSource;
}

namespace sdx::records {

// The rows of grdTable: the records of a record source's current set, in its order,
// with the columns of gridColumns(). It reads through a private copy of the set (same
// records, same order), so reading never moves the page's current record, and keeps
// only a window of recently shown rows in memory: blocks of rows are read when the view
// asks for them and dropped again when many others were read since.
// The model never changes data.
class RecordGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kBlockRows = 128;
    static constexpr int kMaxBlocks = 48;

    explicit RecordGridModel(catalogue::RecordSource& source, QObject* parent = nullptr);
    ~RecordGridModel() override;

    // Reads the source's current set again (rows, count, order).
    void reload();
    // The set or its records changed: reload() before the rows are shown again.
    void markStale() { m_stale = true; }
    bool stale() const { return m_stale; }

    // Bookmark of the record in a row (to make it current); 0 when there is none.
    catalogue::Bookmark bookmarkAt(int row) const;
    // The row marked by the record selector (the current record), -1 for none.
    void setCurrentRow(int row);
    int currentRow() const { return m_currentRow; }
    // Rows held in memory right now.
    int cachedRows() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

private:
    struct Block
    {
        QList<QVariantList> values; // per row, per column
        QList<catalogue::Bookmark> bookmarks;
        quint64 lastUse = 0;
    };
    const Block* block(int row) const;
    void seek(int row) const;
    void evict() const;

    catalogue::RecordSource& m_source;
    std::unique_ptr<catalogue::Recordset> m_cursor;
    int m_rows = 0;
    int m_currentRow = -1;
    bool m_stale = true;
    QList<int> m_columnField; // column -> index into m_fieldTypes, -1 when the set lacks it
    QList<catalogue::FieldType> m_fieldTypes;

    mutable int m_cursorRow = -1;
    mutable QHash<int, Block> m_blocks; // by block number
    mutable quint64 m_useCounter = 0;
};

} // namespace sdx::records
