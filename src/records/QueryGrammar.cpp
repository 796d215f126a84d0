/*
 * Builds a find condition from command-line examples, one term each, joined by And. An example is
 * split into field, comparison and value; a music field goes to musicTerm, and a field of the
 * record page to a TermBuilder, which chooses the form of the term by the input's kind and then by
 * the field's type. For != the builder writes the term as for = and wraps it in a negation.
 * Numbers, dates and list names are checked and texts are quoted, and the first example that
 * cannot be used throws AppError 2, so a partial condition is never returned.
 */
#include "records/QueryGrammar.h"

#include "catalogue/DateNumber.h"
#include "catalogue/FieldType.h"
#include "catalogue/Schema.h"
#include "platform/AppError.h"
#include "records/FieldChecks.h"
#include "records/FormLayout.h"
#include "records/MusicExamples.h"
#include "records/RegionalFormat.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace sdx::records {
namespace {

using namespace sdx::catalogue;

constexpr int kBadArgument = 2;

// Puts the argument as typed in front, so the user sees which of several examples was refused.
// Being noreturn, it lets a function such as listTerm end on it without a return value.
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
    // The result points into the list formInputs() refers to. Read-only inputs are found too, so
    // values taken from the file can be searched.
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
    // Doubling the quote keeps it inside the literal: Don't becomes 'Don''t'.
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + u'\'';
}

// What a number field takes, for the refusal.
QString numberExpected(int type, const QLocale& locale)
{
    // A type without a known range still gets a message, only without its bounds.
    const std::optional<ValueRange> range = rangeOf(type);
    const QString bounds = range ? QStringLiteral(" from %1 to %2")
                                       .arg(boundText(range->lowestText, locale), boundText(range->highestText, locale))
                                 : QString();
    const bool whole = typeGroupOf(type) != TypeGroup::Decimal;
    return (whole ? QStringLiteral("a whole number") : QStringLiteral("a number")) + bounds;
}

QString dateExpected(const QLocale& locale)
{
    // The sample is written by the user's own locale, so the refusal shows the form that the
    // regional settings use.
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
    // Blanks and letter case are ignored for the match, but the refusal quotes the text as typed.
    const auto it = words.constFind(text.trimmed().toLower());
    if (it == words.constEnd())
        refuse(argument, QStringLiteral("%1 takes yes or no, not \"%2\"").arg(field, text));
    return *it;
}

// An example split into its field, its comparison and its value.
struct Example
{
    QString argument; // as given, for the messages
    QString fieldText;
    QString op; // = != < <= > >=
    QString value;
};

// Cuts an argument at the end of its name and after its comparison. Blanks may stand before the
// comparison: \"Tempo >= 120\" gives Tempo, >= and \" 120\".
Example split(const QString& argument)
{
    qsizetype at = 0;
    while (at < argument.size() && (argument[at].isLetterOrNumber() || argument[at] == u'_'))
        ++at;
    Example e { argument, argument.left(at), {}, {} };
    while (at < argument.size() && argument[at].isSpace())
        ++at;
    // The two-character comparisons must be tried first, otherwise \"Tempo<=120\" would split into
    // < and the value \"=120\".
    for (const char* op : { "!=", "<=", ">=", "=", "<", ">" }) {
        if (argument.mid(at).startsWith(QLatin1String(op))) {
            e.op = QLatin1String(op);
            break;
        }
    }
    if (e.fieldText.isEmpty() || e.op.isEmpty())
        refuse(argument, QStringLiteral("expected FIELD=EXAMPLE, FIELD!=EXAMPLE or FIELD<, <=, >, >= VALUE"));
    // Blanks around the value are kept, because they count in a text or a list name; the other
    // kinds deal with them where they read the value.
    e.value = argument.mid(at + e.op.size());
    return e;
}

// A range LOW..HIGH, ..HIGH or LOW..; nothing when the value is none.
struct Range
{
    QString low;
    QString high;
};
std::optional<Range> rangeIn(const QString& value)
{
    const qsizetype dots = value.indexOf(QLatin1String(".."));
    if (dots < 0)
        return std::nullopt;
    // The value \"..\" alone gives two empty ends, which the term functions refuse because it
    // would set no limit.
    return Range { value.left(dots).trimmed(), value.mid(dots + 2).trimmed() };
}

// A term that holds where the given one does not, also for an empty field (which no
// example matches).
QString negated(const QString& column, const QString& term)
{
    // Comparing a null is neither true nor false in SQL, and Not leaves it so; without the null
    // test, Tempo!=120 would miss the records with no tempo.
    return QStringLiteral("(%1 Is Null Or Not (%2))").arg(column, term);
}

// What one value of a date field stands for: the moments from `from` up to, but not
// including, `until` (a whole day for a date alone, one second for a time).
struct Moments
{
    double from = 0;
    double until = 0;
};

// Reads one date text, trying ISO forms before the locale's, so \"2024-05-01\" means the same day
// under all regional settings. Gives nothing when the text is no date.
std::optional<Moments> momentsOf(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    // ISO 8601 as the JSON output writes it: a date, or a date and time with or
    // without an offset ("Z", "+01:00"); a time with an offset is turned into local.
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression isoDateTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?(Z|[+-]\\d{2}(:?\\d{2})?)?$"));
    std::optional<QDateTime> when;
    bool wholeDay = false;
    if (isoDate.match(t).hasMatch()) {
        const QDate day = QDate::fromString(t, Qt::ISODate);
        // A text in ISO form that names no real day, such as 2024-02-30, ends here and is not
        // tried again as a regional date.
        if (!day.isValid())
            return std::nullopt;
        when = QDateTime(day, QTime(0, 0));
        wholeDay = true;
    } else if (isoDateTime.match(t).hasMatch()) {
        QString iso = t;
        // The pattern allows a blank between date and time; position 10, just after the ten
        // characters of the date, is where the ISO parser expects the T.
        iso[10] = u'T';
        const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
        if (!parsed.isValid())
            return std::nullopt;
        when = parsed.toLocalTime();
    } else {
        when = parseUserDateTime(t, locale);
        if (!when)
            return std::nullopt;
        // A date alone: no time separator, and where the time shares the date's
        // separator, no second word.
        const Separators sep = separatorsOf(locale);
        const bool timeWritten = t.contains(u':') || (sep.time == sep.date ? t.contains(u' ') : t.contains(sep.time));
        // A written midnight stays a time: a date typed with 00:00 stands for that one second, the
        // same date alone for the whole day.
        wholeDay = !timeWritten && when->time() == QTime(0, 0);
    }
    // Fractions of a second are cut off so that the span begins on a full second: 14:33:20.750
    // gives 14:33:20 up to 14:33:21.
    const QDateTime start(when->date(), QTime(when->time().hour(), when->time().minute(), when->time().second()));
    // addDays moves the calendar date, so the span still ends with the day when a clock change
    // makes it shorter or longer than 24 hours.
    return Moments { toDateNumber(start), toDateNumber(wholeDay ? start.addDays(1) : start.addSecs(1)) };
}

// Writes the term for one example on a record page input. It keeps references to the example, the
// input, the lookup callback and the locale, so it may live only as long as they do.
class TermBuilder
{
public:
    TermBuilder(const Example& example, const FormInput& input, const LookupRowsOf& lookupRows, const QLocale& locale)
        : m_e(example)
        , m_input(input)
        , m_lookupRows(lookupRows)
        , m_locale(locale)
        , m_field(shownName(input))
        , m_column(QLatin1Char('[') + input.field + u']')
    {
    }

    QString term()
    {
        // Needed most for texts, where an empty value would become the pattern '*'.
        if (m_e.value.trimmed().isEmpty())
            refuse(m_e.argument, QStringLiteral("an empty example for %1 would select every record").arg(m_field));
        const bool equality = m_e.op == QLatin1String("=") || m_e.op == QLatin1String("!=");
        // The term is built as if the comparison were =, and maybeNegated turns it round at the
        // end, so null handling for != stays in one place.
        const bool negate = m_e.op == QLatin1String("!=");
        switch (m_input.kind) {
        case InputKind::CheckBox:
            onlyEquality(equality, QStringLiteral("yes or no"));
            return maybeNegated(negate,
                m_column
                    + (checkState(m_e.argument, m_field, m_e.value) == Qt::Checked ? QStringLiteral("=-1")
                                                                                   : QStringLiteral("=0")));
        case InputKind::LookupList:
            onlyEquality(equality, QStringLiteral("a name from its list"));
            return maybeNegated(negate, listTerm());
        // What remains are the text boxes, single-line and multi-line; inputFor never returns a
        // hidden input.
        default:
            break;
        }
        // A text box says nothing about what it holds, so the field's type in the tabData schema
        // decides. Each text input therefore has to name a field of that table.
        const int type = tabData().field(m_input.field)->type;
        const TypeGroup group = typeGroupOf(type);
        if (group == TypeGroup::Other) {
            onlyEquality(equality, QStringLiteral("a text, which matches the beginning of the field"));
            // The added star makes the example match from the beginning: Title=lo gives [Title]
            // like 'lo*'. Wildcards typed by the user go through unchanged.
            return maybeNegated(negate, m_column + QStringLiteral(" like ") + quotedText(m_e.value + u'*'));
        }
        // Looked for only after text fields have returned, since a text may contain \"..\" itself.
        const std::optional<Range> range = rangeIn(m_e.value);
        if (range && !equality)
            refuse(m_e.argument, QStringLiteral("a range goes with = or !=, as in %1=LOW..HIGH").arg(m_field));
        const QString term = group == TypeGroup::Date ? dateTerm(range) : numberTerm(type, range);
        return maybeNegated(negate, term);
    }

private:
    void onlyEquality(bool equality, const QString& what) const
    {
        if (!equality)
            refuse(m_e.argument, QStringLiteral("%1 takes = or != with %2").arg(m_field, what));
    }
    QString maybeNegated(bool negate, const QString& term) const { return negate ? negated(m_column, term) : term; }
    [[noreturn]] void expected(const QString& what, const QString& value) const
    {
        refuse(m_e.argument, QStringLiteral("%1 takes %2, not \"%3\"").arg(m_field, what, value));
    }

    // Turns a name into the id the record stores. The rows are asked for only here, so a list is
    // not read unless an example names it; when two rows share a name, the first one counts.
    QString listTerm() const
    {
        for (const FindExample::LookupRow& row : m_lookupRows(m_input.field)) {
            // The store compares names without regard to case, as the window's find does.
            if (row.name.compare(m_e.value, Qt::CaseInsensitive) == 0)
                return m_column + QStringLiteral(" = ") + QString::number(row.id);
        }
        refuse(m_e.argument, QStringLiteral("the %1 list holds no \"%2\"").arg(m_field, m_e.value));
    }

    QString number(int type, const QString& text) const
    {
        const std::optional<long double> value = parseUserNumber(text, m_locale);
        const bool whole = typeGroupOf(type) != TypeGroup::Decimal;
        // The parsed value must exist before it is looked at. The field check then applies the
        // type's range, and the last test refuses a fraction for a whole-number type.
        if (!value || !sfCheckFieldValue(type, text, m_locale).isEmpty() || (whole && *value != std::floor(*value)))
            expected(numberExpected(type, m_locale), text);
        return filterNumber(static_cast<double>(*value));
    }

    // Writes a single comparison or the ends of a range, both included: Tempo=100..120 gives
    // \"[Tempo] >= 100 And [Tempo] <= 120\".
    QString numberTerm(int type, const std::optional<Range>& range) const
    {
        if (!range) {
            // Only != is replaced, since term() adds the negation itself; the ordering comparisons
            // are written as given.
            const QString op = m_e.op == QLatin1String("!=") ? QStringLiteral("=") : m_e.op;
            return QStringLiteral("%1 %2 %3").arg(m_column, op, number(type, m_e.value));
        }
        if (range->low.isEmpty() && range->high.isEmpty())
            expected(numberExpected(type, m_locale) + QStringLiteral(" on at least one side of .."), m_e.value);
        QStringList bounds;
        if (!range->low.isEmpty())
            bounds << QStringLiteral("%1 >= %2").arg(m_column, number(type, range->low));
        if (!range->high.isEmpty())
            bounds << QStringLiteral("%1 <= %2").arg(m_column, number(type, range->high));
        // Both ends have passed number() by now, so the fallback of 0 is not used. They are
        // compared as numbers, because as texts \"90\" would sort after \"120\". Equal ends are
        // allowed.
        if (bounds.size() == 2
            && parseUserNumber(range->low, m_locale).value_or(0) > parseUserNumber(range->high, m_locale).value_or(0))
            refuse(m_e.argument, QStringLiteral("the range of %1 begins after its end").arg(m_field));
        // No parentheses are needed: the term is joined to others by And, and a negation adds its
        // own.
        return bounds.join(QStringLiteral(" And "));
    }

    Moments moments(const QString& text) const
    {
        const std::optional<Moments> m = momentsOf(text, m_locale);
        if (!m)
            expected(dateExpected(m_locale), text);
        return *m;
    }

    // Compares with the edges of the span a date stands for, not with one moment. For the day
    // 2024-05-01, < means before its midnight, <= before the next midnight, > from the next
    // midnight on, and >= from its own midnight on.
    QString dateTerm(const std::optional<Range>& range) const
    {
        const auto from = [this](double n) { return QStringLiteral("%1 >= %2").arg(m_column, filterNumber(n)); };
        const auto before = [this](double n) { return QStringLiteral("%1 < %2").arg(m_column, filterNumber(n)); };
        if (!range) {
            const Moments m = moments(m_e.value);
            if (m_e.op == QLatin1String("<"))
                return before(m.from);
            if (m_e.op == QLatin1String("<="))
                return before(m.until);
            if (m_e.op == QLatin1String(">"))
                return from(m.until);
            if (m_e.op == QLatin1String(">="))
                return from(m.from);
            // Reached for = and for !=, which term() negates. Testing a span lets a date without a
            // time find a record stamped at any hour of that day.
            return QLatin1Char('(') + from(m.from) + QStringLiteral(" And ") + before(m.until) + u')';
        }
        if (range->low.isEmpty() && range->high.isEmpty())
            expected(dateExpected(m_locale) + QStringLiteral(" on at least one side of .."), m_e.value);
        QStringList bounds;
        std::optional<Moments> low;
        std::optional<Moments> high;
        if (!range->low.isEmpty())
            bounds << from((low = moments(range->low))->from);
        // The end is included in full: 2024-05-01..2024-05-03 runs up to, but not including,
        // midnight of 4 May.
        if (!range->high.isEmpty())
            bounds << before((high = moments(range->high))->until);
        // Compares the start of the low end with the end of the high one, so a range from a day to
        // the same day holds. With 2024-05-02..2024-05-01 both are midnight of 2 May, and the
        // range is refused.
        if (low && high && low->from >= high->until)
            refuse(m_e.argument, QStringLiteral("the range of %1 begins after its end").arg(m_field));
        return QLatin1Char('(') + bounds.join(QStringLiteral(" And ")) + u')';
    }

    const Example& m_e;
    const FormInput& m_input;
    const LookupRowsOf& m_lookupRows;
    const QLocale& m_locale;
    QString m_field;
    QString m_column;
};

// One example as one term of the condition, or a refusal.
QString termOf(const QString& argument, const LookupRowsOf& lookupRows, const QLocale& locale)
{
    const Example example = split(argument);
    // Music names are tried first, so a record page field with the same name could not be reached
    // from the command line.
    if (const std::optional<MusicField> music = musicFieldNamed(example.fieldText))
        return musicTerm(*music, example.op, example.value, argument, locale);
    const FormInput* input = inputFor(example.fieldText);
    if (!input)
        refuse(argument, QStringLiteral("no such field"));
    return TermBuilder(example, *input, lookupRows, locale).term();
}

} // namespace

QString commandLineCondition(const QStringList& arguments, const LookupRowsOf& lookupRows, const QLocale& locale)
{
    // The terms keep the order of the arguments, and those that contain an Or bring their own
    // parentheses. No arguments give an empty condition.
    QStringList terms;
    for (const QString& argument : arguments)
        terms << termOf(argument, lookupRows, locale);
    return terms.join(QStringLiteral(" And "));
}

} // namespace sdx::records
