// The upkeep thread: one a process, started when first asked for, stopped
// and joined as the database closes. Its state lives for the process, as the
// writer lock's does: at exit the thread may still wait for work while
// statics go.
#include "platform/db/Upkeep.h"

#include "platform/db/AfterFork.h"
#include "platform/db/Checkpoint.h"
#include "platform/db/Connection.h"
#include "platform/db/DBResult.h"
#include "platform/db/KeptCounts.h"
#include "platform/db/NoCancel.h"
#include "platform/db/WriterLock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace kmdb {

namespace {

struct Upkeep {
    std::mutex stopping; // one closing at a time
    std::mutex mutex;
    std::condition_variable cv;
    std::thread thread;
    bool asked = false;
    std::atomic<bool> stop{false};
};

// A forked child starts with none: the parent's thread is not the child's,
// and its mutex and condition may be as a thread of the parent left them.
std::atomic<Upkeep*> g_upkeep{nullptr};
// Read before a fork without the upkeep's locks: set before the thread
// starts, cleared once it is joined.
std::atomic<bool> g_upkeepAlive{false};

// The parent's, kept and never destroyed: a thread the child lacks owns it.
Upkeep* g_parentsUpkeep = nullptr;

void newUpkeepInChild()
{
    g_parentsUpkeep = g_upkeep.load(std::memory_order_acquire);
    g_upkeep.store(new Upkeep(), std::memory_order_release);
    g_upkeepAlive = false;
}

Upkeep& upkeep() { return processWide(g_upkeep, newUpkeepInChild); }

// The thread waits in line as long as it takes, ten minutes at a time;
// after a failure of the lock itself (its file cannot be opened) it tries
// again a moment later.
constexpr auto kWaitInLine = std::chrono::minutes(10);
constexpr auto kRetryAfter = std::chrono::milliseconds(100);

// Takes the writer lock in line; false once told to stop.
bool takeWriterLock(Upkeep& u, uint64_t me)
{
    for (;;) {
        const int rc = writerLock().acquire(me, std::chrono::steady_clock::now() + kWaitInLine, &u.stop);
        if (rc == DB_OK)
            return true;
        if (u.stop)
            return false;
        if (rc != DB_DEADLOCK) {
            std::unique_lock<std::mutex> lock(u.mutex);
            if (u.cv.wait_for(lock, kRetryAfter, [&u] { return u.stop.load(); }))
                return false;
        }
    }
}

// What is asked, on the thread's own connection. Closing, only counts still
// to count afresh, and only when the writer lock is free at once. A
// checkpoint it could not run (no connection, no lock) is asked again by
// the next commit past the mark, not lost.
void runAsked(Upkeep& u, bool closing)
{
    const bool checkpoint = !closing && checkpointAsked();
    int rc = DB_OK;
    const std::shared_ptr<Connection> conn = threadConnection(&rc);
    if (!conn) {
        if (checkpoint)
            dropCheckpointAsk(); // no database open, or no connection to be had
        return;
    }
    if (checkpoint)
        syncLogAhead(*conn);
    const uint64_t me = conn->thread();
    if (closing ? !writerLock().tryAcquire(me) : !takeWriterLock(u, me)) {
        if (checkpoint)
            dropCheckpointAsk();
        return;
    }
    // Tried once: a program beside the layer that holds SQLite's write lock
    // is not waited for, and the next writer to let go asks again.
    conn->busyDeadline = std::chrono::steady_clock::now();
    if (checkpoint)
        foldLog(*conn);
    if (keptCountsToMend())
        mendKeptCounts(*conn);
    conn->busyDeadline = SteadyTime{};
    // Without running the writes in line: the next writer runs them, so a
    // closing waits for nothing of theirs.
    writerLock().release(me);
    // The mend's commit may have passed the mark. A mend that failed is
    // asked for again by the next writer, not by this thread at once.
    if (!closing && !keptCountsToMend())
        conn->checkpointIfDue();
}

void upkeepLoop()
{
    NoCancel hold; // nobody cancels this thread; its statements are held all the same
    Upkeep& u = upkeep();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(u.mutex);
            u.cv.wait(lock, [&u] { return u.asked || u.stop; });
            if (u.stop)
                break;
            u.asked = false;
        }
        if (checkpointAsked() || keptCountsToMend())
            runAsked(u, false);
    }
    // The database closes (the checkpoint is closing's own).
    if (keptCountsToMend())
        runAsked(u, true);
}

} // namespace

bool askUpkeep()
{
    Upkeep& u = upkeep();
    std::lock_guard<std::mutex> lock(u.mutex);
    if (u.stop)
        return true; // the database is closing: nothing more is taken
    u.asked = true;
    if (u.thread.joinable()) {
        u.cv.notify_one();
        return true;
    }
    g_upkeepAlive = true;
    try {
        u.thread = std::thread(upkeepLoop);
    } catch (const std::system_error&) {
        g_upkeepAlive = false;
        return false;
    }
    return true;
}

void stopUpkeep()
{
    Upkeep& u = upkeep();
    std::lock_guard<std::mutex> one(u.stopping);
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(u.mutex);
        u.stop = true;
        thread = std::move(u.thread);
    }
    if (!thread.joinable())
        return;
    u.cv.notify_all();
    writerLock().stopWaiting(&u.stop);
    // Its connection closes as the thread ends, before the join returns.
    thread.join();
    g_upkeepAlive = false;
}

bool upkeepAlive() { return g_upkeepAlive.load(); }

void resumeUpkeep()
{
    Upkeep& u = upkeep();
    std::lock_guard<std::mutex> lock(u.mutex);
    u.stop = false;
    u.asked = false;
}

} // namespace kmdb
