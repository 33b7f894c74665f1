#pragma once
// The writer lock between processes: a POSIX record lock on byte 0 of
// writer.lock in the database folder. A process whose thread waits for it
// also holds a shared lock on byte 1, so the process that writes can see
// that others wait: after a turn of a few milliseconds it lets go, whether
// its next writer is another thread or the same one, and that writer leaves
// the free lock to the waiting process for a moment. Used by WriterLock, by
// the one thread that holds the in-process lock.
#include "platform/db/WriterLock.h"

#include <mutex>
#include <string>

namespace kmdb {

class ProcessLock {
public:
    // Taken from the next take() on (empty: this process only).
    void setPath(const std::string& path);
    // Takes the lock for this process unless it holds it already, waiting
    // until deadline. 0, DB_DEADLOCK past the deadline, or DB_STORAGE.
    int take(SteadyTime deadline);
    void release();
    // The process holds the lock (or there is no lock file).
    bool held() const;
    // This process has had its turn and another waits for the lock: let go,
    // rather than hand it on within this process or take it again. Cheap
    // when no other waits: a clock read, a probe at most every millisecond.
    bool othersWaitTheirTurn();
    // This process let go for others: its next take() leaves them the free
    // lock until one of them has taken it, for a moment at most.
    void yieldToOthers();

private:
    bool probe(int type, long start) const; // another process holds a conflicting lock
    bool setLock(int type, long start);
    void dropLock(long start);

    mutable std::mutex m_mutex;
    std::string m_path;   // what the next take() locks
    std::string m_fdPath; // what m_fd is open on
    int m_fd = -1;
    bool m_locked = false;
    bool m_held = false;
    SteadyTime m_since{};       // the turn's start: the lock last waited for or left to others
    SteadyTime m_lastProbe{};
    SteadyTime m_yieldedAt{};
};

} // namespace kmdb
