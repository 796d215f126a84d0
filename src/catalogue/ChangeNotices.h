#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QThread;

namespace sdx::catalogue {

// This process's mark on its server sessions (a random text made once per process):
// the change notices of its own writes carry it, so that they are told from those of
// other clients, whichever of the process's connections wrote.
QString clientMark();

// Tells a window that other clients changed records of its server catalogue. It
// listens on a connection of its own to the notice that the catalogue's trigger sends
// with every commit that changed tabData and passes over those of this process. The
// first notice is told at once; those that follow within the next few hundred
// milliseconds (a scan on another machine) are told once that time is over, so that
// a burst gives only a few recordsChangedElsewhere() a second. A catalogue file sends
// no notices: nothing happens for one.
//
// The connection is made and read on a thread of its own, so that a server that does
// not answer never holds up the window. Nothing throws: a connection that cannot be
// made, or that the server drops, is tried again every few seconds, and once it is
// back the window is told once, since changes may have gone by unnoticed meanwhile. A
// catalogue made before the notices existed gets their trigger on the first watch()
// by a client allowed to change its schema; until then it sends none, and the window
// sees other clients' changes on the next refresh, as before.
class ChangeNotices : public QObject
{
    Q_OBJECT
public:
    static constexpr int kQuietMs = 250; // at least this long between two signals
    static constexpr int kRetryMs = 3000; // between attempts to connect again

    explicit ChangeNotices(QObject* parent = nullptr);
    ~ChangeNotices() override;
    ChangeNotices(const ChangeNotices&) = delete;
    ChangeNotices& operator=(const ChangeNotices&) = delete;

    // Listens to the catalogue at the location from now on; a file's path or an empty
    // one stops listening. The location listened to already goes on as it is.
    void watch(const QString& location);
    void stop() { watch(QString()); }
    // True while the connection is there and listens (as last reported by its thread).
    bool listening() const { return m_listening; }
    // Notices of this process's own writes passed over so far (as reported).
    int passedOver() const { return m_passedOver; }

signals:
    // Other clients committed changes of records since the last signal (or since
    // listening began).
    void recordsChangedElsewhere();
    // The connection listens (again), or no longer does.
    void listeningChanged(bool listening);

private:
    class Listener;
    void noticed();
    void quietOver();
    void deliver();
    void setListening(bool listening);

    QString m_location;
    std::unique_ptr<QThread> m_thread; // made for the first server location
    Listener* m_listener = nullptr; // lives on m_thread, deleted when it finishes
    QTimer m_quiet; // single shot: after a signal, the time in which none follows
    int m_gap = kQuietMs;
    bool m_pending = false; // a notice came in the quiet time
    bool m_listening = false;
    int m_passedOver = 0;
};

} // namespace sdx::catalogue
