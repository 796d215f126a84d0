/*
 * Turns version numbers and memory sizes into the texts of the about box; fileVersion packs four
 * 16-bit numbers into the two parts that versionText unpacks again.
 */
#include "shell/AboutTexts.h"

#include <cmath>

namespace sdx::shell {
namespace {

// A blank, the high 16 bits, ".", the low 16 bits.
QString formatPart(std::uint32_t part)
{
    return QStringLiteral(" %1.%2").arg(part >> 16).arg(part & 0xffff);
}

QString kilobytes(double value)
{
    return QString::number(static_cast<long long>(std::nearbyint(value))) + QStringLiteral(" KB");
}

} // namespace

FileVersion fileVersion(int major, int minor, int build, int revision)
{
    // Keeps the low 16 bits, so a larger or negative number cannot spill into its neighbour.
    const auto word = [](int value) { return std::uint32_t(value) & 0xffff; };
    return { word(major) << 16 | word(minor), word(build) << 16 | word(revision) };
}

FileVersion programFileVersion()
{
    return fileVersion(SDX_VERSION_MAJOR, SDX_VERSION_MINOR, SDX_VERSION_PATCH, SDX_VERSION_TWEAK);
}

QString versionText(const FileVersion& version)
{
    const QString low = formatPart(version.low);
    // A revision of 1234 is cut to ".123".
    const QString fromDot = low.mid(low.indexOf(QLatin1Char('.')), 4);
    return QStringLiteral("Sonduvex32 Version ") + formatPart(version.high) + fromDot;
}

QString totalMemoryText(std::uint64_t totalBytes)
{
    return kilobytes(double(totalBytes) / 1024.0);
}

QString availableMemoryText(std::uint64_t totalBytes, int loadPercent)
{
    const double total = double(totalBytes);
    // The divisor is 1024 times 100: 1048576 bytes at 25 percent load give 1024 - 256 = 768 KB.
    return kilobytes(total / 1024.0 - double(loadPercent) * total / 102400.0);
}

} // namespace sdx::shell
