#include "catalogue/WalCheckpointer.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <system_error>

namespace sdx::catalogue {

WalCheckpointer::WalCheckpointer(sqlite3* connection, const QString& path)
    : m_connection(connection)
    , m_path(QFileInfo(path).absoluteFilePath().toUtf8())
{
    // Takes the place of SQLite's own automatic checkpoint.
    sqlite3_wal_hook(m_connection, &WalCheckpointer::walHook, this);
}

WalCheckpointer::~WalCheckpointer()
{
    sqlite3_wal_hook(m_connection, nullptr, nullptr);
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

int WalCheckpointer::walHook(void* self, sqlite3*, const char*, int frames)
{
    static_cast<WalCheckpointer*>(self)->afterCommit(frames);
    return SQLITE_OK;
}

// Called on the writing thread after every commit, with the frames now in the WAL.
void WalCheckpointer::afterCommit(int frames)
{
    if (frames < m_requestedAt)
        m_requestedAt = 0; // the WAL was started over
    if (frames < kBackgroundFrames)
        return;
    // The WAL is started over only once every frame is back in the database; while the
    // writer keeps adding, the thread is always a little behind, so past the bound the
    // writer copies the rest itself (little by then) and the next commit starts over.
    // The thread is not woken then; should it still be at its last checkpoint (a slow
    // disk), the writer waits for that one, as it would have waited for its own.
    if (frames >= kForegroundFrames) {
        if (sqlite3_wal_checkpoint_v2(m_connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr)
            == SQLITE_BUSY) {
            {
                std::unique_lock lock(m_mutex);
                m_idle.wait(lock, [this] { return !m_checkpointing; });
            }
            sqlite3_wal_checkpoint_v2(m_connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        return;
    }
    if (m_requestedAt != 0 && frames - m_requestedAt < kBatchFrames)
        return;
    m_requestedAt = frames;
    bool byThread = false;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_failed && !m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                m_failed = true;
            }
        }
        byThread = !m_failed;
        m_wanted = byThread;
    }
    if (byThread)
        m_wake.notify_one();
    else
        sqlite3_wal_checkpoint_v2(m_connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void WalCheckpointer::run()
{
    sqlite3* db = nullptr;
    bool ok
        = sqlite3_open_v2(m_path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(db, 5000);
        // A first read attaches this connection to the file's WAL.
        ok = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    std::unique_lock lock(m_mutex);
    if (!ok) {
        m_failed = true;
        lock.unlock();
        sqlite3_close(db);
        return;
    }
    for (;;) {
        m_wake.wait(lock, [this] { return m_wanted || m_stopping; });
        if (m_stopping)
            break;
        m_wanted = false;
        m_checkpointing = true;
        lock.unlock();
        // Passive: never waits for the writer, copies what it can. A busy answer
        // (another checkpoint under way) leaves the work to the next request.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
        m_checkpointing = false;
        m_idle.notify_all();
    }
    lock.unlock();
    sqlite3_close(db);
}

} // namespace sdx::catalogue
