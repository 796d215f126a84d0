#pragma once

#include "external/ExternalHost.h"
#include "external/PlayMode.h"

#include <QObject>

namespace sdx::shell {

class frmtabData;

// The main window as the program starts and play mode see it. A child of the
// window; play mode is a child of it, so both go with the window.
class ExternalHosts : public QObject, public external::ExternalHost, public external::PlayHost
{
    Q_OBJECT
public:
    explicit ExternalHosts(frmtabData& window);

    QString currentLongName() const override;
    QString currentTitle() const override;
    bool currentLyricsChecked() const override;
    void setToolbarButtonEnabled(const QString& key, bool enabled) override;
    void openConfiguration() override;
    bool programEnded() const override;

    void setWindowCaption(const QString& caption) override;
    void raisePlayButton() override;
    void setBMode(bool on) override;
    void p_PlaymodeBtnDisable() override;
    void p_PlaymodeBtnEnable() override;

private:
    QVariant currentValue(const QString& field) const;

    frmtabData& m_window;
};

} // namespace sdx::shell
