#pragma once

#include <QAbstractListModel>

namespace sdx::scan {

class FoundFiles;

// The rows of lstFoundFiles: the found list of the walk, shown without a copy. The
// walk appends to the list first and then calls appended(); the model keeps its own
// row count so that its views see every insertion announced.
class FoundFilesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit FoundFilesModel(const FoundFiles& found, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The found list grew by its last entry.
    void appended();
    // The found list was emptied.
    void cleared();

private:
    const FoundFiles& m_found;
    int m_rows = 0;
};

} // namespace sdx::scan
