#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace sdx {

// How a second start of the program with a file ("open with" in the file manager)
// hands the file to the copy that runs already: a Unix socket beside the instance
// lock, on which only the holder of that lock listens. The client side needs no
// toolkit, so the second start hands over and ends before any window exists.
//
// On the wire: the path's bytes, then the end of the connection; the listener
// answers one byte once it has taken the file.

// Hands `path` to the running copy; false when no copy listens (none runs, or it
// ended meanwhile) or it did not take the file.
bool handFileToRunningCopy(const QString& path, const QString& socketFile = QString());

// $XDG_RUNTIME_DIR/sonduvex32.socket, beside the instance lock.
QString defaultHandoffSocket();

// The running copy's end. Listen only while holding the instance lock: a socket file
// left by a copy that died is then known to be stale and is replaced.
class FileHandoffListener : public QObject
{
    Q_OBJECT
public:
    explicit FileHandoffListener(QObject* parent = nullptr);
    ~FileHandoffListener() override;

    bool listen(const QString& socketFile = QString());

signals:
    void fileReceived(const QString& path);

private:
    void takeConnection();
    QLocalServer* m_server = nullptr;
};

} // namespace sdx
