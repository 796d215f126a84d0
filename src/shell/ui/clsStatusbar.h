#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace sdx::shell {

// Shows a short text in a display control while the mouse pointer stays over the
// control the text belongs to, and clears it at the first timer tick after the pointer
// has left that control's rectangle (recorded when the source control is set).
// Display kinds: QLineEdit (text), QStatusBar (its single message), QLabel (text);
// any other kind shows nothing, but the timer still runs and stops as usual.
class clsStatusbar : public QObject
{
    Q_OBJECT
public:
    explicit clsStatusbar(QObject* parent = nullptr);

    // Timer interval in ms while a text is shown; 0 means 500.
    int Interval = 0;

    QTimer* Timer() const { return m_timer; }
    // Every tick of the timer runs Check.
    void setTimer(QTimer* timer);
    QWidget* DisplayControl() const { return m_display; }
    void setDisplayControl(QWidget* display);
    // Also records the control's rectangle in screen pixels as it is now.
    void setSourceControl(QWidget* source);
    QRect sourceRect() const { return m_sourceRect; }

    void ShowText(const QString& spShowText, QWidget* vpSourceControl = nullptr);
    void Check();

private:
    bool allSet() const { return m_timerSet && m_displaySet && m_sourceSet; }

    QPointer<QTimer> m_timer;
    QPointer<QWidget> m_display;
    QPointer<QWidget> m_source;
    QRect m_sourceRect;
    bool m_timerSet = false;
    bool m_displaySet = false;
    bool m_sourceSet = false;
};

} // namespace sdx::shell
