#include "platform/db/ProcessLock.h"

#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kmdb {

// The line, shared by the processes through the mapped file: written only
// under the record lock on the counters' byte, read without it. The counters
// say whether anyone may wait; the tickets' record locks say who does.
struct ProcessLock::Counters {
    std::atomic<uint64_t> next;   // the ticket the next process to join takes
    std::atomic<uint64_t> served; // every ticket below it has had the lock or gone
};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the counters are shared between processes");

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kWriterByte = 0;
constexpr long kWaitingByte = 1;
constexpr long kCounterByte = 2;
constexpr long kTicketBase = 64; // ticket t holds byte kTicketBase + t
// How long a process keeps the lock while another waits; how often the
// holder looks.
constexpr auto kTurn = std::chrono::milliseconds(5);
constexpr auto kProbeEvery = std::chrono::milliseconds(1);
// Polling for a lock held elsewhere, growing to this.
constexpr auto kLongestPause = std::chrono::milliseconds(1);

bool busy(int error) { return error == EACCES || error == EAGAIN || error == EINTR; }

int storageError(int error)
{
    setLastError(DB_STORAGE, std::string("cannot lock the writer lock file: ") + std::strerror(error));
    return DB_STORAGE;
}

int timedOut()
{
    setLastError(DB_DEADLOCK, "timed out waiting for a writer in another process");
    return DB_DEADLOCK;
}

} // namespace

void ProcessLock::setPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = path;
}

bool ProcessLock::held() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

// With m_mutex held. A POSIX record lock belongs to the process, so a forked
// child never shares it; the file is opened once and never closed while
// locked (closing any descriptor of the file would drop the lock).
bool ProcessLock::openFile(const std::string& path)
{
    if (m_counters)
        ::munmap(m_counters, sizeof(Counters));
    m_counters = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    m_fdPath = path;
    if (m_fd < 0) {
        setLastError(DB_STORAGE, "cannot open the writer lock file '" + path + "': " + std::strerror(errno));
        return false;
    }
    // Grown, never cut: another process may be using the counters already.
    // A file system that cannot share the mapping keeps no line: the lock
    // still excludes, in no kept order.
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 &&
        (st.st_size >= static_cast<off_t>(sizeof(Counters)) || ::ftruncate(m_fd, sizeof(Counters)) == 0)) {
        void* at = ::mmap(nullptr, sizeof(Counters), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (at != MAP_FAILED)
            m_counters = static_cast<Counters*>(at);
    }
    return true;
}

// A length of 0 reaches to the end of any file.
long ProcessLock::holder(int type, long start, long length) const
{
    struct flock fl {};
    fl.l_type = static_cast<short>(type);
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    if (::fcntl(m_fd, F_GETLK, &fl) != 0 || fl.l_type == F_UNLCK)
        return 0;
    return fl.l_pid != 0 ? static_cast<long>(fl.l_pid) : -1;
}

bool ProcessLock::probe(int type, long start, long length) const { return holder(type, start, length) != 0; }

bool ProcessLock::setLock(int type, long start)
{
    struct flock fl {};
    fl.l_type = static_cast<short>(type);
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    return ::fcntl(m_fd, F_SETLK, &fl) == 0;
}

void ProcessLock::dropLock(long start)
{
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    ::fcntl(m_fd, F_SETLK, &fl);
}

void ProcessLock::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_locked)
        dropLock(kWriterByte);
    m_locked = false;
    m_held = false;
}

bool ProcessLock::othersWaitTheirTurn()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_locked)
        return false;
    const SteadyTime now = Clock::now();
    // A turn counts from when this process last waited for the lock or left
    // it to others, not from its last take: a thread that lets go and takes
    // it again between short transactions would never reach one.
    if (now - m_since < kTurn || now - m_lastProbe < kProbeEvery)
        return false;
    m_lastProbe = now;
    // Our own shared lock never conflicts with this probe; another's does.
    return probe(F_WRLCK, kWaitingByte);
}

void ProcessLock::yieldToOthers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_yieldedAt = Clock::now();
}

// Someone may be in line: a memory read, no system call.
bool ProcessLock::lineFormed() const
{
    return m_counters && m_counters->served.load(std::memory_order_acquire) !=
                             m_counters->next.load(std::memory_order_acquire);
}

// Another process holds a ticket below end.
bool ProcessLock::ticketsBelow(uint64_t end) const
{
    return end > 0 && probe(F_WRLCK, kTicketBase, static_cast<long>(end));
}

bool ProcessLock::ticketsHeld() const { return probe(F_WRLCK, kTicketBase, 0); }

// The counters' lock, held by any process for a few system calls only:
// tried until `until`. 0, or why not (EAGAIN: held past it).
int ProcessLock::lockCounters(SteadyTime until)
{
    while (!setLock(F_WRLCK, kCounterByte)) {
        const int error = errno;
        if (!busy(error))
            return error;
        if (Clock::now() >= until)
            return EAGAIN;
        std::this_thread::yield();
    }
    return 0;
}

int ProcessLock::take(SteadyTime deadline)
{
    SteadyTime yieldedAt, since;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_held && (m_path.empty() || m_fdPath == m_path))
            return DB_OK; // handed on within the process with the lock
        if (m_locked)
            dropLock(kWriterByte); // a lock on the file of a folder no longer open
        m_locked = m_held = false;
        if (m_path.empty()) {
            m_held = true;
            return DB_OK;
        }
        if ((m_fd < 0 || m_fdPath != m_path) && !openFile(m_path))
            return DB_STORAGE;
        yieldedAt = m_yieldedAt;
        since = m_since;
    }
    // Free with nobody in line: one system call, as if there were no line.
    // So too within this process's turn, whoever waits: it lets go of the
    // file between transactions, and a line at each would cost a hand-over
    // each. A try (its deadline passed) takes a free lock even when the
    // counters show a line, which may be of processes gone: it looks (below).
    const SteadyTime now = Clock::now();
    const bool trying = now >= deadline, ownTurn = now - since < kTurn && yieldedAt < since;
    bool mine = false, waited = false;
    if (trying || ownTurn || !lineFormed()) {
        mine = setLock(F_WRLCK, kWriterByte);
        if (!mine && !busy(errno))
            return storageError(errno);
        if (!mine && trying)
            return timedOut();
    }
    int rc = DB_OK;
    if (!mine || (!ownTurn && lineFormed()))
        rc = joinLine(mine, deadline, waited);
    if (rc == DB_OK) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_locked = m_held = true;
        // Found free at once and not left to others since: the same turn.
        if (waited || yieldedAt >= m_since)
            m_since = Clock::now();
    }
    return rc;
}

// Goes behind the processes in line and waits to be first, then for the
// lock. holding: the lock was found free while the counters showed a line;
// kept if nobody is in it after all (waited stays false).
int ProcessLock::joinLine(bool holding, SteadyTime deadline, bool& waited)
{
    uint64_t ticket = 0;
    bool inLine = false;
    if (m_counters) {
        // With the counters' lock the line stands still: no ticket is taken,
        // and each taken is held (its byte is locked before the counters are
        // let go) until its process has the lock, gives up or dies.
        const int error = lockCounters(deadline);
        if (error != 0) {
            if (holding)
                dropLock(kWriterByte);
            return busy(error) ? timedOut() : storageError(error);
        }
        // Nobody in line: the tickets count again from 0 (the counters of a
        // line whose last processes gave up or died agree again).
        if (!ticketsHeld()) {
            m_counters->next.store(0, std::memory_order_release);
            m_counters->served.store(0, std::memory_order_release);
            if (holding) {
                dropLock(kCounterByte);
                return DB_OK;
            }
        }
        if (holding)
            dropLock(kWriterByte); // others came first
        if (Clock::now() >= deadline) {
            dropLock(kCounterByte);
            return timedOut();
        }
        ticket = m_counters->next.load(std::memory_order_acquire);
        inLine = setLock(F_WRLCK, kTicketBase + static_cast<long>(ticket));
        const int lockError = errno;
        if (inLine) {
            m_counters->next.store(ticket + 1, std::memory_order_release);
            m_ticket = static_cast<int64_t>(ticket);
        }
        dropLock(kCounterByte);
        // A ticket's byte held by a process the counters do not know of
        // (counters another program wrote): this one waits out of line.
        if (!inLine && !busy(lockError))
            return storageError(lockError);
    } else if (holding) {
        return DB_OK;
    }
    waited = true;
    bool waiting = false;
    auto pause = std::chrono::microseconds(100);
    int rc;
    for (;;) {
        const SteadyTime now = Clock::now();
        // First once no earlier ticket is held: one whose process gave up
        // or died is passed over.
        const bool first = !inLine || !ticketsBelow(ticket);
        if (first && setLock(F_WRLCK, kWriterByte)) {
            rc = DB_OK;
            break;
        }
        if (first && !busy(errno)) {
            rc = storageError(errno);
            break;
        }
        if (now >= deadline) {
            rc = timedOut();
            break;
        }
        if (!waiting)
            waiting = setLock(F_RDLCK, kWaitingByte); // the holder sees that this process waits
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min<std::chrono::microseconds>(pause * 2, kLongestPause);
    }
    if (waiting)
        dropLock(kWaitingByte);
    if (inLine) {
        // Served: with nobody behind, the counters show the line empty again.
        // Not waited for long; a line shown that is not there costs the next
        // process to come a look at the tickets.
        if (rc == DB_OK && lockCounters(Clock::now() + kProbeEvery) == 0) {
            if (m_counters->served.load(std::memory_order_acquire) <= ticket)
                m_counters->served.store(ticket + 1, std::memory_order_release);
            dropLock(kCounterByte);
        }
        m_ticket = -1;
        dropLock(kTicketBase + static_cast<long>(ticket));
    }
    return rc;
}

std::vector<long> ProcessLock::inLine()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<long> pids;
    if (!m_locked && !m_path.empty() && m_fdPath != m_path)
        openFile(m_path); // a lock on another folder's file is never dropped here
    if (!m_counters || probe(F_WRLCK, kCounterByte))
        return pids; // none, or another taking its ticket
    const int64_t own = m_ticket;
    const uint64_t end = std::min<uint64_t>(m_counters->next.load(std::memory_order_acquire), 1u << 16);
    for (uint64_t t = 0; t < end; ++t) {
        if (static_cast<int64_t>(t) == own) {
            pids.push_back(::getpid()); // a process never sees its own record locks
            continue;
        }
        if (const long pid = holder(F_WRLCK, kTicketBase + static_cast<long>(t)))
            pids.push_back(pid);
    }
    return pids;
}

} // namespace kmdb
