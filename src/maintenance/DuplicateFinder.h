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
};

struct DuplicateMember
{
    qint64 recordKey = 0;
    QString longName;
    QString diskVolume;
    qint64 fileSize = 0;
};

// Records with the same fingerprint, ordered by LongName (then DiskVolume).
using DuplicateGroup = std::vector<DuplicateMember>;

// A record whose fingerprints are missing or were taken before the record last changed.
struct UnprintedRecord
{
    qint64 recordKey = 0;
    QString longName;
    QString diskVolume;
};

// The records whose fingerprints are missing or older than the record, in key order;
// makes the fingerprint table first when the catalogue has none. Throws AppError.
std::vector<UnprintedRecord> recordsWithoutFingerprints(const catalogue::Database& db);

// Reads the file of a record for its fingerprints when it is there: the path names a
// plain file on the volume the record names. False when it is not (the disk is not
// mounted, the file is gone) or cannot be read. Nothing but the fingerprint table is
// written.
class FingerprintReader
{
public:
    explicit FingerprintReader(const catalogue::Database& db);
    bool read(const UnprintedRecord& record);

private:
    bool onItsVolume(const UnprintedRecord& record);
    const catalogue::Database& m_db;
    QString m_lastFolder; // the label is looked up once per folder
    QString m_lastLabel;
};

// The groups of twins among the records with fresh fingerprints, each of two records
// or more, ordered by their first member's LongName.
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
