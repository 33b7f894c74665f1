#pragma once
// One writer at a time, across the threads of this process and across the
// processes that open the same database folder: SQLite 3.40 can corrupt a WAL
// database when two connections write or checkpoint at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kmdb {

using SteadyTime = std::chrono::steady_clock::time_point;
class ProcessLock;
class Connection;

// The deadline of a writer that starts waiting now.
SteadyTime writerDeadline();

// A token for the calling thread, never reused within the process: the
// writer lock is held by a token, so a new thread that happens to get an old
// thread id inherits nothing.
uint64_t currentThreadToken();

class WriterLock {
public:
    WriterLock();
    ~WriterLock();

    // One write of a single statement, asked for outside any transaction.
    // The writer that holds the lock when this one's turn comes may run it
    // for the waiting thread, on its own connection, whose page cache is
    // current, together with the writes behind it (WriteGroup.h): the lock
    // goes on without waking that thread, and the group commits once.
    class Work {
    public:
        // Runs the write on conn: the asking thread's own connection, or the
        // connection of the writer running it. Sets rc and detail; a write
        // that fails leaves none of its changes (StatementUnit.h).
        virtual void run(Connection& conn) = 0;
        // Whether it may run on conn, another thread's connection.
        virtual bool fits(const Connection& conn) const = 0;

        int rc = 0;         // 0, or the failure's result code
        std::string detail; // the failure's text, for the asking thread

    protected:
        ~Work() = default;
    };

    // Takes the lock for owner (recursive per owner), waiting until deadline
    // in all: first for the other threads, in the order they came (a writer
    // that lets go and asks again at once goes behind those already
    // waiting), then for the other processes (an OS lock on a file in the
    // database folder). 0, DB_DEADLOCK past the deadline, or DB_STORAGE when
    // the lock file cannot be opened. With giveUp, the wait also ends
    // (DB_DEADLOCK) once *giveUp is set and stopWaiting(giveUp) called.
    int acquire(uint64_t owner, SteadyTime deadline, const std::atomic<bool>* giveUp = nullptr);
    // Wakes the waits of acquire given giveUp, to see it set.
    void stopWaiting(const std::atomic<bool>* giveUp);
    // Takes the lock for owner only if it is free at once, in this process
    // and in the others: never enters the line nor waits. Leaves the
    // thread's last error as it was.
    bool tryAcquire(uint64_t owner);
    // Runs work behind the lock, in the same order and with the same
    // deadline as acquire, for the thread that owns conn: on this thread, or
    // on the thread of the writer ahead of it. 0 when the work ran (its own
    // result is in work.rc), else the code acquire gives.
    int runBehind(Connection& conn, SteadyTime deadline, Work& work);
    // Lets go. With warm, the owner's connection with nothing open on it,
    // the single-statement writes at the head of the line run on it first.
    void release(uint64_t owner, Connection* warm = nullptr);
    bool heldBy(uint64_t owner) const;
    // The lock file of the open database; taken from the next first-level
    // acquisition on (an empty path: this process only).
    void setLockFile(const std::string& path);
    // In a child forked from the process, for the lock the child no longer
    // uses: lets go of the parent's lock file descriptor, nothing else.
    void abandonAfterFork();
    // How many threads wait in line (for tests).
    size_t inLine() const;
    // The processes waiting in line for the lock file, this one too, first
    // first, each past taking its ticket (for tests).
    std::vector<long> processesInLine() const;

private:
    // A thread waiting in acquire or runBehind, on its own stack. The lock
    // is handed to the first in line by the thread that lets go, which first
    // runs the works at the head of the line itself. A waiter that unwinds
    // (a cancelled thread) takes itself out of the line first (leave).
    struct Waiter {
        uint64_t owner = 0;
        Work* work = nullptr;     // runBehind's
        const std::atomic<bool>* giveUp = nullptr; // acquire's
        std::atomic<bool> granted{false}; // the lock is this waiter's now
        bool taken = false;               // another writer is running its work
        std::atomic<bool> done{false};    // ... and has run it (both read while it watches)
        bool parked = false;      // asleep on cv
        std::condition_variable cv;
    };
    int wait(std::unique_lock<std::mutex>& lock, Waiter& me, SteadyTime deadline);
    void leave(std::unique_lock<std::mutex>& lock, Waiter& me);
    // With m_mutex held by the owner letting go: runs the works at the head
    // of the line on warm (when given and fit for it), then gives the lock
    // to the next in line or frees it.
    void passOn(std::unique_lock<std::mutex>& lock, Connection* warm);
    void wake(Waiter& w);

    mutable std::mutex m_mutex;
    uint64_t m_owner = 0;
    int m_count = 0;
    std::deque<Waiter*> m_waiting; // first come first
    std::unique_ptr<ProcessLock> m_process;
};

WriterLock& writerLock();

} // namespace kmdb
