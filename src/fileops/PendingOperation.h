#pragma once

#include "catalogue/FileOperationJournal.h"

#include <functional>
#include <memory>

namespace sdx::catalogue {
class Database;
}

namespace sdx::fileops {

// A file command's operation written down in the catalogue before its file is touched
// (see catalogue/FileOperationJournal.h), so that a kill at any moment leaves the
// record naming a place where the complete file is once the catalogue is next opened.
class PendingOperation
{
public:
    // Writes the operation down (committed when it returns). Throws AppError: then the
    // file must not be touched, since its record could not follow it either.
    PendingOperation(std::shared_ptr<catalogue::Database> database, const catalogue::FileOperation& operation);
    // An operation neither finished nor kept is taken off again (the file was not
    // changed, or its record could not be stored and keeps its old values).
    ~PendingOperation();
    PendingOperation(const PendingOperation&) = delete;
    PendingOperation& operator=(const PendingOperation&) = delete;

    // Runs the record's change and takes the operation off in one transaction. A
    // change that throws is rolled back and the operation taken off; a commit that
    // fails keeps it for the next opening to settle. Throws AppError.
    void finish(const std::function<void()>& recordChange);

private:
    std::shared_ptr<catalogue::Database> m_database;
    qint64 m_key = 0;
    bool m_open = true;
};

} // namespace sdx::fileops
