#pragma once

#include "maintenance/DuplicateFinder.h"
#include "similarity/Signature.h"

#include <QString>

#include <optional>
#include <vector>

namespace sdx::catalogue {
class Database;
class StoredRecord;
} // namespace sdx::catalogue

namespace sdx::maintenance {

// The records whose similarity signature is missing or older than the record, in key
// order; makes the signature tables first when the catalogue has none. Throws
// AppError.
std::vector<UnprintedRecord> recordsWithoutSignatures(const catalogue::Database& db);

// Reads the file of a record for its signature when it is there (the path names a
// plain file on the volume the record names, of the record's size and date) and
// stores it. False when it is not or cannot be read. Nothing but the signature tables
// is written.
class SignatureReader
{
public:
    explicit SignatureReader(const catalogue::Database& db);
    bool read(const UnprintedRecord& record);

private:
    const catalogue::Database& m_db;
    QString m_lastFolder; // the label is looked up once per folder
    QString m_lastLabel;
};

// Stores the signature of a record just read (see storeSimilarity). Throws AppError.
void storeSignature(const catalogue::Database& db, qint64 recordKey, const similarity::Signature& signature,
    const catalogue::StoredRecord* asStored = nullptr);

// The stored signature of a record with a fresh one (empty for a file read that has
// no melodic line), else none. Throws AppError.
std::optional<similarity::Signature> storedSignature(const catalogue::Database& db, qint64 recordKey);

struct SimilarRecord
{
    qint64 recordKey = 0;
    int similarity = 0; // 0-100
};

// The records with fresh signatures whose figure with the given signature is at least
// minimum, most similar first (then by key), at most limit of them (0: all), the
// record leftOut (the one compared, when it is catalogued) excepted. Only the records
// that share a band key with the signature are compared. Throws AppError.
std::vector<SimilarRecord> findSimilar(const catalogue::Database& db, const similarity::Signature& signature,
    int minimum, std::size_t limit, qint64 leftOut = 0);

// The threshold of the window's Find similar: the setting's text as a whole number
// 1..100, anything else the default 60.
inline constexpr int kDefaultSimilarMinimum = 60;
int similarMinimumOf(const QString& setting);

// Writes each found record's figure into DuplicateTitle (0 for every other record), so
// that the window can show them most similar first with their figures. Throws
// AppError.
void markSimilarFigures(const catalogue::Database& db, const std::vector<SimilarRecord>& found);

// The found set of the last marking, most similar first, equal figures by LongName.
inline const QString kSimilarCondition = QStringLiteral("DuplicateTitle > 0");
inline const QString kSimilarOrder = QStringLiteral("DuplicateTitle DESC, LongName");

} // namespace sdx::maintenance
