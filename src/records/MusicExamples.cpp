/*
 * Turns an example about a file's music into a filter term on derived fields such as
 * [Music.Notes], which the condition compiler resolves through subqueries on tabMusic and
 * tabMusicProgram. musicTerm first registers those fields, once per process, and then has a
 * short-lived MusicTermBuilder check the value and write the term. An unusable example leaves the
 * builder as an AppError that begins with the argument as given. Each field words != in its own
 * way, because a plain Not around a term would not treat nulls and unread records as wanted.
 */
#include "records/MusicExamples.h"

#include "catalogue/FieldType.h"
#include "catalogue/FilterCompiler.h"
#include "catalogue/LikeFunction.h"
#include "catalogue/MusicTable.h"
#include "music/GeneralMidiNames.h"
#include "platform/AppError.h"
#include "records/ConditionBuilder.h"
#include "records/RegionalFormat.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <mutex>

namespace sdx::records {
namespace {

constexpr int kBadArgument = 2;
// Program numbers are zero-based, so the highest one accepted is kPrograms - 1, which is 127.
constexpr int kPrograms = 128;
constexpr int kMaxChannels = 16;
// Larger counts of notes than any file holds still compare exactly as doubles.
constexpr long double kMaxNotes = 9007199254740991.0L;

// The fields of the condition compiler that stand for the music details' columns.
const QString kProgram = QStringLiteral("[Music.Program]");
const QString kNotes = QStringLiteral("[Music.Notes]");
const QString kChannels = QStringLiteral("[Music.Channels]");
const QString kDrums = QStringLiteral("[Music.Drums]");
const QString kLyrics = QStringLiteral("[Music.Lyrics]");
const QString kStandard = QStringLiteral("[Music.Standard]");

// Makes the Music fields known to the condition compiler. A term that names one of them can only
// be compiled after this has run.
void addMusicFieldsToCompiler()
{
    // The registration is global to the process, so it must happen once even when several threads
    // build their first music term together.
    static std::once_flag once;
    std::call_once(once, [] {
        using catalogue::DerivedField;
        // The subqueries select keys alone (the programs by their primary key); whether
        // the details were read for the record as it is now is asked of each record the
        // selection leaves, one lookup by its key, rather than of every row selected.
        // The fields are made once for every catalogue: the condition is spelt so that
        // both engines take it (SQLite's IS is not the server's).
        const QString fresh = QStringLiteral(
            "\"tabData\".\"RecordKey\" IS NOT NULL AND (m.\"FileSize\" = \"tabData\".\"FileSize\" OR (m.\"FileSize\" "
            "IS "
            "NULL AND \"tabData\".\"FileSize\" IS NULL)) AND (m.\"LastDate\" = \"tabData\".\"LastDate\" OR "
            "(m.\"LastDate\" IS NULL AND \"tabData\".\"LastDate\" IS NULL))");
        // A details row is fresh when its FileSize and its LastDate both equal the record's, two
        // nulls counting as equal. All six fields carry this same test, so a file changed since it
        // was read drops out of every music example.
        const QString freshRow = QStringLiteral("EXISTS (SELECT 1 FROM \"tabMusic\" m WHERE m.\"RecordKey\" = "
                                                "\"tabData\".\"RecordKey\" AND %1)")
                                     .arg(fresh);
        const QString details = QStringLiteral("SELECT m.\"RecordKey\" FROM \"tabMusic\" m");
        // Programs have their own table, so Music.Program selects from it, while the other five
        // fields read columns of tabMusic.
        const QString programs = QStringLiteral("SELECT p.\"RecordKey\" FROM \"tabMusicProgram\" p");
        const auto field = [&](const char* name, catalogue::FieldType type, const char* column) {
            return DerivedField { QLatin1String(name), type, QLatin1String(column), details, freshRow, true };
        };
        catalogue::addDerivedFields(QStringLiteral("tabData"),
            {
                { QStringLiteral("Music.Program"), catalogue::dbInteger, QStringLiteral("p.\"Program\""), programs,
                    freshRow, false },
                field("Music.Notes", catalogue::dbDouble, "m.\"Notes\""),
                field("Music.Channels", catalogue::dbInteger, "m.\"Channels\""),
                field("Music.Drums", catalogue::dbBoolean, "m.\"Drums\""),
                field("Music.Lyrics", catalogue::dbLong, "m.\"Lyrics\""),
                field("Music.Standard", catalogue::dbText, "m.\"Standard\""),
            });
    });
}

// Checks one example and writes its term. It holds references to the caller's argument and locale,
// so it must not outlive the call that made it.
class MusicTermBuilder
{
public:
    MusicTermBuilder(
        MusicField field, const QString& op, const QString& value, const QString& argument, const QLocale& locale)
        : m_field(field)
        , m_op(op)
        , m_value(value.trimmed())
        , m_argument(argument)
        , m_locale(locale)
        , m_name(musicFieldName(field))
    {
    }

    QString term() const
    {
        // The constructor has trimmed the value, so an example of blanks alone is refused here as
        // well.
        if (m_value.isEmpty())
            refuse(QStringLiteral("an empty example for %1 would select every record").arg(m_name));
        switch (m_field) {
        case MusicField::Instrument:
            return instrumentTerm();
        case MusicField::Drums:
            onlyEquality(QStringLiteral("yes or no"));
            // The two flags cancel out: Drums!=no has yes() false and negated() true, which
            // differ, so the term is "= True"; Drums=no has both false and gives "= False".
            return kDrums + (yes() == negated() ? QStringLiteral(" = False") : QStringLiteral(" = True"));
        case MusicField::Karaoke:
            onlyEquality(QStringLiteral("yes or no"));
            // The field is a count of lyric events, so yes becomes "> 0" and no becomes "= 0",
            // with != swapping the two as for Drums.
            return kLyrics + (yes() == negated() ? QStringLiteral(" = 0") : QStringLiteral(" > 0"));
        case MusicField::Standard:
            onlyEquality(QStringLiteral("GM, GS, XG or none"));
            return standardTerm();
        case MusicField::Notes:
            return countTerm(kNotes, QStringLiteral("a whole number from 0"), kMaxNotes);
        case MusicField::Channels:
            return countTerm(kChannels, QStringLiteral("a whole number from 0 to 16"), kMaxChannels);
        }
        // Reached only by a value outside the enumeration; a new MusicField needs its own case
        // above, or its example would give an empty term.
        return {};
    }

private:
    bool negated() const { return m_op == QLatin1String("!="); }
    bool equality() const { return m_op == QLatin1String("=") || negated(); }

    [[noreturn]] void refuse(const QString& why) const
    {
        throw AppError(kBadArgument, QStringLiteral("%1: %2").arg(m_argument, why));
    }
    [[noreturn]] void expected(const QString& what, const QString& value) const
    {
        refuse(QStringLiteral("%1 takes %2, not \"%3\"").arg(m_name, what, value));
    }
    void onlyEquality(const QString& what) const
    {
        if (!equality())
            refuse(QStringLiteral("%1 takes = or != with %2").arg(m_name, what));
    }

    bool yes() const
    {
        static const QHash<QString, bool> words {
            { QStringLiteral("yes"), true },
            { QStringLiteral("true"), true },
            { QStringLiteral("1"), true },
            { QStringLiteral("-1"), true },
            { QStringLiteral("no"), false },
            { QStringLiteral("false"), false },
            { QStringLiteral("0"), false },
        };
        const auto it = words.constFind(m_value.toLower());
        if (it == words.constEnd())
            expected(QStringLiteral("yes or no"), m_value);
        return *it;
    }

    QString standardTerm() const
    {
        const QString word = m_value.toUpper();
        // A file that declares no standard has a null in this column, so none is asked with Is
        // Null and not by comparing a text.
        if (word == QLatin1String("NONE"))
            return kStandard + (negated() ? QStringLiteral(" Is Not Null") : QStringLiteral(" Is Null"));
        if (word != QLatin1String("GM") && word != QLatin1String("GS") && word != QLatin1String("XG"))
            expected(QStringLiteral("GM, GS, XG or none"), m_value);
        // A comparison with null is never true in SQL, so the null test is needed for Standard!=GM
        // to find files that declare nothing. The word is one of three fixed ones by now and needs
        // no quoting.
        if (negated())
            return QStringLiteral("(%1 Is Null Or %1 <> '%2')").arg(kStandard, word);
        return QStringLiteral("%1 = '%2'").arg(kStandard, word);
    }

    // A whole number from 0 to highest, or nothing when the text is none.
    std::optional<qint64> whole(const QString& text, long double highest) const
    {
        const std::optional<long double> n = parseUserNumber(text, m_locale);
        // The order matters: the number is read only once it is known to exist. A fraction, a
        // negative number and one above the limit all count as no number.
        if (!n || *n != std::floor(*n) || *n < 0 || *n > highest)
            return std::nullopt;
        // The limit is at most kMaxNotes, so the value fits a qint64 exactly.
        return static_cast<qint64>(*n);
    }

    // Inclusive ends of a count; an end without a value is open. A single number gives both ends
    // the same value, and bounds() never returns with both ends open.
    struct Bounds
    {
        std::optional<qint64> low;
        std::optional<qint64> high;
    };

    // A number or LOW..HIGH (an end may be left out) as the bounds it gives.
    Bounds bounds(const QString& what, long double highest) const
    {
        const auto one = [&](const QString& text) {
            const std::optional<qint64> n = whole(text, highest);
            if (!n)
                expected(what, text);
            return *n;
        };
        // The first \"..\" divides the value: \"10..20\" gives 10 and 20, \"..20\" leaves the low
        // end open.
        const qsizetype dots = m_value.indexOf(QLatin1String(".."));
        if (dots < 0) {
            const qint64 n = one(m_value);
            return { n, n };
        }
        // A range already says both directions, so Notes<10..20 has no meaning and is refused.
        // countTerm relies on this when it handles an ordering comparison.
        if (!equality())
            refuse(QStringLiteral("a range goes with = or !=, as in %1=LOW..HIGH").arg(m_name));
        const QString lowText = m_value.left(dots).trimmed();
        const QString highText = m_value.mid(dots + 2).trimmed();
        if (lowText.isEmpty() && highText.isEmpty())
            expected(what + QStringLiteral(" on at least one side of .."), m_value);
        Bounds b;
        if (!lowText.isEmpty())
            b.low = one(lowText);
        if (!highText.isEmpty())
            b.high = one(highText);
        // Equal ends pass, so 5..5 is accepted and later written as a single number.
        if (b.low && b.high && *b.low > *b.high)
            refuse(QStringLiteral("the range of %1 begins after its end").arg(m_name));
        return b;
    }

    QString countTerm(const QString& column, const QString& what, long double highest) const
    {
        const Bounds b = bounds(what, highest);
        const auto n = [](qint64 v) { return QString::number(v); };
        // With < <= > or >= the value was a single number, since bounds() refuses a range there,
        // so the low end is set.
        if (!equality())
            return QStringLiteral("%1 %2 %3").arg(column, m_op, n(*b.low));
        if (b.low && b.high && *b.low == *b.high)
            return QStringLiteral("%1 %2 %3")
                .arg(column, negated() ? QStringLiteral("<>") : QStringLiteral("="), n(*b.low));
        // For != each end turns into its opposite, strictly outside the range: Notes=10..20 gives
        // \">= 10 And <= 20\", Notes!=10..20 gives \"< 10 Or > 20\". An open end adds no part.
        QStringList parts;
        if (b.low)
            parts << QStringLiteral("%1 %2 %3")
                         .arg(column, negated() ? QStringLiteral("<") : QStringLiteral(">="), n(*b.low));
        if (b.high)
            parts << QStringLiteral("%1 %2 %3")
                         .arg(column, negated() ? QStringLiteral(">") : QStringLiteral("<="), n(*b.high));
        // The parentheses keep an Or together when the caller joins this term to others with And.
        return QLatin1Char('(') + parts.join(negated() ? QStringLiteral(" Or ") : QStringLiteral(" And ")) + u')';
    }

    // The program numbers an instrument example stands for, taken from a name pattern or from
    // numbers. The list is never empty, because a name that matches nothing is refused and a range
    // holds at least one number.
    QList<int> programs() const
    {
        static const QString what = QStringLiteral("a General MIDI program name (wildcards * ? # [...]) or a program "
                                                   "number from 0 to 127");
        // Digits, dots and blanks alone make it a number or a range; one other character makes it
        // a name. So \"64..71\" is a range, while \"1*\" is matched against the program names.
        bool number = !m_value.isEmpty();
        for (const QChar c : m_value)
            number = number && (c.isDigit() || c == u'.' || c.isSpace());
        if (!number) {
            const QList<int> named = programsNamed(m_value);
            if (named.isEmpty())
                expected(what, m_value);
            return named;
        }
        const Bounds b = bounds(what, kPrograms - 1);
        QList<int> numbers;
        // An open end runs to the end of the table: \"..7\" gives 0 to 7 and \"120..\" gives 120
        // to 127.
        for (qint64 p = b.low.value_or(0); p <= b.high.value_or(kPrograms - 1); ++p)
            numbers << static_cast<int>(p);
        return numbers;
    }

    // Writes one comparison per program, joined by Or: programs 16 to 18 give \"([Music.Program] =
    // 16 Or [Music.Program] = 17 Or [Music.Program] = 18)\".
    QString instrumentTerm() const
    {
        onlyEquality(QStringLiteral("a program name or number"));
        QStringList any;
        for (const int p : programs())
            any << QStringLiteral("%1 = %2").arg(kProgram).arg(p);
        const QString sounds = QLatin1Char('(') + any.join(QStringLiteral(" Or ")) + u')';
        // Not sounding: among the records whose details are known.
        return negated() ? QStringLiteral("(%1 >= 0 And Not %2)").arg(kNotes, sounds) : sounds;
    }

    MusicField m_field;
    QString m_op;
    QString m_value;
    const QString& m_argument;
    const QLocale& m_locale;
    QString m_name;
};

} // namespace

std::optional<MusicField> musicFieldNamed(const QString& name)
{
    // Only fields listed in kMusicFields can be found by name, so a new enumerator has to be added
    // there too.
    for (const MusicField field : kMusicFields) {
        if (musicFieldName(field).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return field;
    }
    return std::nullopt;
}

// These names serve both to recognise a typed field and to word the refusals, so changing one
// changes what the command line accepts.
QString musicFieldName(MusicField field)
{
    switch (field) {
    case MusicField::Instrument:
        return QStringLiteral("Instrument");
    case MusicField::Drums:
        return QStringLiteral("Drums");
    case MusicField::Notes:
        return QStringLiteral("Notes");
    case MusicField::Channels:
        return QStringLiteral("Channels");
    case MusicField::Karaoke:
        return QStringLiteral("Karaoke");
    case MusicField::Standard:
        return QStringLiteral("Standard");
    }
    return {};
}

// Looks at the leading name only and does not check the comparison or the value, so a malformed
// example on a music field is still reported as one.
bool isMusicExample(const QString& argument)
{
    // The name ends at the first character that is no letter, digit or underscore, the same rule
    // the query grammar splits by: \"Notes>=5\" gives \"Notes\".
    qsizetype at = 0;
    while (at < argument.size() && (argument[at].isLetterOrNumber() || argument[at] == u'_'))
        ++at;
    return musicFieldNamed(argument.left(at)).has_value();
}

QList<int> programsNamed(const QString& pattern)
{
    // Matched from the beginning, as find mode reads a text box.
    const QString fromBeginning = pattern.trimmed() + u'*';
    QList<int> programs;
    for (int p = 0; p < kPrograms; ++p) {
        if (catalogue::likeMatches(QString::fromLatin1(music::gmProgramName(p)), fromBeginning))
            programs << p;
    }
    return programs;
}

QString musicTerm(
    MusicField field, const QString& op, const QString& value, const QString& argument, const QLocale& locale)
{
    // Must come before the term is handed out, since its caller may compile the condition straight
    // away.
    addMusicFieldsToCompiler();
    return MusicTermBuilder(field, op, value, argument, locale).term();
}

} // namespace sdx::records
