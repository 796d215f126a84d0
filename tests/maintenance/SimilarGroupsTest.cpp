/*
 * Checks how records of alike music are gathered into groups, on a temporary catalogue whose
 * records get hand-made or generated signatures. The fixture's add() writes a record and then its
 * signature, grouped() runs the search with a threshold and a window, and shown() flattens the
 * result into one string to compare. Hand-made signatures fix how many bins two records share, so
 * the expected groups can be worked out beforehand. The last test instead holds the search against
 * a plain comparison of all pairs. Cancelling, stale signatures and a missing table are covered as
 * well.
 */
#include "maintenance/SimilarGroups.h"

#include "catalogue/Database.h"
#include "maintenance/SimilarFinder.h"
#include "similarity/Signature.h"
#include "similarity/TuneSet.h"
#include "support/TempCatalogue.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>

#include <map>
#include <random>
#include <set>

using namespace sdx;
using namespace sdx::maintenance;
using similarity::Signature;

namespace {

// Bins of their own for each record, so that two records share exactly the bins a
// test gives them.
Signature ownSignature(unsigned seed, std::uint32_t fragments = 100)
{
    Signature s;
    s.fragments = fragments;
    // The seed fills the high byte and the bin's index the low one: seed 1 gives 256, 257 and on,
    // seed 2 gives 512, 513 and on. Two seeds therefore differ in every bin unless they are equal
    // modulo 256, as 1 and 257 are.
    for (std::size_t i = 0; i < Signature::kBins; ++i)
        s.bins[i] = static_cast<std::uint16_t>((seed % 256) * 256 + i);
    return s;
}

// to with the bins [from, until) of from.
Signature sharing(Signature to, const Signature& from, std::size_t first, std::size_t until)
{
    for (std::size_t i = first; i < until; ++i)
        to.bins[i] = from.bins[i];
    return to;
}

class SimilarGroupsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db = m_catalogue.open();
        recordsWithoutSignatures(*m_db); // makes the tables
    }
    // A record named name with the signature stored for it as it is now.
    qint64 add(const QString& name, const Signature& signature)
    {
        QSqlQuery insert(m_db->connection());
        insert.prepare(QStringLiteral("INSERT INTO \"tabData\" (\"LongName\", \"DiskVolume\", \"FileSize\", "
                                      "\"LastDate\") VALUES (?, 'DISK', ?, 40000.5)"));
        insert.addBindValue(name);
        // The size grows with the records added so far, 1000 for the first and 1001 for the
        // second, which lets a test tell members apart by it.
        insert.addBindValue(static_cast<qint64>(1000 + m_names.size()));
        EXPECT_TRUE(insert.exec());
        const qint64 key = insert.lastInsertId().toLongLong();
        storeSignature(*m_db, key, signature);
        m_names[key] = name;
        return key;
    }
    // "name=figure" of each member, groups with " | " between them.
    QString shown(const std::vector<DuplicateGroup>& groups) const
    {
        QStringList out;
        for (const DuplicateGroup& group : groups) {
            QStringList members;
            for (const DuplicateMember& m : group)
                members << m.longName + QLatin1Char('=') + QString::number(m.similarity);
            out << members.join(QLatin1Char(' '));
        }
        return out.join(QStringLiteral(" | "));
    }
    std::vector<DuplicateGroup> grouped(int minimum, std::size_t window = kGroupingWindow)
    {
        std::optional<std::vector<DuplicateGroup>> groups = findSimilarGroups(*m_db, minimum, {}, window);
        EXPECT_TRUE(groups);
        return groups.value_or(std::vector<DuplicateGroup> {});
    }

    test::TempCatalogue m_catalogue;
    std::shared_ptr<catalogue::Database> m_db;
    std::map<qint64, QString> m_names;
};

// a and b share 60 of 128 bins, b and c another 56, a and c none: b links both.
TEST_F(SimilarGroupsTest, AChainGroupsItsEndsAtTheThresholdAndCopiesAtAnyThreshold)
{
    const Signature a = ownSignature(1);
    const Signature c = ownSignature(3);
    // Bins 0 to 59 come from a, 60 to 115 from c, and the last 12 are b's own. The ranges don't
    // overlap, so neither copy undoes the other.
    const Signature b = sharing(sharing(ownSignature(2), a, 0, 60), c, 60, 116);
    const int ab = similarity::similarity(a, b);
    const int bc = similarity::similarity(b, c);
    // The cases below need both links under 100, so that the stronger one plus 1 is still a
    // threshold a copy can pass, and unequal, so that the weaker one plus 1 cuts exactly one link.
    ASSERT_GE(std::min(ab, bc), 60);
    ASSERT_LT(std::max(ab, bc), 100);
    ASSERT_NE(ab, bc);
    ASSERT_EQ(similarity::similarity(a, c), 0);
    // Added out of order, so that neither the keys nor the names make the chain.
    add(QStringLiteral("c"), c);
    add(QStringLiteral("unrelated"), ownSignature(4));
    add(QStringLiteral("a"), a);
    add(QStringLiteral("copy of a"), a);
    add(QStringLiteral("b"), b);
    // Each member shows its best figure within the group: a and its copy have each other at 100, b
    // takes the stronger of its two links, and c has only b, as it shares nothing with a.
    const QString chain = QStringLiteral("a=100 b=%1 c=%2 copy of a=100").arg(std::max(ab, bc)).arg(bc);

    // One above the weaker link splits the chain on the side of that link. If a-b is weaker, b
    // stays with c and a keeps its copy; if b-c is weaker, c drops out and b stays with a. One
    // above the stronger link leaves just the two copies.
    const struct
    {
        int minimum;
        QString groups;
    } cases[] = {
        { 1, chain },
        { std::min(ab, bc), chain },
        { std::min(ab, bc) + 1,
            ab < bc ? QStringLiteral("a=100 copy of a=100 | b=%1 c=%1").arg(bc)
                    : QStringLiteral("a=100 b=%1 copy of a=100").arg(ab) },
        { std::max(ab, bc) + 1, QStringLiteral("a=100 copy of a=100") },
        { 100, QStringLiteral("a=100 copy of a=100") },
    };
    for (const auto& [minimum, groups] : cases) {
        SCOPED_TRACE(minimum);
        EXPECT_EQ(shown(grouped(minimum)).toStdString(), groups.toStdString());
        // The same with a window of one record: the chain is found through the copies
        // and the bands that hold two records only.
        EXPECT_EQ(shown(grouped(minimum, 1)).toStdString(), groups.toStdString());
    }
}

TEST_F(SimilarGroupsTest, OnlyRecordsWithFreshSignaturesAreGrouped)
{
    const Signature tune = ownSignature(7);
    add(QStringLiteral("one"), tune);
    add(QStringLiteral("two"), tune);
    const qint64 changed = add(QStringLiteral("changed since"), tune);
    const qint64 missing = add(QStringLiteral("never read"), tune);
    // These two have equal signatures too, yet must not form a group of their own.
    add(QStringLiteral("no melody"), Signature {});
    add(QStringLiteral("no melody either"), Signature {});
    // The size moves on while the stored signature stays, which makes that signature stale.
    m_db->execute(
        QStringLiteral("UPDATE \"tabData\" SET \"FileSize\" = \"FileSize\" + 1 WHERE \"RecordKey\" = %1").arg(changed));
    m_db->execute(QStringLiteral("DELETE FROM \"tabSimilarity\" WHERE \"RecordKey\" = %1").arg(missing));

    EXPECT_EQ(shown(grouped(60)), QStringLiteral("one=100 two=100"));
    EXPECT_EQ(shown(findDuplicateGroups(*m_db, DuplicateKind::SimilarMusic)), QStringLiteral("one=100 two=100"));
    // The group's members as the other kinds give them.
    const std::vector<DuplicateGroup> groups = grouped(60);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0][0].diskVolume, QStringLiteral("DISK"));
    EXPECT_EQ(groups[0][0].fileSize, 1000);
    EXPECT_EQ(groups[0][1].fileSize, 1001);
}

TEST_F(SimilarGroupsTest, CancelGivesNothingAndLeavesNothingBehind)
{
    for (int i = 0; i < 6; ++i)
        add(QStringLiteral("copy %1").arg(i), ownSignature(9));
    const auto countTables = [&] {
        QSqlQuery query(m_db->connection());
        // The connection's own temporary tables, as each engine lists them.
        EXPECT_TRUE(query.exec(test::serverCatalogueRun()
                ? QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relnamespace = pg_my_temp_schema() AND "
                                 "relkind = 'r'")
                : QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table'")));
        EXPECT_TRUE(query.next());
        return query.value(0).toInt();
    };
    // The callback answers false at call number cancelAt, and the count must stop right there, so
    // the search has to report at least 34 times even for these six records.
    for (const int cancelAt : { 1, 2, 33, 34 }) {
        SCOPED_TRACE(cancelAt);
        int calls = 0;
        qint64 lastDone = -1;
        bool forward = true;
        const auto result = findSimilarGroups(*m_db, 60, [&](qint64 done, qint64 total) {
            forward = forward && done >= lastDone && done <= total;
            lastDone = done;
            return ++calls < cancelAt;
        });
        EXPECT_FALSE(result);
        EXPECT_EQ(calls, cancelAt);
        EXPECT_TRUE(forward);
        EXPECT_EQ(countTables(), 0);
    }
    qint64 last = 0;
    qint64 whole = -1;
    const auto result = findSimilarGroups(*m_db, 60, [&](qint64 done, qint64 total) {
        last = done;
        whole = total;
        return true;
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), 1u);
    EXPECT_EQ(last, whole) << "the progress ends full";
    EXPECT_EQ(countTables(), 0);
}

TEST_F(SimilarGroupsTest, EmptyCatalogueAndOneWithoutTheTableHaveNoGroups)
{
    EXPECT_TRUE(grouped(60).empty());
    // grouped() expects a value, so a missing table has to give an empty result and not the one a
    // cancelled search gives.
    m_db->execute(QStringLiteral("DROP TABLE \"tabSimilarity\""));
    EXPECT_TRUE(grouped(60).empty());
}

// The quick figure the grouping filters with is the figure itself.
TEST(SimilarGroupsFigureTest, FigureFromTheBinsIsTheSignaturesFigure)
{
    unsigned seed = 0;
    const std::uint32_t sizes[] = { 0, 1, 5, 15, 16, 17, 40, 100, 333, 5000 };
    for (const std::uint32_t fa : sizes) {
        for (const std::uint32_t fb : sizes) {
            // 19 steps from 0 to 126 shared bins for each of the 100 size pairs. Each signature
            // takes the next seed, and neighbouring seeds differ modulo 256, so the bins past same
            // never match by chance.
            for (std::size_t same = 0; same <= Signature::kBins; same += 7) {
                const Signature a = ownSignature(++seed, fa);
                const Signature b = sharing(ownSignature(++seed, fb), a, 0, same);
                SCOPED_TRACE(testing::Message() << fa << ' ' << fb << ' ' << same);
                EXPECT_EQ(detail::sameBins(a, b), same);
                EXPECT_EQ(detail::figureFromBins(same, fa, fb), similarity::similarity(a, b));
            }
        }
    }
}

// The generated set: tunes in the test set's styles, each with its versions. The
// grouping must give the groups that a comparison of all pairs gives, and the look-up
// must compare nearly every pair at or above the threshold.
TEST_F(SimilarGroupsTest, GroupsAreThoseOfAllPairsOnTheGeneratedSet)
{
    using namespace sdx::test::tunes;
    std::vector<std::pair<qint64, Signature>> records;
    for (unsigned t = 0; t < 9; ++t) {
        const Tune base = makeTune(styles()[t % 3], 100 + t);
        const Signature tune = similarity::signatureOf(write(base));
        records.emplace_back(add(QStringLiteral("tune %1").arg(t), tune), tune);
        for (const Version& v : versionsOf(base, t)) {
            const Signature s = similarity::signatureOf(write(v.tune));
            records.emplace_back(add(QStringLiteral("tune %1 %2").arg(t).arg(QString::fromStdString(v.name)), s), s);
        }
    }
    const int minimum = kDefaultSimilarMinimum;
    // All pairs: the pairs at or above the threshold and their components.
    std::set<std::pair<qint64, qint64>> above;
    // A forest of links: each record starts as its own root, and records with the same root at the
    // end form one component.
    std::map<qint64, qint64> root;
    for (const auto& [key, s] : records)
        root[key] = key;
    const auto find = [&](qint64 k) {
        while (root[k] != k)
            k = root[k];
        return k;
    };
    for (std::size_t i = 0; i < records.size(); ++i)
        for (std::size_t j = i + 1; j < records.size(); ++j)
            if (similarity::similarity(records[i].second, records[j].second) >= minimum) {
                // Keys rise in the order the records were added, so the smaller comes first, as
                // the look-up further down expects.
                above.insert({ records[i].first, records[j].first });
                // Joins the two trees root to root; linking the records themselves would cut them
                // off from the trees they already belong to.
                root[find(records[j].first)] = find(records[i].first);
            }
    // Enough pairs for the two percent below to mean something: with 541 pairs, 10 may be missed
    // and 11 may not.
    ASSERT_GT(above.size(), 9u * 60);
    std::map<qint64, std::set<qint64>> components;
    for (const auto& [key, s] : records)
        components[find(key)].insert(key);
    std::set<std::set<qint64>> expected;
    for (const auto& [r, members] : components)
        if (members.size() > 1)
            expected.insert(members);

    std::set<std::set<qint64>> found;
    for (const DuplicateGroup& group : grouped(minimum)) {
        std::set<qint64> members;
        for (const DuplicateMember& m : group)
            members.insert(m.recordKey);
        found.insert(members);
    }
    // The groups must match exactly although a few pairs may be missed, because a group holds
    // together as long as other pairs still connect its members.
    EXPECT_EQ(found, expected);

    std::set<std::pair<qint64, qint64>> compared;
    forEachCandidatePair(*m_db, [&](qint64 a, qint64 b) {
        if (above.count({ std::min(a, b), std::max(a, b) }))
            compared.insert({ std::min(a, b), std::max(a, b) });
    });
    const double missed = 1.0 - static_cast<double>(compared.size()) / static_cast<double>(above.size());
    EXPECT_LE(missed, 0.02) << compared.size() << " of " << above.size();
}

} // namespace
