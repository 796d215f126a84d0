/*
 * Builds the filter text for a find from the examples. buildFindCondition() appends one term per
 * usable example, each ending in " And ", and cuts the last one short at the end. Typed numbers
 * pass through leadingNumberText(), which rewrites them in a neutral form, parses that and hands
 * the value to filterNumber(); dates go to filterNumber() as date numbers. The other texts go
 * between single quotes through quotedValue().
 */
#include "records/ConditionBuilder.h"

#include "catalogue/DateNumber.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "records/RegionalFormat.h"

#include <charconv>
#include <cmath>

namespace sdx::records {
namespace {

QString quotedValue(const QString& text)
{
    // A single quote would end the quoted value early, so it is doubled: Don't becomes Don''t.
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return doubled;
}

} // namespace

QString filterNumber(double value)
{
    // The bound keeps the cast within qint64: 120.0 gives "120". Fractions and larger values take
    // the shortest form that reads back as the same double, such as "0.5".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString leadingNumberText(const QString& text, const QLocale& locale)
{
    const QString decimal = locale.decimalPoint();
    QByteArray c;
    // sign means that a sign is no longer accepted here: it is set by a sign, a digit or a decimal
    // point and cleared again after the exponent letter. So "12-3" stops at the minus and gives
    // 12, while "12e-3" reads on.
    bool sign = false, point = false, exponent = false, exponentDigits = false, digits = false;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r')
            continue;
        if (ch >= u'0' && ch <= u'9') {
            c += ch.toLatin1();
            (exponent ? exponentDigits : digits) = true;
            sign = true;
        } else if ((ch == u'-' || ch == u'+') && !sign) {
            c += ch.toLatin1();
            // The full stop counts in every locale, the locale's own separator besides. With a
            // decimal comma "1,5" gives 1.5; with a decimal point "1,234" stops at the comma and
            // gives 1.
            sign = true;
        } else if (!point && !exponent && (ch == u'.' || (!decimal.isEmpty() && text.mid(i).startsWith(decimal)))) {
            c += '.';
            point = true;
            sign = true;
            // The loop steps over one character itself, so only the rest of a longer separator is
            // skipped here.
            if (ch != u'.')
                i += decimal.size() - 1;
        } else if (!exponent && digits && (ch == u'e' || ch == u'E' || ch == u'd' || ch == u'D')) {
            // D is taken as an exponent letter too and written as e, which from_chars understands:
            // "1d3" gives 1000.
            c += 'e';
            exponent = true;
            sign = false; // the exponent may carry its own sign
        } else {
            break;
        }
    }
    if (!digits)
        return QStringLiteral("0");
    if (exponent && !exponentDigits) {
        // "1e" or "1e-": the exponent never began.
        while (!c.isEmpty() && (c.back() == 'e' || c.back() == '-' || c.back() == '+'))
            c.chop(1);
    }
    // from_chars accepts a leading minus but no leading plus.
    const char* begin = c.constData() + (c.startsWith('+') ? 1 : 0);
    double value = 0;
    const auto result = std::from_chars(begin, c.constData() + c.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range covers both ends: "1e-999" is too small and counts as 0, "1e999" is too
        // large and throws.
        if (c.contains("e-"))
            return QStringLiteral("0");
        throw AppError(err::Overflow, QStringLiteral("Overflow"));
    }
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return filterNumber(value);
}

QString buildFindCondition(const QList<FindExample>& examples, const QLocale& locale)
{
    QString condition;
    for (const FindExample& e : examples) {
        const QString field = QLatin1Char('[') + e.field + u']';
        switch (e.kind) {
        case FindExample::TextBox:
            // A text of blanks alone sets no condition.
            if (e.text.trimmed().isEmpty())
                break;
            switch (e.type) {
            case 3:
            case 4:
            case 5:
            case 6:
            case 7:
                condition
                    += field + QStringLiteral(" = ") + leadingNumberText(e.text, locale) + QStringLiteral(" And ");
                break;
            case 8:
                // A text that is no valid date adds no term, unlike a number field, where "abc"
                // still asks for 0.
                if (const auto when = parseUserDateTime(e.text, locale)) {
                    condition += field + QStringLiteral(" = ") + filterNumber(catalogue::toDateNumber(*when))
                        + QStringLiteral(" And ");
                }
                break;
            case 1:
            case 2:
            case 9:
                condition += field + QStringLiteral("= '") + quotedValue(e.text) + QStringLiteral("' And ");
                break;
            case 10:
            case 11:
            case 12:
                // The added star makes this a search by beginning: "lo" becomes like 'lo*'.
                condition += field + QStringLiteral(" like '") + quotedValue(e.text) + QStringLiteral("*' And ");
                break;
            default:
                break;
            }
            break;
        case FindExample::LookupList:
            if (e.text.isEmpty())
                break;
            for (const FindExample::LookupRow& row : e.lookupRows) {
                // The store compares names without regard to case.
                if (row.name.compare(e.text, Qt::CaseInsensitive) == 0) {
                    // The first row with the name wins; a name that matches no row adds no term.
                    condition += field + QStringLiteral(" = ") + QString::number(row.id) + QStringLiteral(" And ");
                    break;
                }
            }
            break;
        case FindExample::CheckBox:
            if (e.check == Qt::PartiallyChecked)
                break;
            condition += field + QStringLiteral("=")
                + (e.check == Qt::Checked ? QStringLiteral("-1") : QStringLiteral("0")) + QStringLiteral(" And ");
            break;
        }
    }
    // Take away the final "And ", leaving one blank.
    if (condition.size() > 3)
        condition.chop(4);
    // Empty when no example added a term.
    return condition;
}

} // namespace sdx::records
