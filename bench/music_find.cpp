// Finding by what the music holds in a catalogue of 200,000 records with stored music
// details, as Run find and `sonduvex-cli find` do it: the condition of the examples,
// the set filtered into a new set, MoveLast and MoveFirst for the record count.
#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/MusicTable.h"
#include "catalogue/Recordset.h"
#include "catalogue/Transaction.h"
#include "records/QueryGrammar.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace sdx;

namespace {

constexpr int kRecords = 200000;

// One to six channels per file with programs spread over all 128, so that a program
// sounds in about one file in 30 and the five organs in about one in six; a drum
// channel in two files of three, lyrics in one of eight.
music::MusicDetails detailsOf(int i)
{
    music::MusicDetails details;
    // Record 1 shows the sums: two channels with programs 7 and 44 and 51 and 52 notes, then the
    // drum channel's 300, so details.notes ends at 403.
    const int channels = 1 + i % 6;
    for (int c = 0; c < channels; ++c) {
        music::ChannelMusic channel;
        channel.channel = c + 1;
        // 7 shares no factor with 128, so the first channel runs through all 128 programs in each
        // block of 128 records, and i / 128 shifts the order by one from block to block.
        channel.programs = { { static_cast<std::uint8_t>((i * 7 + c * 37 + i / 128) % 128), 0, 0 } };
        channel.notes = static_cast<std::uint32_t>(50 + (i + c) % 900);
        details.notes += channel.notes;
        details.channels.push_back(channel);
    }
    if (i % 3 != 0) {
        music::ChannelMusic kit;
        kit.channel = music::kDrumChannel;
        kit.programs = { { 0, 0, 0 } };
        kit.notes = 300;
        details.notes += kit.notes;
        details.channels.push_back(kit);
        details.drums = true;
    }
    details.lyrics = i % 8 == 0 ? 120 : 0;
    details.standard = static_cast<music::Standard>(i % 4);
    return details;
}

// Built at the first call and shared by the later ones, so its cost falls in the setup of
// whichever benchmark runs first, outside the timed loop.
std::shared_ptr<catalogue::Database> catalogueDatabase()
{
    // Declared before db, so it is destroyed after it: the hold on the database is given up before
    // the folder is removed.
    static QTemporaryDir dir;
    static std::shared_ptr<catalogue::Database> db = [] {
        const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        catalogue::Database::createEmpty(file);
        auto opened = catalogue::Database::open(file);
        catalogue::BulkInsert insert(opened, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("LongName"), QStringLiteral("FileSize"),
                QStringLiteral("LastDate"), QStringLiteral("DiskVolume") });
        const QDateTime base(QDate(1998, 3, 1), QTime(12, 0));
        for (int i = 0; i < kRecords; ++i) {
            insert.add(
                { QStringLiteral("Song %1").arg(i), QStringLiteral("/media/midi/f%1/song%2.mid").arg(i % 500).arg(i),
                    20000 + i % 50000, base.addSecs(i * 61LL), QStringLiteral("MIDI_CD") });
        }
        insert.commit();
        catalogue::Transaction write(opened);
        QSqlQuery keys(opened->connection());
        keys.exec(QStringLiteral("SELECT RecordKey FROM tabData ORDER BY RecordKey"));
        std::vector<qint64> all;
        while (keys.next())
            all.push_back(keys.value(0).toLongLong());
        // The keys are collected and the query finished before the first store, so this read is no
        // longer open while the connection writes. The position in key order, not the key itself,
        // then picks the details.
        keys.finish();
        for (std::size_t i = 0; i < all.size(); ++i)
            catalogue::storeMusic(*opened, all[i], detailsOf(static_cast<int>(i)));
        write.commit();
        QSqlQuery analyse(opened->connection());
        // Run after the commit, so that the planner's statistics describe the filled tables when
        // the finds are planned.
        analyse.exec(QStringLiteral("ANALYZE"));
        return opened;
    }();
    return db;
}

// The base set and the condition are made before the loop, so reading the examples is not timed;
// each pass sets the filter, opens a new set and counts it. The look-up callback returns no rows.
void runFind(benchmark::State& state, const QStringList& examples)
{
    const auto db = catalogueDatabase();
    const auto all = catalogue::Recordset::open(db, QStringLiteral("tabData"));
    const QString condition = records::commandLineCondition(
        examples, [](const QString&) { return QList<records::FindExample::LookupRow>(); }, QLocale::c());
    int found = 0;
    for (auto _ : state) {
        all->setFilter(condition);
        const auto set = all->openRecordset();
        // An empty set is at its start and its end at once and has no record to move to, so its
        // count is read without a move.
        if (!(set->bof() && set->eof())) {
            set->moveLast();
            set->moveFirst();
        }
        found = set->recordCount();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

void BM_FindInstrumentNumber(benchmark::State& state)
{
    runFind(state, { QStringLiteral("Instrument=19") });
}

void BM_FindInstrumentWildcard(benchmark::State& state)
{
    runFind(state, { QStringLiteral("Instrument=*Organ*") });
}

void BM_FindInstrumentAndDrums(benchmark::State& state)
{
    // Drums=no fits the records whose index is a multiple of 3, 66,667 of the 200,000, as
    // detailsOf gives the others a drum channel.
    runFind(state, { QStringLiteral("Instrument=*Organ*"), QStringLiteral("Drums=no") });
}

void BM_FindNotesRange(benchmark::State& state)
{
    // Record 0, with its single channel of 50 notes, falls below the range; record 1, with 403,
    // lies inside it.
    runFind(state, { QStringLiteral("Notes=100..500") });
}

void BM_FindKaraokeAndTitle(benchmark::State& state)
{
    runFind(state, { QStringLiteral("Karaoke=yes"), QStringLiteral("Title=Song 1") });
}

} // namespace

BENCHMARK(BM_FindInstrumentNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInstrumentWildcard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInstrumentAndDrums)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNotesRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindKaraokeAndTitle)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Qt loads its SQL drivers as plugins, which needs the application object, so it exists before
    // a benchmark opens the database.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
