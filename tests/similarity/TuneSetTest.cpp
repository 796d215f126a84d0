// The similarity figure over the generated set of tunes and their versions: each
// version close to its tune, different tunes far apart (also within a style), and
// the candidate look-up finding the pairs a comparison of all pairs finds.

#include "TuneSet.h"

#include "similarity/Signature.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

using namespace sdx::similarity;
using namespace sdx::test::tunes;

namespace {

// Builds one list of signatures on first use and runs four tests over it, comparing entries by
// pairs. Each tune is generated, written as MIDI bytes and reduced to a signature, and so is each
// of its versions. The tests find entries by position alone, so the list must keep the families in
// order, the base first in each and the versions in the same order throughout. Two tests read it
// as a grid of versions and tunes; the other two take every unordered pair and use the family
// number to tell related from unrelated, or the band keys to tell candidates.
struct Entry
{
    std::size_t family; // the base tune it is a version of
    std::string name;
    Signature signature;
};

constexpr unsigned kTunesPerStyle = 4;

// Generated inside a function-local static, so the costly work happens once and the tests share
// the same read-only entries. Three styles of four tunes, each with its base and 13 versions, give
// 168 entries.
const std::vector<Entry>& set()
{
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> out;
        const std::vector<Style> all = styles();
        for (std::size_t s = 0; s < all.size(); ++s) {
            for (unsigned t = 0; t < kTunesPerStyle; ++t) {
                const std::size_t family = s * kTunesPerStyle + t;
                // Seeds lie 17 apart because versionsOf() uses seed to seed + 3: family 5 has 1085
                // to 1088, family 6 starts at 1102, so no two families share one.
                const unsigned seed = 1000 + static_cast<unsigned>(family) * 17;
                const Tune base = makeTune(all[s], seed);
                out.push_back({ family, "base", signatureOf(write(base)) });
                for (const Version& v : versionsOf(base, seed))
                    out.push_back({ family, v.name, signatureOf(write(v.tune)) });
            }
        }
        return out;
    }();
    return entries;
}

// One equal key is enough, but only at the same band index; equal keys in different bands do not
// count.
bool shareABand(const Signature& a, const Signature& b)
{
    const auto x = bandKeys(a);
    const auto y = bandKeys(b);
    for (std::size_t i = 0; i < kBands; ++i)
        if (x[i] == y[i])
            return true;
    return false;
}

TEST(TuneSet, EveryVersionIsAtLeast80WithItsTune)
{
    const std::vector<Entry>& entries = set();
    // 168 / (3 * 4) = 14 entries per tune. Version v of tune f is then at f * 14 + v, so entry 73
    // is version 3 of tune 5, counted from 0.
    const std::size_t perFamily = entries.size() / (styles().size() * kTunesPerStyle);
    const std::size_t tunes = entries.size() / perFamily;
    // The table first, whole, then what falls short.
    std::string table = "version           ";
    for (std::size_t f = 0; f < tunes; ++f)
        table += " " + std::string(f < 9 ? "   " : "  ") + std::to_string(f + 1);
    table += "\n";
    for (std::size_t v = 1; v < perFamily; ++v) {
        std::string row = entries[v].name;
        row.resize(18, ' ');
        for (std::size_t f = 0; f < tunes; ++f) {
            std::string cell
                = std::to_string(similarity(entries[f * perFamily].signature, entries[f * perFamily + v].signature));
            // Right-aligns to four characters. A longer cell would wrap the unsigned subtraction
            // and ask for a huge string.
            row += " " + std::string(4 - cell.size(), ' ') + cell;
        }
        table += row + "\n";
    }
    std::fputs(table.c_str(), stdout);
    for (std::size_t v = 1; v < perFamily; ++v) {
        for (std::size_t f = 0; f < tunes; ++f) {
            const Entry& base = entries[f * perFamily];
            const Entry& version = entries[f * perFamily + v];
            const int figure = similarity(base.signature, version.signature);
            EXPECT_GE(figure, 80) << "tune " << f + 1 << ", " << version.name;
            EXPECT_EQ(figure, similarity(version.signature, base.signature));
        }
    }
}

TEST(TuneSet, DifferentTunesAreAtMost20EvenInOneStyle)
{
    const std::vector<Entry>& entries = set();
    const std::size_t perFamily = entries.size() / (styles().size() * kTunesPerStyle);
    const std::size_t tunes = entries.size() / perFamily;
    int highest = 0;
    int highestInStyle = 0;
    std::printf("bases:\n");
    for (std::size_t a = 0; a < tunes; ++a) {
        for (std::size_t b = 0; b < tunes; ++b) {
            const int figure = similarity(entries[a * perFamily].signature, entries[b * perFamily].signature);
            std::printf(" %4d", figure);
            // The diagonal is printed but not checked, since a tune matches itself fully.
            if (a == b)
                continue;
            EXPECT_LE(figure, 20) << "tunes " << a + 1 << " and " << b + 1;
            highest = std::max(highest, figure);
            // Integer division recovers the style: tunes 3 and 4 are neighbours but give 0 and 1.
            if (a / kTunesPerStyle == b / kTunesPerStyle)
                highestInStyle = std::max(highestInStyle, figure);
        }
        std::printf("\n");
    }
    std::printf("highest between different tunes: %d (same style: %d)\n", highest, highestInStyle);
}

TEST(TuneSet, PrecisionAndRecallAt60)
{
    const std::vector<Entry>& entries = set();
    std::size_t truePositives = 0;
    std::size_t falsePositives = 0;
    std::size_t falseNegatives = 0;
    int lowestWithin = 100;
    int highestAcross = 0;
    for (std::size_t a = 0; a < entries.size(); ++a) {
        // Starting at a + 1 counts each pair once. Related pairs include two versions of one tune,
        // 91 per family.
        for (std::size_t b = a + 1; b < entries.size(); ++b) {
            const int figure = similarity(entries[a].signature, entries[b].signature);
            const bool related = entries[a].family == entries[b].family;
            const bool found = figure >= 60;
            truePositives += related && found;
            falsePositives += !related && found;
            falseNegatives += related && !found;
            if (related)
                lowestWithin = std::min(lowestWithin, figure);
            else
                highestAcross = std::max(highestAcross, figure);
        }
    }
    // With nothing found this is 0 / 0, a NaN, which fails the check below instead of passing it.
    const double precision = double(truePositives) / double(truePositives + falsePositives);
    const double recall = double(truePositives) / double(truePositives + falseNegatives);
    std::printf("pairs: %zu found, %zu wrongly, %zu missed; precision %.4f recall %.4f; lowest related %d, highest "
                "unrelated %d\n",
        truePositives, falsePositives, falseNegatives, precision, recall, lowestWithin, highestAcross);
    EXPECT_GE(precision, 0.95);
    EXPECT_GE(recall, 0.95);
}

TEST(TuneSet, BandsFindWhatComparingAllPairsFinds)
{
    const std::vector<Entry>& entries = set();
    std::size_t above = 0;
    std::size_t missed = 0;
    std::size_t candidates = 0;
    std::size_t pairs = 0;
    for (std::size_t a = 0; a < entries.size(); ++a) {
        for (std::size_t b = a + 1; b < entries.size(); ++b) {
            ++pairs;
            const bool candidate = shareABand(entries[a].signature, entries[b].signature);
            // Counts candidates below 60 too; the total is only printed, to show how much the
            // bands narrow the search.
            candidates += candidate;
            if (similarity(entries[a].signature, entries[b].signature) >= 60) {
                ++above;
                missed += !candidate;
            }
        }
    }
    std::printf("pairs at 60 or more: %zu, missed by the bands: %zu; candidates %zu of %zu pairs\n", above, missed,
        candidates, pairs);
    // Without this, zero pairs would satisfy the next check as 0 <= 0.
    EXPECT_GT(above, 0u);
    EXPECT_LE(double(missed), 0.02 * double(above));
}

} // namespace
