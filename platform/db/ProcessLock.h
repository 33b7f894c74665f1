#pragma once
// The writer lock between processes: a POSIX record lock on byte 0 of
// writer.lock in the database folder, taken by the processes in the order
// they came. A process that finds it held, or others waiting, takes a
// ticket: the next number of a counter kept at the start of the file, read
// and written with pread and pwrite under a record lock of its own, so that
// whatever another program does to the file (cuts it, overwrites it) costs
// at most the order of one hand-over, never a crash or a failed write: the
// counters are checked against what the tickets' locks show and mended.
// While it waits it holds a record lock on a byte of its own
// for that ticket, and takes the writer lock only once no earlier ticket's
// byte is locked: the kernel drops the locks of a process that dies, so a
// dead waiter's ticket is passed over. A waiting process also holds a shared
// lock on byte 1, so the process that writes can see that others wait: after
// a turn of a few milliseconds it lets go, whether its next writer is
// another thread or the same one, and that writer goes behind them in line.
// Within its turn a process that let go between two transactions takes the
// free lock again ahead of the line.
// Used by WriterLock, by the one thread that holds the in-process lock.
#include "platform/db/WriterLock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kmdb {

class ProcessLock {
public:
    // Taken from the next take() on (empty: this process only).
    void setPath(const std::string& path);
    // Takes the lock for this process unless it holds it already, waiting
    // until deadline behind the processes that came first, its ticket kept
    // all along. 0, DB_DEADLOCK past the deadline (or once *giveUp is set),
    // or DB_STORAGE.
    int take(SteadyTime deadline, const std::atomic<bool>* giveUp = nullptr);
    void release();
    // The process holds the lock (or there is no lock file).
    bool held() const;
    // This process has had its turn and another waits for the lock: let go,
    // rather than hand it on within this process or take it again. Cheap
    // when no other waits: a clock read, a probe at most every millisecond.
    bool othersWaitTheirTurn();
    // This process let go for others: its next turn counts afresh.
    void yieldToOthers();
    // The processes waiting in line, this one too, first first, each past
    // taking its ticket: none while another takes its ticket (for tests).
    // Read in the open folder's file, though this process has not written
    // there yet.
    std::vector<long> inLine();
    // In a child forked with the lock file open: lets go of the parent's
    // descriptor without touching anything else of it.
    void abandonAfterFork();

private:
    struct Counters { // at the start of the file: the line's tickets
        uint64_t next = 0;   // the ticket the next process to join takes
        uint64_t served = 0; // every ticket below it has had the lock or gone
    };
    bool openFile(const std::string& path);
    Counters readCounters() const;
    void writeCounters(const Counters& c);
    // With the counters' lock: the first ticket above every held one.
    uint64_t nextAfterHeld() const;
    // The process holding a lock that conflicts with type (-1 when the
    // file system does not say which), or 0 (a process never sees its own).
    long holder(int type, long start, long length = 1) const;
    bool probe(int type, long start, long length = 1) const; // another process holds a conflicting lock
    bool setLock(int type, long start);
    void dropLock(long start);
    bool lineFormed() const;
    bool ticketsBelow(uint64_t end) const;
    bool ticketsHeld() const; // another process holds any ticket
    int lockCounters(SteadyTime until);
    int joinLine(bool holding, SteadyTime deadline, const std::atomic<bool>* giveUp, bool& waited);

    mutable std::mutex m_mutex;
    std::string m_path;   // what the next take() locks
    std::string m_fdPath; // what m_fd is open on
    int m_fd = -1;
    std::atomic<int64_t> m_ticket{-1}; // this process's, while it waits in line
    bool m_locked = false;
    bool m_held = false;
    SteadyTime m_since{};       // the turn's start: the lock last waited for or left to others
    SteadyTime m_lastProbe{};
    SteadyTime m_yieldedAt{};
};

} // namespace kmdb
