// Find on a catalogue of 200,000 records, as Run find does it: the condition built from
// the examples, the window's set filtered into a new set, MoveLast and MoveFirst for
// the record count.
#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "records/ConditionBuilder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace sdx::catalogue;
using sdx::records::buildFindCondition;
using sdx::records::FindExample;

namespace {

// Times four searches over one generated catalogue, which the first call of catalogueDatabase
// fills and keeps open for the rest. Each benchmark only states its examples; runFind turns them
// into a condition, opens the filtered set and counts it in every pass. Row values follow from the
// row number, so the number of hits can be worked out and compared with the found counter.
constexpr int kRecords = 200000;

// Titles begin with one of these words, so a prefix finds about one record in 16.
const char* const kWords[] = { "Love", "Night", "Hello", "Lonely", "Dance", "River", "Blue", "Moon", "Rock", "Jazz",
    "Summer", "Winter", "Ärger", "Dream", "Fire", "Rain" };

std::shared_ptr<Database> catalogueDatabase()
{
    static QTemporaryDir dir;
    static std::shared_ptr<Database> db = [] {
        const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        Database::createEmpty(file);
        auto opened = Database::open(file);
        // One transaction through the store's connection.
        BulkInsert insert(opened, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("Lyrics"), QStringLiteral("Author"), QStringLiteral("LongName"),
                QStringLiteral("FileSize"), QStringLiteral("LastDate"), QStringLiteral("Tempo"),
                QStringLiteral("StyleID"), QStringLiteral("DiskVolume") });
        const QDateTime base(QDate(1998, 3, 1), QTime(12, 0));
        for (int i = 0; i < kRecords; ++i) {
            // Row 3 becomes "Lonely song 3" with lyrics, by Artist 3, in folder f3, with tempo 63
            // and style 4.
            insert.add({ QStringLiteral("%1 song %2").arg(QString::fromUtf8(kWords[i % 16])).arg(i), i % 3 == 0,
                QStringLiteral("Artist %1").arg(i % 977),
                QStringLiteral("/media/midi/f%1/song%2.mid").arg(i % 500).arg(i), 20000 + i % 50000,
                base.addSecs(i * 61LL), 60 + i % 140, 1 + i % 7, QStringLiteral("MIDI_CD") });
        }
        insert.commit();
        return opened;
    }();
    return db;
}

FindExample text(const char* field, int type, const char* value)
{
    return FindExample::textBox(QString::fromLatin1(field), type, QString::fromUtf8(value));
}

void runFind(benchmark::State& state, const QList<FindExample>& examples)
{
    const auto all = Recordset::open(catalogueDatabase(), QStringLiteral("tabData"));
    const QLocale german(QLocale::German, QLocale::Germany);
    int found = 0;
    for (auto _ : state) {
        all->setFilter(buildFindCondition(examples, german));
        const auto set = all->openRecordset();
        // In an empty set both bof and eof are true and there is no record to move to.
        if (!(set->bof() && set->eof())) {
            set->moveLast();
            set->moveFirst();
        }
        found = set->recordCount();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

// Love and Lonely both begin with these letters when case is ignored, two words of sixteen, so
// 25,000 records.
void BM_FindTitlePrefix(benchmark::State& state)
{
    runFind(state, { text("Title", dbText, "lo") });
}

void BM_FindTitlePrefixUmlaut(benchmark::State& state)
{
    runFind(state, { text("Title", dbText, "ä") });
}

// Row 480 meets all three terms: 480 % 16 = 0 gives Love, 60 + 480 % 140 = 120, and 480 % 3 = 0
// sets Lyrics. The pattern repeats every 1,680 rows, which makes 119 records.
void BM_FindThreeTerms(benchmark::State& state)
{
    runFind(state,
        { text("Title", dbText, "lo"), text("Tempo", dbInteger, "120"),
            FindExample::checkBox(QStringLiteral("Lyrics"), Qt::Checked) });
}

// Only folder f12 fits between the slashes, not f112, so every 500th row is found, 400 in all. The
// leading star leaves no fixed beginning to search by.
void BM_FindWildcardInside(benchmark::State& state)
{
    runFind(state, { text("LongName", dbText, "*/f12/*") });
}

} // namespace

BENCHMARK(BM_FindTitlePrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTitlePrefixUmlaut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindThreeTerms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWildcardInside)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
