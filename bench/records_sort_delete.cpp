// Sorting and bulk delete on a catalogue of 200,000 records, as the main window does
// them: a sort key given to the window's set, a new set opened from it with its whole
// count and its first record read (what the record page then shows); and the bulk
// delete of a found set of 50,000 records, batched in transactions, yielding to the
// event loop after every record.
#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "records/BulkDeletion.h"
#include "records/SortKey.h"
#include "support/BenchCatalogue.h"
#include "support/QuietToolkit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace sdx::catalogue;

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A closed catalogue of 200,000 records, every fourth titled "Gone ...".
QString templateCatalogue()
{
    static const QString file = [] {
        const QString path = folder().filePath(QStringLiteral("template.mdb"));
        Database::createEmpty(path);
        auto db = Database::open(path);
        BulkInsert insert(db, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("Author"), QStringLiteral("LongName"), QStringLiteral("FileSize"),
                QStringLiteral("LastDate"), QStringLiteral("Tempo"), QStringLiteral("DiskVolume") });
        const QDateTime base(QDate(1998, 3, 1), QTime(12, 0));
        for (int i = 0; i < sdx::bench::kCatalogueRecords; ++i) {
            // Titles in no particular order, so the sort has work to do.
            const int scrambled = (i * 7919) % sdx::bench::kCatalogueRecords;
            insert.add({ QStringLiteral("%1 song %2").arg(i % 4 == 0 ? "Gone" : "Kept").arg(scrambled),
                QStringLiteral("Artist %1").arg(i % 977),
                QStringLiteral("/media/midi/f%1/song%2.mid").arg(i % 500).arg(i), 20000 + scrambled % 50000,
                base.addSecs(i * 61LL), 60 + i % 140, QStringLiteral("MIDI_CD") });
        }
        insert.commit();
        db->close();
        return path;
    }();
    return file;
}

void runSort(benchmark::State& state, const char* field)
{
    const auto db = Database::open(templateCatalogue());
    auto shown = Recordset::open(db, QStringLiteral("tabData"));
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        shown->setSort(sdx::records::sortKey(QString::fromLatin1(field), sdx::records::sortDirection(descending)));
        auto sorted = shown->openRecordset();
        sorted->moveLast();
        sorted->moveFirst();
        benchmark::DoNotOptimize(sorted->value(QStringLiteral("Title")));
        benchmark::DoNotOptimize(sorted->value(QStringLiteral("FileSize")));
        shown = std::move(sorted);
    }
    state.counters["records"] = shown->recordCount();
}

// For comparison: the same set re-opened in its stored order (the key alone).
void BM_ReopenInStoredOrder(benchmark::State& state)
{
    const auto db = Database::open(templateCatalogue());
    auto shown = Recordset::open(db, QStringLiteral("tabData"));
    for (auto _ : state) {
        auto again = shown->openRecordset();
        again->moveLast();
        again->moveFirst();
        benchmark::DoNotOptimize(again->value(QStringLiteral("Title")));
        shown = std::move(again);
    }
}

void BM_SortByTitle(benchmark::State& state)
{
    runSort(state, "Title");
}

void BM_SortByFileSize(benchmark::State& state)
{
    runSort(state, "FileSize");
}

void BM_BulkDelete50000Of200000(benchmark::State& state)
{
    sdx::bench::QuietToolkit toolkit;
    sdx::setToolkit(&toolkit);
    const QString work = folder().filePath(QStringLiteral("work.mdb"));
    int deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy of the closed template; nothing has the copy open yet.
        QFile::remove(work);
        QFile::copy(templateCatalogue(), work);
        auto db = Database::open(work);
        auto all = Recordset::open(db, QStringLiteral("tabData"));
        all->setFilter(QStringLiteral("[Title] like 'Gone*'"));
        auto found = all->openRecordset();
        found->moveLast();
        found->moveFirst();
        state.ResumeTiming();

        deleted = sdx::records::BulkDeletion(*found).run().deleted;

        state.PauseTiming();
        found.reset();
        all.reset();
        db->close();
        state.ResumeTiming();
    }
    state.counters["deleted"] = deleted;
    state.counters["boxes"] = toolkit.boxes;
    sdx::setToolkit(nullptr);
}

} // namespace

BENCHMARK(BM_ReopenInStoredOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByFileSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkDelete50000Of200000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
