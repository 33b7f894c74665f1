#include "platform/db/WriterLock.h"

#include "platform/db/AfterFork.h"
#include "platform/db/Connection.h"
#include "platform/db/DBResult.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/NoCancel.h"
#include "platform/db/ProcessLock.h"
#include "platform/db/WriteGroup.h"

#include <algorithm>
#include <sched.h>
#include <atomic>
#include <thread>

namespace kmdb {

namespace {
std::atomic<uint64_t> g_nextThreadToken{1};
thread_local uint64_t t_threadToken = 0;
} // namespace

uint64_t currentThreadToken()
{
    if (t_threadToken == 0)
        t_threadToken = g_nextThreadToken.fetch_add(1, std::memory_order_relaxed);
    return t_threadToken;
}

SteadyTime writerDeadline() { return std::chrono::steady_clock::now() + std::chrono::milliseconds(writerTimeoutMs()); }

WriterLock::WriterLock() : m_process(new ProcessLock()) {}
WriterLock::~WriterLock() = default;

namespace {
// A forked child gets a lock of its own: the parent's may be held, or waited
// for, by threads the child lacks, and the child holds none of the parent's
// record locks.
std::atomic<WriterLock*> g_lock{nullptr};
// The parent's, kept and never destroyed: its threads may have left it in
// any state.
WriterLock* g_parentsLock = nullptr;

void newWriterLockInChild()
{
    WriterLock* parents = g_lock.load(std::memory_order_acquire);
    g_lock.store(new WriterLock(), std::memory_order_release);
    if (parents)
        parents->abandonAfterFork();
    g_parentsLock = parents;
}
} // namespace

WriterLock& writerLock() { return processWide(g_lock, newWriterLockInChild); }

void WriterLock::abandonAfterFork() { m_process->abandonAfterFork(); }

namespace {
// How long the first in line watches for its turn before it sleeps.
constexpr auto kWatch = std::chrono::microseconds(200);
} // namespace

void WriterLock::wake(Waiter& w)
{
    // A waiter that is not asleep may go as soon as it sees its state: no
    // touching it after that.
    if (w.parked)
        w.cv.notify_one();
}

int WriterLock::wait(std::unique_lock<std::mutex>& lock, Waiter& me, SteadyTime deadline)
{
    m_waiting.push_back(&me);
    // A thread cancelled in its wait unwinds with m_mutex held again: it
    // leaves the line (or the lock, or waits for its work) on the way out.
    struct LeaveOnUnwind {
        WriterLock& self;
        std::unique_lock<std::mutex>& lock;
        Waiter& me;
        bool done = false;
        ~LeaveOnUnwind()
        {
            if (!done)
                self.leave(lock, me);
        }
    } unwind{*this, lock, me};
    bool spun = false;
    while (!me.granted && !me.done) {
        if (me.giveUp && me.giveUp->load()) {
            m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &me));
            unwind.done = true;
            setLastError(DB_DEADLOCK, "gave up waiting for another writer");
            return DB_DEADLOCK;
        }
        // First in line: watch for the turn a moment before sleeping, so a
        // hand-over need not wait for this thread to wake.
        if (!spun && !me.taken && m_waiting.front() == &me) {
            spun = true;
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + kWatch;
            while (!me.granted && !me.done && std::chrono::steady_clock::now() < until)
                sched_yield();
            lock.lock();
            continue;
        }
        // A work another writer has started is waited for to its end.
        if (!me.taken && std::chrono::steady_clock::now() >= deadline) {
            m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &me));
            unwind.done = true;
            setLastError(DB_DEADLOCK, "timed out waiting for another writer");
            return DB_DEADLOCK;
        }
        me.parked = true;
        {
            WaitInLine cancellable;
            if (me.taken)
                me.cv.wait(lock);
            else
                me.cv.wait_until(lock, deadline);
        }
        me.parked = false;
    }
    unwind.done = true;
    return DB_OK;
}

void WriterLock::leave(std::unique_lock<std::mutex>& lock, Waiter& me)
{
    NoCancel hold;
    if (!lock.owns_lock())
        lock.lock();
    me.parked = false;
    const auto at = std::find(m_waiting.begin(), m_waiting.end(), &me);
    if (at != m_waiting.end()) {
        m_waiting.erase(at);
        return;
    }
    if (me.granted) {
        passOn(lock, nullptr); // handed over already: on to the next
        return;
    }
    // Another writer runs this one's work, reading its row: wait for it.
    while (me.taken && !me.done) {
        me.parked = true;
        me.cv.wait(lock);
        me.parked = false;
    }
}

void WriterLock::passOn(std::unique_lock<std::mutex>& lock, Connection* warm)
{
    // Another process that waits gets its turn: this one lets go of the file
    // lock rather than handing it on, and its next writer, of this thread or
    // another, goes behind it in the processes' line. Were that only with
    // writers in line, a thread writing back to back would take it again
    // before the other looked.
    if (m_process->othersWaitTheirTurn()) {
        m_process->release();
        m_process->yieldToOthers();
    }
    // The lock stays with this owner (and the file lock with this process)
    // while it runs the works at the head of the line, in their order; the
    // writes that queue while a group runs make the next group, up to a
    // bound on what the writer's own caller waits for.
    for (size_t turn = 0; turn < kGroupsPerTurn && warm && !m_waiting.empty() && m_waiting.front()->work &&
                          m_process->held() && canRunGroup(*warm);
         ++turn) {
        Waiter* taken[kGroupSize];
        Work* works[kGroupSize];
        size_t n = 0;
        while (n < kGroupSize && !m_waiting.empty() && m_waiting.front()->work &&
               m_waiting.front()->work->fits(*warm)) {
            Waiter* w = m_waiting.front();
            m_waiting.pop_front();
            w->taken = true;
            taken[n] = w;
            works[n++] = w->work;
        }
        if (n == 0)
            break;
        lock.unlock();
        runGroup(*warm, works, n);
        lock.lock();
        for (size_t i = 0; i < n; ++i) {
            taken[i]->done = true;
            wake(*taken[i]);
        }
    }
    if (m_waiting.empty()) {
        m_process->release();
        m_owner = 0;
        m_count = 0;
        return;
    }
    // The next in line takes the lock, with the file lock when this process
    // still holds it; a work it runs itself, and those behind it after.
    Waiter* next = m_waiting.front();
    m_waiting.pop_front();
    m_owner = next->owner;
    m_count = 1;
    next->granted = true;
    wake(*next);
    // The one behind it is next: it gets ready (above).
    if (!m_waiting.empty())
        wake(*m_waiting.front());
}

int WriterLock::acquire(uint64_t owner, SteadyTime deadline, const std::atomic<bool>* giveUp)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_count > 0 && m_owner == owner) {
            ++m_count;
            return DB_OK;
        }
        if (m_count == 0 && m_waiting.empty()) {
            m_owner = owner;
            m_count = 1;
        } else {
            Waiter me;
            me.owner = owner;
            me.giveUp = giveUp;
            const int rc = wait(lock, me, deadline);
            if (rc != DB_OK)
                return rc;
        }
    }
    // This thread alone reaches the file lock: the in-process lock is ours,
    // and no cancellation may leave it held by a thread that is gone.
    NoCancel hold;
    // A wait that may be given up keeps its place in the processes' line
    // until it has the lock, its deadline passes or the flag is set.
    const int rc = m_process->take(deadline, giveUp);
    if (rc != DB_OK) {
        std::unique_lock<std::mutex> lock(m_mutex);
        passOn(lock, nullptr);
    }
    return rc;
}

bool WriterLock::tryAcquire(uint64_t owner)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count > 0 && m_owner == owner) {
            ++m_count;
            return true;
        }
        if (m_count != 0 || !m_waiting.empty())
            return false;
        m_owner = owner;
        m_count = 1;
    }
    NoCancel hold;
    KeepLastError keep;
    if (m_process->take(std::chrono::steady_clock::now()) == DB_OK)
        return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    passOn(lock, nullptr);
    return false;
}

int WriterLock::runBehind(Connection& conn, SteadyTime deadline, Work& work)
{
    const uint64_t owner = conn.thread();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_count > 0 && m_owner == owner) {
            lock.unlock();
            NoCancel hold;
            work.run(conn); // the lock is this thread's already
            conn.settle();  // the hold of a transaction SQLite ended goes with it
            return DB_OK;
        }
        if (m_count != 0 || !m_waiting.empty()) {
            Waiter me;
            me.owner = owner;
            me.work = &work;
            const int rc = wait(lock, me, deadline);
            if (rc != DB_OK || me.done)
                return rc;
            // Handed the lock itself: run it here, as acquire would.
        } else {
            m_owner = owner;
            m_count = 1;
        }
    }
    NoCancel hold;
    const int rc = m_process->take(deadline);
    if (rc == DB_OK) {
        work.run(conn);
        conn.releaseWriter();
    } else {
        release(owner, nullptr);
    }
    return rc;
}

void WriterLock::release(uint64_t owner, Connection* warm)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_count == 0 || m_owner != owner)
        return;
    if (m_count > 1) {
        --m_count;
        return;
    }
    passOn(lock, warm);
}

void WriterLock::stopWaiting(const std::atomic<bool>* giveUp)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Waiter* w : m_waiting)
        if (w->giveUp == giveUp)
            wake(*w);
}

size_t WriterLock::inLine() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting.size();
}

bool WriterLock::heldBy(uint64_t owner) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count > 0 && m_owner == owner;
}

void WriterLock::setLockFile(const std::string& path) { m_process->setPath(path); }

std::vector<long> WriterLock::processesInLine() const { return m_process->inLine(); }

} // namespace kmdb
