// Grouping the whole catalogue by similar music: 200,000 records with signatures of
// generated tunes (the test set's styles: three, so that unrelated tunes share many
// fragments), each tune with its 13 versions. Reports the time, the memory the grouping
// added to the process (its peak above the resident size before) at 50,000 and 200,000
// records, also with a threshold no pair reaches (the work without groups), and how
// the groups and the candidate look-up compare with the truth: the versions of a tune,
// and on 10,000 records a comparison of all pairs.
#include "support/BenchCatalogue.h"

#include "maintenance/SimilarFinder.h"
#include "maintenance/SimilarGroups.h"
#include "similarity/Signature.h"
#include "similarity/TuneSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

using namespace sdx;
using namespace sdx::test::tunes;

namespace {

constexpr int kPerTune = 14; // the tune and its versions

// The signatures of records 1..count: record k is version (k - 1) % 14 of tune
// (k - 1) / 14, the tune itself first. Made on every core, then stored in key order.
std::vector<similarity::Signature> tuneSignatures(int count)
{
    std::vector<similarity::Signature> out(static_cast<std::size_t>(count));
    const int tunes = (count + kPerTune - 1) / kPerTune;
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int tune = static_cast<int>(t); tune < tunes; tune += static_cast<int>(threads)) {
                const Tune base
                    = makeTune(styles()[static_cast<std::size_t>(tune) % 3], 1000 + static_cast<unsigned>(tune));
                const std::vector<Version> versions = versionsOf(base, static_cast<unsigned>(tune) * 7);
                for (int v = 0; v < kPerTune; ++v) {
                    const int index = tune * kPerTune + v;
                    if (index < count)
                        out[static_cast<std::size_t>(index)] = similarity::signatureOf(
                            write(v == 0 ? base : versions[static_cast<std::size_t>(v - 1)].tune));
                }
            }
        });
    }
    for (std::thread& w : workers)
        w.join();
    return out;
}

std::shared_ptr<catalogue::Database> catalogueOf(
    QTemporaryDir& dir, const QString& name, const std::vector<similarity::Signature>& signatures, int count)
{
    const QString file = dir.filePath(name);
    bench::fillCatalogue(file, count);
    auto db = catalogue::Database::open(file);
    maintenance::recordsWithoutSignatures(*db); // makes the tables
    db->execute(QStringLiteral("BEGIN"));
    for (int key = 1; key <= count; ++key)
        maintenance::storeSignature(*db, key, signatures[static_cast<std::size_t>(key - 1)]);
    db->execute(QStringLiteral("COMMIT"));
    return db;
}

double statusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field))) / 1024.0;
    return 0;
}

// The peak resident size above the present one while body runs.
template <typename Body> double addedPeakMegabytes(Body body)
{
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5"; // the high-water mark back to the present size
    }
    const double before = statusMegabytes("VmRSS:");
    body();
    return statusMegabytes("VmHWM:") - before;
}

// Records grouped with a record that is no version of their tune, and versions of a
// tune (that score at least the threshold with it) kept out of its group.
struct Agreement
{
    int foreign = 0;
    int separated = 0;
};

Agreement agreementOf(const std::vector<maintenance::DuplicateGroup>& groups,
    const std::vector<similarity::Signature>& signatures, int minimum)
{
    std::map<qint64, std::size_t> groupOf;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const maintenance::DuplicateMember& m : groups[g])
            groupOf[m.recordKey] = g;
    Agreement out;
    for (const maintenance::DuplicateGroup& group : groups)
        for (const maintenance::DuplicateMember& m : group)
            if ((m.recordKey - 1) / kPerTune != (group.front().recordKey - 1) / kPerTune)
                ++out.foreign;
    for (std::size_t i = 0; i < signatures.size(); i += kPerTune)
        for (std::size_t v = i + 1; v < std::min(signatures.size(), i + kPerTune); ++v) {
            if (similarity::similarity(signatures[i], signatures[v]) < minimum)
                continue;
            const auto a = groupOf.find(static_cast<qint64>(i + 1));
            const auto b = groupOf.find(static_cast<qint64>(v + 1));
            if (a == groupOf.end() || b == groupOf.end() || a->second != b->second)
                ++out.separated;
        }
    return out;
}

void BM_GroupSimilar(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    static QTemporaryDir dir;
    static std::map<int, std::shared_ptr<catalogue::Database>> catalogues;
    static std::vector<similarity::Signature> signatures;
    if (signatures.size() < static_cast<std::size_t>(count))
        signatures = tuneSignatures(count);
    auto& db = catalogues[count];
    if (!db)
        db = catalogueOf(dir, QStringLiteral("Sonduvex%1.mdb").arg(count), signatures, count);
    std::vector<maintenance::DuplicateGroup> groups;
    double seconds = 0;
    double added = 0;
    qint64 calls = 0;
    for (auto _ : state) {
        added = addedPeakMegabytes([&] {
            const auto start = std::chrono::steady_clock::now();
            groups = *maintenance::findSimilarGroups(*db, maintenance::kDefaultSimilarMinimum, [&](qint64, qint64) {
                ++calls;
                return true;
            });
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    }
    // The same passes with a threshold no pair reaches: the memory of the work alone.
    const double working = addedPeakMegabytes([&] { maintenance::findSimilarGroups(*db, 101); });
    std::size_t members = 0;
    double resultBytes = 0; // the groups themselves: each member and its two texts
    for (const auto& g : groups) {
        members += g.size();
        for (const maintenance::DuplicateMember& m : g)
            resultBytes += sizeof m + 2.0 * static_cast<double>(m.longName.size() + m.diskVolume.size()) + 48;
    }
    const std::vector<similarity::Signature> used(signatures.begin(), signatures.begin() + count);
    const Agreement agreement = agreementOf(groups, used, maintenance::kDefaultSimilarMinimum);
    state.counters["seconds"] = seconds;
    state.counters["groups"] = static_cast<double>(groups.size());
    state.counters["members"] = static_cast<double>(members);
    state.counters["foreign"] = agreement.foreign;
    state.counters["separated"] = agreement.separated;
    state.counters["peak_added_MB"] = added;
    state.counters["result_MB"] = resultBytes / (1024 * 1024);
    state.counters["peak_added_without_groups_MB"] = working;
    state.counters["progress_calls"] = static_cast<double>(calls);
}

// The candidate look-up against all pairs of 10,000 records.
void BM_LookUpAgainstAllPairs(benchmark::State& state)
{
    const int count = 10000;
    QTemporaryDir dir;
    const std::vector<similarity::Signature> signatures = tuneSignatures(count);
    const auto db = catalogueOf(dir, QStringLiteral("Sonduvex.mdb"), signatures, count);
    std::set<std::pair<qint64, qint64>> above;
    for (auto _ : state) {
        above.clear();
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                if (similarity::similarity(
                        signatures[static_cast<std::size_t>(i)], signatures[static_cast<std::size_t>(j)])
                    >= maintenance::kDefaultSimilarMinimum)
                    above.insert({ i + 1, j + 1 });
    }
    std::set<std::pair<qint64, qint64>> found;
    double candidates = 0;
    maintenance::forEachCandidatePair(*db, [&](qint64 a, qint64 b) {
        ++candidates;
        const std::pair<qint64, qint64> p { std::min(a, b), std::max(a, b) };
        if (above.count(p))
            found.insert(p);
    });
    int crossTune = 0;
    for (const auto& [a, b] : above)
        crossTune += (a - 1) / kPerTune != (b - 1) / kPerTune;
    state.counters["pairs_above"] = static_cast<double>(above.size());
    state.counters["pairs_above_of_other_tunes"] = crossTune;
    state.counters["missed_pct"] = above.empty()
        ? 0
        : 100.0 * static_cast<double>(above.size() - found.size()) / static_cast<double>(above.size());
    state.counters["candidates"] = candidates;
    state.counters["all_pairs"] = static_cast<double>(count) * (count - 1) / 2;
}

} // namespace

BENCHMARK(BM_GroupSimilar)->Arg(50000)->Arg(bench::kCatalogueRecords)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LookUpAgainstAllPairs)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
