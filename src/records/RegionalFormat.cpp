#include "records/RegionalFormat.h"

#include "platform/AppError.h"
#include "records/DisplayFormat.h"

#include <QStringList>

#include <charconv>
#include <cmath>

namespace sdx::records {
namespace {

// The first character of a format that is not part of a field or a blank.
QChar firstSeparator(const QString& format, QChar fallback)
{
    for (const QChar c : format) {
        if (!c.isLetter() && !c.isSpace() && c != u'\'')
            return c;
    }
    return fallback;
}

bool allDigits(const QString& text, int maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::optional<QDate> parseDate(const QString& text, const QLocale& locale, QChar dateSeparator)
{
    QString normal = text;
    for (const QChar sep : { dateSeparator, QChar(u'/'), QChar(u'-'), QChar(u'.') })
        normal.replace(sep, u'\x1f');
    const QStringList pieces = normal.split(u'\x1f');
    for (const QString& piece : pieces) {
        if (!allDigits(piece, 4))
            return std::nullopt;
    }
    if (pieces.size() < 2 || pieces.size() > 3)
        return std::nullopt;

    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype dPos = format.indexOf(u'd');
    const qsizetype mPos = format.indexOf(u'M');
    const qsizetype yPos = format.indexOf(u'y');
    int day = 0, month = 0, year = QDate::currentDate().year();
    if (pieces.size() == 3 && pieces[0].size() == 4) {
        year = pieces[0].toInt();
        month = pieces[1].toInt();
        day = pieces[2].toInt();
    } else if (pieces.size() == 3) {
        // Rank the three fields by their place in the short format.
        const auto rank = [&](qsizetype pos) {
            return int(pos > dPos && dPos >= 0) + int(pos > mPos && mPos >= 0) + int(pos > yPos && yPos >= 0);
        };
        day = pieces[rank(dPos)].toInt();
        month = pieces[rank(mPos)].toInt();
        const QString y = pieces[rank(yPos)];
        year = y.toInt();
        if (y.size() <= 2)
            year += year < 30 ? 2000 : 1900;
    } else {
        const bool dayFirst = dPos >= 0 && (mPos < 0 || dPos < mPos);
        day = pieces[dayFirst ? 0 : 1].toInt();
        month = pieces[dayFirst ? 1 : 0].toInt();
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> parseTime(const QString& text, QChar timeSeparator, std::optional<bool> pm)
{
    QString normal = text;
    normal.replace(timeSeparator, u':');
    const QStringList pieces = normal.split(u':');
    if (pieces.size() < 2 || pieces.size() > 3)
        return std::nullopt;
    for (const QString& piece : pieces) {
        if (!allDigits(piece, 2))
            return std::nullopt;
    }
    int hour = pieces[0].toInt();
    if (pm) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (*pm ? 12 : 0);
    }
    const QTime time(hour, pieces[1].toInt(), pieces.size() == 3 ? pieces[2].toInt() : 0);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// Whether a text has the look of the locale's time form: hours, then minutes and
// optional seconds of two digits each.
bool looksLikeTime(const QString& text, QChar timeSeparator)
{
    QString normal = text;
    normal.replace(timeSeparator, u':');
    const QStringList pieces = normal.split(u':');
    if (pieces.size() < 2 || pieces.size() > 3 || !allDigits(pieces[0], 2))
        return false;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        if (pieces[i].size() != 2 || !allDigits(pieces[i], 2))
            return false;
    }
    return true;
}

// The words of a typed text with a date written with blanks after its separators
// ("1997. 07. 12." in Hungarian, "97. 7. 12." in Korean) joined into one word, and the
// separator that closes such a date taken away.
QStringList dateTimeWords(const QString& text, const QLocale& locale, QChar dateSeparator)
{
    const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    const bool blankAfterSeparator
        = locale.dateFormat(QLocale::ShortFormat).contains(QString(dateSeparator) + QLatin1Char(' '));
    QStringList joined;
    for (const QString& word : words) {
        if (blankAfterSeparator && !joined.isEmpty() && joined.last().endsWith(dateSeparator)
            && joined.last().count(dateSeparator) < 3 && !word.isEmpty() && word[0].isDigit())
            joined.last() += word;
        else
            joined << word;
    }
    for (QString& word : joined) {
        if (word.size() > 1 && word.endsWith(dateSeparator) && word.count(dateSeparator) > 1)
            word.chop(1);
    }
    return joined;
}

// A date and time as typed: the date, the time or both in either order, the day half
// (AM/PM or the locale's words) as a word of its own anywhere. Where the locale writes
// dates and times with the same separator (Finnish "d.M.yyyy H.mm"), the second of two
// words is the time, and a word alone is a time when it has the time form's look
// (14.33, 0.03.22), else a date.
std::optional<QDateTime> parseTypedDateTime(const QString& text, const QLocale& locale)
{
    const Separators sep = separatorsOf(locale);
    QStringList parts = dateTimeWords(text, locale, sep.date);
    if (parts.isEmpty())
        return std::nullopt;
    std::optional<bool> pm;
    for (qsizetype i = 0; i < parts.size() && !pm; ++i) {
        for (const auto& [dayHalf, isPm] : { std::pair { locale.amText(), false }, std::pair { locale.pmText(), true },
                 std::pair { QStringLiteral("AM"), false }, std::pair { QStringLiteral("PM"), true } }) {
            if (!dayHalf.isEmpty() && parts[i].compare(dayHalf, Qt::CaseInsensitive) == 0) {
                pm = isPm;
                parts.removeAt(i);
                break;
            }
        }
    }
    if (parts.isEmpty() || parts.size() > 2)
        return std::nullopt;

    const bool sameSeparator = sep.time == sep.date;
    const auto clearlyTime
        = [&](const QString& part) { return part.contains(u':') || (!sameSeparator && part.contains(sep.time)); };
    std::optional<QDate> date;
    std::optional<QTime> time;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        bool isTime = clearlyTime(part);
        if (!isTime && sameSeparator) {
            if (parts.size() == 2)
                isTime = i == 1 && !clearlyTime(parts[0]);
            else
                isTime = looksLikeTime(part, sep.time) && parseTime(part, sep.time, pm).has_value();
        }
        if (isTime) {
            if (time || !(time = parseTime(part, sep.time, pm)))
                return std::nullopt;
        } else {
            if (date || !(date = parseDate(part, locale, sep.date)))
                return std::nullopt;
        }
    }
    if (pm && !time)
        return std::nullopt;
    return QDateTime(date.value_or(QDate(1899, 12, 30)), time.value_or(QTime(0, 0)));
}

} // namespace

Separators separatorsOf(const QLocale& locale)
{
    return { locale.decimalPoint(), firstSeparator(locale.dateFormat(QLocale::ShortFormat), u'/'),
        firstSeparator(locale.timeFormat(QLocale::ShortFormat), u':') };
}

std::optional<QDateTime> parseUserDateTime(const QString& text, const QLocale& locale)
{
    if (const std::optional<QDateTime> typed = parseTypedDateTime(text, locale))
        return typed;
    // What the record page shows, which may use words as time separators ("14時33分").
    try {
        const QVariant shown = parseInput(text, catalogue::dbDate, locale);
        if (shown.isValid())
            return shown.toDateTime();
    } catch (const AppError&) {
    }
    return std::nullopt;
}

std::optional<long double> parseUserNumber(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    const QString decimal = locale.decimalPoint();
    const QString minus = locale.negativeSign();
    QByteArray c; // the same number in the C locale's form
    qsizetype i = 0;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        c += t[0].toLatin1();
        ++i;
    } else if (!minus.isEmpty() && t.startsWith(minus)) {
        c += '-';
        i += minus.size();
    }
    int digits = 0;
    const auto takeDigits = [&] {
        int n = 0;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            c += t[i].toLatin1();
            ++i;
            ++n;
        }
        return n;
    };
    digits += takeDigits();
    if (!decimal.isEmpty() && t.mid(i).startsWith(decimal)) {
        c += '.';
        i += decimal.size();
        digits += takeDigits();
    }
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        c += 'e';
        ++i;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
            c += t[i].toLatin1();
            ++i;
        }
        if (takeDigits() == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    // from_chars ignores the C library's locale, which QCoreApplication sets from the
    // environment; it takes no leading '+'.
    const char* begin = c.constData() + (c.startsWith('+') ? 1 : 0);
    long double value = 0;
    const auto result = std::from_chars(begin, c.constData() + c.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return c.contains("e-") ? 0.0L : (c.startsWith('-') ? -HUGE_VALL : HUGE_VALL);
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

} // namespace sdx::records
