/*
 * Turns a filter condition into an SQL expression plus the values to bind to its "?" places. The
 * Lexer cuts the whole text into tokens first; the Parser then walks them by recursive descent and
 * builds SQL from the bottom up, comparison by comparison. Values are added to the bindings in the
 * order the comparisons are read, and the SQL is joined in that same order, so the two lists match
 * by position. Features may register derived fields in a table shared by the whole process, which
 * the Parser asks when a name is no column. Whatever cannot be compiled ends in an AppError.
 */
#include "catalogue/FilterCompiler.h"

#include "catalogue/CatalogueBackend.h"

#include "catalogue/DateNumber.h"
#include "catalogue/Schema.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace sdx::catalogue {
namespace {

// The store's own numbers for a condition it cannot evaluate.
constexpr int kSyntaxError = 3075;
constexpr int kUnknownField = 3070;
constexpr int kTypeMismatch = 3464;

// text holds the content without its delimiters: [Title] gives Title, 'Hel*' gives Hel*,
// #7/12/1997# gives 7/12/1997. The kind alone tells a quoted 'And' from the word And.
struct Token
{
    enum Kind { End, Field, Word, String, Number, Date, Op, Open, Close, Minus, Plus } kind = End;
    QString text;
    qsizetype at = 0;
};

// Splits a condition into tokens. Everything the user typed sits inside quotes, so it
// only ever becomes a String token, whatever characters it holds.
class Lexer
{
public:
    explicit Lexer(const QString& text)
        : m_text(text)
    {
    }

    // The list ends with exactly one End token, even for an empty text. The Parser relies on it:
    // it looks at the current token without checking for the end of the list.
    std::vector<Token> tokens()
    {
        std::vector<Token> out;
        for (;;) {
            Token t = next();
            out.push_back(t);
            if (t.kind == Token::End)
                return out;
        }
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw AppError(kSyntaxError, QStringLiteral("Syntax error (%1) in query expression '%2'.").arg(what, m_text));
    }

    // Reading past the end gives a null character, which is no digit, sign or quote, so the
    // look-ahead in number() and quoted() needs no length checks.
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    Token next()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        Token t;
        t.at = m_pos;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text[m_pos];
        if (c == u'[') {
            // The name runs to the first ], with no way to escape one inside it. Brackets are
            // needed for a name such as Music.Notes, since a bare word stops at the dot.
            const qsizetype close = m_text.indexOf(u']', m_pos + 1);
            if (close < 0)
                fail(QStringLiteral("missing ]"));
            t.kind = Token::Field;
            t.text = m_text.mid(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
        } else if (c == u'\'' || c == u'"') {
            t.kind = Token::String;
            t.text = quoted(c);
        } else if (c == u'#') {
            const qsizetype close = m_text.indexOf(u'#', m_pos + 1);
            if (close < 0)
                fail(QStringLiteral("missing #"));
            t.kind = Token::Date;
            t.text = m_text.mid(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
        } else if (c.isDigit() || (c == u'.' && at(m_pos + 1).isDigit())) {
            // A leading dot starts a number only when a digit follows, so .5 is a number and a
            // lone dot is an unexpected character. Signs are tokens of their own and are applied
            // in value().
            t.kind = Token::Number;
            t.text = number();
        } else if (c.isLetter() || c == u'_') {
            qsizetype end = m_pos;
            while (end < m_text.size() && (m_text[end].isLetterOrNumber() || m_text[end] == u'_'))
                ++end;
            t.kind = Token::Word;
            t.text = m_text.mid(m_pos, end - m_pos);
            m_pos = end;
        } else if (c == u'<' || c == u'>' || c == u'=') {
            t.kind = Token::Op;
            t.text = c;
            ++m_pos;
            // Only <=, >= and <> are joined into two characters; = never takes a second one. So
            // "=<" becomes two operators, and the Parser then fails on the second where it expects
            // a value.
            if (m_pos < m_text.size() && c != u'=' && (m_text[m_pos] == u'=' || (c == u'<' && m_text[m_pos] == u'>'))) {
                t.text += m_text[m_pos];
                ++m_pos;
            }
        } else if (c == u'(' || c == u')' || c == u'-' || c == u'+') {
            t.kind = c == u'(' ? Token::Open : c == u')' ? Token::Close : c == u'-' ? Token::Minus : Token::Plus;
            t.text = c;
            ++m_pos;
        } else {
            fail(QStringLiteral("unexpected character %1").arg(c));
        }
        return t;
    }

    // A quoted text; the quote character doubled inside stands for itself.
    QString quoted(QChar quote)
    {
        // m_pos is on the opening quote here and is moved past the closing one on return. For
        // 'It''s' the doubled quote adds one ' and skips two characters, giving It's; the other
        // kind of quote inside is an ordinary character.
        QString value;
        qsizetype i = m_pos + 1;
        for (;;) {
            if (i >= m_text.size())
                fail(QStringLiteral("missing closing quote"));
            if (m_text[i] == quote) {
                if (at(i + 1) == quote) {
                    value += quote;
                    i += 2;
                    continue;
                }
                m_pos = i + 1;
                return value;
            }
            value += m_text[i++];
        }
    }

    QString number()
    {
        const qsizetype start = m_pos;
        while (at(m_pos).isDigit())
            ++m_pos;
        if (at(m_pos) == u'.') {
            ++m_pos;
            while (at(m_pos).isDigit())
                ++m_pos;
        }
        if (at(m_pos) == u'e' || at(m_pos) == u'E') {
            // The exponent is tried with a position of its own and taken only when a digit
            // follows. 1.5e3 is one number, while 120e leaves m_pos before the e: the result is
            // 120 and then the word e, which the Parser refuses.
            qsizetype e = m_pos + 1;
            if (at(e) == u'+' || at(e) == u'-')
                ++e;
            if (at(e).isDigit()) {
                while (at(e).isDigit())
                    ++e;
                m_pos = e;
            }
        }
        return m_text.mid(start, m_pos - start);
    }

    // Only a reference: the text must outlive the Lexer. The tokens hold strings of their own and
    // do not depend on it.
    const QString& m_text;
    qsizetype m_pos = 0;
};

// One instance for the process, filled by addDerivedFields and read while conditions are compiled,
// possibly on different threads; byTable is touched only with lock held.
struct DerivedFields
{
    std::mutex lock;
    QHash<QString, QHash<QString, DerivedField>> byTable; // names folded to lower case
};

DerivedFields& derivedFields()
{
    static DerivedFields fields;
    return fields;
}

// Gives a copy, so the caller can go on using the field after the lock is released, even if the
// same name is registered again meanwhile. The table's name must match exactly as registered; only
// the field's name is compared without regard to case.
std::optional<DerivedField> derivedField(const QString& tableName, const QString& name)
{
    DerivedFields& all = derivedFields();
    const std::lock_guard guard(all.lock);
    const auto table = all.byTable.constFind(tableName);
    if (table == all.byTable.constEnd())
        return std::nullopt;
    const auto field = table->constFind(name.toLower());
    if (field == table->constEnd())
        return std::nullopt;
    return *field;
}

// A value on the right of a comparison, before it meets the field's type.
struct Literal
{
    enum Kind { Text, Number, Date, Boolean, Null } kind = Text;
    QString text;
    // The value as a number for Number, Date and Boolean; True is -1 and False is 0. For Text it
    // stays 0 and numberOf() reads the text instead.
    double number = 0;
};

// Recursive descent over the tokens: Or binds weaker than And, And weaker than Not.
class Parser
{
public:
    // The tokens are made here, so a lexical error is thrown by the constructor already. The
    // condition, table and backend are kept by reference and must outlive the Parser.
    Parser(const QString& condition, const TableDef& table, const CatalogueBackend& backend)
        : m_condition(condition)
        , m_table(table)
        , m_backend(backend)
        , m_tokens(Lexer(condition).tokens())
    {
    }

    CompiledCondition compile()
    {
        CompiledCondition out;
        out.sqlWhere = sqlOf(orExpression());
        // orExpression() stops at the first token it has no use for. Without this check "[A] = 1
        // [B] = 2" would compile as its first half; instead it fails with "unexpected B".
        if (peek().kind != Token::End)
            fail(QStringLiteral("unexpected %1").arg(peek().text));
        out.bindings = m_bindings;
        return out;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw AppError(
            kSyntaxError, QStringLiteral("Syntax error (%1) in query expression '%2'.").arg(what, m_condition));
    }

    const Token& peek() const { return m_tokens[m_next]; }
    // Never moves past the closing End token, so a condition that breaks off early keeps giving
    // End and the next check reports what is missing. It returns a copy, unlike peek().
    Token take() { return m_tokens[m_next < m_tokens.size() - 1 ? m_next++ : m_next]; }
    bool isWord(const Token& t, const char* word) const
    {
        return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool takeWord(const char* word)
    {
        if (!isWord(peek(), word))
            return false;
        take();
        return true;
    }

    // A compiled part of the condition. Comparisons on derived fields stay apart until
    // the end, so that neighbours on the same selection of keys share one subquery:
    // Or always, And where that selection has one row per record.
    struct Part
    {
        QString plain;
        std::optional<DerivedField> derived;
        QString inner; // the comparisons on the derived field's column
    };

    QString sqlOf(const Part& part) const
    {
        if (!part.derived)
            return part.plain;
        // The three texts go in with one call of arg, so a % sequence inside one of them is not
        // taken for a place to fill.
        const QString keys
            = QStringLiteral("\"%1\" IN (%2 WHERE %3)").arg(keyColumn(m_table), part.derived->keysSelect, part.inner);
        if (part.derived->rowCondition.isEmpty())
            return keys;
        return QStringLiteral("(%1 AND %2)").arg(keys, part.derived->rowCondition);
    }

    Part joined(std::vector<Part> parts, const QString& op) const
    {
        std::vector<Part> merged;
        for (Part& part : parts) {
            Part* last = merged.empty() ? nullptr : &merged.back();
            // Only the part directly before is considered, which keeps the order of the "?" places
            // equal to that of the bindings. With And on a table of several rows per record, one
            // subquery would ask for a single row that meets both comparisons; two subqueries let
            // different rows meet them.
            if (last && last->derived && part.derived && last->derived->keysSelect == part.derived->keysSelect
                && (op == QLatin1String("OR") || part.derived->oneRowPerRecord)) {
                // "[Music.Notes] >= 100 And [Music.Notes] < 200" becomes one inner text "(column
                // >= ? AND column < ?)". The merged part keeps the first one's derived field, so
                // fields that share a keysSelect must share their rowCondition as well.
                last->inner = QStringLiteral("(%1 %2 %3)").arg(last->inner, op, part.inner);
                continue;
            }
            merged.push_back(std::move(part));
        }
        // A single part is handed up unchanged, still derived if it was, so an outer level can
        // merge it further: in "([X] = 1 Or [X] = 2) And [X] < 5" the bracketed part can still
        // share its subquery with the last comparison.
        if (merged.size() == 1)
            return merged.front();
        QStringList sql;
        for (const Part& part : merged)
            sql << sqlOf(part);
        // The brackets keep the grouping that was parsed, whatever the result is put into.
        return { QLatin1Char('(') + sql.join(u' ' + op + u' ') + u')', std::nullopt, {} };
    }

    Part orExpression()
    {
        std::vector<Part> parts { andExpression() };
        while (takeWord("Or"))
            parts.push_back(andExpression());
        return joined(std::move(parts), QStringLiteral("OR"));
    }

    Part andExpression()
    {
        std::vector<Part> parts { unary() };
        while (takeWord("And"))
            parts.push_back(unary());
        return joined(std::move(parts), QStringLiteral("AND"));
    }

    Part unary()
    {
        // Not takes just the next unary, so "Not [A] = 1 And [B] = 2" negates the first comparison
        // only. The part is finished into SQL before it is negated: the negation has to cover the
        // whole selection of keys with its rowCondition, not the comparison inside the subquery.
        if (takeWord("Not"))
            return { QStringLiteral("NOT (%1)").arg(sqlOf(unary())), std::nullopt, {} };
        if (peek().kind == Token::Open) {
            take();
            Part inner = orExpression();
            if (take().kind != Token::Close)
                fail(QStringLiteral("missing )"));
            return inner;
        }
        return comparison();
    }

    // The field a comparison is on: a column of the table or a derived field, whose
    // comparison is made on its own column and then wrapped in its selection of keys.
    struct Operand
    {
        FieldDef def;
        std::optional<DerivedField> derived;
    };

    Operand field()
    {
        const Token t = take();
        // A bare And, Or, Not or Like here means that an operand is missing. In brackets, as
        // [Like], the same word is accepted as a field name.
        const bool keyword = isWord(t, "And") || isWord(t, "Or") || isWord(t, "Not") || isWord(t, "Like");
        if (t.kind != Token::Field && (t.kind != Token::Word || keyword))
            fail(
                t.kind == Token::End ? QStringLiteral("missing operand") : QStringLiteral("unexpected %1").arg(t.text));
        // The table's own columns come first, so a derived field with the name of a column is
        // never reached. The SQL uses the name from the definition, not the text that was typed.
        if (const FieldDef* def = m_table.field(t.text.trimmed()))
            return { *def, std::nullopt };
        if (std::optional<DerivedField> derived = derivedField(m_table.name, t.text.trimmed())) {
            // A definition with just name and type is enough for the comparison code; the column
            // to compare is passed separately.
            FieldDef def;
            def.name = derived->name;
            def.type = derived->type;
            return { def, std::move(derived) };
        }
        throw AppError(kUnknownField,
            QStringLiteral("The store does not recognize '%1' as a valid field name or expression.").arg(t.text));
    }

    Part comparison()
    {
        const Operand operand = field();
        if (!operand.derived)
            return { columnComparison(operand.def, QLatin1Char('"') + operand.def.name + u'"'), std::nullopt, {} };
        const QString inner = columnComparison(operand.def, operand.derived->column);
        return { {}, operand.derived, inner };
    }

    // column: quoted from the schema (or the derived field), never from the condition.
    QString columnComparison(const FieldDef& def, const QString& column)
    {
        // Is and Not Like are tried before the plain operators. The Not taken here stands after
        // the field, as in "[Title] Not Like 'A*'"; a Not before the field was already taken by
        // unary().
        if (takeWord("Is")) {
            const bool negate = takeWord("Not");
            if (!takeWord("Null"))
                fail(QStringLiteral("Is without Null"));
            return column + (negate ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        }
        const bool notLike = takeWord("Not");
        if (takeWord("Like")) {
            // The pattern is bound as the backend wants it, and must be bound at this point,
            // before the next comparison is read, to keep its place among the bindings.
            bind(m_backend.matchArgument(textOf(value())));
            return m_backend.matchCondition(column, notLike);
        }
        if (notLike)
            fail(QStringLiteral("Not without Like"));
        const Token op = take();
        if (op.kind != Token::Op)
            fail(op.kind == Token::End ? QStringLiteral("missing operator")
                                       : QStringLiteral("unexpected %1").arg(op.text));
        return typedComparison(def, column, op.text, value());
    }

    Literal value()
    {
        Token t = take();
        int sign = 1;
        // Signs may be repeated and each minus flips the result: --5 is 5. The sign also goes into
        // the text, so a text column compared with -5 is compared with the text "-5".
        while (t.kind == Token::Minus || t.kind == Token::Plus) {
            if (t.kind == Token::Minus)
                sign = -sign;
            t = take();
        }
        Literal v;
        switch (t.kind) {
        case Token::Number: {
            bool ok = false;
            v.kind = Literal::Number;
            // Read in the C locale, so the decimal sign in a condition is a dot whatever the
            // regional settings.
            v.number = sign * QLocale::c().toDouble(t.text, &ok);
            v.text = (sign < 0 ? QStringLiteral("-") : QString()) + t.text;
            if (!ok)
                fail(QStringLiteral("bad number %1").arg(t.text));
            return v;
        }
        case Token::String:
            v.text = t.text;
            break;
        case Token::Date: {
            const std::optional<double> n = dateLiteral(t.text);
            if (!n)
                fail(QStringLiteral("bad date #%1#").arg(t.text));
            v.kind = Literal::Date;
            v.number = *n;
            v.text = t.text;
            break;
        }
        case Token::Word:
            if (isWord(t, "True") || isWord(t, "Yes") || isWord(t, "On")) {
                v.kind = Literal::Boolean;
                v.number = -1;
            } else if (isWord(t, "False") || isWord(t, "No") || isWord(t, "Off")) {
                v.kind = Literal::Boolean;
                v.number = 0;
            } else if (isWord(t, "Null")) {
                v.kind = Literal::Null;
            } else {
                fail(QStringLiteral("unexpected %1").arg(t.text));
            }
            break;
        default:
            fail(t.kind == Token::End ? QStringLiteral("missing value") : QStringLiteral("unexpected %1").arg(t.text));
        }
        // Numbers have returned by now, so a minus left over stands before a text, date or word,
        // where it has no meaning.
        if (sign < 0)
            fail(QStringLiteral("minus before a value that is not a number"));
        return v;
    }

    // #7/12/1997#, #7/12/1997 14:33:00#, #1997-07-12#: month first, as the store writes
    // date literals whatever the regional settings.
    static std::optional<double> dateLiteral(const QString& text)
    {
        // The formats are tried in turn and must fit the whole text. #7/12/1997# fails the two
        // with a time and fits M/d/yyyy, giving 12 July. Runs of spaces are reduced to one first,
        // since the formats have a single space.
        const QString t = text.simplified();
        for (const char* format : { "M/d/yyyy H:mm:ss", "M/d/yyyy H:mm", "M/d/yyyy", "yyyy-MM-dd H:mm:ss",
                 "yyyy-MM-dd H:mm", "yyyy-MM-dd", "yyyy-MM-ddTH:mm:ss" }) {
            const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
            if (dt.isValid())
                return toDateNumber(dt);
        }
        for (const char* format : { "H:mm:ss", "H:mm" }) {
            const QTime time = QTime::fromString(t, QLatin1String(format));
            // A time alone is placed on 30 December 1899.
            if (time.isValid())
                return toDateNumber(QDateTime(QDate(1899, 12, 30), time));
        }
        return std::nullopt;
    }

    [[noreturn]] void mismatch() const
    {
        throw AppError(kTypeMismatch, QStringLiteral("Data type mismatch in criteria expression."));
    }

    // Used when the other side is text: a number or date is compared as it was typed, not
    // reformatted, and a Boolean as -1 or 0.
    static QString textOf(const Literal& v)
    {
        switch (v.kind) {
        case Literal::Number:
        case Literal::Date:
        case Literal::Text:
            return v.text;
        case Literal::Boolean:
            return v.number != 0 ? QStringLiteral("-1") : QStringLiteral("0");
        case Literal::Null:
            break;
        }
        return {};
    }

    // A quoted value may stand for a number: '120' works on a numeric column. The C locale is
    // tried before the user's own, so a text both can read has the same meaning everywhere. Yes/No
    // words count only for a Boolean column and date texts only for a date column; anything else,
    // an empty text included, is a type mismatch.
    double numberOf(const Literal& v, FieldType type) const
    {
        if (v.kind != Literal::Text)
            return v.number;
        const QString t = v.text.trimmed();
        bool ok = false;
        double n = QLocale::c().toDouble(t, &ok);
        if (ok)
            return n;
        n = QLocale().toDouble(t, &ok);
        if (ok)
            return n;
        if (type == dbBoolean) {
            for (const char* yes : { "True", "Yes", "On" }) {
                if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
                    return -1;
            }
            for (const char* no : { "False", "No", "Off" }) {
                if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
                    return 0;
            }
        }
        if (type == dbDate) {
            if (const std::optional<double> d = dateLiteral(t))
                return *d;
        }
        mismatch();
    }

    void bind(const QVariant& value) { m_bindings << value; }

    // A number as SQLite should compare it: whole numbers as integers, so that the
    // integer columns compare exactly.
    static QVariant numberVariant(double n)
    {
        // Below 9.0e15 a double still holds every whole number exactly, so the cast loses nothing.
        // 120.0 is bound as the integer 120; 1.5, larger values and infinities stay doubles.
        if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 9.0e15)
            return QVariant::fromValue(static_cast<qint64>(n));
        return QVariant(n);
    }

    // A text value written so that sdx_like reads every character as itself.
    static QString exactPattern(const QString& text)
    {
        // Each special character is put in brackets: "A#1*" becomes "A[#]1[*]", which matches only
        // that text. Without this, = on a text holding * would find other texts too.
        QString pattern;
        for (const QChar c : text) {
            if (c == u'*' || c == u'?' || c == u'#' || c == u'[')
                pattern += QLatin1Char('[') + c + u']';
            else
                pattern += c;
        }
        return pattern;
    }

    // op is one of the six texts the Lexer can produce, which is why it may be put into the SQL
    // directly; the value is bound, or reduced to a comparison with 0. A field type that the
    // switch does not list ends in a mismatch.
    QString typedComparison(const FieldDef& def, const QString& column, const QString& op, const Literal& v)
    {
        const QString& sqlOp = op;
        // A comparison with Null is never true.
        if (v.kind == Literal::Null)
            return m_backend.falseCondition();
        switch (def.type) {
        case dbText:
        case dbMemo:
            // The store compares texts without regard to case: = and <> go through like.
            if (op == QLatin1String("=") || op == QLatin1String("<>")) {
                bind(m_backend.matchArgument(exactPattern(textOf(v))));
                return m_backend.matchCondition(column, op != QLatin1String("="));
            }
            bind(textOf(v));
            return m_backend.textComparison(column, sqlOp);
        case dbBoolean: {
            const double n = numberOf(v, def.type);
            // Any stored value other than 0 counts as Yes.
            if (op == QLatin1String("=") || op == QLatin1String("<>")) {
                const bool yes = n != 0;
                const bool equal = op == QLatin1String("=");
                // "= True" and "<> False" both give "<> 0"; "= False" and "<> True" both give "=
                // 0". Nothing is bound, and a column holding 1 instead of -1 still counts as Yes.
                return QStringLiteral("%1 %2 0").arg(column, yes == equal ? QStringLiteral("<>") : QStringLiteral("="));
            }
            bind(numberVariant(n));
            return QStringLiteral("%1 %2 ?").arg(column, sqlOp);
        }
        case dbDate:
            // Dates are bound as doubles even when whole, unlike the other numeric types.
            bind(QVariant(numberOf(v, def.type)));
            return QStringLiteral("%1 %2 ?").arg(column, sqlOp);
        case dbByte:
        case dbInteger:
        case dbLong:
        case dbCurrency:
        case dbSingle:
        case dbDouble:
            bind(numberVariant(numberOf(v, def.type)));
            return QStringLiteral("%1 %2 ?").arg(column, sqlOp);
        }
        mismatch();
    }

    const QString& m_condition;
    const TableDef& m_table;
    const CatalogueBackend& m_backend;
    std::vector<Token> m_tokens;
    size_t m_next = 0;
    QVariantList m_bindings;
};

} // namespace

CompiledCondition compileCondition(const QString& condition, const TableDef& table)
{
    return compileCondition(condition, table, sqliteBackend());
}

CompiledCondition compileCondition(const QString& condition, const TableDef& table, const CatalogueBackend& backend)
{
    // A blank condition means no filter and gives an empty sqlWhere; the Parser would refuse it
    // with "missing operand".
    if (condition.trimmed().isEmpty())
        return {};
    return Parser(condition, table, backend).compile();
}

void addDerivedFields(const QString& tableName, const QList<DerivedField>& fields)
{
    DerivedFields& all = derivedFields();
    const std::lock_guard guard(all.lock);
    // The key is folded the same way as in derivedField(), so a name that differs only in case
    // replaces the earlier field.
    for (const DerivedField& field : fields)
        all.byTable[tableName].insert(field.name.toLower(), field);
}

} // namespace sdx::catalogue
