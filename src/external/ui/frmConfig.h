#pragma once

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sdx::external {

// The configuration window: four sequencer slots with the option of the active one,
// the mixer and the viewer. Every change of a box and every option click is stored in
// the settings at once; "&Back" and the close box only close the window.
class frmConfig : public QDialog
{
    Q_OBJECT
public:
    explicit frmConfig(QWidget* parent = nullptr);

    // Picks a program file: its path, or empty when cancelled or failed. The path is
    // also kept as the last picked one.
    QString fDlgConfig();
    QString pickedPath() const { return m_picked; }

    QLineEdit* txtSequenzer(int index) const { return m_txtSequenzer[index]; } // 0 ... 3
    QLineEdit* txtMixer() const { return m_txtMixer; }
    QLineEdit* txtViewer() const { return m_txtViewer; }
    QRadioButton* optSeq(int index) const { return m_optSeq[index]; }
    QPushButton* cmdConfigSeq(int index) const { return m_cmdConfigSeq[index]; }
    QPushButton* cmdConfigMixer() const { return m_cmdConfigMixer; }
    QPushButton* cmdConfigViewer() const { return m_cmdConfigViewer; }
    QPushButton* btnOKextProg() const { return m_btnOKextProg; }

    // Option click with its index; an index outside 0 ... 3 changes nothing.
    void optSeq_Click(int index);
    // "..." of sequencer slot 1 ... 4.
    void cmdConfigSeq_Click(int slot);
    void cmdConfigMixer_Click();
    void cmdConfigViewer_Click();

private:
    void buildControls();
    void load();
    void bindBox(QLineEdit* box, const QString& key);
    void pickInto(QLineEdit* box, const QString& key, int slotIndex);

    QLineEdit* m_txtSequenzer[4] {};
    QRadioButton* m_optSeq[4] {};
    QPushButton* m_cmdConfigSeq[4] {};
    QButtonGroup* m_options = nullptr;
    bool m_loading = false;
    QLineEdit* m_txtMixer = nullptr;
    QLineEdit* m_txtViewer = nullptr;
    QPushButton* m_cmdConfigMixer = nullptr;
    QPushButton* m_cmdConfigViewer = nullptr;
    QPushButton* m_btnOKextProg = nullptr;
    QString m_picked;
};

// Opens the configuration window modal over the main window.
void showConfiguration(QWidget* mainWindow);

} // namespace sdx::external
