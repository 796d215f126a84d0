#include "FoundSetFixture.h"

#include "catalogue/SqliteHandle.h"
#include "maintenance/AnalysisWorkers.h"
#include "maintenance/UpdateRun.h"

#include <QSqlQuery>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace sdx::maintenance {
namespace {

using test::Bytes;
using test::TrackBuilder;

// A melody on channel 1 in the given program and a drum on channel 10, with a lyric.
Bytes song(std::uint8_t program, int notes)
{
    TrackBuilder track;
    track.tempo(0, 500000).raw(0, { 0xC0, program }).raw(0, { 0xC1, 48 }).meta(0, 0x05, test::text("la"));
    for (int i = 0; i < notes; ++i) {
        const auto key = static_cast<std::uint8_t>(60 + (i * 5) % 12);
        track.noteOn(0, key).noteOn(240, key, 0);
        if (i % 4 == 0)
            track.noteOn(0, 50, 0x40, 1).noteOn(120, 50, 0, 1);
    }
    track.noteOn(0, 36, 0x40, 9).noteOn(120, 36, 0, 9).end();
    return test::smf(0, 480, { track });
}

const char* const kTables[] = { "tabData", "tabMusic", "tabMusicProgram", "tabFingerprint", "tabSimilarity" };

class UpdateRunUnchangedTest : public test::FoundSetFixture
{
protected:
    void SetUp() override
    {
        FoundSetFixture::SetUp();
        m_paths = { write(QStringLiteral("midi/A.MID"), song(0, 30)), write(QStringLiteral("midi/B.MID"), song(19, 40)),
            write(QStringLiteral("midi/C.MID"), song(73, 20)) };
        for (const QString& path : m_paths)
            addStaleRecord(path);
    }

    RunCounts update(int workers)
    {
        m_set = openFoundSet();
        UpdateRun run([this] { return m_set.get(); }, m_observer);
        run.setWorkers(workers);
        run.UpdateMidi_Init();
        EXPECT_TRUE(run.counts().completed());
        m_set.reset();
        return run.counts();
    }

    int totalWrites() const { return sqlite3_total_changes(catalogue::sqliteHandle(m_db->connection())); }

    // Every row of the record and companion tables, each value as SQL spells it (so
    // that 1 and 1.0, a text and a blob differ).
    QStringList rows() const
    {
        QStringList all;
        QSqlQuery query(m_db->connection());
        for (const char* table : kTables) {
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)));
            QStringList quoted;
            while (query.next())
                quoted << QStringLiteral("quote(\"%1\")").arg(query.value(0).toString());
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY 1")
                                       .arg(quoted.join(QStringLiteral(" || '|' || ")), table)));
            while (query.next())
                all << QLatin1String(table) + QLatin1Char(' ') + query.value(0).toString();
        }
        return all;
    }

    QStringList m_paths;
    std::unique_ptr<catalogue::Recordset> m_set;
};

// The usual update finds every file as the catalogue has it: each record counts as
// rewritten and is shown done, and not one row is written.
TEST_F(UpdateRunUnchangedTest, AnUpdateThatFindsNothingChangedWritesNoRow)
{
    SDX_SKIP_ON_SERVER("counts the rows SQLite writes");
    update(1);
    const QStringList written = rows();
    ASSERT_EQ(written.filter(QStringLiteral("tabMusic ")).size(), 3);
    for (const int workers : { 1, 8, AnalysisWorkers::defaultWorkers() }) {
        SCOPED_TRACE(workers);
        m_observer.steps.clear();
        const int before = totalWrites();
        const RunCounts counts = update(workers);
        EXPECT_EQ(totalWrites() - before, 0);
        EXPECT_EQ(counts.rewritten, 3);
        EXPECT_EQ(m_observer.steps, QStringList({ "start 3", "progress 1", "progress 2", "progress 3", "finish" }));
        EXPECT_EQ(rows(), written);
    }
}

// Whatever changed since the last update, the rows it leaves are exactly those an
// update writes from scratch.
TEST_F(UpdateRunUnchangedTest, WhatChangedSinceIsStoredAsAFirstUpdateStoresIt)
{
    SDX_SKIP_ON_SERVER("reads the rows as SQLite stores them");
    for (const int workers : { 1, 8 }) {
        SCOPED_TRACE(workers);
        update(workers);
        // A: the same bytes, a new date; B: other music; C: a field differs only in case.
        const timespec times[2] = { { 1500000000, 0 }, { 1500000000, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, platform::encodePath(m_paths[0]).constData(), times, 0), 0);
        write(QStringLiteral("midi/B.MID"), song(40, 41));
        m_db->execute(
            QStringLiteral("UPDATE tabData SET CopyrightNotice = upper(CopyrightNotice) WHERE LongName = '%1'")
                .arg(m_paths[2]));
        EXPECT_EQ(update(workers).rewritten, 3);
        const QStringList kept = rows();

        for (const char* table : { "tabMusic", "tabMusicProgram", "tabFingerprint", "tabSimilarity" })
            m_db->execute(QStringLiteral("DELETE FROM \"%1\"").arg(table));
        m_db->execute(QStringLiteral("UPDATE tabData SET FileSize = 1, LastDate = 1.5, Tempo = 1, Length = 1, "
                                     "KeySign = 'old', CopyrightNotice = 'old', Lyrics = 0"));
        EXPECT_EQ(update(workers).rewritten, 3);
        EXPECT_EQ(kept, rows());
    }
}

} // namespace
} // namespace sdx::maintenance
