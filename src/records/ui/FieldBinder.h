#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QWidget;

namespace sdx::catalogue {
class Recordset;
}

namespace sdx::records {

// Binds the inputs of the record page to the fields of the current record: a text box
// (QLineEdit, QPlainTextEdit), the check box, or a lookup list (QComboBox whose items
// carry the row ID in Qt::UserRole). load() shows the current record; writeChanged()
// puts every input whose content differs from what load() showed into the record's
// edit buffer. A detached input keeps its field in the dynamic property "tag" and is
// neither filled nor written.
class FieldBinder
{
public:
    static constexpr const char* kTagProperty = "tag";

    void add(QWidget* input, const QString& field);

    QList<QWidget*> inputs() const; // in the order added
    bool isAttached(const QWidget* input) const;
    QString binding(const QWidget* input) const; // empty while detached or unknown
    QString tag(const QWidget* input) const;

    void detach(QWidget* input); // field into "tag", binding empty
    void attach(QWidget* input); // binding from "tag"

    // Shows the current record (or empty inputs when none is current).
    void load(const catalogue::Recordset* recordset);
    // Selects the loaded row again in a lookup list whose items were re-read.
    void reselect(QWidget* lookupList);
    // The value load() showed in an input (the ID for a lookup list).
    QVariant loadedValue(const QWidget* input) const;
    bool changed(const QWidget* input) const;
    void writeChanged(catalogue::Recordset& recordset) const;

    // The comparable content of an input: text, ID of the chosen row, or "-1"/"0"/"".
    static QString content(const QWidget* input);

private:
    struct Entry
    {
        QWidget* input = nullptr;
        QString field;
        bool attached = true;
        QVariant loaded;
        QString loadedContent;
    };
    const Entry* find(const QWidget* input) const;
    Entry* find(const QWidget* input);
    static void show(Entry& entry, const catalogue::Recordset* recordset);

    QList<Entry> m_entries;
};

} // namespace sdx::records
