#pragma once

// Generated tunes and their versions, written as Standard MIDI Files: the set the
// similarity figure is measured on. A tune has a melody, a bass, block chords and
// drums; tunes of one style share the scale, the rhythm patterns of the bars and the
// chord progressions, and differ in their melodies.

#include "midi/SmfBuilder.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace sdx::test::tunes {

struct Note
{
    std::uint32_t tick; // at 480 per quarter until resolution() changes it
    std::uint32_t length;
    int key;
    int channel;
    int velocity = 90;
};

struct Tune
{
    std::vector<Note> notes;
    std::uint16_t division = 480;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tempi { { 0, 500000 } }; // (tick, µs per quarter)
    std::map<int, int> programs { { 0, 0 }, { 1, 33 }, { 2, 48 } };
    int format = 1;

    std::uint32_t end() const
    {
        std::uint32_t last = 0;
        for (const Note& n : notes)
            last = std::max(last, n.tick + n.length);
        return last;
    }
};

inline constexpr int kMelody = 0;
inline constexpr int kBass = 1;
inline constexpr int kChords = 2;
inline constexpr int kDrums = 9;

struct Style
{
    std::vector<int> scale; // semitones above the tonic
    int tonic;
    std::vector<std::vector<int>> bars; // rhythm patterns: note lengths in sixteenths, summing to 16
    std::vector<std::vector<int>> progressions; // scale degrees, one chord per bar
};

inline std::vector<Style> styles()
{
    return {
        // Pop in C major: even eighths and quarters, I-V-vi-IV and friends.
        { { 0, 2, 4, 5, 7, 9, 11 }, 60, { { 4, 4, 4, 4 }, { 2, 2, 4, 2, 2, 4 }, { 4, 2, 2, 8 }, { 2, 2, 2, 2, 4, 4 } },
            { { 0, 4, 5, 3 }, { 0, 5, 3, 4 }, { 0, 3, 4, 4 } } },
        // A waltz-like minor in A: dotted rhythms.
        { { 0, 2, 3, 5, 7, 8, 10 }, 57, { { 6, 2, 8 }, { 3, 1, 4, 4, 4 }, { 6, 2, 4, 4 }, { 8, 4, 4 } },
            { { 0, 3, 4, 0 }, { 0, 5, 3, 4 }, { 0, 6, 5, 4 } } },
        // A busy reel in D major: running sixteenths.
        { { 0, 2, 4, 5, 7, 9, 11 }, 62,
            { { 1, 1, 1, 1, 2, 2, 2, 2, 4 }, { 2, 1, 1, 2, 2, 2, 1, 1, 4 }, { 1, 1, 2, 4, 4, 4 } },
            { { 0, 3, 4, 0 }, { 0, 4, 5, 3 }, { 0, 0, 3, 4 } } },
    };
}

inline int scaleKey(const Style& style, int degree)
{
    const int n = static_cast<int>(style.scale.size());
    const int octave = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
    return style.tonic + 12 * octave + style.scale[static_cast<std::size_t>(degree - octave * n)];
}

// A tune of the style: phrases of four bars in the form A B A' C B A'', where each
// return of A has a bar of its own, a bass on each beat and a chord per bar.
inline Tune makeTune(const Style& style, unsigned seed)
{
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::vector<int>& progression = style.progressions[pick(style.progressions.size())];
    int degree = 4;
    const auto melodyBar = [&] {
        std::vector<std::pair<int, int>> bar; // (sixteenths, degree)
        for (int length : style.bars[pick(style.bars.size())]) {
            static constexpr int kMoves[] = { -1, 1, -1, 1, -2, 2, 0, -3, 3, 4, -4, 5 };
            degree = std::clamp(degree + kMoves[pick(std::size(kMoves))], -2, 11);
            bar.push_back({ length, degree });
        }
        return bar;
    };
    using Phrase = std::vector<std::vector<std::pair<int, int>>>;
    const auto phrase = [&] {
        Phrase p;
        for (int i = 0; i < 4; ++i)
            p.push_back(melodyBar());
        return p;
    };
    const Phrase a = phrase();
    const Phrase b = phrase();
    const Phrase c = phrase();
    Phrase a2 = a;
    a2[3] = melodyBar();
    Phrase a3 = a;
    a3[3] = melodyBar();
    Tune tune;
    std::uint32_t bar = 0;
    for (const Phrase* p : std::vector<const Phrase*> { &a, &b, &a2, &c, &b, &a3 }) {
        for (std::size_t i = 0; i < p->size(); ++i, ++bar) {
            const std::uint32_t start = bar * 1920;
            std::uint32_t at = start;
            for (const auto& [length, d] : (*p)[i]) {
                tune.notes.push_back(
                    { at, static_cast<std::uint32_t>(length) * 120 - 10, scaleKey(style, d), kMelody });
                at += static_cast<std::uint32_t>(length) * 120;
            }
            const int root = progression[i];
            for (std::uint32_t beat = 0; beat < 4; ++beat)
                tune.notes.push_back(
                    { start + beat * 480, 400, scaleKey(style, root + (beat == 2 ? 4 : 0)) - 24, kBass, 80 });
            for (int third = 0; third < 3; ++third)
                tune.notes.push_back({ start, 1800, scaleKey(style, root + 2 * third) - 12, kChords, 60 });
            for (std::uint32_t eighth = 0; eighth < 8; ++eighth)
                tune.notes.push_back({ start + eighth * 240, 60, eighth % 4 == 0 ? 36 : 42, kDrums, 100 });
        }
    }
    return tune;
}

// The file: format 1 with a conductor track and a track per channel (notes and their
// note-offs, a program and a volume controller), or all of it in one track (format 0).
inline Bytes write(const Tune& tune)
{
    struct Event
    {
        std::uint32_t tick;
        int order; // offs before ons at the same tick
        Bytes bytes;
    };
    std::map<int, std::vector<Event>> byChannel;
    std::vector<Event> conductor;
    for (const auto& [tick, micros] : tune.tempi)
        conductor.push_back({ tick, 0,
            { 0xFF, 0x51, 3, static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
                static_cast<std::uint8_t>(micros) } });
    for (const Note& n : tune.notes) {
        auto& events = byChannel[n.channel];
        const auto ch = static_cast<std::uint8_t>(n.channel);
        const auto key = static_cast<std::uint8_t>(std::clamp(n.key, 0, 127));
        events.push_back(
            { n.tick, 1, { static_cast<std::uint8_t>(0x90 | ch), key, static_cast<std::uint8_t>(n.velocity) } });
        events.push_back({ n.tick + n.length, 0, { static_cast<std::uint8_t>(0x80 | ch), key, 0x40 } });
    }
    for (auto& [channel, events] : byChannel) {
        const auto ch = static_cast<std::uint8_t>(channel);
        const auto program = tune.programs.count(channel) ? tune.programs.at(channel) : 0;
        events.push_back({ 0, -2, { static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(program) } });
        events.push_back({ 0, -1, { static_cast<std::uint8_t>(0xB0 | ch), 7, 100 } });
    }
    const auto track = [](std::vector<Event> events) {
        std::stable_sort(events.begin(), events.end(),
            [](const Event& x, const Event& y) { return x.tick != y.tick ? x.tick < y.tick : x.order < y.order; });
        TrackBuilder t;
        std::uint32_t now = 0;
        for (const Event& e : events) {
            t.raw(e.tick - now, e.bytes);
            now = e.tick;
        }
        t.end(0);
        return t;
    };
    if (tune.format == 0) {
        std::vector<Event> all = conductor;
        for (const auto& [channel, events] : byChannel)
            all.insert(all.end(), events.begin(), events.end());
        return smf(0, tune.division, { track(all) });
    }
    std::vector<TrackBuilder> tracks { track(conductor) };
    for (const auto& [channel, events] : byChannel)
        tracks.push_back(track(events));
    return smf(1, tune.division, tracks);
}

// The versions of a tune.
inline Tune transposed(Tune t, int semitones)
{
    for (Note& n : t.notes)
        if (n.channel != kDrums)
            n.key += semitones;
    return t;
}

inline Tune retimed(Tune t, std::uint16_t division, std::uint32_t micros)
{
    for (Note& n : t.notes) {
        n.tick = static_cast<std::uint32_t>((std::uint64_t { n.tick } * division + 240) / 480);
        n.length = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t { n.length } * division / 480));
    }
    t.division = division;
    // A tempo change half way through as well.
    t.tempi = { { 0, micros }, { t.end() / 2, micros * 3 / 4 } };
    return t;
}

inline Tune reorchestrated(Tune t, unsigned seed)
{
    std::mt19937 random(seed);
    const std::map<int, int> channels { { kMelody, 4 }, { kBass, 7 }, { kChords, 0 }, { kDrums, kDrums } };
    for (Note& n : t.notes) {
        n.channel = channels.at(n.channel);
        n.velocity = 30 + static_cast<int>(random() % 97);
    }
    t.programs = { { 4, 73 }, { 7, 32 }, { 0, 19 } };
    t.format = 0;
    return t;
}

// An arpeggio on a channel of its own, eighths through each bar's chord.
inline Tune withTrackAdded(Tune t)
{
    std::vector<Note> added;
    for (const Note& n : t.notes)
        if (n.channel == kChords)
            for (std::uint32_t eighth = 0; eighth < 8; ++eighth)
                if (eighth % 3 == static_cast<std::uint32_t>(n.key % 3))
                    added.push_back({ n.tick + eighth * 240, 200, n.key + 12, 5, 70 });
    t.notes.insert(t.notes.end(), added.begin(), added.end());
    t.programs[5] = 46;
    return t;
}

inline Tune withTrackDropped(Tune t, int channel)
{
    std::erase_if(t.notes, [&](const Note& n) { return n.channel == channel; });
    return t;
}

// The key of a share of the notes (drums aside) moved by one to four semitones.
inline Tune withNotesChanged(Tune t, double share, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::size_t> pitched;
    for (std::size_t i = 0; i < t.notes.size(); ++i)
        if (t.notes[i].channel != kDrums)
            pitched.push_back(i);
    std::shuffle(pitched.begin(), pitched.end(), random);
    pitched.resize(static_cast<std::size_t>(share * static_cast<double>(pitched.size()) + 0.5));
    for (std::size_t i : pitched) {
        const int by = 1 + static_cast<int>(random() % 4);
        t.notes[i].key += random() % 2 ? by : -by;
    }
    return t;
}

inline Tune withStartCut(Tune t, double share)
{
    const auto cut = static_cast<std::uint32_t>(share * t.end());
    std::erase_if(t.notes, [&](const Note& n) { return n.tick < cut; });
    for (Note& n : t.notes)
        n.tick -= cut;
    return t;
}

// The bars from..to (a fifth of the piece) played twice.
inline Tune withSectionRepeated(Tune t, std::uint32_t fromBar, std::uint32_t bars)
{
    const std::uint32_t from = fromBar * 1920;
    const std::uint32_t to = from + bars * 1920;
    std::vector<Note> copy;
    for (Note& n : t.notes) {
        if (n.tick >= from && n.tick < to)
            copy.push_back(n);
        if (n.tick >= to)
            n.tick += to - from;
    }
    for (Note& n : copy)
        n.tick += to - from;
    t.notes.insert(t.notes.end(), copy.begin(), copy.end());
    return t;
}

// Every note-on off the beat by up to spread ticks either way, as played by hand.
inline Tune humanised(Tune t, int spread, unsigned seed)
{
    std::mt19937 random(seed);
    for (Note& n : t.notes) {
        const int by = static_cast<int>(random() % static_cast<unsigned>(2 * spread + 1)) - spread;
        n.tick = static_cast<std::uint32_t>(std::max(0, static_cast<int>(n.tick) + by));
    }
    return t;
}

struct Version
{
    std::string name;
    Tune tune;
};

inline std::vector<Version> versionsOf(const Tune& base, unsigned seed)
{
    return {
        { "transposed +5", transposed(base, 5) },
        { "transposed -3", transposed(base, -3) },
        { "faster, 96 ppq", retimed(base, 96, 375000) },
        { "slower, 1000 ppq", retimed(base, 1000, 750000) },
        { "re-orchestrated", reorchestrated(base, seed) },
        { "track added", withTrackAdded(base) },
        { "bass dropped", withTrackDropped(base, kBass) },
        { "chords dropped", withTrackDropped(base, kChords) },
        { "5% changed", withNotesChanged(base, 0.05, seed + 1) },
        { "10% changed", withNotesChanged(base, 0.10, seed + 2) },
        { "first fifth cut", withStartCut(base, 0.2) },
        { "section repeated", withSectionRepeated(base, 8, 5) },
        { "humanised", humanised(base, 20, seed + 3) },
    };
}

} // namespace sdx::test::tunes
