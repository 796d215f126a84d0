#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace sdx::catalogue {

// Runs the WAL checkpoints of one writing connection on a thread of its own, so that
// adding a record does not wait for the two flushes to disk a checkpoint makes.
//
// A commit is complete once its frames are in the WAL file, whoever checkpoints it
// later, so this changes nothing about what a killed process keeps. The checkpoints
// themselves are SQLite's own passive ones: the WAL is flushed before its pages are
// copied into the database and the database before the WAL is started over. Should the
// thread fall behind or be unable to start, the writing connection checkpoints itself
// as SQLite does by default.
class WalCheckpointer
{
public:
    // Frames in the WAL from which the thread checkpoints (SQLite's default threshold).
    static constexpr int kBackgroundFrames = 1000;
    // Frames from which the writing connection checkpoints itself: the WAL stays
    // bounded however far behind the thread is.
    static constexpr int kForegroundFrames = 4000;
    // New frames after which the thread is asked again: each checkpoint flushes twice.
    static constexpr int kBatchFrames = 250;

    // Becomes the WAL hook of `connection`, an open connection to the file `path`.
    WalCheckpointer(sqlite3* connection, const QString& path);
    // Removes the hook and ends the thread, waiting for a checkpoint under way.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

private:
    static int walHook(void* self, sqlite3* connection, const char* schema, int frames);
    void afterCommit(int frames);
    void run();

    sqlite3* m_connection;
    QByteArray m_path;
    int m_requestedAt = 0; // frames at the last request; writing thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle; // a checkpoint of the thread ended
    std::thread m_thread;
    bool m_wanted = false; // guarded by m_mutex
    bool m_checkpointing = false; // guarded by m_mutex
    bool m_stopping = false; // guarded by m_mutex
    bool m_failed = false; // guarded by m_mutex: the thread could not open its connection
};

} // namespace sdx::catalogue
