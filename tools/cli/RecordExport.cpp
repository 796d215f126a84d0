#include "RecordExport.h"

#include "catalogue/Recordset.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>
#include <QVariant>

namespace sdx::cli {
namespace {

// A play time is a time of day standing for a length: only its time counts.
bool isPlayTime(const QString& field)
{
    return field == QLatin1String("LengthTime");
}

// A field's value as JSON: numbers and booleans as such, dates in ISO 8601 with the
// local offset, play times as "HH:MM:SS", null for an empty field.
QJsonValue jsonValue(const QString& field, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime local = value.toDateTime();
        if (isPlayTime(field))
            return local.time().toString(QStringLiteral("HH:mm:ss"));
        return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    }
    return QJsonValue::fromVariant(value);
}

QString csvText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        return number == static_cast<double>(static_cast<qint64>(number)) ? QString::number(static_cast<qint64>(number))
                                                                          : QString::number(number, 'g', 17);
    }
    default:
        return value.toString();
    }
}

// RFC 4180: a field holding a comma, a double quote or a line break is quoted, its
// double quotes doubled.
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

bool recordFormatKnown(const QString& format)
{
    return format == QLatin1String("json") || format == QLatin1String("csv");
}

RecordWriter::RecordWriter(const QString& format, std::FILE* out)
    : m_format(format)
    , m_out(out)
{
}

void RecordWriter::put(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_out);
}

void RecordWriter::begin(const QStringList& fields)
{
    m_fields = fields;
    if (m_format == QLatin1String("csv")) {
        QStringList header;
        for (const QString& field : fields)
            header << csvField(field);
        put(header.join(QLatin1Char(',')).toUtf8() + "\r\n");
    }
}

void RecordWriter::write(const catalogue::Recordset& record)
{
    if (m_format == QLatin1String("json")) {
        QJsonObject object;
        for (const QString& field : m_fields)
            object.insert(field, jsonValue(field, record.value(field)));
        put(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
        return;
    }
    QStringList row;
    row.reserve(m_fields.size());
    for (const QString& field : m_fields)
        row << csvField(csvText(jsonValue(field, record.value(field))));
    put(row.join(QLatin1Char(',')).toUtf8() + "\r\n");
}

} // namespace sdx::cli
