#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace sdx::catalogue {
class Database;
}

namespace sdx::maintenance {

// What makes two catalogued files twins.
enum class DuplicateKind {
    SameBytes, // the same size and the same XXH3-128 hash of the contents
    SameMusic, // the same music fingerprint (see midi/MusicFingerprint.h)
    SimilarMusic, // linked by similar music (see SimilarGroups.h)
};

struct DuplicateMember
{
    qint64 recordKey = 0;
    QString longName;
    QString diskVolume;
    qint64 fileSize = 0; // of the file as its fingerprints were taken
    int similarity = 0; // SimilarMusic: its highest figure with another member of its group
};

// Records with the same fingerprint, ordered by LongName (then DiskVolume).
using DuplicateGroup = std::vector<DuplicateMember>;

// A record whose fingerprints are missing or no longer belong to its file.
struct UnprintedRecord
{
    qint64 recordKey = 0;
    QString longName; // the file where this machine has it (recordFilePath)
    QString diskVolume;
    bool changed = false; // it has fingerprints, but its file is there with another size or time
};

// The records whose fingerprints are missing or stale, in key order; makes the
// fingerprint table first when the catalogue has none. Fingerprints belong to one size
// and last-change time of the file: they are stale when the file at the record's path
// has another size or time now (unless that path is known to lie on another volume
// than the record's: then that is another disk's file), and, for a file that cannot be
// looked at, when the record's FileSize or LastDate differ from them. Throws AppError.
std::vector<UnprintedRecord> recordsWithoutFingerprints(const catalogue::Database& db);

// Whether a path lies on the volume of the given label; the label is looked up once
// per folder of consecutive questions.
class VolumeLabelCache
{
public:
    bool onVolume(const QString& path, const QString& diskVolume);
    QString labelOf(const QString& path); // empty when it has none or cannot be told

private:
    QString m_lastFolder;
    QString m_lastLabel;
};

// Reads the file of a record for its fingerprints when it is there: the path names a
// plain file on the volume the record names. They are stored with the size and time of
// the file read, also when the record says otherwise (the record is not changed). False
// when it is not there (the disk is not mounted, the file is gone) or cannot be read.
// Nothing but the fingerprint table is written.
class FingerprintReader
{
public:
    explicit FingerprintReader(const catalogue::Database& db);
    bool read(const UnprintedRecord& record);

private:
    const catalogue::Database& m_db;
    VolumeLabelCache m_labels;
};

// The groups of twins among the records whose fingerprints are not stale (checked as
// recordsWithoutFingerprints does, for the candidates), each of two records or more,
// ordered by their first member's LongName. SimilarMusic: findSimilarGroups at the
// default threshold.
std::vector<DuplicateGroup> findDuplicateGroups(const catalogue::Database& db, DuplicateKind kind);

// Largest groups first, then by their first member (the command-line listing).
void sortLargestFirst(std::vector<DuplicateGroup>& groups);

// DuplicateTitle: the group's number from 1 in the order given, 0 for every other
// record, in one transaction. Throws AppError.
void numberDuplicateTitles(const catalogue::Database& db, const std::vector<DuplicateGroup>& groups);

// The found set of the last numbering, twins next to each other.
inline const QString kDuplicatesCondition = QStringLiteral("DuplicateTitle > 0");
inline const QString kDuplicatesOrder = QStringLiteral("DuplicateTitle, LongName");

} // namespace sdx::maintenance
