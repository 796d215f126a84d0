/*
 * Turns the contents of one MIDI file into its catalogue fields. Construction fixes the tempo
 * first, because the walk that measures the length takes it as input; the field setters then hand
 * out those results and run the remaining analysis, with failures going to one shared sink.
 */
#include "maintenance/MidiRecordValues.h"

#include "maintenance/Windows1252.h"
#include "midi/HeaderValues.h"
#include "midi/Lyrics.h"
#include "midi/MetaEvents.h"
#include "midi/SequenceLength.h"
#include "platform/MountTable.h"
#include "platform/NativePath.h"

#include <QTime>

namespace sdx::maintenance {
namespace {

QString latin(const std::string& ascii)
{
    return QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size()));
}

} // namespace

// Holds the file and the sink by reference, so both must outlive this object.
MidiRecordValues::MidiRecordValues(const MidiFileRead& file, midi::FailureSink& sink, Walk walk)
    : m_file(file)
    , m_sink(sink)
    , m_prefix(file.bytes)
{
    m_tempo = midi::GetBPM(m_prefix, m_sink);
    // GetTrackLength's value, with the notes (and, when asked, the details and the
    // signature) collected in the same walk.
    if (walk == Walk::WithDetailsAndSignature) {
        m_whole = similarity::analyseEvents(file.bytes, m_tempo);
        m_length = m_whole->measure.sixteenths;
        // Moved, not copied: from here on the fingerprint is read through m_music, while m_whole
        // keeps the details, signature and picture.
        m_music = std::move(m_whole->music);
    } else {
        m_length = midi::measureSequence(file.bytes, m_tempo, m_music).sixteenths;
    }
}

QVariant MidiRecordValues::playTimeValue(const std::optional<midi::PlayTime>& time)
{
    // An invalid QVariant stands for null; 125 seconds would become 00:02:05.
    if (!time)
        return {};
    return QTime(0, 0).addSecs(time->secondsOfDay());
}

void MidiRecordValues::setNewRecordFields(const QString& path, const QString& diskVolume, const FieldSetter& set)
{
    set(QStringLiteral("LongName"), storedFileName(path, diskVolume));
    set(QStringLiteral("DiskVolume"), diskVolume);
    setAnalysisFields(path, set);
}

void MidiRecordValues::setAnalysisFields(const QString& path, const FieldSetter& set)
{
    set(QStringLiteral("FileSize"), m_file.size);
    set(QStringLiteral("LastDate"), m_file.lastChanged);
    set(QStringLiteral("MidiFormat"), int { midi::GetMidiType(m_prefix, m_sink) });
    set(QStringLiteral("NumberOfTracks"), int { midi::GetTracks(m_prefix, m_sink) });
    set(QStringLiteral("KeySign"), latin(midi::GetKeySign(m_prefix, m_sink)));
    set(QStringLiteral("Tempo"), int { m_tempo });
    set(QStringLiteral("TimeSign"), latin(midi::GetTimeSign(m_prefix, m_sink)));
    set(QStringLiteral("Length"), m_length);
    set(QStringLiteral("CopyrightNotice"), fromWindows1252(midi::GetCopyright(m_prefix, m_sink)));
    m_playTime = midi::ConvertTime(m_tempo, m_length, m_sink);
    set(QStringLiteral("LengthTime"), playTimeValue(m_playTime));
    set(QStringLiteral("Lyrics"),
        m_lyricsAnswer ? *m_lyricsAnswer : midi::GetLyricsInfo(platform::encodePath(path).toStdString(), m_sink));
}

} // namespace sdx::maintenance
