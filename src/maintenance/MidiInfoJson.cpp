/*
 * Builds the JSON object for a file already read: its path, the analysis fields as
 * setAnalysisFields hands them over, then the failures gathered in the sink.
 */
#include "maintenance/MidiInfoJson.h"

#include "maintenance/MidiRecordValues.h"
#include "maintenance/TrappedSink.h"
#include "midi/Failure.h"

#include <QDateTime>
#include <QJsonArray>

namespace sdx::maintenance {
namespace {

QJsonValue jsonValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime local = value.toDateTime();
        // With a fixed UTC offset ISODate writes the offset too, such as +02:00; a plain local
        // time would be written without one.
        return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    }
    return QJsonValue::fromVariant(value);
}

} // namespace

QJsonObject midiInfoJson(const QString& path, const MidiFileRead& file)
{
    midi::CollectingSink sink;
    MidiRecordValues values(file, sink);
    QJsonObject object;
    object.insert(QStringLiteral("LongName"), path);
    values.setAnalysisFields(path, [&](const QString& field, const QVariant& value) {
        if (field == QLatin1String("LengthTime")) {
            // The text comes from playTime(), not from the value passed in; without a play time
            // the key stays, holding null.
            const auto& time = values.playTime();
            object.insert(field, time ? QJsonValue(QString::fromStdString(time->text())) : QJsonValue());
        } else {
            object.insert(field, jsonValue(value));
        }
    });
    QJsonArray failures;
    for (const midi::Failure& f : sink.failures)
        failures.append(failureMessage(f));
    object.insert(QStringLiteral("failures"), failures);
    return object;
}

} // namespace sdx::maintenance
