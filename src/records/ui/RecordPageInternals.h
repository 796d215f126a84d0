#pragma once

// Helpers shared by the files that make up RecordPage (one file per job: layout and
// accessors, binding and lookup lists, the window's routines, the command handlers).

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace sdx::records::page {

constexpr int kBookmarkRole = Qt::UserRole + 1; // lookup list item: its row's bookmark
constexpr int kFirstFileValue = 8; // text boxes 8..19 show values taken from the file
constexpr int kTextBoxCount = 20;

inline catalogue::Recordset& requireSet(catalogue::RecordSource& source)
{
    if (!source.recordset())
        throw AppError(err::NoCurrentRecord, errorDescription(err::NoCurrentRecord));
    return *source.recordset();
}

inline bool isTextBox(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

inline void setLocked(QWidget* w, bool locked)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->setReadOnly(locked);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        text->setReadOnly(locked);
}

} // namespace sdx::records::page
