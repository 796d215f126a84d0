/*
 * Keeps the main window's place and size as text in the settings store. Numbers read back all pass
 * through parseNumber(), so a damaged value counts as absent instead of reaching the window.
 * Position and size are each accepted only as a complete pair, while the maximized flag is read
 * independently of them.
 */
#include "shell/WindowPosition.h"

#include "platform/CentreArithmetic.h"
#include "platform/Settings.h"

#include <charconv>
#include <cmath>

namespace sdx::shell {
namespace {

std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok); // C locale: "1920.5"
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaximized = QStringLiteral("Maximized");

} // namespace

std::optional<QPointF> readWindowPosition(const SettingsStore& store)
{
    const QString x = store.value(key::XPos, QString());
    if (x.isEmpty())
        return std::nullopt;
    const auto left = parseNumber(x);
    const auto top = parseNumber(store.value(key::YPos, QString()));
    if (!left || !top)
        return std::nullopt;
    return QPointF(*left, *top);
}

QString shortestNumberText(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0"); // also turns "-0" into "0"
    // Fixed notation can be long: the largest double has 309 digits before the point, and the
    // smallest ones need over 320 characters. Without a precision, to_chars() gives just the
    // digits needed to read the value back, so 1920.5 becomes "1920.5".
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

void writeWindowPosition(SettingsStore& store, double leftTwips, double topTwips)
{
    store.setValue(key::XPos, shortestNumberText(leftTwips));
    store.setValue(key::YPos, QString::number(roundHalfEven(topTwips)));
}

WindowSize readWindowSize(const SettingsStore& store)
{
    WindowSize result;
    // Only "1" counts as maximized; a missing value reads as false.
    result.maximized = store.value(kMaximized, QString()).trimmed() == QLatin1String("1");
    const auto width = parseNumber(store.value(kWidth, QString()));
    const auto height = parseNumber(store.value(kHeight, QString()));
    // A zero or negative side discards both, leaving size unset.
    if (width && height && *width > 0 && *height > 0)
        result.size = QSizeF(*width, *height);
    return result;
}

void writeWindowSize(SettingsStore& store, double widthTwips, double heightTwips, bool maximized)
{
    store.setValue(kWidth, QString::number(roundHalfEven(widthTwips)));
    store.setValue(kHeight, QString::number(roundHalfEven(heightTwips)));
    store.setValue(kMaximized, maximized ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace sdx::shell
