#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace sdx::catalogue {
class Database;
class Recordset;
} // namespace sdx::catalogue

// The options of the commands that run over a found set (update, compare):
// [--catalogue FILE] [--where FIELD=EXAMPLE]... [--format text|json] [-0] where each
// example is as for find (records/QueryGrammar.h).
struct FoundSetOptions
{
    QString catalogue; // empty: Sonduvex.mdb beside the program
    QStringList examples; // "FIELD=EXAMPLE" as given
    bool json = false; // --format json
    bool nul = false; // -0

    // Parses the arguments; on bad usage prints the reason and the command's usage to
    // stderr and returns nothing.
    static std::optional<FoundSetOptions> parse(const QString& command, const QStringList& args);
};

// The catalogue opened and the records the examples select, counted, the first one
// current, as find mode leaves them. Failures are printed; *status is then 1 (the
// catalogue) or 2 (an example that is no find example).
struct FoundSet
{
    QString cataloguePath;
    std::shared_ptr<sdx::catalogue::Database> database;
    std::unique_ptr<sdx::catalogue::Recordset> tabData;
    std::unique_ptr<sdx::catalogue::Recordset> found; // none when no example was given
    QString condition; // the find condition built from the examples

    static std::optional<FoundSet> open(const QString& command, const FoundSetOptions& options, int* status);
    sdx::catalogue::Recordset* records() const { return found ? found.get() : tabData.get(); }
};
