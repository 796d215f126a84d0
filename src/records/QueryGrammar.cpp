#include "records/QueryGrammar.h"

#include "catalogue/DateNumber.h"
#include "catalogue/FieldType.h"
#include "catalogue/Schema.h"
#include "platform/AppError.h"
#include "records/FieldChecks.h"
#include "records/FormLayout.h"
#include "records/RegionalFormat.h"

#include <QDate>
#include <QHash>

#include <cmath>

namespace sdx::records {
namespace {

using namespace sdx::catalogue;

constexpr int kBadArgument = 2;

[[noreturn]] void refuse(const QString& argument, const QString& why)
{
    throw AppError(kBadArgument, QStringLiteral("%1: %2").arg(argument, why));
}

// The record page's input for a field name as typed; the hidden Style and Class
// boxes stand for their lists.
const FormInput* inputFor(QString field)
{
    if (field.compare(QLatin1String("Style"), Qt::CaseInsensitive) == 0)
        field = QStringLiteral("StyleID");
    else if (field.compare(QLatin1String("Class"), Qt::CaseInsensitive) == 0)
        field = QStringLiteral("ClassID");
    for (const FormInput& input : formInputs()) {
        if (input.kind != InputKind::Hidden && input.field.compare(field, Qt::CaseInsensitive) == 0)
            return &input;
    }
    return nullptr;
}

// The name the user knows a field by: the lists by their own names.
QString shownName(const FormInput& input)
{
    if (input.field == QLatin1String("StyleID"))
        return QStringLiteral("Style");
    if (input.field == QLatin1String("ClassID"))
        return QStringLiteral("Class");
    return input.field;
}

QString quotedText(const QString& text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + u'\'';
}

// What a number field takes, for the refusal.
QString numberExpected(int type, const QLocale& locale)
{
    const std::optional<ValueRange> range = rangeOf(type);
    const QString bounds = range ? QStringLiteral(" from %1 to %2")
                                       .arg(boundText(range->lowestText, locale), boundText(range->highestText, locale))
                                 : QString();
    const bool whole = typeGroupOf(type) != TypeGroup::Decimal;
    return (whole ? QStringLiteral("a whole number") : QStringLiteral("a number")) + bounds;
}

QString dateExpected(const QLocale& locale)
{
    const QDateTime sample(QDate(1997, 7, 12), QTime(14, 33, 0));
    return QStringLiteral("a date, or a date and time, as the regional settings write them (%1 or %2)")
        .arg(locale.toString(sample.date(), QLocale::ShortFormat), locale.toString(sample, QLocale::ShortFormat));
}

Qt::CheckState checkState(const QString& argument, const QString& field, const QString& text)
{
    static const QHash<QString, Qt::CheckState> words {
        { QStringLiteral("yes"), Qt::Checked },
        { QStringLiteral("true"), Qt::Checked },
        { QStringLiteral("-1"), Qt::Checked },
        { QStringLiteral("1"), Qt::Checked },
        { QStringLiteral("no"), Qt::Unchecked },
        { QStringLiteral("false"), Qt::Unchecked },
        { QStringLiteral("0"), Qt::Unchecked },
    };
    const auto it = words.constFind(text.trimmed().toLower());
    if (it == words.constEnd())
        refuse(argument, QStringLiteral("%1 takes yes or no, not \"%2\"").arg(field, text));
    return *it;
}

// One example as one term of the condition, or a refusal.
QString termOf(const QString& argument, const LookupRowsOf& lookupRows, const QLocale& locale)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (equals <= 0)
        refuse(argument, QStringLiteral("expected FIELD=EXAMPLE"));
    const FormInput* input = inputFor(argument.left(equals).trimmed());
    if (!input)
        refuse(argument, QStringLiteral("no such field"));
    const QString field = shownName(*input);
    const QString column = QLatin1Char('[') + input->field + u']';
    const QString text = argument.mid(equals + 1);
    if (text.trimmed().isEmpty())
        refuse(argument, QStringLiteral("an empty example for %1 would select every record").arg(field));

    switch (input->kind) {
    case InputKind::CheckBox:
        return column
            + (checkState(argument, field, text) == Qt::Checked ? QStringLiteral("=-1") : QStringLiteral("=0"));
    case InputKind::LookupList:
        for (const FindExample::LookupRow& row : lookupRows(input->field)) {
            // The store compares names without regard to case, as the window's find does.
            if (row.name.compare(text, Qt::CaseInsensitive) == 0)
                return column + QStringLiteral(" = ") + QString::number(row.id);
        }
        refuse(argument, QStringLiteral("the %1 list holds no \"%2\"").arg(field, text));
    default:
        break;
    }

    const int type = tabData().field(input->field)->type;
    switch (typeGroupOf(type)) {
    case TypeGroup::SmallWhole:
    case TypeGroup::Whole:
    case TypeGroup::Decimal: {
        const std::optional<long double> number = parseUserNumber(text, locale);
        const bool whole = typeGroupOf(type) != TypeGroup::Decimal;
        if (!number || !sfCheckFieldValue(type, text, locale).isEmpty() || (whole && *number != std::floor(*number)))
            refuse(argument, QStringLiteral("%1 takes %2, not \"%3\"").arg(field, numberExpected(type, locale), text));
        return column + QStringLiteral(" = ") + filterNumber(static_cast<double>(*number));
    }
    case TypeGroup::Date: {
        const std::optional<QDateTime> when = parseUserDateTime(text, locale);
        if (!when)
            refuse(argument, QStringLiteral("%1 takes %2, not \"%3\"").arg(field, dateExpected(locale), text));
        return column + QStringLiteral(" = ") + filterNumber(toDateNumber(*when));
    }
    case TypeGroup::Other:
        break;
    }
    return column + QStringLiteral(" like ") + quotedText(text + u'*');
}

} // namespace

QString commandLineCondition(const QStringList& arguments, const LookupRowsOf& lookupRows, const QLocale& locale)
{
    QStringList terms;
    for (const QString& argument : arguments)
        terms << termOf(argument, lookupRows, locale);
    return terms.join(QStringLiteral(" And "));
}

} // namespace sdx::records
