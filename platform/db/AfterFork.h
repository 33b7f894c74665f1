#pragma once
// What a fork means for the layer. SQLite keeps the lock bookkeeping of each
// open file per process and forbids a child to use, or even close, a
// connection its parent opened; a child of a process with several threads
// also inherits every lock (SQLite's allocator's, ICU's) as another thread
// held it at the fork. So a process forked while the layer had the database
// open, or any SQLite handle of its alive, never uses the database: every
// call answers 1003 at once and nothing there calls SQLite or waits on a
// lock. A process forked while the database was closed opens it as a fresh
// process does: the layer's own locks are held across the fork
// (platform/process/ForkHold.h), and what a thread of the parent owned
// (the writer lock's line, the upkeep thread) starts afresh.
#include <atomic>
#include <cstdint>

struct sqlite3;

namespace kmdb {

// True in a process forked while the database was open: the layer refuses
// every call there (refuseForkedChild).
bool forkedWhileOpen();
// Sets the thread's error text for a refusal in such a child; 1003.
int refuseForkedChild();
// The forking thread found the database open (called while the opening's
// lock is held before a fork).
void forkFindsOpen();

// A SQLite handle of the layer's: counted from before it is opened until
// SQLite has freed it, so that a fork knows whether one is alive.
void sqliteHandleOpening();
void sqliteHandleGone();
// Has SQLite count db gone itself as it frees it, whoever finalized its last
// statement (one of the layer's, or one a table function prepared on it).
// SQLite's result code; on failure the handle is still counted alive.
int countGoneWhenFreed(sqlite3* db);

// While one lives, a fork counts one more handle alive: around a call that
// may free a handle, since SQLite counts it gone before its last frees, which
// a child must not find half-done.
class FreeingHandle {
public:
    FreeingHandle() { sqliteHandleOpening(); }
    ~FreeingHandle() { sqliteHandleGone(); }
    FreeingHandle(const FreeingHandle&) = delete;
    FreeingHandle& operator=(const FreeingHandle&) = delete;
};

// Runs fn in every child forked from now on (at most a few holders: one per
// kind of state that a child makes afresh). fn may allocate; it never waits
// for a lock a thread of the parent may have held, nor touches a connection.
void onForkedChild(void (*fn)());

// How many forks lie between this process and the one that first
// registered (0 there): what a connection was opened under, to tell the
// parent's from the child's.
uint64_t forkGeneration();

// The object slot holds, made at the first call and in every forked child
// made afresh by inChild (registered then). It lives for the process:
// threads may outlive statics.
template <class T>
T& processWide(std::atomic<T*>& slot, void (*inChild)())
{
    static const bool made = [&slot, inChild] {
        slot.store(new T(), std::memory_order_release);
        onForkedChild(inChild);
        return true;
    }();
    (void)made;
    return *slot.load(std::memory_order_acquire);
}

} // namespace kmdb
