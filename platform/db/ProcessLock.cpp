#include "platform/db/ProcessLock.h"

#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kmdb {

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kWriterByte = 0;
constexpr long kWaitingByte = 1;
constexpr long kCounterByte = 2;
constexpr long kTicketBase = 64; // ticket t holds byte kTicketBase + t
// Tickets are numbered below this (a line that never empties takes years to
// reach it): a counter at or past it was written by another program.
constexpr uint64_t kTicketLimit = uint64_t(1) << 40;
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

int gaveUp()
{
    setLastError(DB_DEADLOCK, "gave up waiting for a writer in another process");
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
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    m_fdPath = path;
    if (m_fd < 0) {
        setLastError(DB_STORAGE, "cannot open the writer lock file '" + path + "': " + std::strerror(errno));
        return false;
    }
    return true;
}

void ProcessLock::abandonAfterFork()
{
    // The child is alone: no thread of its holds m_mutex, and it holds none
    // of the parent's record locks, which closing would otherwise drop.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_fdPath.clear();
    m_locked = m_held = false;
    m_ticket = -1;
}

// Read with a system call, never through a mapping: a file another program
// cuts short reads as zeros past its end (no line), where a mapping would
// fault. Read without the counters' lock it is a hint; with it, exact.
ProcessLock::Counters ProcessLock::readCounters() const
{
    uint64_t v[2] = {0, 0};
    if (::pread(m_fd, v, sizeof v, 0) < 0)
        v[0] = v[1] = 0;
    Counters c;
    c.next = v[0];
    c.served = v[1];
    return c;
}

// With the counters' lock. A write that fails leaves counters the next
// process to join checks and mends.
void ProcessLock::writeCounters(const Counters& c)
{
    const uint64_t v[2] = {c.next, c.served};
    (void)!::pwrite(m_fd, v, sizeof v, 0);
}

// The highest ticket another process holds, found by halving: only for
// counters another program wrote back or garbled.
uint64_t ProcessLock::nextAfterHeld() const
{
    if (!probe(F_WRLCK, kTicketBase, static_cast<long>(kTicketLimit)))
        return 0;
    uint64_t lo = 0, hi = kTicketLimit; // a ticket at or past lo is held, none at or past hi
    while (hi - lo > 1) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (probe(F_WRLCK, kTicketBase + static_cast<long>(mid), static_cast<long>(kTicketLimit - mid)))
            lo = mid;
        else
            hi = mid;
    }
    return hi;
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

// Someone may be in line: one read. Counters that make no sense say so too,
// and the process that joins the line mends them.
bool ProcessLock::lineFormed() const
{
    const Counters c = readCounters();
    return c.served != c.next;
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

int ProcessLock::take(SteadyTime deadline, const std::atomic<bool>* giveUp)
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
    // Free with nobody in line: the lock and one read of the counters. So
    // too within this process's turn, whoever waits, without the read: it
    // lets go of the file between transactions, and a line at each would
    // cost a hand-over each. A try (its deadline passed) that finds the lock
    // free while the counters show a line, which may be of processes gone,
    // looks at the tickets (below).
    const SteadyTime now = Clock::now();
    const bool trying = now >= deadline, ownTurn = now - since < kTurn && yieldedAt < since;
    bool waited = false;
    const bool mine = setLock(F_WRLCK, kWriterByte);
    if (!mine && !busy(errno))
        return storageError(errno);
    if (!mine && trying)
        return timedOut();
    int rc = DB_OK;
    if (!mine || (!ownTurn && lineFormed()))
        rc = joinLine(mine, deadline, giveUp, waited);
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
// kept if nobody is in it after all (waited stays false). The ticket is kept
// until the lock is this process's, the deadline passes or *giveUp is set.
int ProcessLock::joinLine(bool holding, SteadyTime deadline, const std::atomic<bool>* giveUp, bool& waited)
{
    // With the counters' lock the line stands still: no ticket is taken,
    // and each taken is held (its byte is locked before the counters are
    // let go) until its process has the lock, gives up or dies.
    const int error = lockCounters(deadline);
    if (error != 0) {
        if (holding)
            dropLock(kWriterByte);
        return busy(error) ? timedOut() : storageError(error);
    }
    Counters c = readCounters();
    if (!ticketsHeld()) {
        // Nobody in line: the tickets count again from 0 (the counters of a
        // line whose last processes gave up or died agree again, and so do
        // counters another program wrote).
        if (c.next != 0 || c.served != 0)
            writeCounters(Counters());
        c = Counters();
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
    // Counters another program wrote (garbled, or written back below a
    // ticket still held) are mended from the tickets' locks: this process
    // goes behind every ticket held.
    if (c.next >= kTicketLimit || c.served > c.next)
        c.served = 0;
    uint64_t ticket = c.next;
    if (ticket >= kTicketLimit || probe(F_WRLCK, kTicketBase + static_cast<long>(ticket), 0))
        ticket = nextAfterHeld();
    const bool inLine = ticket < kTicketLimit && setLock(F_WRLCK, kTicketBase + static_cast<long>(ticket));
    if (inLine) {
        c.next = ticket + 1;
        writeCounters(c);
        m_ticket = static_cast<int64_t>(ticket);
    }
    dropLock(kCounterByte);
    // Without a ticket (no lock to be had on its byte) it waits out of line:
    // one writer at a time still holds, in no kept order.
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
        if (giveUp && giveUp->load()) {
            rc = gaveUp();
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
            c = readCounters();
            if (c.served <= ticket && ticket < c.next && c.next < kTicketLimit) {
                c.served = ticket + 1;
                writeCounters(c);
            }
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
    if (m_fd < 0 || probe(F_WRLCK, kCounterByte))
        return pids; // none, or another taking its ticket
    const int64_t own = m_ticket;
    const uint64_t end = std::min<uint64_t>(readCounters().next, 1u << 16);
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
