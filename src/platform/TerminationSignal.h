#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace sdx {

// A termination request from the system (SIGTERM: the desktop's task manager, `kill`,
// the session ending) arrives as the Qt signal terminationRequested() on the
// user-interface thread. The signal handler itself only writes one byte into a
// pipe (async-signal-safe); a socket notifier on the other end raises the Qt signal.
// One object per process; it restores the previous handler when destroyed.
class TerminationSignal : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

    bool isInstalled() const { return m_installed; }

signals:
    void terminationRequested();

private:
    void onReadable();

    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_ownsPipe = false;
    bool m_installed = false;
};

} // namespace sdx
