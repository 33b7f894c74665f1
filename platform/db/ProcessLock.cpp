#include "platform/db/ProcessLock.h"

#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace kmdb {

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kWriterByte = 0;
constexpr long kWaitingByte = 1;
// How long a process keeps the lock while another waits; how long its next
// writer then leaves the free lock to the other; how often the holder looks.
constexpr auto kTurn = std::chrono::milliseconds(5);
constexpr auto kLeave = std::chrono::milliseconds(10);
constexpr auto kProbeEvery = std::chrono::milliseconds(1);
// Polling for a lock held elsewhere, growing to this.
constexpr auto kLongestPause = std::chrono::milliseconds(1);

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

bool ProcessLock::probe(int type, long start) const
{
    struct flock fl {};
    fl.l_type = static_cast<short>(type);
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    return ::fcntl(m_fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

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

// A POSIX record lock belongs to the process, so a forked child never shares
// it; the file is opened once and never closed while locked (closing any
// descriptor of the file would drop the lock).
int ProcessLock::take(SteadyTime deadline)
{
    std::string path;
    SteadyTime yieldedAt;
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
        path = m_path;
        yieldedAt = m_yieldedAt;
    }
    if (m_fd < 0 || m_fdPath != path) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fdPath = path;
        if (m_fd < 0) {
            setLastError(DB_STORAGE, "cannot open the writer lock file '" + path + "': " + std::strerror(errno));
            return DB_STORAGE;
        }
    }
    bool waiting = false, waited = false, leave = true;
    auto pause = std::chrono::microseconds(100);
    int rc;
    for (;; waited = true) {
        const SteadyTime now = Clock::now();
        // Just let go for a process that waits: leave it the free lock until
        // it has taken it. Not after: when it lets go in turn, this process
        // waits for it, and the two would only leave the lock to each other.
        leave = leave && now - yieldedAt < kLeave && probe(F_WRLCK, kWaitingByte) && !probe(F_WRLCK, kWriterByte);
        if (!leave && setLock(F_WRLCK, kWriterByte)) {
            rc = DB_OK;
            break;
        }
        if (!leave && errno != EACCES && errno != EAGAIN && errno != EINTR) {
            setLastError(DB_STORAGE, std::string("cannot lock the writer lock file: ") + std::strerror(errno));
            rc = DB_STORAGE;
            break;
        }
        if (now >= deadline) {
            setLastError(DB_DEADLOCK, "timed out waiting for a writer in another process");
            rc = DB_DEADLOCK;
            break;
        }
        if (!waiting)
            waiting = setLock(F_RDLCK, kWaitingByte); // the holder sees that this process waits
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min<std::chrono::microseconds>(pause * 2, kLongestPause);
    }
    if (waiting)
        dropLock(kWaitingByte);
    if (rc == DB_OK) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_locked = m_held = true;
        // Found free at once and not left to others since: the same turn.
        if (waited || yieldedAt >= m_since)
            m_since = Clock::now();
        // Got after waiting: the moment left to others is over; this turn runs whole.
        if (waited)
            m_yieldedAt = SteadyTime{};
    }
    return rc;
}

} // namespace kmdb
