#pragma once

#include "maintenance/FoundSetRun.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QCloseEvent;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace sdx::catalogue {
class MainHost;
}

namespace sdx::maintenance {

// The names and texts that tell the update and the compare window apart.
struct RunWindowTexts
{
    QString windowName; // frmUpdate
    QString title; // "Update Sonduvex32"
    QString frameName;
    QString startName; // cmdUpdate
    QString startCaption; // "Update"
    QString cancelName; // cmdCancelUpdate
    QString progressName; // prgUpdate
    QString runningCaption; // "updating " (count and " records" follow)
    QString doneCaption; // "updating done"
    QString countsName; // the label that says what the last run did
    bool rewrites = false; // the run rewrites records (update)
};

// The small window of a run over the found set. Loading sets gbBusy, centres it over
// the main window, captions the cancel button "E&xit", minimises the main window,
// moves the found set to its last and back to its first record, and disables the
// main toolbar and the menus File, Edit and Options. The start button runs the run
// over the found set; the cancel button is "&Cancel" during a run (clears gbRunning)
// and "E&xit" otherwise (closes). The close box and Escape are refused. Closing shows
// the log when something was logged (ShowRunLog) and undoes the busy rule. Beside the
// done caption a label says what the run did (records visited and what came of them).
class RunWindow : public QDialog, protected RunObserver
{
    Q_OBJECT
public:
    ~RunWindow() override;

    static inline const QString kExitCaption = QStringLiteral("E&xit");
    static inline const QString kCancelCaption = QStringLiteral("&Cancel");

protected:
    RunWindow(catalogue::MainHost& host, const RunWindowTexts& texts);

    // The found set: the main window's record set at the moment.
    static FoundSet foundSetOf(catalogue::MainHost& host);

    virtual FoundSetRun& foundSetRun() = 0;
    // UpdateMidi_Init or UpdCompare_Init.
    virtual void startRun() = 0;

    void startClicked();
    void cancelClicked();

    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    void runStarts(int recordCount) override;
    void runProgress(int done) override;
    void runYields() override;
    void runFinishes() override;

private:
    void buildControls();
    void Form_Load();
    void Form_Unload();
    void setCancelCaption(const QString& caption);
    void placeButtons();

    catalogue::MainHost& m_host;
    // The main window may be gone when this window is destroyed with the program.
    QPointer<QWidget> m_mainWindow;
    bool m_hasMainWindow = false;
    RunWindowTexts m_texts;
    bool m_loaded = false;
    bool m_unloading = false;

    QGroupBox* m_frame = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_counts = nullptr;
};

} // namespace sdx::maintenance
