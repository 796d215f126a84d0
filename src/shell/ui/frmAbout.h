#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace sdx::shell {

// The about box: the program's version and the computer's physical memory. Modal over
// the main window; a double click on the icon closes it and shows the splash again.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    static constexpr double kWidthTwips = 4395;
    static constexpr double kHeightTwips = 2835;

    explicit frmAbout(QWidget* mainWindow);

    // Command 505: loads the box and waits until it is closed.
    static void showModal(QWidget* mainWindow);

    // lbltxt(0) to lbltxt(8); index 4 does not exist (nullptr).
    QLabel* lbltxt(int index) const;
    QLabel* picIcon() const { return m_picIcon; }
    QPushButton* cmdOk() const { return m_cmdOk; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();

    QWidget* m_mainWindow;
    QLabel* m_picIcon;
    QLabel* m_lbltxt[9] = {};
    QPushButton* m_cmdOk;
};

} // namespace sdx::shell
