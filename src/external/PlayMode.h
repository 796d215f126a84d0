#pragma once

#include <QObject>
#include <QString>

namespace sdx::external {

class MMControl;

// What play mode needs of the main window.
class PlayHost
{
public:
    virtual ~PlayHost() = default;
    virtual QString currentLongName() const = 0;
    virtual QString currentTitle() const = 0;
    virtual void setWindowCaption(const QString& caption) = 0;
    // Raises "TogglePlayMode" without it counting as the user's click.
    virtual void raisePlayButton() = 0;
    virtual void setBMode(bool on) = 0;
    virtual void p_PlaymodeBtnDisable() = 0;
    virtual void p_PlaymodeBtnEnable() = 0;
};

inline const QString kMciErrorTitle = QStringLiteral("Sonduvex32 MCI Error");
inline const QString kMciFileNotFound = QStringLiteral("File not found");
inline const QString kMciErrorText = QStringLiteral("MCI Error, check filename and contents , possibly no midifile!");
inline constexpr int kPlayStatusIntervalMs = 6000;

// The MCI error message, with the reason FluidSynth gave (if any) as a second line.
QString mciErrorMessage(const QString& reason);

// Play mode of the main window: the media control MMControl1, EnablePlayMid, the file
// to play and the status check that ends play mode at the end of the file.
class PlayMode : public QObject
{
    Q_OBJECT
public:
    explicit PlayMode(PlayHost& host, QObject* parent = nullptr);
    ~PlayMode() override;

    // True starts play mode, false ends it (and sets the argument to false).
    void EnablePlayMid(bool& on);
    // The current record's path when its file exists, else " ".
    QString GetPlayFileName() const;
    // The status event: nothing while the device plays, else play mode ends.
    void MMControl1_StatusUpdate();
    // A play that could not start after all: the MCI error message, and play mode ends
    // as for an error right after "Play".
    void MMControl1_PlayFailed();

    MMControl& MMControl1() const { return *m_control; }

private:
    void startPlay();
    void endPlay();
    void playFailed(const QString& reason);

    PlayHost& m_host;
    MMControl* m_control;
};

} // namespace sdx::external
