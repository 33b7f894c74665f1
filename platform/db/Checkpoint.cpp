// Checkpoints: the log folded into the database file every so many frames,
// behind the writer lock (two connections that write or checkpoint at once
// can damage a WAL file in SQLite 3.40), with as little as possible done
// while the lock is held and no caller waiting in line for one.
#include "platform/db/Checkpoint.h"

#include "platform/db/Connection.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kmdb {

namespace {

// Frames in the log before it is folded in. SQLite's own default (1,000)
// checkpoints four times as often, each time writing the log and the pages
// it changed to disk inside a commit, with the writer lock held.
constexpr int kCheckpointFrames = 4000;

// How far into the log this process's last checkpoint got, and whether one
// of its threads has asked for one: a log that readers keep from being
// folded in whole is not checkpointed again at every commit, nor by every
// thread.
std::atomic<int> g_foldedTo{0};
std::atomic<bool> g_asked{false};

// After every commit on the connection, in place of SQLite's checkpoint.
int afterCommit(void* p, sqlite3*, const char* schema, int frames)
{
    if (std::strcmp(schema, "main") != 0)
        return SQLITE_OK;
    int folded = g_foldedTo.load(std::memory_order_relaxed);
    if (frames < folded) { // the log started again from its beginning
        g_foldedTo.store(0, std::memory_order_relaxed);
        folded = 0;
    }
    if (frames - folded >= kCheckpointFrames && !g_asked.load(std::memory_order_relaxed))
        static_cast<Connection*>(p)->checkpointDue = true;
    return SQLITE_OK;
}

// The log's pages to disk from a descriptor of our own: the file holds no
// lock of SQLite's, so closing it takes none away.
void syncLog(sqlite3* db)
{
    const char* log = sqlite3_filename_wal(sqlite3_db_filename(db, "main"));
    if (!log || !log[0])
        return;
    const int fd = ::open(log, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::close(fd);
}

} // namespace

void watchLog(Connection& conn) { sqlite3_wal_hook(conn.db(), afterCommit, &conn); }

void foldLog(Connection& conn)
{
    KeepLastError keep;
    NoCancel hold;
    int log = 0, folded = 0;
    if (sqlite3_wal_checkpoint_v2(conn.db(), "main", SQLITE_CHECKPOINT_PASSIVE, &log, &folded) == SQLITE_OK)
        g_foldedTo.store(folded, std::memory_order_relaxed);
    g_asked.store(false);
}

void dropCheckpoint() { g_asked.store(false); }

void Connection::checkpointIfDue()
{
    if (!checkpointDue || txDepth > 0 || !m_db || sqlite3_txn_state(m_db, nullptr) != SQLITE_TXN_NONE)
        return;
    checkpointDue = false;
    if (g_asked.exchange(true))
        return; // another thread has asked already
    NoCancel hold;
    // The log to disk first, behind no lock: the checkpoint then syncs only
    // what was written since.
    syncLog(m_db);
    writerLock().checkpointSoon(*this);
}

} // namespace kmdb
