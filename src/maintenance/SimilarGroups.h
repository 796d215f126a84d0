#pragma once

#include "maintenance/DuplicateFinder.h"
#include "similarity/Signature.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sdx::catalogue {
class Database;
}

namespace sdx::maintenance {

// Called now and then while the catalogue is grouped: how much of the work is done and
// how much there is in all. False cancels.
using GroupingProgress = std::function<bool(qint64 done, qint64 total)>;

// The groups of records whose music is similar: two records with fresh signatures (as
// storedSignature has them) are linked when their figure is at least minimum, and a
// group is every record reached from one of its members through links, so that in a
// chain A~B~C A and C are one group even when their own figure is lower. Each member's
// `similarity` is its highest figure with another member of its group. Members ordered
// by LongName (then DiskVolume), groups by their first member, as findDuplicateGroups
// gives them. Nothing in the catalogue is written (a temporary table of the connection
// holds the signatures while they are sorted). None when the progress cancelled.
// Throws AppError.
//
// The look-up: only two records that share one of the signatures' bands (similarity::
// kBands of kRows bins each, as bandKeys takes them) are compared. For each band SQLite
// sorts the records by the band's bins (on disk, within its own cache), and a record is
// compared with the records of equal bins read before it, at most `window` of them, and
// only with those not already in its group. In memory: 4 bytes per signature for the
// groups (a union-find over the records), and the records of one run of equal bins.
inline constexpr std::size_t kGroupingWindow = 4096;
std::optional<std::vector<DuplicateGroup>> findSimilarGroups(const catalogue::Database& db, int minimum,
    const GroupingProgress& progress = {}, std::size_t window = kGroupingWindow);

// The look-up alone, for measuring it against a comparison of all pairs: every two
// records (their RecordKeys) that share a band, once per band they share (within the
// window, as the grouping compares them). Throws AppError.
void forEachCandidatePair(const catalogue::Database& db, const std::function<void(qint64, qint64)>& pair,
    std::size_t window = kGroupingWindow);

namespace detail {

// How many bins two signatures have equal.
inline std::size_t sameBins(const similarity::Signature& a, const similarity::Signature& b)
{
    // A 16-bit sum of 16-bit comparisons: the compiler does the bins eight at a time.
    std::uint16_t same = 0;
    for (std::size_t i = 0; i < similarity::Signature::kBins; ++i)
        same = static_cast<std::uint16_t>(same + (a.bins[i] == b.bins[i]));
    return same;
}

// similarity::similarity from the equal bins and the sizes, at a few nanoseconds: the
// grouping compares far more pairs than it links, and asks similarity() only for those
// this puts near the threshold.
int figureFromBins(std::size_t same, std::uint32_t fragmentsA, std::uint32_t fragmentsB);

} // namespace detail

} // namespace sdx::maintenance
