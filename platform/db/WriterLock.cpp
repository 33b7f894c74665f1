#include "platform/db/WriterLock.h"

#include "platform/db/DBResult.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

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

WriterLock& writerLock()
{
    static WriterLock* lock = new WriterLock(); // lives for the process: threads may outlive statics
    return *lock;
}

namespace {

// How long the first in line spins before it sleeps: longer than most
// single writes take, far shorter than a transaction that holds on.
constexpr auto kSpin = std::chrono::microseconds(50);

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

void WriterLock::wakeFirst()
{
    if (!m_waiting.empty() && m_waiting.front()->parked)
        m_waiting.front()->cv.notify_one();
}

void WriterLock::handOver()
{
    if (m_waiting.empty()) {
        m_owner = 0;
        m_count = 0;
        return;
    }
    Waiter* next = m_waiting.front();
    m_waiting.pop_front();
    m_owner = next->owner;
    m_count = 1;
    const bool parked = next->parked;
    next->granted.store(true, std::memory_order_release);
    // A waiter that was not asleep may be gone already: touch it no more.
    if (parked)
        next->cv.notify_one();
    // The next in line starts spinning while this writer works.
    wakeFirst();
}

int WriterLock::acquire(uint64_t owner, SteadyTime deadline)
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
            m_waiting.push_back(&me);
            for (;;) {
                if (m_waiting.front() == &me) {
                    lock.unlock();
                    const SteadyTime stop = std::min(deadline, std::chrono::steady_clock::now() + kSpin);
                    for (int i = 1; !me.granted.load(std::memory_order_acquire); ++i) {
                        cpuRelax();
                        if ((i & 63) == 0 && std::chrono::steady_clock::now() >= stop)
                            break;
                    }
                    lock.lock();
                }
                if (me.granted.load(std::memory_order_acquire))
                    break;
                if (std::chrono::steady_clock::now() >= deadline) {
                    const bool first = m_waiting.front() == &me;
                    m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &me));
                    if (first)
                        wakeFirst(); // the next in line may spin now
                    setLastError(DB_DEADLOCK, "timed out waiting for another writer");
                    return DB_DEADLOCK;
                }
                me.parked = true;
                me.cv.wait_until(lock, deadline);
                me.parked = false;
                if (me.granted.load(std::memory_order_acquire))
                    break;
            }
        }
    }
    // This thread alone reaches the file lock: the in-process lock is ours.
    const int rc = lockFile(deadline);
    if (rc != DB_OK) {
        std::lock_guard<std::mutex> lock(m_mutex);
        handOver();
    }
    return rc;
}

void WriterLock::release(uint64_t owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count == 0 || m_owner != owner)
        return;
    if (--m_count > 0)
        return;
    unlockFile();
    handOver();
}

bool WriterLock::heldBy(uint64_t owner) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count > 0 && m_owner == owner;
}

void WriterLock::setLockFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = path;
}

// A POSIX record lock belongs to the process, so a forked child never shares
// it; the file is opened once and never closed while locked (closing any
// descriptor of the file would drop the lock).
int WriterLock::lockFile(SteadyTime deadline)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        path = m_path;
    }
    if (path.empty())
        return DB_OK;
    if (m_fd < 0 || m_fdPath != path) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        m_fdPath = path;
        if (m_fd < 0) {
            setLastError(DB_STORAGE, "cannot open the writer lock file '" + path + "': " + std::strerror(errno));
            return DB_STORAGE;
        }
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (::fcntl(m_fd, F_SETLK, &fl) == 0) {
            m_fileLocked = true;
            return DB_OK;
        }
        if (errno != EACCES && errno != EAGAIN && errno != EINTR) {
            setLastError(DB_STORAGE, std::string("cannot lock the writer lock file: ") + std::strerror(errno));
            return DB_STORAGE;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            setLastError(DB_DEADLOCK, "timed out waiting for a writer in another process");
            return DB_DEADLOCK;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        if (pause < std::chrono::milliseconds(5))
            pause *= 2;
    }
}

void WriterLock::unlockFile()
{
    if (!m_fileLocked)
        return;
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(m_fd, F_SETLK, &fl);
    m_fileLocked = false;
}

} // namespace kmdb
