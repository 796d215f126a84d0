#pragma once

#include "maintenance/AnalysedFile.h"
#include "maintenance/AnalysisWorkers.h"

#include <QString>

#include <sys/types.h>

#include <ctime>
#include <deque>
#include <future>
#include <map>
#include <optional>
#include <vector>

namespace sdx::catalogue {
class Recordset;
}

namespace sdx::maintenance {

// What a file is on the disk: which file, how large and when last changed, and the
// same of its folder (a file beside it, such as its lyrics, added, removed or renamed
// changes the folder). A file read twice with equal identities was not changed in
// between, nor was the presence of the files beside it.
struct FileIdentity
{
    struct Status
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified {};
        timespec changed {}; // status change: any write, link or rename
        bool operator==(const Status& other) const;
    };

    bool exists = false;
    Status file;
    Status folder;

    static FileIdentity of(const QString& path);
    static FileIdentity ofNative(const QByteArray& path); // the path as the system spells it
    bool operator==(const FileIdentity& other) const = default;
};

// A record's file looked up, read and analysed by a worker, with the file's identity as
// it was throughout (none when it changed meanwhile). While the file keeps that
// identity, the look-up still holds: it names the same entry of the same type.
struct FileReadAhead
{
    bool found = false; // fFileExists; a file not found is not read
    AnalysedFile analysed;
    FileIdentity identity;
    QByteArray native; // the path as the system spells it
};

// The reading of the file of the record the update run has reached: made ahead by a
// worker, or made here and now.
class RecordFile
{
public:
    RecordFile() = default; // nothing made ahead
    explicit RecordFile(std::future<FileReadAhead> ahead)
        : m_ahead(std::move(ahead))
    {
    }

    // The analysis of the file as it is now, none when fFileExists does not find it:
    // the look-up and reading made ahead when the file is still the one found then,
    // otherwise both are made now, so that the record gets exactly what looking it up
    // and reading it at this moment gives.
    std::optional<AnalysedFile> analysisIfFound(const QString& path);
    bool madeAhead() const { return m_madeAhead; }

private:
    std::future<FileReadAhead> m_ahead;
    bool m_madeAhead = false;
};

// The files of the records after the current one of the update run, in the run's
// order, handed to worker threads while the run's own thread writes the records one
// after the other. Only the rows the found set has already read ahead are foreseen;
// a record that is not the one foreseen is read when it is reached.
class UpdateLookAhead
{
public:
    // workers: see AnalysisWorkers; one reads every file when its record is reached.
    explicit UpdateLookAhead(int workers);

    // The run has reached the current record of foundSet, whose file is at path: its
    // reading, and the records after it handed on to the workers.
    RecordFile reached(const QString& path, const catalogue::Recordset& foundSet);
    // An analysis the run is done with. Freed by a worker, a batch at a time: its memory
    // is the worker's, and freeing it here would wait for the worker's allocator.
    void discard(AnalysedFile&& analysed);

private:
    struct Ahead
    {
        int position = 0; // in the found set
        QString path;
        std::future<FileReadAhead> result;
    };

    void topUp(int current, const catalogue::Recordset& foundSet);
    // The file of the record at the position, once the set has read its row.
    std::optional<QString> pathAhead(int position, int current, const catalogue::Recordset& foundSet);
    void forget();

    std::deque<Ahead> m_ahead;
    std::map<int, QString> m_paths; // of records not yet handed on, by position
    std::vector<AnalysedFile> m_spent; // see discard()
    int m_nextPosition = 0; // the next record to hand to the workers
    AnalysisWorkers m_workers; // last: its threads end before the rest goes
};

} // namespace sdx::maintenance
