#include "external/AudioOutput.h"
#include "external/FluidEngine.h"
#include "external/MMControl.h"
#include "external/PlayMode.h"

#include "FakePlayHost.h"
#include "MidiFixtures.h"
#include "midi/SequenceLength.h"
#include "support/GuiWait.h"
#include "support/MemorySettings.h"
#include "support/ScriptedToolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace sdx::external {
namespace {

using test::FakePlayHost;

// Playback through FluidSynth's file driver: the "sound" is a WAV file written in
// real time, so no sound card or server is needed.
class PlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so no test goes on without
        // a directory to write to.
        ASSERT_TRUE(m_dir.isValid());
        m_wav = m_dir.path() + QStringLiteral("/out.wav");
        setAudioOutput({ { QStringLiteral("file") }, m_wav });
        host.title = QStringLiteral("Air on the G string");
    }
    void TearDown() override { resetAudioOutput(); }

    QString midiFile(const QString& name, const QByteArray& bytes)
    {
        return test::writeBytes(m_dir.path() + QLatin1Char('/') + name, bytes);
    }

    // Polls the control every 5 ms and returns false if it still plays after the given time. It
    // does not run the status check, so play mode itself is still on when this returns.
    static bool waitWhilePlaying(PlayMode& mode, int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (mode.MMControl1().mode() == mci::ModePlay) {
            if (timer.elapsed() > milliseconds)
                return false;
            QThread::msleep(5);
        }
        return true;
    }

    // Until the file output holds the given seconds of sound: it renders in real time,
    // so the music has played that long.
    bool renderedFor(double seconds) const
    {
        constexpr double kBytesPerSecond = 44100.0 * 2 * 2; // the driver's 16-bit stereo
        return test::waitUntil([&] { return QFileInfo(m_wav).size() > 44 + seconds * kBytesPerSecond; }, 20000);
    }

    // Whether anything of this process still has the WAV output open.
    bool outputStillOpen() const
    {
        const QString target = QFileInfo(m_wav).canonicalFilePath();
        QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget() == target)
                return true;
        }
        return false;
    }

    static bool waitWhileLoading(PlayMode& mode)
    {
        QElapsedTimer timer;
        timer.start();
        // The engine pointer is tested first because it may still be null. The limit of 20 seconds
        // turns a load that does not finish into a failure instead of a hang.
        while (!mode.MMControl1().engine() || !mode.MMControl1().engine()->soundFontReady()) {
            if (timer.elapsed() > 20000)
                return false;
            QThread::msleep(5);
        }
        return true;
    }

    // The start failed: the message, then play mode off as the status check leaves it.
    // With reason parts, the message has a second line holding them in this order;
    // without, it is the one line.
    void expectStartFailed(const QString& text, const QStringList& reasonParts = {})
    {
        ASSERT_EQ(toolkit.boxes().size(), 1);
        const QStringList lines = toolkit.boxes()[0].text.split(QLatin1Char('\n'));
        EXPECT_EQ(lines[0], text);
        if (reasonParts.isEmpty()) {
            EXPECT_EQ(lines.size(), 1) << toolkit.boxes()[0].text.toStdString();
        } else {
            ASSERT_EQ(lines.size(), 2) << toolkit.boxes()[0].text.toStdString();
            qsizetype at = 0;
            for (const QString& part : reasonParts) {
                const qsizetype found = lines[1].indexOf(part, at);
                EXPECT_GE(found, 0) << part.toStdString() << " in " << lines[1].toStdString();
                at = found < 0 ? at : found + part.size();
            }
        }
        EXPECT_EQ(toolkit.boxes()[0].icon(), mb::Critical);
        EXPECT_EQ(toolkit.boxes()[0].title, kMciErrorTitle);
        EXPECT_FALSE(host.buttonPressed);
        EXPECT_FALSE(host.bMode);
        EXPECT_EQ(host.caption, kAppTitle);
        ASSERT_FALSE(host.rules.isEmpty());
        EXPECT_EQ(host.rules.last(), QStringLiteral("enable"));
    }

    test::ScriptedToolkit toolkit;
    test::MemorySettings settings;
    FakePlayHost host;
    QTemporaryDir m_dir;
    QString m_wav;
};

TEST_F(PlaybackTest, AFileRendersAudibleSoundForItsPlayLength)
{
    host.longName = midiFile(QStringLiteral("six quarters.mid"), test::organNotes(6)); // 3.0 s
    {
        // The inner scope ends the PlayMode before the WAV file is read.
        PlayMode mode(host);
        host.press(mode);
        EXPECT_TRUE(toolkit.boxes().isEmpty());
        EXPECT_EQ(host.caption, QStringLiteral("Sonduvex32, playing Air on the G string"));
        EXPECT_EQ(mode.MMControl1().mode(), mci::ModePlay);
        EXPECT_EQ(mode.MMControl1().updateInterval(), 6000);
        EXPECT_EQ(host.rules, QStringList { QStringLiteral("disable") });
        ASSERT_TRUE(waitWhilePlaying(mode, 20000));
        // The end seen: the status check ends play mode.
        mode.MMControl1_StatusUpdate();
        EXPECT_FALSE(host.buttonPressed);
        EXPECT_FALSE(host.bMode);
        EXPECT_EQ(host.caption, kAppTitle);
        EXPECT_EQ(mode.MMControl1().updateInterval(), 0);
        EXPECT_EQ(host.rules.last(), QStringLiteral("enable"));
    } // the engine goes with play mode and closes the WAV file
    const test::WavAudio audio = test::readWav(m_wav);
    // readWav returns a rate of 0 when it finds no usable file, and the length below is divided by
    // that rate.
    ASSERT_GT(audio.rate, 0);
    EXPECT_GT(audio.peak(), 1000);
    // The length counts from the first sample louder than the threshold, so silence written before
    // the notes start does not add to it. With two channels at 44100 frames a second, 264600
    // remaining samples give 264600 / 2 / 44100 = 3.0 seconds.
    EXPECT_NEAR(audio.audibleSeconds(), 3.0, 0.3);
}

// The play clock a view follows: the player's tick of the file that plays, and a
// seek, one asked for while the soundfont still loads too.
TEST_F(PlaybackTest, ThePlayClockGivesThePlayersTickAndMovesIt)
{
    host.longName = midiFile(QStringLiteral("eighty quarters.mid"), test::organNotes(80)); // 40 s, 480 a quarter
    PlayMode mode(host);
    MMControl& control = mode.MMControl1();
    EXPECT_FALSE(control.playPosition());
    EXPECT_FALSE(control.seekPlay(480));
    QElapsedTimer sincePress;
    sincePress.start();
    host.press(mode);
    ASSERT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_TRUE(control.seekPlay(30 * 480));
    // 15 s into the music in less than 15 s: the play started where it was asked to
    // (the file output renders in real time).
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto at = control.playPosition();
            return at && at->tick > 30 * 480;
        },
        14000));
    EXPECT_LT(sincePress.elapsed(), 15000);
    EXPECT_EQ(control.playPosition()->fileName, host.longName);
    // Back near the start while it plays: it plays on from there.
    EXPECT_TRUE(control.seekPlay(480));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto at = control.playPosition();
            return at && at->tick > 2 * 480 && at->tick < 30 * 480;
        },
        20000));
    bool off = false;
    mode.EnablePlayMid(off);
    EXPECT_FALSE(control.playPosition());
    EXPECT_FALSE(control.seekPlay(480));
}

TEST_F(PlaybackTest, RaisingTheButtonStopsAtOnce)
{
    host.longName = midiFile(QStringLiteral("long.mid"), test::organNotes(40)); // 20 s
    PlayMode mode(host);
    host.press(mode);
    ASSERT_EQ(mode.MMControl1().mode(), mci::ModePlay);
    ASSERT_TRUE(renderedFor(0.25));
    host.bMode = false; // the user raised the button
    bool off = false;
    mode.EnablePlayMid(off);
    EXPECT_NE(mode.MMControl1().mode(), mci::ModePlay);
    ASSERT_NE(mode.MMControl1().engine(), nullptr);
    EXPECT_FALSE(mode.MMControl1().engine()->playing());
    EXPECT_EQ(host.caption, kAppTitle);
    EXPECT_EQ(host.rules.last(), QStringLiteral("enable"));
}

TEST_F(PlaybackTest, ClosingWhilePlayingLeavesNothingSounding)
{
    host.longName = midiFile(QStringLiteral("long.mid"), test::organNotes(40));
    {
        PlayMode mode(host);
        host.press(mode);
        ASSERT_TRUE(waitWhileLoading(mode));
        ASSERT_TRUE(renderedFor(0.25));
        ASSERT_TRUE(outputStillOpen());
    } // the window goes while the file plays
    EXPECT_FALSE(outputStillOpen()); // the output is gone
    const test::WavAudio audio = test::readWav(m_wav);
    EXPECT_GT(audio.peak(), 1000); // a finished file that held sound
    EXPECT_LT(audio.audibleSeconds(), 5.0);
}

TEST_F(PlaybackTest, StartFailuresShowTheirMessageAndEndPlayMode)
{
    struct Case
    {
        const char* name;
        QString fileName; // empty: a file that does not exist
        QByteArray contents;
        AudioOutput output;
        QString soundFont;
        QString message;
        QStringList reason; // what the second line holds, in order; none: no second line
    };
    const AudioOutput file { { QStringLiteral("file") }, m_wav };
    const QString unwritable = m_dir.path() + QStringLiteral("/no such folder/out.wav");
    const Case cases[] = {
        { "missing file", QString(), {}, file, {}, kMciFileNotFound, {} },
        { "text file named .mid", QStringLiteral("notes.mid"), "These are my notes.\n", file, {}, kMciErrorText, {} },
        { "header without a sequence", QStringLiteral("empty.mid"), QByteArray("MThd\0\0\0\6\0\0\0\1\1\xe0", 14), file,
            {}, kMciErrorText, {} },
        { "track cut off before its End of Track", QStringLiteral("cut.mid"), test::cutOffTrack(4), file, {},
            kMciErrorText,
            { QStringLiteral("FluidSynth cannot read this MIDI file: "), QStringLiteral("Unexpected end of file") } },
        { "an output that cannot open", QStringLiteral("ok.mid"), test::organNotes(1),
            { { QStringLiteral("file") }, unwritable }, {}, kMciErrorText,
            { QStringLiteral("No audio output could be opened"), QStringLiteral("file: "),
                QStringLiteral("Failed to open audio file"), unwritable } },
        { "no driver opens, each says why", QStringLiteral("ok1.mid"), test::organNotes(1),
            { { QStringLiteral("no-such-driver"), QStringLiteral("file") }, unwritable }, {}, kMciErrorText,
            { QStringLiteral("No audio output could be opened"), QStringLiteral("no-such-driver: "),
                QStringLiteral("'no-such-driver'"), QStringLiteral("file: "), unwritable } },
        { "no soundfont", QStringLiteral("ok2.mid"), test::organNotes(1), file, QStringLiteral("/nonexistent/gm.sf2"),
            kMciErrorText, { QStringLiteral("The soundfont /nonexistent/gm.sf2 does not exist.") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit.clear();
        host.rules.clear();
        setAudioOutput(c.output);
        settings.setValue(key::SoundFont, c.soundFont);
        host.longName
            = c.fileName.isEmpty() ? m_dir.path() + QStringLiteral("/gone.mid") : midiFile(c.fileName, c.contents);
        PlayMode mode(host);
        toolkit.answerBox(answer::Ok);
        host.press(mode);
        expectStartFailed(c.message, c.reason);
        EXPECT_EQ(mode.MMControl1().mode(), mci::ModeNotOpen);
        EXPECT_EQ(mode.MMControl1().updateInterval(), 0);
    }
}

// Our own check measures the cut-off track as a sequence; FluidSynth's reader is the
// one that refuses it, and only when the track really runs out mid-file.
TEST_F(PlaybackTest, FluidSynthsReaderIsAskedAtOnce)
{
    const QByteArray cut = test::cutOffTrack(4);
    const auto* data = reinterpret_cast<const std::uint8_t*>(cut.constData());
    ASSERT_GT(midi::GetTrackLength({ data, static_cast<std::size_t>(cut.size()) }, 120), 0);
    EXPECT_EQ(FluidEngine::refusal(cut), QStringLiteral("Unexpected end of file"));
    EXPECT_EQ(FluidEngine::refusal(test::cutOffTrack(4, true)), QString());
    EXPECT_EQ(FluidEngine::refusal(test::organNotes(4)), QString());
}

// A soundfont that does not load: the message names it with the loader's words as soon
// as the load has failed (not at the next status check, 6 s on), play mode ends, and
// the next play loads again, here the system's soundfont, and sounds.
TEST_F(PlaybackTest, ADamagedSoundFontIsReportedAndTheNextPlayLoadsAgain)
{
    QByteArray head;
    {
        QFile system(soundFontPath());
        ASSERT_TRUE(system.open(QIODevice::ReadOnly));
        head = system.read(65536);
    }
    const struct
    {
        const char* name;
        QByteArray contents;
        QString words;
    } cases[] = {
        { "garbage bytes", QByteArray(4096, '\x5a'), QStringLiteral("Not a RIFF file") },
        { "cut off after 64 KiB", head, QStringLiteral("SoundFont file size mismatch") },
    };
    host.longName = midiFile(QStringLiteral("two quarters.mid"), test::organNotes(2));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit.clear();
        host.rules.clear();
        const QString broken = test::writeBytes(m_dir.path() + QStringLiteral("/My GM.sf2"), c.contents);
        settings.setValue(key::SoundFont, broken);
        PlayMode mode(host);
        toolkit.answerBox(answer::Ok);
        host.press(mode);
        ASSERT_TRUE(test::waitUntil([&] { return !toolkit.boxes().isEmpty(); }, 10000));
        expectStartFailed(kMciErrorText,
            { QStringLiteral("The soundfont ") + broken + QStringLiteral(" could not be loaded: "), c.words });
        EXPECT_EQ(mode.MMControl1().mode(), mci::ModeNotOpen);
        EXPECT_EQ(mode.MMControl1().updateInterval(), 0);

        toolkit.clear();
        settings.setValue(key::SoundFont, QString());
        QFile::remove(m_wav);
        host.press(mode);
        EXPECT_TRUE(toolkit.boxes().isEmpty());
        EXPECT_EQ(mode.MMControl1().mode(), mci::ModePlay);
        ASSERT_TRUE(waitWhileLoading(mode));
        ASSERT_TRUE(waitWhilePlaying(mode, 20000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(toolkit.boxes().isEmpty());
        mode.MMControl1().setCommand(QStringLiteral("Close")); // the WAV file is complete
        EXPECT_GT(test::readWav(m_wav).peak(), 1000);
    }
}

TEST_F(PlaybackTest, TheSoundFontSettingOverridesTheSystemOne)
{
    EXPECT_TRUE(soundFontPath().endsWith(QStringLiteral(".sf2")));
    settings.setValue(key::SoundFont, QStringLiteral("/home/me/My GM.sf2"));
    // The configured path comes back as it stands, though the test creates no such file.
    EXPECT_EQ(soundFontPath(), QStringLiteral("/home/me/My GM.sf2"));
}

} // namespace
} // namespace sdx::external
