// "Find similar" for one file among 200,000 catalogued records with signatures: the
// one pass over the signature table up to the sorted list of the similar records.
#include "midi/SmfBuilder.h"
#include "support/BenchCatalogue.h"

#include "maintenance/SimilarFinder.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace sdx;

namespace {

// Building the catalogue is slow, so it happens once, on the first call; later calls share the
// same open database.
std::shared_ptr<catalogue::Database> catalogueWithSignatures()
{
    // Statics are destroyed in reverse order: declared before db, the folder outlives the
    // reference that db holds to the database inside it.
    static QTemporaryDir dir;
    static std::shared_ptr<catalogue::Database> db = [] {
        const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        bench::fillCatalogue(file, bench::kCatalogueRecords);
        auto opened = catalogue::Database::open(file);
        // 500 different signatures, each kept by 400 records.
        std::vector<similarity::Signature> kinds;
        for (unsigned i = 0; i < 500; ++i)
            kinds.push_back(similarity::signatureOf(test::typicalFile(6000, i)));
        // One transaction around all the stores, instead of a commit for each record.
        opened->execute(QStringLiteral("BEGIN"));
        // The key modulo 500 picks the kind: keys 1 and 501 get kind 1, key 500 gets kind 0.
        for (qint64 key = 1; key <= bench::kCatalogueRecords; ++key)
            maintenance::storeSignature(*opened, key, kinds[static_cast<std::size_t>(key) % kinds.size()]);
        opened->execute(QStringLiteral("COMMIT"));
        return opened;
    }();
    return db;
}

void BM_FindSimilar200k(benchmark::State& state)
{
    const auto db = catalogueWithSignatures();
    // Made with the same arguments as kind 7, which keys 7, 507, 1007 and so on hold.
    const similarity::Signature probe = similarity::signatureOf(test::typicalFile(6000, 7));
    std::size_t found = 0;
    for (auto _ : state)
        found = maintenance::findSimilar(*db, probe, 60, 0).size();
    state.counters["found"] = static_cast<double>(found);
}

} // namespace

BENCHMARK(BM_FindSimilar200k)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
