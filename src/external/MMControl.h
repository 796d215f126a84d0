#pragma once

#include "external/PlayClock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace sdx::external {

class FluidEngine;

// MCI values the program tests.
namespace mci {
inline constexpr int ModeNotOpen = 524;
inline constexpr int ModeStop = 525;
inline constexpr int ModePlay = 526;
inline constexpr int ErrNone = 0;
inline constexpr int ErrDeviceNotOpen = 263;
inline constexpr int ErrFileNotFound = 275;
inline constexpr int ErrNoOutput = 289; // no audio output or soundfont
inline constexpr int ErrInvalidFile = 296; // not a Standard MIDI File
} // namespace mci

// The media control of the main window, over FluidSynth: device type, file name (" "
// for none), commands "Open", "Play", "Stop", "Close", notify, the status interval and
// its StatusUpdate events, the mode and the error code of the last command. "Play"
// returns at once; the file plays on FluidSynth's audio thread.
class MMControl : public QObject, public PlayClock
{
    Q_OBJECT
public:
    explicit MMControl(QObject* parent = nullptr);
    ~MMControl() override;

    void setDeviceType(const QString& type) { m_deviceType = type; }
    QString deviceType() const { return m_deviceType; }
    void setFileName(const QString& name) { m_fileName = name; }
    QString fileName() const { return m_fileName; }
    // Runs a command; an unknown one sets an error.
    void setCommand(const QString& command);
    void setNotify(bool notify) { m_notify = notify; }
    bool notify() const { return m_notify; }
    // Milliseconds between StatusUpdate events; 0 stops them.
    void setUpdateInterval(int milliseconds);
    int updateInterval() const;
    int mode() const;
    int error() const { return m_error; }
    // What FluidSynth said about the error, for the user; empty when the code says it
    // all (the control's own checks).
    QString errorText() const { return m_errorText; }

    FluidEngine* engine() const { return m_engine.get(); }

    // The file that plays (its file name) and the tick its player reached.
    std::optional<PlayPosition> playPosition() const override;
    bool seekPlay(int tick) override;

signals:
    void StatusUpdate();
    // A "Play" that had returned at once could not start after all (the soundfont
    // loading meanwhile failed, or no output opened then); error() and errorText()
    // say why.
    void PlayFailed();

private:
    void open();
    void play();
    void stop();
    void close();
    void fail(int code, const QString& text = {});
    void lateFailure(unsigned serial, const QString& reason);

    QString m_deviceType;
    QString m_fileName = QStringLiteral(" ");
    bool m_notify = false;
    bool m_open = false;
    QByteArray m_midi;
    int m_error = mci::ErrNone;
    QString m_errorText;
    QTimer* m_timer;
    std::unique_ptr<FluidEngine> m_engine;
};

} // namespace sdx::external
