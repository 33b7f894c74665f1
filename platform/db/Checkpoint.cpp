// Checkpoints: the log folded into the database file every so many frames,
// behind the writer lock (two connections that write or checkpoint at once
// can damage a WAL file in SQLite 3.40), by the layer's upkeep thread, with
// as little as possible done while the lock is held and no caller's call
// carrying one.
#include "platform/db/Checkpoint.h"

#include "platform/db/AfterFork.h"
#include "platform/db/Connection.h"
#include "platform/db/Upkeep.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kmdb {

namespace {

// SQLite's own default (1,000 frames) checkpoints four times as often, each
// time writing the log and the pages it changed to disk inside a commit,
// with the writer lock held.
static_assert(kCheckpointFrames > 1000, "fewer, larger checkpoints than SQLite's own");

// Where the next mark is measured from: the frames in the log when this
// process last tried a checkpoint, whether it folded them all or readers
// held some back. A log that readers keep from being folded is tried again
// only after as many new frames, not at every commit.
std::atomic<int> g_markFrom{0};
// The last checkpoint left frames that readers held: the log is not written
// to disk ahead of the next one, which may find nothing more to fold.
std::atomic<bool> g_heldBack{false};
// This process's checkpoint request, one at a time: asked for by the thread
// whose commit passed the mark, ended by the checkpoint run.
std::atomic<bool> g_asked{false};
std::atomic<int> g_frames{0};
std::atomic<long long> g_tried{0};
std::atomic<long long> g_whole{0};
std::atomic<uint64_t> g_foldedBy{0};
// The log's sequence number when the last checkpoint folded it whole, until
// the next commit looks (-1: none to look for).
std::atomic<long long> g_foldedSequence{-1};

// The log's checkpoint sequence number (its header's bytes 12 to 15), which
// SQLite moves on each time the log starts again; -1 when there is none.
// Read through SQLite's own descriptor of the log.
long long logSequence(sqlite3* db)
{
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log || !log->pMethods)
        return -1;
    unsigned char header[16];
    if (log->pMethods->xRead(log, header, sizeof header, 0) != SQLITE_OK)
        return -1;
    return (static_cast<long long>(header[12]) << 24) | (header[13] << 16) | (header[14] << 8) | header[15];
}

// After every commit on the connection, in place of SQLite's checkpoint.
int afterCommit(void* p, sqlite3* db, const char* schema, int frames)
{
    if (std::strcmp(schema, "main") != 0)
        return SQLITE_OK;
    g_frames.store(frames, std::memory_order_relaxed);
    int from = g_markFrom.load(std::memory_order_relaxed);
    // Whether the log started again from its beginning. A commit adds frames
    // to a log that did not, so fewer (or as many) frames than at the last
    // checkpoint tell it; but a commit larger than the log was does not. So
    // once the log was folded whole, its header tells, read once: the first
    // commit after the fold starts it again unless a reader still uses it,
    // and once that commit has added frames none can until the next fold.
    bool restarted = frames <= from;
    const long long folded = g_foldedSequence.exchange(-1, std::memory_order_relaxed);
    if (!restarted && folded >= 0) {
        const long long now = logSequence(db);
        restarted = now >= 0 && now != folded;
    }
    if (restarted) {
        g_markFrom.store(0, std::memory_order_relaxed);
        g_heldBack.store(false, std::memory_order_relaxed);
        from = 0;
    }
    if (frames - from >= kCheckpointFrames && !g_asked.load(std::memory_order_relaxed))
        static_cast<Connection*>(p)->checkpointDue = true;
    return SQLITE_OK;
}

} // namespace

void syncLogAhead(Connection& conn)
{
    // Not while readers held the last checkpoint back: SQLite's checkpoint
    // syncs the log itself when it has frames to fold. From a descriptor of
    // our own: the file holds no lock of SQLite's, so closing it takes none
    // away.
    if (g_heldBack.load(std::memory_order_relaxed))
        return;
    const char* log = sqlite3_filename_wal(sqlite3_db_filename(conn.db(), "main"));
    if (!log || !log[0])
        return;
    const int fd = ::open(log, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::close(fd);
}

void watchLog(Connection& conn)
{
    sqlite3_wal_hook(conn.db(), afterCommit, &conn);
    // Applied by the first commit after the log starts again from its
    // beginning, once a checkpoint has folded it whole.
    const std::string limit = "PRAGMA main.journal_size_limit = " + std::to_string(kLogBytesKept);
    sqlite3_exec(conn.db(), limit.c_str(), nullptr, nullptr, nullptr);
}

void foldLog(Connection& conn)
{
    KeepLastError keep;
    NoCancel hold;
    int log = 0, folded = 0;
    if (sqlite3_wal_checkpoint_v2(conn.db(), "main", SQLITE_CHECKPOINT_PASSIVE, &log, &folded) == SQLITE_OK) {
        g_markFrom.store(log, std::memory_order_relaxed);
        g_heldBack.store(folded < log, std::memory_order_relaxed);
        g_foldedSequence.store(folded >= log ? logSequence(conn.db()) : -1, std::memory_order_relaxed);
        if (folded >= log)
            g_whole.fetch_add(1);
    } else {
        g_markFrom.store(g_frames.load(std::memory_order_relaxed), std::memory_order_relaxed);
        g_heldBack.store(true, std::memory_order_relaxed);
    }
    // Counted once it has run, with all it did.
    g_foldedBy.store(currentThreadToken());
    g_tried.fetch_add(1);
    g_asked.store(false);
}

bool checkpointAsked() { return g_asked.load(); }

void dropCheckpointAsk() { g_asked.store(false); }

void foldAndCutLog(const std::string& path)
{
    KeepLastError keep;
    NoCancel hold;
    sqlite3* db = nullptr;
    sqliteHandleOpening();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // No busy handler: a reader still on the log, in this process or
        // another, leaves it as it is (folded as far as that reader allows)
        // rather than make the closing thread wait for it.
        sqlite3_exec(db, "PRAGMA main.wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    sqliteHandleGone();
}

void forgetLog()
{
    g_markFrom.store(0);
    g_foldedSequence.store(-1);
    g_heldBack.store(false);
    g_asked.store(false);
    g_frames.store(0);
}

CheckpointCounts checkpointCounts()
{
    CheckpointCounts c;
    c.tried = g_tried.load();
    c.whole = g_whole.load();
    c.frames = g_frames.load();
    c.foldedBy = g_foldedBy.load();
    return c;
}

void Connection::checkpointIfDue()
{
    // Counts another program left wrong that the upkeep thread could not
    // count afresh (tried once): each writer letting go asks again.
    if (keptCountsToMend())
        askUpkeep();
    if (!checkpointDue || txDepth > 0 || !m_db || sqlite3_txn_state(m_db, nullptr) != SQLITE_TXN_NONE)
        return;
    checkpointDue = false;
    // Without a thread to run it, the next commit past the mark asks again.
    if (!g_asked.exchange(true) && !askUpkeep())
        g_asked.store(false);
}

} // namespace kmdb
