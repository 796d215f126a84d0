/*
 * Ties the main window's play button to the media control. Starting opens and plays the current
 * record's file; the control's timer then sends a status event every six seconds, and the first
 * one that finds nothing playing ends play mode. Failures, at once or late, meet in playFailed,
 * which closes the control and lets that same status check tidy up the window.
 */
#include "external/PlayMode.h"

#include "external/MMControl.h"
#include "maintenance/FileExists.h"
#include "platform/Toolkit.h"

namespace sdx::external {
namespace {

// The control starts out with this same blank name, and its Open trims the name first, so it
// counts as no file there too.
const QString kNoFile = QStringLiteral(" ");

} // namespace

PlayMode::PlayMode(PlayHost& host, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_control(new MMControl(this))
{
    connect(m_control, &MMControl::StatusUpdate, this, &PlayMode::MMControl1_StatusUpdate);
    connect(m_control, &MMControl::PlayFailed, this, &PlayMode::MMControl1_PlayFailed);
}

QString mciErrorMessage(const QString& reason)
{
    return reason.isEmpty() ? kMciErrorText : kMciErrorText + QLatin1Char('\n') + reason;
}

PlayMode::~PlayMode()
{
    // Closing the window while a file plays: silence first, the engine goes with the
    // control.
    m_control->setUpdateInterval(0);
    m_control->setCommand(QStringLiteral("Close"));
}

QString PlayMode::GetPlayFileName() const
{
    const QString path = m_host.currentLongName();
    return maintenance::fFileExists(path) ? path : kNoFile;
}

void PlayMode::EnablePlayMid(bool& on)
{
    if (on) {
        startPlay();
    } else {
        endPlay();
        on = false;
        m_host.p_PlaymodeBtnEnable();
    }
}

void PlayMode::startPlay()
{
    m_host.p_PlaymodeBtnDisable();
    m_control->setDeviceType(QStringLiteral("Sequencer"));
    m_control->setFileName(GetPlayFileName());
    if (m_control->fileName() == kNoFile) {
        toolkit().msgBox(kMciFileNotFound, mb::Critical, kMciErrorTitle);
        m_host.raisePlayButton();
        MMControl1_StatusUpdate();
        return;
    }
    m_control->setCommand(QStringLiteral("Open"));
    // Read now because setCommand clears the error before it runs; when Open failed, Play is
    // skipped and error() below still holds Open's code.
    const int openError = m_control->error();
    m_control->setNotify(true);
    m_control->setUpdateInterval(kPlayStatusIntervalMs);
    if (openError == 0)
        m_control->setCommand(QStringLiteral("Play"));
    m_host.setWindowCaption(kAppTitle + QStringLiteral(", playing ") + m_host.currentTitle());
    if (openError != 0 || m_control->error() != 0)
        playFailed(m_control->errorText());
}

// The reason is a copy, since Stop and Close wipe the control's own text. Close leaves the mode at
// "not open", so the status check at the end goes on to endPlay, which stops the timer.
void PlayMode::playFailed(const QString& reason)
{
    toolkit().msgBox(mciErrorMessage(reason), mb::Critical, kMciErrorTitle);
    m_control->setFileName(kNoFile);
    m_control->setCommand(QStringLiteral("Stop"));
    m_control->setCommand(QStringLiteral("Close"));
    m_host.setWindowCaption(kAppTitle);
    m_host.raisePlayButton();
    MMControl1_StatusUpdate();
}

void PlayMode::MMControl1_PlayFailed()
{
    playFailed(m_control->errorText());
}

void PlayMode::endPlay()
{
    m_control->setFileName(kNoFile);
    m_control->setCommand(QStringLiteral("Stop"));
    m_control->setUpdateInterval(0);
    m_control->setCommand(QStringLiteral("Close"));
    m_host.setWindowCaption(kAppTitle);
}

void PlayMode::MMControl1_StatusUpdate()
{
    // A file that ends one second after a status event keeps play mode on for about five more.
    if (m_control->mode() == mci::ModePlay)
        return;
    m_host.raisePlayButton();
    m_host.setBMode(false);
    bool off = false;
    EnablePlayMid(off);
    m_host.p_PlaymodeBtnEnable();
}

} // namespace sdx::external
