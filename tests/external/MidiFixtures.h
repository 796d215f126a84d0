#pragma once

#include "midi/SmfBuilder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace sdx::test {

// A Standard MIDI File of `quarters` organ notes at 120 beats per minute: it plays
// for quarters / 2 seconds.
inline QByteArray organNotes(int quarters)
{
    TrackBuilder track;
    track.tempo(0, 500000).raw(0, { 0xC0, 16 }); // drawbar organ: sounds at once, stops at once
    for (int i = 0; i < quarters; ++i)
        track.noteOn(0, static_cast<std::uint8_t>(60 + i % 12), 100)
            .noteOn(480, static_cast<std::uint8_t>(60 + i % 12), 0);
    track.end();
    const Bytes bytes = smf(0, 480, { track });
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A format 0 file of organ notes whose track stops before its End of Track, its
// length naming bytes that are not there: the end of a download that was cut off.
// `endless` instead ends the track exactly at its length, still without End of Track.
inline QByteArray cutOffTrack(int quarters, bool endless = false)
{
    TrackBuilder track;
    track.tempo(0, 500000).raw(0, { 0xC0, 16 });
    for (int i = 0; i < quarters; ++i)
        track.noteOn(0, static_cast<std::uint8_t>(60 + i % 12), 100)
            .noteOn(480, static_cast<std::uint8_t>(60 + i % 12), 0);
    const auto length = static_cast<std::uint32_t>(track.events().size() + (endless ? 0 : 40));
    Bytes bytes = headerChunk(0, 1, 480);
    append(bytes, trackChunk(track.events(), length));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

inline QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// The 16-bit PCM samples of a WAV file, with its rate and channel count.
struct WavAudio
{
    int rate = 0;
    int channels = 0;
    QList<qint16> samples;

    // Seconds from the first audible frame to the end.
    double audibleSeconds(int threshold = 64) const
    {
        for (qsizetype i = 0; i < samples.size(); ++i) {
            if (qAbs(samples[i]) > threshold)
                return double(samples.size() - i) / channels / rate;
        }
        return 0;
    }
    int peak() const
    {
        int peak = 0;
        for (qint16 s : samples)
            peak = qMax(peak, qAbs(int(s)));
        return peak;
    }
};

inline WavAudio readWav(const QString& path)
{
    QFile file(path);
    WavAudio audio;
    if (!file.open(QIODevice::ReadOnly))
        return audio;
    const QByteArray bytes = file.readAll();
    auto le16 = [&](qsizetype at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
    auto le32 = [&](qsizetype at) { return qint64(le16(at)) | qint64(le16(at + 2)) << 16; };
    if (!bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return audio;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        qint64 size = le32(at + 4);
        if (id == "fmt ") {
            audio.channels = le16(at + 10);
            audio.rate = int(le32(at + 12));
        } else if (id == "data") {
            size = qMin<qint64>(size, bytes.size() - at - 8);
            for (qsizetype i = 0; i + 1 < size; i += 2)
                audio.samples << qint16(le16(at + 8 + i));
        }
        at += 8 + size + (size & 1);
    }
    return audio;
}

} // namespace sdx::test
