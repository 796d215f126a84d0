/*
 * Turns command line arguments into find examples, one per field. Each argument is split at its
 * "=", the name is matched to an input of the record page, and that input's kind decides how the
 * text is read: as a check box word, as a list name together with the list's rows, or as plain
 * text with the field's type from the schema. The first bad argument throws, and no examples are
 * returned.
 */
#include "records/CommandLineExamples.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "catalogue/Schema.h"
#include "platform/AppError.h"
#include "records/FormLayout.h"

#include <QHash>

namespace sdx::records {
namespace {

constexpr int kBadArgument = 2;

AppError badArgument(const QString& argument, const QString& why)
{
    return AppError(kBadArgument, QStringLiteral("%1: %2").arg(argument, why));
}

// The record page's input for a field name as typed; the hidden Style and Class
// boxes stand for their lists.
const FormInput* inputFor(QString field)
{
    // The aliases are replaced before the search, since the search passes over hidden inputs:
    // "style" becomes "StyleID" and finds the list.
    if (field.compare(QLatin1String("Style"), Qt::CaseInsensitive) == 0)
        field = QStringLiteral("StyleID");
    else if (field.compare(QLatin1String("Class"), Qt::CaseInsensitive) == 0)
        field = QStringLiteral("ClassID");
    for (const FormInput& input : formInputs()) {
        if (input.kind != InputKind::Hidden && input.field.compare(field, Qt::CaseInsensitive) == 0)
            return &input;
    }
    // Null tells the caller that no visible input has this field; otherwise the pointer leads into
    // the list that formInputs() gives.
    return nullptr;
}

// The rows of a list's source in their order, as the record page fills the list.
QList<FindExample::LookupRow> lookupRows(const std::shared_ptr<catalogue::Database>& database, const QString& field)
{
    // Any field other than StyleID is read as the class list, so a third lookup list would need
    // its own case here.
    const bool style = field == QLatin1String("StyleID");
    const QString nameField = style ? QStringLiteral("STYLE") : QStringLiteral("CLASS");
    const auto rs
        = catalogue::Recordset::open(database, style ? QStringLiteral("tabStyle") : QStringLiteral("tabClass"));
    QList<FindExample::LookupRow> rows;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        rows.append({ rs->value(nameField).toString(), rs->value(QStringLiteral("ID")).toLongLong() });
    return rows;
}

Qt::CheckState checkState(const QString& argument, const QString& text)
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
    // The keys are lower case and without blanks, so " Yes " is found as "yes".
    const auto it = words.constFind(text.trimmed().toLower());
    if (it == words.constEnd())
        throw badArgument(argument, QStringLiteral("Lyrics takes yes or no"));
    return *it;
}

} // namespace

QList<FindExample> examplesFromArguments(
    const QStringList& arguments, const std::shared_ptr<catalogue::Database>& database)
{
    QList<FindExample> examples;
    QHash<QString, qsizetype> indexOfField;
    for (const QString& argument : arguments) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // Refuses a missing "=" (-1) and also an empty field name (0), as in "=lo".
        if (equals <= 0)
            throw badArgument(argument, QStringLiteral("expected FIELD=EXAMPLE"));
        const FormInput* input = inputFor(argument.left(equals).trimmed());
        if (!input)
            throw badArgument(argument, QStringLiteral("no such field"));
        // Only the first "=" separates, so "Title=a=b" looks for "a=b". The text keeps its blanks,
        // while the field name was trimmed.
        const QString text = argument.mid(equals + 1);
        FindExample example;
        switch (input->kind) {
        case InputKind::CheckBox:
            example = FindExample::checkBox(input->field, checkState(argument, text));
            break;
        case InputKind::LookupList:
            example = FindExample::lookupList(input->field, text, lookupRows(database, input->field));
            break;
        default:
            example = FindExample::textBox(input->field, catalogue::tabData().field(input->field)->type, text);
            break;
        }
        // Keyed by the input's own spelling, so "title" and "TITLE" are one field. A repeat
        // overwrites the example in its old place: Title=a, Tempo=120, title=b gives Title b, then
        // Tempo 120.
        const auto known = indexOfField.constFind(input->field);
        if (known != indexOfField.constEnd()) {
            examples[*known] = example;
        } else {
            indexOfField.insert(input->field, examples.size());
            examples.append(example);
        }
    }
    return examples;
}

} // namespace sdx::records
