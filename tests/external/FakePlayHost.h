#pragma once

#include "external/PlayMode.h"

#include <QStringList>

namespace sdx::test {

// The main window as play mode sees it: the current record, the caption, the play
// button and a log of the enabling rules run.
class FakePlayHost : public external::PlayHost
{
public:
    QString currentLongName() const override { return longName; }
    QString currentTitle() const override { return title; }
    void setWindowCaption(const QString& text) override { caption = text; }
    void raisePlayButton() override { buttonPressed = false; }
    void setBMode(bool on) override { bMode = on; }
    void p_PlaymodeBtnDisable() override { rules << QStringLiteral("disable"); }
    void p_PlaymodeBtnEnable() override { rules << (bMode ? QStringLiteral("disable") : QStringLiteral("enable")); }

    // The user's press of "TogglePlayMode".
    void press(external::PlayMode& mode)
    {
        buttonPressed = true;
        bMode = true;
        bool on = true;
        mode.EnablePlayMid(on);
    }

    QString longName;
    QString title;
    QString caption = QStringLiteral("Sonduvex32");
    bool buttonPressed = false;
    bool bMode = false;
    QStringList rules;
};

} // namespace sdx::test
