#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

namespace sdx::shell {

// The splash window: a picture over the whole window with the version and the
// maker's lines, topmost, frameless and never taking the focus. It closes itself
// 3000 ms after it loaded and then makes the main window visible.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTimerInterval = 3000; // ms
    static constexpr double kWidthTwips = 7350;
    static constexpr double kHeightTwips = 5085;

    // Loads and shows a splash without waiting for it. The main window (may be null)
    // is made visible on the tick unless it has been shown by then. A splash already
    // up is replaced, so the timer runs from the new start.
    static frmSplash* showSplash(QWidget* mainWindow);
    // Closes the splash now (before a dialog it would cover); it then never ticks.
    static void closeSplashIfVisible();
    static bool isShowing();
    static frmSplash* current();

    // Interval of splash windows loaded afterwards; 0 restores the real 3000 ms.
    static void setTimerIntervalForTests(int milliseconds);

    QTimer* timer() const { return m_timer1; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit frmSplash(QWidget* mainWindow);
    void load();
    void onTimer1Tick();

    QPointer<QWidget> m_mainWindow;
    bool m_mainWindowWasShown = false;
    QTimer* m_timer1;
    QLabel* m_lblVersion;
    QLabel* m_lblProduct;
    QLabel* m_lblCompany;
    QLabel* m_lblNotice;
};

} // namespace sdx::shell
