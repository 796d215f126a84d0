// Opens a catalogue and tries to read and to change it, one line per try on stdout:
// "<what> <error number> <description>" (0 and the result when nothing was thrown).
// Run as a user who may only read the catalogue (read-only catalogue test).
#include "catalogue/BatchCommit.h"
#include "catalogue/BulkInsert.h"
#include "catalogue/Compaction.h"
#include "catalogue/CompanionNames.h"
#include "catalogue/Database.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/Recordset.h"
#include "catalogue/Transaction.h"
#include "platform/AppError.h"

#include <QCoreApplication>
#include <QTextStream>

#include <functional>

namespace {

QTextStream out(stdout);

// Runs one try and prints its outcome. A thrown AppError becomes a printed line, so the tries
// after it still run; an exception of another type is not caught here.
void attempt(const char* what, const std::function<QString()>& call)
{
    try {
        const QString result = call();
        out << what << " 0 " << result << '\n';
    } catch (const sdx::AppError& error) {
        out << what << ' ' << error.number() << ' ' << error.description() << '\n';
    }
    // Flushed after every try, so the lines already earned are out even if a later try ends the
    // process.
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    using namespace sdx::catalogue;
    QCoreApplication app(argc, argv);
    // The exit code tells only how far the run got: 2 for a wrong argument count, 1 when no
    // catalogue or set could be opened, 0 otherwise, even if tries were refused.
    if (argc != 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    std::shared_ptr<Database> db;
    // The handle is assigned inside the call, so it stays null when opening throws, and the check
    // below ends the run.
    attempt("open", [&] {
        db = Database::open(path);
        return QString::number(db->isReadOnly());
    });
    if (!db)
        return 1;
    std::unique_ptr<Recordset> set;
    // The set is assigned before it is moved or counted. An error from moveLast is printed under
    // "count", but the later tries still have a set to work on.
    attempt("count", [&] {
        set = Recordset::open(db, QStringLiteral("tabData"));
        set->moveLast();
        return QString::number(set->recordCount());
    });
    if (!set)
        return 1;
    attempt("find", [&] {
        set->findFirst(QStringLiteral("Title LIKE 'B*'"));
        return set->noMatch() ? QStringLiteral("none") : set->value(QStringLiteral("Title")).toString();
    });
    attempt("updatable", [&] { return QString::number(set->updatable()); });
    attempt("fingerprints", [&] { return QString::number(db->hasTable(QLatin1String(kFingerprintTable))); });
    attempt("edit", [&] {
        set->moveFirst();
        set->edit();
        return QString();
    });
    attempt("addNew", [&] {
        set->addNew();
        return QString();
    });
    attempt("delete", [&] {
        set->moveFirst();
        set->deleteCurrent();
        return QString();
    });
    // Constructing the object is the whole try; it is destroyed when the call returns, with
    // nothing committed. The bulk insert below works the same way.
    attempt("transaction", [&] {
        Transaction transaction(db);
        return QString();
    });
    attempt("bulkInsert", [&] {
        BulkInsert insert(db, QStringLiteral("tabData"), { QStringLiteral("LongName") });
        return QString();
    });
    attempt("batch", [&] {
        BatchCommit batch(db, 10, std::chrono::seconds(1));
        batch.beforeRecord();
        return QString();
    });
    attempt("fingerprint", [&] {
        storeFingerprint(*db, 1, StoredFingerprint { QStringLiteral("00"), std::nullopt, 0 });
        return QString();
    });
    // A statement of its own: refused by the store, told the same way.
    attempt("statement", [&] {
        db->execute(QStringLiteral("UPDATE \"tabData\" SET \"Title\" = 'x'"));
        return QString();
    });
    // The set goes first, then the database is closed, so that compaction, which is given only
    // names made from the path, does not meet this process's own open catalogue.
    set.reset();
    db->close();
    attempt("compact", [&] {
        compactCatalogue(companionNames(path));
        return QString();
    });
    return 0;
}
