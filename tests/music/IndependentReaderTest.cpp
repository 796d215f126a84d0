// The details of real-looking files checked against mido, a reader of its own (Debian's
// python3-mido, see scripts/install-deps.sh --test), run as a process on the same files.
#include "midi/SmfBuilder.h"

#include "music/MusicDetails.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <random>

using namespace sdx::music;
using namespace sdx::test;

namespace {

// A song: a conductor track with tempo and metre changes and markers, a lyrics track,
// melodic tracks with names (some in Windows-1252), bank selects and program changes
// in the middle, overlapping notes of one key and note-ons never ended, and drums.
Bytes song(unsigned seed)
{
    std::mt19937 random(seed);
    auto pick = [&](unsigned n) { return static_cast<std::uint8_t>(random() % n); };
    TrackBuilder conductor;
    conductor.meta(0, 0x03, text("Conductor")).tempo(0, 500000).timeSignature(0, 4, 2);
    // Seeds 1, 4, 7 and 10 get a GS reset, seeds 2, 5, 8 and 11 an XG reset, the others neither.
    // The GM reset follows on the same tick in every song, so both readers must settle on one
    // standard when two are announced.
    if (seed % 3 == 1)
        conductor.sysex(0, { 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7 });
    else if (seed % 3 == 2)
        conductor.sysex(0, { 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 });
    conductor.sysex(0, { 0x7E, 0x7F, 0x09, 0x01, 0xF7 });
    // 1920 ticks are four quarters at division 480, one 4/4 bar, so each marker falls on a bar
    // line with a tempo event on the same tick.
    for (int i = 0; i < 4; ++i)
        conductor.meta(1920, 0x06, text("Part " + std::to_string(i))).tempo(0, 400000 + random() % 300000);
    conductor.timeSignature(0, 3, 2).end(0);
    std::vector<TrackBuilder> tracks { conductor };

    TrackBuilder words;
    words.meta(0, 0x03, text("Words"));
    // The limit is drawn anew at each test, which gives 20 to 49 lyrics and also moves the random
    // sequence for everything built after it.
    for (int i = 0; i < 20 + pick(30); ++i)
        words.meta(random() % 200, 0x05, text("la "));
    tracks.push_back(words.end(0));

    const int melodic = 2 + pick(5);
    for (int t = 0; t < melodic; ++t) {
        // With two to six melodic tracks the channels are 0 to 5; the step over index 9 matters
        // only if that number is raised.
        const int channel = t < 9 ? t : t + 1; // never channel 10
        const auto st = [&](std::uint8_t kind) { return static_cast<std::uint8_t>(kind | channel); };
        TrackBuilder track;
        // Odd tracks carry a lone 0xFC, which is not valid UTF-8 and has to be read as
        // Windows-1252; even tracks carry a valid three-byte UTF-8 dash.
        track.meta(
            0, 0x03, t % 2 ? text("Fl\xFCgel " + std::to_string(t)) : text("Stimme \xE2\x80\x93 " + std::to_string(t)));
        track.meta(0, 0x04, text("Instrument " + std::to_string(t)));
        if (t % 2)
            track.raw(0, { st(0xB0), 0, pick(3) }).raw(0, { st(0xB0), 32, pick(2) });
        if (t != 1) // track 1 keeps program 0 until its first change
            track.raw(0, { st(0xC0), pick(128) });
        // Keys waiting for their note-off, oldest first.
        std::vector<std::uint8_t> held;
        for (int n = 0; n < 200 + pick(200); ++n) {
            const std::uint8_t key = static_cast<std::uint8_t>(30 + pick(60));
            track.raw(pick(120), { st(0x90), key, static_cast<std::uint8_t>(1 + pick(126)) });
            held.push_back(key);
            // This second note-on is not added to held, so the one note-off queued for the pair
            // does not end both. It carries no status byte and must directly follow the 0x90 event
            // above.
            if (random() % 4 == 0)
                track.raw(0, { key, 70 }); // the same key again, running status: overlapping
            // The bound, 1 to 4, is drawn again on each pass. At least one key always stays held,
            // and at most four are left when the loop ends.
            while (held.size() > 1 + random() % 4) {
                const std::uint8_t k = held.front();
                held.erase(held.begin());
                // Both ways of ending a note are mixed, so a reader that takes velocity 0 for a
                // new note would count too many.
                if (random() % 2)
                    track.raw(pick(60), { st(0x80), k, 64 });
                else
                    track.raw(pick(60), { st(0x90), k, 0 });
            }
            // Only the bank MSB is sent here, so an LSB chosen at the start of an odd track is not
            // sent again.
            if (random() % 60 == 0) // mid-song: another bank and program
                track.raw(0, { st(0xB0), 0, pick(4) }).raw(0, { st(0xC0), pick(128) });
        }
        tracks.push_back(track.end(pick(200))); // the keys still held never end
    }

    TrackBuilder drums;
    // Channel index 9 is the drum channel. Keys run from 35 to 81, and each hit ends after 10
    // ticks, before the next one starts.
    drums.meta(0, 0x03, text("Drums")).raw(0, { 0xC9, 16 });
    for (int n = 0; n < 300; ++n) {
        const std::uint8_t key = static_cast<std::uint8_t>(35 + pick(47));
        drums.raw(pick(100), { 0x99, key, 100 }).raw(10, { 0x89, key, 0 });
    }
    // Even seeds have no drum track, so the drum flag and drum keys are compared both with and
    // without percussion.
    if (seed % 2)
        tracks.push_back(drums.end(0));
    return smf(1, 480, tracks);
}

QJsonArray programsOf(const ChannelMusic& c)
{
    QJsonArray a;
    for (const ProgramUse& p : c.programs)
        a.append(p.program);
    return a;
}

// One [MSB, LSB] pair per program use, in the same order as programsOf, so the two arrays match
// index by index.
QJsonArray banksOf(const ChannelMusic& c)
{
    QJsonArray a;
    for (const ProgramUse& p : c.programs)
        a.append(QJsonArray { p.bankMsb, p.bankLsb });
    return a;
}

// fromStdString decodes UTF-8, so the names must already have been converted from the file's own
// encoding.
QJsonArray texts(const std::vector<std::string>& list)
{
    QJsonArray a;
    for (const std::string& s : list)
        a.append(QString::fromStdString(s));
    return a;
}

// Writes twelve songs to a temporary directory, has one mido process read them all, and compares
// its output, one JSON object per line in argument order, with collectMusicDetails on the same
// bytes.
TEST(IndependentReader, MidoReadsTheSameDetailsFromRealLookingFiles)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString script = QStringLiteral(SDX_SOURCE_DIR "/tests/music/mido_details.py");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<Bytes> files;
    QStringList arguments { script };
    // Seeds 1 to 12 meet every pairing of reset kind (seed % 3) and drum track (seed % 2) twice.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        files.push_back(song(seed));
        const QString path = dir.filePath(QStringLiteral("song%1.mid").arg(seed));
        // The file object ends with each pass, which flushes and closes the song before the
        // process starts.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(files.back().data()), static_cast<qint64>(files.back().size()));
        arguments << path;
    }
    QProcess mido;
    mido.start(python, arguments);
    ASSERT_TRUE(mido.waitForFinished(60000));
    ASSERT_EQ(mido.exitCode(), 0) << "python3-mido is needed (scripts/install-deps.sh --test): "
                                  << mido.readAllStandardError().toStdString();
    // Without trimming, the final newline would add an empty entry and the count below would not
    // match.
    const QList<QByteArray> lines = mido.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(files.size()));

    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("song" + std::to_string(i + 1));
        const QJsonObject want = QJsonDocument::fromJson(lines[static_cast<qsizetype>(i)]).object();
        const MusicDetails d = collectMusicDetails(files[i]);
        // A missing JSON number reads as 0, so this floor keeps two empty results from passing as
        // equal.
        EXPECT_GT(d.notes, 500u);
        EXPECT_EQ(static_cast<qint64>(d.notes), want["notes"].toInteger());
        EXPECT_EQ(d.drums, want["drums"].toBool());
        EXPECT_EQ(static_cast<qint64>(d.polyphony), want["polyphony"].toInteger());
        // A song without a standard must be an explicit JSON null: a missing key is undefined,
        // which does not equal null.
        const char* standard = standardName(d.standard);
        EXPECT_EQ(standard ? QJsonValue(standard) : QJsonValue(), want["standard"]);
        EXPECT_EQ(static_cast<qint64>(d.lyrics), want["lyrics"].toInteger());
        EXPECT_EQ(static_cast<qint64>(d.markers), want["markers"].toInteger());
        EXPECT_EQ(static_cast<qint64>(d.tempoChanges), want["tempos"].toInteger());
        EXPECT_EQ(static_cast<qint64>(d.timeSignatureChanges), want["timeSignatures"].toInteger());
        EXPECT_EQ(texts(d.trackNames), want["trackNames"].toArray());
        EXPECT_EQ(texts(d.instrumentNames), want["instrumentNames"].toArray());
        // Keys are gathered in ascending order, and arrays compare element by element, so the
        // script's list must ascend too.
        QJsonArray keys;
        for (int k = 0; k < 128; ++k)
            if (d.drumKeys.test(static_cast<std::size_t>(k)))
                keys.append(k);
        EXPECT_EQ(keys, want["drumKeys"].toArray());
        const QJsonArray channels = want["channels"].toArray();
        // Asserted rather than expected, because the loop indexes both lists with one counter.
        ASSERT_EQ(static_cast<qsizetype>(d.channels.size()), channels.size());
        for (std::size_t c = 0; c < d.channels.size(); ++c) {
            const ChannelMusic& got = d.channels[c];
            const QJsonObject w = channels[static_cast<qsizetype>(c)].toObject();
            SCOPED_TRACE("channel " + std::to_string(got.channel));
            EXPECT_EQ(got.channel, w["channel"].toInt());
            EXPECT_EQ(programsOf(got), w["programs"].toArray());
            EXPECT_EQ(banksOf(got), w["banks"].toArray());
            EXPECT_EQ(static_cast<qint64>(got.notes), w["notes"].toInteger());
            EXPECT_EQ(got.lowest, w["lowest"].toInt());
            EXPECT_EQ(got.highest, w["highest"].toInt());
        }
    }
}

} // namespace
