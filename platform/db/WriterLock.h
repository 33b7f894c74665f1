#pragma once
// One writer at a time, across the threads of this process and across the
// processes that open the same database folder: SQLite 3.40 can corrupt a WAL
// database when two connections write or checkpoint at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace kmdb {

using SteadyTime = std::chrono::steady_clock::time_point;

// The deadline of a writer that starts waiting now.
SteadyTime writerDeadline();

// A token for the calling thread, never reused within the process: the
// writer lock is held by a token, so a new thread that happens to get an old
// thread id inherits nothing.
uint64_t currentThreadToken();

class WriterLock {
public:
    // Takes the lock for owner (recursive per owner), waiting until deadline
    // in all: first for the other threads, in the order they came (a writer
    // that lets go and asks again at once goes behind those already
    // waiting), then for the other processes (an OS lock on a file in the
    // database folder). 0, DB_DEADLOCK past the deadline, or DB_STORAGE when
    // the lock file cannot be opened.
    int acquire(uint64_t owner, SteadyTime deadline);
    void release(uint64_t owner);
    bool heldBy(uint64_t owner) const;
    // The lock file of the open database; taken from the next first-level
    // acquisition on (an empty path: this process only).
    void setLockFile(const std::string& path);

private:
    // A thread waiting in acquire, on its own stack. The lock is handed to
    // the first in line by the thread that lets go; the first in line spins
    // a little before it sleeps, so a short write hands over without a
    // wake-up in between.
    struct Waiter {
        uint64_t owner = 0;
        std::atomic<bool> granted{false};
        bool parked = false; // asleep on cv (under m_mutex): only then may others touch it
        std::condition_variable cv;
    };
    int lockFile(SteadyTime deadline);
    void unlockFile();
    // With m_mutex held: the lock is free; give it to the first in line.
    void handOver();
    void wakeFirst();

    mutable std::mutex m_mutex;
    uint64_t m_owner = 0;
    int m_count = 0;
    std::deque<Waiter*> m_waiting; // first come first
    std::string m_path;     // what the next acquisition locks
    std::string m_fdPath;   // what m_fd is open on
    int m_fd = -1;
    bool m_fileLocked = false;
};

WriterLock& writerLock();

} // namespace kmdb
