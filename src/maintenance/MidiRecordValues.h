#pragma once

#include "maintenance/MidiFileRead.h"
#include "midi/FilePrefix.h"
#include "midi/MusicFingerprint.h"
#include "midi/PlayTime.h"
#include "similarity/FileAnalysis.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sdx::midi {
class FailureSink;
}

namespace sdx::maintenance {

// The values one MIDI file gives its catalogue record, formed in the program's order:
// the tempo and the sequence length first (on construction), then the thirteen fields
// one by one, each analysis function being called as its field is set so that its
// failure messages appear in the record's field order. Shared by adding a file, the
// update run and the command-line companion.
class MidiRecordValues
{
public:
    // What the walk over the events collects besides the length and the fingerprint.
    enum class Walk { ValuesOnly, WithDetailsAndSignature };
    MidiRecordValues(const MidiFileRead& file, midi::FailureSink& sink, Walk walk = Walk::ValuesOnly);

    std::int16_t tempo() const { return m_tempo; }
    std::int32_t length() const { return m_length; }
    // The music fingerprint, collected while the sequence length was measured.
    const midi::MusicFingerprint& music() const { return m_music; }
    // The music details and the similarity signature from the same walk; none unless
    // asked for with Walk::WithDetailsAndSignature.
    const music::MusicDetails* details() const { return m_whole ? &m_whole->details : nullptr; }
    const similarity::Signature* signature() const { return m_whole ? &m_whole->signature : nullptr; }
    // The roll's small picture from the same walk (music::rollThumbnail), likewise.
    const std::vector<std::uint8_t>* picture() const { return m_whole ? &m_whole->picture : nullptr; }

    using FieldSetter = std::function<void(const QString& field, const QVariant& value)>;

    // LongName, DiskVolume, then the analysis fields, in the record's order.
    void setNewRecordFields(const QString& path, const QString& diskVolume, const FieldSetter& set);
    // The analysis fields only (FileSize to Lyrics), in the same order.
    void setAnalysisFields(const QString& path, const FieldSetter& set);

    // Lyrics answered beforehand (from the folder's listing) instead of looked up.
    void answerLyricsWith(bool found) { m_lyricsAnswer = found; }

    // The play time of the last field set (nothing after a failure of ConvertTime).
    const std::optional<midi::PlayTime>& playTime() const { return m_playTime; }

    // The store's value of a play time: a time of day (00:60:00 is 01:00:00), or null.
    static QVariant playTimeValue(const std::optional<midi::PlayTime>& time);

private:
    const MidiFileRead& m_file;
    midi::FailureSink& m_sink;
    midi::FilePrefix m_prefix;
    std::int16_t m_tempo = 0;
    std::int32_t m_length = 0;
    midi::MusicFingerprint m_music;
    std::optional<similarity::FileAnalysis> m_whole;
    std::optional<midi::PlayTime> m_playTime;
    std::optional<bool> m_lyricsAnswer;
};

} // namespace sdx::maintenance
