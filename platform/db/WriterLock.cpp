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

int WriterLock::acquire(uint64_t owner, SteadyTime deadline)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_count > 0 && m_owner == owner) {
            ++m_count;
            return DB_OK;
        }
        m_waiting.push_back(owner);
        if (!m_cv.wait_until(lock, deadline,
                             [this, owner] { return m_count == 0 && m_waiting.front() == owner; })) {
            m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), owner));
            lock.unlock();
            m_cv.notify_all(); // the next in line may be free to go now
            setLastError(DB_DEADLOCK, "timed out waiting for another writer");
            return DB_DEADLOCK;
        }
        m_waiting.pop_front();
        m_owner = owner;
        m_count = 1;
    }
    // This thread alone reaches the file lock: the in-process lock is ours.
    const int rc = lockFile(deadline);
    if (rc != DB_OK) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_owner = 0;
            m_count = 0;
        }
        m_cv.notify_all();
    }
    return rc;
}

void WriterLock::release(uint64_t owner)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == 0 || m_owner != owner)
            return;
        if (--m_count > 0)
            return;
        unlockFile();
        m_owner = 0;
    }
    m_cv.notify_all();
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
