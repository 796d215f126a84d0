#pragma once

#include <QString>

#include <QByteArray>

#include <initializer_list>
#include <memory>
#include <optional>

namespace sdx::catalogue {
class Database;
class KeptStatement;
} // namespace sdx::catalogue

namespace sdx::scan {

// Whether a file is already in the catalogue under a volume label: the pair the
// store's unique index refuses twice. A scan asks before it reads a file, so that
// scanning a tree again passes over what it catalogued last time without reading and
// analysing every file only to have the store refuse it. The answer is "no" whenever
// the question cannot be asked; the store's own refusal stays the rule.
class CataloguedFiles
{
public:
    explicit CataloguedFiles(std::shared_ptr<catalogue::Database> database);

    // The file at path, by the LongName it gets under that label (storedFileName).
    bool contains(const QString& path, const QString& diskVolume);
    // True when nothing is catalogued under this volume label below the folder
    // (folderPrefix ends in "/"), so that none of its files needs to be asked about;
    // false also when the question cannot be asked. One look-up for a whole folder of
    // a first scan instead of one for each of its files.
    bool noneBelow(const QString& folderPrefix, const QString& diskVolume);
    const std::shared_ptr<catalogue::Database>& database() const { return m_database; }

private:
    // Whether the look-up, its places bound with the texts in order, finds a row;
    // nothing when it cannot be asked.
    std::optional<bool> hasRow(const catalogue::KeptStatement& query, std::initializer_list<QByteArray> texts) const;
    std::optional<bool> hasRowOnServer(
        const catalogue::KeptStatement& query, std::initializer_list<QByteArray> texts) const;

    std::shared_ptr<catalogue::Database> m_database;
};

} // namespace sdx::scan
