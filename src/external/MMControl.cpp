#include "external/MMControl.h"

#include "external/FluidEngine.h"
#include "maintenance/FileExists.h"
#include "midi/SequenceLength.h"
#include "platform/NativePath.h"

#include <QTimer>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace sdx::external {
namespace {

// The whole file; an empty array when it cannot be read.
QByteArray readWholeFile(const QString& path)
{
    const int fd = ::open(platform::encodePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

// A Standard MIDI File, bare or in a RIFF "RMID" file, that holds a sequence: one the
// catalogue's own parser measures as longer than 0 (the rule that logs "MAYBE NO
// MIDIFILE" elsewhere).
bool playableMidi(const QByteArray& bytes)
{
    const bool smf = bytes.startsWith("MThd")
        || (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "RMID" && bytes.indexOf("MThd") >= 0);
    if (!smf)
        return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    return midi::GetTrackLength({ data, static_cast<std::size_t>(bytes.size()) }, 120) > 0;
}

// FluidSynth's player reads plain Standard MIDI Files; an RMI file carries one in its
// "data" chunk.
QByteArray standardMidiFile(const QByteArray& bytes)
{
    if (bytes.startsWith("MThd"))
        return bytes;
    return bytes.mid(bytes.indexOf("MThd"));
}

} // namespace

MMControl::MMControl(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("MMControl1"));
    connect(m_timer, &QTimer::timeout, this, &MMControl::StatusUpdate);
}

MMControl::~MMControl() = default;

void MMControl::setCommand(const QString& command)
{
    m_error = mci::ErrNone;
    m_errorText.clear();
    if (command == QStringLiteral("Open"))
        open();
    else if (command == QStringLiteral("Play"))
        play();
    else if (command == QStringLiteral("Stop"))
        stop();
    else if (command == QStringLiteral("Close"))
        close();
    else
        fail(mci::ErrDeviceNotOpen);
}

void MMControl::setUpdateInterval(int milliseconds)
{
    if (milliseconds > 0)
        m_timer->start(milliseconds);
    else
        m_timer->stop();
}

int MMControl::updateInterval() const
{
    return m_timer->isActive() ? m_timer->interval() : 0;
}

int MMControl::mode() const
{
    if (!m_open)
        return mci::ModeNotOpen;
    return m_engine && m_engine->playing() ? mci::ModePlay : mci::ModeStop;
}

std::optional<PlayPosition> MMControl::playPosition() const
{
    if (mode() != mci::ModePlay)
        return std::nullopt;
    return PlayPosition { m_fileName, std::max(m_engine->currentTick(), 0) };
}

bool MMControl::seekPlay(int tick)
{
    return m_open && m_engine && m_engine->seek(tick);
}

void MMControl::fail(int code, const QString& text)
{
    m_error = code;
    m_errorText = text;
}

void MMControl::open()
{
    close();
    if (m_fileName.trimmed().isEmpty() || !maintenance::fFileExists(m_fileName)) {
        fail(mci::ErrFileNotFound);
        return;
    }
    const QByteArray bytes = readWholeFile(m_fileName);
    if (!playableMidi(bytes)) {
        fail(mci::ErrInvalidFile);
        return;
    }
    m_midi = standardMidiFile(bytes);
    // FluidSynth's reader is stricter than ours: a track cut off before its End of
    // Track passes our check, and FluidSynth would play nothing.
    const QString refusal = FluidEngine::refusal(m_midi);
    if (!refusal.isEmpty()) {
        m_midi.clear();
        fail(mci::ErrInvalidFile, QStringLiteral("FluidSynth cannot read this MIDI file: ") + refusal);
        return;
    }
    m_open = true;
}

void MMControl::play()
{
    if (!m_open) {
        fail(mci::ErrDeviceNotOpen);
        return;
    }
    if (!m_engine) {
        m_engine = std::make_unique<FluidEngine>();
        // From the loader thread; this control's thread takes it from here, and only
        // while the play it belongs to is still the engine's last.
        m_engine->setLateFailure([this](unsigned serial, const QString& reason) {
            QMetaObject::invokeMethod(
                this, [this, serial, reason] { lateFailure(serial, reason); }, Qt::QueuedConnection);
        });
    }
    if (!m_engine->play(m_midi))
        fail(mci::ErrNoOutput, m_engine->error());
}

void MMControl::lateFailure(unsigned serial, const QString& reason)
{
    if (!m_open || !m_engine || m_engine->serial() != serial)
        return;
    fail(mci::ErrNoOutput, reason);
    emit PlayFailed();
}

void MMControl::stop()
{
    if (m_engine)
        m_engine->stop();
}

void MMControl::close()
{
    stop();
    m_open = false;
    m_midi.clear();
}

} // namespace sdx::external
