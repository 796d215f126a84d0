// The content hash as catalogues keep it: XXH3 128 bits as 32 hex digits, the same
// whichever vector instructions the library picks on the running processor.
#include "midi/SmfBuilder.h"

#include "maintenance/FileFingerprints.h"
#include "midi/SequenceLength.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <random>

using namespace sdx;

namespace {

QString plainHash(const std::vector<std::uint8_t>& bytes)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), bytes.size()));
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest).toHex());
}

TEST(FileFingerprints, ContentHashKeepsItsValues)
{
    const std::string name = "Sonduvex";
    EXPECT_EQ(maintenance::contentHash(std::vector<std::uint8_t>(name.begin(), name.end())),
        QStringLiteral("51000394c9c86cfccb7a6c594bc4a982"));
    // Every length class of the hash: short inputs, the middle ones, the long loop
    // in stripes and blocks, and the tails behind them.
    std::mt19937 random(17);
    for (std::size_t size : { 0, 1, 3, 4, 8, 9, 16, 17, 128, 129, 240, 241, 1023, 1024, 1025, 30000, 1 << 20 }) {
        std::vector<std::uint8_t> bytes(size);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(random());
        EXPECT_EQ(maintenance::contentHash(bytes), plainHash(bytes)) << size;
    }
}

TEST(FileFingerprints, MusicFingerprintFromTheAnalysisIsTheSame)
{
    for (unsigned seed = 0; seed < 5; ++seed) {
        const std::vector<std::uint8_t> file = test::typicalFile(3000 + seed * 5000, seed);
        midi::MusicFingerprint music;
        (void)midi::measureSequence(file, 120, music);
        const catalogue::StoredFingerprint once = maintenance::fingerprintsOf(file, music);
        const catalogue::StoredFingerprint alone = maintenance::fingerprintsOf(file);
        EXPECT_EQ(once.contentHash, alone.contentHash);
        EXPECT_EQ(once.musicHash, alone.musicHash);
        EXPECT_EQ(once.musicNotes, alone.musicNotes);
        EXPECT_GT(once.musicNotes, 0);
    }
}

} // namespace
